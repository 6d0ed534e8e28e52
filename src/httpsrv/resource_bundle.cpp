/*
 * Packs, unpacks and serves bundles of web files: a bundle is a zip archive compressed once more
 * with zlib under a preset dictionary. Loading reads the file, inflates it, turns the archive into
 * an immutable ResourceBundle in memory and then puts that into the registry's map under a
 * namespace. Get loads on first need, Set and Register load on command, and Find wraps Get for
 * serving and tells whether a failure is new. One shared mutex guards the bundles and the
 * remembered failures, another mutex the reported ones; file reading and unpacking run outside
 * both, so lookups go on during a slow load.
 */
#include "httpsrv/resource_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

#include "httpsrv/content_type.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/logger.h"

namespace httpsrv {

namespace fs = std::filesystem;
using zucommon::util::Error;

namespace {

// The preset dictionary of every bundle written and read: byte runs that zip
// headers and web file names repeat. Changing it makes existing bundles
// unreadable.
constexpr std::array<unsigned char, 32> kDictionary = {
    'P', 'K', 0x01, 0x02, 0x14, 0x00, 'P', 'K', 0x03, 0x04, 0x14, 0x00, '.', 'j', 's',  '.',
    'c', 's', 's',  '.',  'h',  't',  'm', 'l', '.',  'p',  'n',  'g',  'P', 'K', 0x05, 0x06,
};

constexpr std::string_view kRefusedFile = "资源文件只能是vantoqsrv.res或resources目录下的文件";
constexpr std::string_view kRefusedNamespace = "无效的资源命名空间";

// A namespace names a file inside resources/, so it must not be a path.
bool PlainName(std::string_view ns) {
    if (ns.empty() || ns == "." || ns == "..") return false;
    for (char ch : ns) {
        // A NUL counts as well, because it would end the C string given to open and cut the file
        // name short.
        if (ch == '/' || ch == '\\' || ch == '\0') return false;
    }
    return true;
}

// Errors carry `shown_name`, the name the caller gave, not the path that was opened.
std::string ReadWholeFile(const fs::path& path, const std::string& shown_name) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error("open " + shown_name + ": " + zucommon::util::ErrnoText(errno));
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before any byte came; nothing is lost by trying again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            throw Error("read " + shown_name + ": " + zucommon::util::ErrnoText(err));
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

// "a/b.js" -> "/a/b.js"; "./x" and "/x" are read as "x".
std::string EntryPath(std::string_view name) {
    while (name.starts_with("./"))
        name.remove_prefix(2);
    while (name.starts_with("/"))
        name.remove_prefix(1);
    std::string path;
    path.reserve(name.size() + 1);
    path += '/';
    path += name;
    return path;
}

// The form in which dirs_ holds a folder: "/app/" becomes "/app", while the root "/" stays as it
// is.
std::string DirKey(std::string_view path) {
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

// Compares path text without touching the disk, so both paths must be resolved beforehand. Against
// "/w/resources", "/w/resources/a.res" gives "a.res" and is inside; "/w/b.res" gives "../b.res"
// and is not; the folder itself gives "." and is not.
bool Inside(const fs::path& path, const fs::path& dir) {
    const fs::path rel = path.lexically_relative(dir);
    return !rel.empty() && rel != "." && *rel.begin() != "..";
}

}  // namespace

std::string ResourceBundleFile(std::string_view ns) {
    if (ns == kDefaultResourceNamespace) return std::string(kDefaultResourceFile);
    return std::string(kResourceFolder) + "/" + std::string(ns) + ".res";
}

std::string EncodeResourceBundle(std::string_view zip) {
    z_stream zs{};
    if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK) throw Error("zlib: deflateInit failed");
    // Must come before the first deflate call: zlib then writes the dictionary's Adler-32 into the
    // stream header, which InflateBundle compares with its own.
    deflateSetDictionary(&zs, kDictionary.data(), kDictionary.size());
    std::string out;
    // Room for the worst case, so that a single deflate call with Z_FINISH can reach the end of
    // the stream.
    out.resize(deflateBound(&zs, zip.size()) + 64);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data()));
    zs.avail_in = static_cast<uInt>(zip.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    // Checked after deflateEnd, so that the throw does not leak the deflate state.
    if (rc != Z_STREAM_END) throw Error("zlib: deflate failed");
    return out;
}

namespace {

// Inflates `res` in steps of 64 KiB, handing each step to `sink`, and stops with an
// Error as soon as more than `max_size` bytes came out: a small bomb never gets to
// make its gigabytes.
void InflateBundle(std::string_view res, std::size_t max_size,
                   const std::function<void(const char*, std::size_t)>& sink) {
    if (res.size() < 2) throw Error("zlib: invalid header");
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw Error("zlib: inflateInit failed");
    // Frees the inflate state on every way out, also when `sink` throws.
    struct End {
        z_stream& zs;
        ~End() { inflateEnd(&zs); }
    } end{zs};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(res.data()));
    zs.avail_in = static_cast<uInt>(res.size());
    char buf[65536];
    std::size_t produced = 0;
    // The dictionary's Adler-32, computed as zlib does it; inflate leaves the value the stream
    // asks for in zs.adler.
    const uLong dict_id = adler32(adler32(0L, Z_NULL, 0), kDictionary.data(), kDictionary.size());
    bool header_done = false;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        // Comes before any output, so nothing is counted or handed on here. A stream without a
        // dictionary skips this branch.
        if (rc == Z_NEED_DICT) {
            if (zs.adler != dict_id) throw Error("zlib: invalid dictionary");
            inflateSetDictionary(&zs, kDictionary.data(), kDictionary.size());
            header_done = true;
            continue;
        }
        const std::size_t n = sizeof buf - zs.avail_out;
        produced += n;
        // Tested before the step is handed on, so `sink` receives at most `max_size` bytes in all.
        // Exactly `max_size` is accepted.
        if (produced > max_size)
            throw Error("zlib: bundle larger than " + std::to_string(max_size) + " bytes unpacked");
        sink(buf, n);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_DATA_ERROR) {
            const std::string msg = zs.msg != nullptr ? zs.msg : "";
            // These zlib messages mean a bad header only while the header is still being read;
            // once it is done, a data error is damage further in.
            if (!header_done && (msg == "incorrect header check" || msg == "unknown compression method" ||
                                 msg == "invalid window size")) {
                throw Error("zlib: invalid header");
            }
            if (msg.find("data check") != std::string::npos) throw Error("zlib: invalid checksum");
            throw Error("zlib: damaged data");
        }
        if (rc == Z_MEM_ERROR) throw Error("zlib: out of memory");
        header_done = header_done || zs.total_in >= 2;
        // All input taken and no end of stream: the file was cut short.
        if (zs.avail_in == 0 && zs.avail_out != 0) throw Error("unexpected EOF");
    }
}

}  // namespace

std::string DecodeResourceBundle(std::string_view res, std::size_t max_size) {
    // Twice: once to learn the size, with nothing kept, then into a string of exactly
    // that size. A growing string would hold up to twice the limit while it moves.
    std::size_t size = 0;
    InflateBundle(res, max_size, [&size](const char*, std::size_t n) { size += n; });
    std::string out;
    out.reserve(size);
    InflateBundle(res, max_size, [&out](const char* data, std::size_t n) { out.append(data, n); });
    return out;
}

std::shared_ptr<const ResourceBundle> ResourceBundle::FromZip(std::string_view zip, std::size_t max_size) {
    if (zip.empty()) throw Error("zip: not a valid zip file");
    zip_error_t err;
    zip_error_init(&err);
    // The 0 leaves the bytes with the caller: libzip neither copies nor frees them, so `zip` must
    // outlive the archive. It does, since the archive is closed before this function returns and
    // the files are copied out.
    zip_source_t* src = zip_source_buffer_create(zip.data(), zip.size(), 0, &err);
    if (src == nullptr) {
        std::string msg = zip_error_strerror(&err);
        zip_error_fini(&err);
        throw Error("zip: " + msg);
    }
    // ZIP_CHECKCONS adds strict consistency checks to the opening. On success the archive owns
    // `src`; on failure it still belongs to this function, hence the zip_source_free below.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (za == nullptr) {
        std::string msg = zip_error_strerror(&err);
        zip_error_fini(&err);
        zip_source_free(src);
        throw Error("zip: " + msg);
    }
    zip_error_fini(&err);
    // Closes the archive without writing anything back, on the normal return and on every throw
    // below.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(za, &zip_discard);

    auto bundle = std::make_shared<ResourceBundle>();
    bundle->dirs_.insert("/");
    // With the limit below, an archive of 3000 bytes may declare at most 100 entries.
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // Every entry has a header of 30 bytes at least in the archive itself.
    if (count < 0 || static_cast<std::uint64_t>(count) > zip.size() / 30)
        throw Error("zip: more entries declared than the archive holds");
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.name == nullptr) {
            throw Error(std::string("zip: ") + zip_strerror(za));
        }
        // Example: "a/b/c.js" becomes "/a/b/c.js", and the loop adds "/a" and "/a/b". A folder
        // entry "a/b/" adds the same two through its trailing slash, which is why it can be
        // skipped afterwards.
        const std::string path = EntryPath(st.name);
        // Every folder above the entry exists, whether or not the archive lists it.
        for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            bundle->dirs_.insert(path.substr(0, slash));
        }
        if (path.back() == '/') continue;

        ResourceFile file;
        if ((st.valid & ZIP_STAT_MTIME) != 0) file.mod_time = st.mtime;
        // Declared sizes are believed only as far as the archive's own bytes can hold
        // them: deflate packs at most about 1:1032, and stored data not at all.
        const bool sized = (st.valid & ZIP_STAT_SIZE) != 0 && (st.valid & ZIP_STAT_COMP_SIZE) != 0;
        // Example: 10 compressed bytes may declare up to 11000 unpacked, 10 stored bytes just 10.
        // A compressed size of 0 is taken as 1 below, so that an empty file passes.
        const std::uint64_t ratio = st.comp_method == ZIP_CM_STORE ? 1 : 1100;
        if (!sized || st.comp_size > zip.size() || st.size > std::max<std::uint64_t>(st.comp_size, 1) * ratio)
            throw Error(std::string("zip: ") + st.name + ": declared size does not fit the archive");
        // Summed and checked before the buffer is allocated, so the declared sizes cannot make
        // this loop reserve more than `max_size` for file data.
        total += st.size;
        if (total > max_size)
            throw Error("zip: bundle larger than " + std::to_string(max_size) + " bytes unpacked");
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (zf == nullptr) throw Error(std::string("zip: ") + st.name + ": " + zip_strerror(za));
        file.data.resize(static_cast<size_t>(st.size));
        const zip_int64_t n = zip_fread(zf, file.data.data(), st.size);
        // Reading to the end is what makes libzip check the CRC.
        char probe;
        // 0 is the wanted answer: the data ended at the declared size and its CRC matched. 1 means
        // there is more data than declared, a negative value an error.
        const zip_int64_t rest = n == static_cast<zip_int64_t>(st.size) ? zip_fread(zf, &probe, 1) : 0;
        if (n != static_cast<zip_int64_t>(st.size) || rest != 0) {
            // Copied before zip_fclose, which frees the text along with the handle.
            std::string msg = zip_file_strerror(zf);
            zip_fclose(zf);
            throw Error(std::string("zip: ") + st.name + ": " + msg);
        }
        zip_fclose(zf);
        // Needs file.data, so it must run before the move below.
        file.content_type = ContentTypeFor(path, file.data);
        // When two entries lead to the same path, the later one wins.
        bundle->files_.insert_or_assign(path, std::move(file));
    }
    return bundle;
}

// The pointer refers into this bundle, so the caller must keep its shared_ptr for as long as it
// uses the file.
const ResourceFile* ResourceBundle::FindFile(std::string_view path) const {
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

bool ResourceBundle::IsDir(std::string_view path) const {
    return dirs_.contains(DirKey(path));
}

// An unknown folder gives an empty list, just as an empty one does; IsDir tells them apart.
std::vector<std::string> ResourceBundle::ReadDir(std::string_view path) const {
    const std::string dir = DirKey(path);
    std::vector<std::string> names;
    if (!dirs_.contains(dir)) return names;
    const std::string prefix = dir == "/" ? dir : dir + "/";
    std::set<std::string> sorted;
    // The keys are ordered, so those below the folder stand together from lower_bound on. For
    // "/app", the key "/app/main.js" gives "main.js"; "/app/js/x.js" leaves "js/x.js" and is
    // passed over, its folder coming as "js/" from the next loop.
    for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.starts_with(prefix); ++it) {
        const std::string rest = it->first.substr(prefix.size());
        if (rest.find('/') == std::string::npos) sorted.insert(rest);
    }
    for (auto it = dirs_.lower_bound(prefix); it != dirs_.end() && it->starts_with(prefix); ++it) {
        const std::string rest = it->substr(prefix.size());
        // For the root the prefix is "/", which matches the root's own entry and leaves an empty
        // name.
        if (!rest.empty() && rest.find('/') == std::string::npos) sorted.insert(rest + "/");
    }
    names.assign(sorted.begin(), sorted.end());
    return names;
}

ResourceRegistry::ResourceRegistry(fs::path base_dir) : base_dir_(std::move(base_dir)) {}

void ResourceRegistry::Load(std::string_view ns, const fs::path& path, const std::string& shown_name) {
    // Read once, so that both steps below use the same limit even if SetMaxBundleSize is called
    // meanwhile.
    const std::size_t max_size = max_size_;
    const std::string res = ReadWholeFile(path, shown_name);
    std::shared_ptr<const ResourceBundle> bundle;
    try {
        bundle = ResourceBundle::FromZip(DecodeResourceBundle(res, max_size), max_size);
    } catch (const Error& e) {
        throw Error(shown_name + ": " + e.what());
    } catch (const std::bad_alloc&) {
        throw Error(shown_name + ": out of memory");
    } catch (const std::length_error&) {
        throw Error(shown_name + ": out of memory");
    }
    // Taken only now that the bundle is complete: a failed load leaves the old one in place.
    // Requests still holding the old bundle keep it alive through their shared_ptr. The entry also
    // replaces the nullptr of a switched-off namespace.
    std::unique_lock lock(mu_);
    bundles_.insert_or_assign(std::string(ns), std::move(bundle));
    if (const auto it = failures_.find(ns); it != failures_.end()) failures_.erase(it);
}

// A missing file gives the zero stamp with `exists` false. That compares equal to itself, so a
// missing bundle is remembered as a failure too, until the file appears.
ResourceRegistry::Failure ResourceRegistry::Stamp(const fs::path& path) {
    Failure f;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return f;
    f.exists = true;
    f.ino = st.st_ino;
    f.size = static_cast<std::uint64_t>(st.st_size);
    f.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return f;
}

void ResourceRegistry::Register(std::string_view ns, const std::string& file) {
    const fs::path path(file);
    Load(ns, path.is_absolute() ? path : base_dir_ / path, file);
}

std::shared_ptr<const ResourceBundle> ResourceRegistry::Get(std::string_view ns) {
    {
        std::shared_lock lock(mu_);
        const auto it = bundles_.find(ns);
        if (it != bundles_.end()) {
            // A nullptr entry means switched off, whereas no entry means not loaded yet.
            if (!it->second) throw Error("resource bundle " + std::string(ns) + " is switched off");
            return it->second;
        }
    }
    // Checked only after the lookup, because Register takes any namespace, and one loaded that way
    // must still be found.
    if (!PlainName(ns)) throw Error(std::string(kRefusedNamespace));
    // A bundle file that failed is read again only once it has changed, not per request.
    const fs::path file = base_dir_ / ResourceBundleFile(ns);
    // Taken before the load: if the file is replaced while it is being read, the remembered stamp
    // is the old one and the next call tries again.
    Failure now = Stamp(file);
    {
        std::shared_lock lock(mu_);
        const auto it = failures_.find(ns);
        if (it != failures_.end() && it->second.SameFile(now)) throw Error(it->second.error);
    }
    try {
        Register(ns, ResourceBundleFile(ns));
    } catch (const Error& e) {
        now.error = e.what();
        std::unique_lock lock(mu_);
        failures_.insert_or_assign(std::string(ns), std::move(now));
        throw;
    }
    // Looked up anew, since Register returns nothing and a SwitchOff may have come in after the
    // load.
    std::shared_lock lock(mu_);
    const auto it = bundles_.find(ns);
    if (it == bundles_.end() || !it->second)
        throw Error("resource bundle " + std::string(ns) + " is switched off");
    return it->second;
}

void ResourceRegistry::Set(std::string_view ns, std::string_view file_name) {
    if (!PlainName(ns)) throw Error(std::string(kRefusedNamespace));
    // Without a file name every namespace, "default" too, loads resources/<namespace>.res.
    const std::string file = file_name.empty() ? std::string(kResourceFolder) + "/" + std::string(ns) + ".res"
                                               : std::string(file_name);
    // Resolved with symbolic links, so that neither ".." nor a link leads out.
    bool failed = false;
    // weakly_canonical accepts a path whose last parts do not exist, so a missing file fails later
    // in Load with the system's text. Errors gather in `failed`, which one test covers after all
    // four calls.
    const auto resolve = [&failed](const fs::path& p) {
        std::error_code ec;
        fs::path r = fs::weakly_canonical(p, ec);
        failed = failed || ec;
        return r;
    };
    const fs::path given(file);
    // Example: "resources/../x.res" resolves to x.res in the base folder and is refused, although
    // its text begins with "resources/".
    const fs::path full = resolve(given.is_absolute() ? given : base_dir_ / given);
    const fs::path root = resolve(base_dir_);
    const fs::path allowed_file = resolve(root / kDefaultResourceFile);
    const fs::path allowed_dir = resolve(root / kResourceFolder);
    if (failed || !(full == allowed_file || Inside(full, allowed_dir)))
        throw Error(std::string(kRefusedFile));
    // Loads the resolved path that was tested, but reports errors under the name as given.
    Load(ns, full, file);
}

std::shared_ptr<const ResourceBundle> ResourceRegistry::Find(std::string_view ns, std::string& error,
                                                             bool& changed) {
    std::shared_ptr<const ResourceBundle> bundle;
    error.clear();
    try {
        bundle = Get(ns);
    } catch (const Error& e) {
        error = e.what();
    }
    // Taken after Get has returned, so this lock and mu_ are not held together.
    std::lock_guard lock(reported_mu_);
    const auto it = reported_.find(ns);
    if (bundle) {
        // True also on recovery from a reported failure. Dropping the entry makes the same failure
        // count as new when it returns.
        changed = it != reported_.end();
        if (changed) reported_.erase(it);
        return bundle;
    }
    // Failures "A", "A", "B" in a row give true, false, true.
    changed = it == reported_.end() || it->second != error;
    if (changed) reported_.insert_or_assign(std::string(ns), error);
    return nullptr;
}

void ResourceRegistry::SwitchOff(std::string_view ns) {
    std::unique_lock lock(mu_);
    // The entry is kept as nullptr rather than erased; without it the next Get would load the
    // bundle file again.
    bundles_.insert_or_assign(std::string(ns), nullptr);
}

ResourceRegistry& DefaultResourceRegistry() {
    // Built on the first call, which C++ guarantees to happen once even with several threads, over
    // the default folder ".".
    static ResourceRegistry registry;
    return registry;
}

void RegisterHttpResource(std::string_view ns, const std::string& file) {
    DefaultResourceRegistry().Register(ns, file);
}

std::shared_ptr<const ResourceBundle> HttpResource(std::string_view ns) {
    std::string error;
    bool changed = false;
    auto bundle = DefaultResourceRegistry().Find(ns, error, changed);
    // Once per condition: a missing bundle under load would otherwise fill the disk.
    if (!bundle && changed)
        zucommon::util::MainLog().Error("资源包不可用", {{"namespace", ns}, {"error", error}});
    return bundle;
}

}  // namespace httpsrv
