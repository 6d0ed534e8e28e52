/*
 * Loads template files, renders them with JSON data and, on request, decodes the output as JSON
 * with sorted keys. ExecuteTpl goes through ExecuteTplHtml, which confines the name to the
 * template folder, then through ExecuteTplBase to LoadTemplateFile. Parsed templates are shared
 * between calls in one process-wide cache guarded by a mutex and checked against the file's stamp.
 * Folder confinement happens only in ExecuteTplHtml; the functions below it open the path they are
 * given.
 */
#include "httpsrv/srvbase/tpl_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ctime>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "httpsrv/srvbase/template_impl.h"
#include "httpsrv/srvbase/tpl_funcs.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/logger.h"

namespace httpsrv::srvbase {
namespace {

using zucommon::util::Error;

// More distinct template files than this means names are being made up; the
// cache then starts afresh rather than growing.
constexpr std::size_t kMaxCachedFiles = 1024;

// How long a file must have stayed unchanged before its parsed form is kept.
constexpr time_t kSettleSeconds = 2;

// Device and inode are compared too, so a file replaced by renaming another over it is noticed
// even when size and modification time agree.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};

    bool operator==(const FileStamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

struct CacheEntry {
    FileStamp stamp;
    std::shared_ptr<const Template> tpl;
};

// The lock covers only lookup and insertion, not parsing, so two threads may parse the same file
// at once and the later Store wins. Templates are handed out as shared pointers, so one in use
// survives its entry being replaced or cleared.
class TemplateCache {
public:
    std::shared_ptr<const Template> Find(const std::string& path, const FileStamp& stamp) {
        std::lock_guard lock(mu_);
        const auto it = entries_.find(path);
        // A stale entry counts as a miss and stays in place until Store overwrites it.
        if (it == entries_.end() || !(it->second.stamp == stamp)) return nullptr;
        return it->second.tpl;
    }

    void Store(const std::string& path, const FileStamp& stamp, std::shared_ptr<const Template> tpl) {
        std::lock_guard lock(mu_);
        // Only a new path can trigger the clearing. With 1024 entries, refreshing a known path
        // replaces its entry, while a 1025th path empties the map and becomes its sole entry.
        if (entries_.size() >= kMaxCachedFiles && entries_.find(path) == entries_.end()) entries_.clear();
        entries_[path] = CacheEntry{stamp, std::move(tpl)};
    }

private:
    std::mutex mu_;
    std::unordered_map<std::string, CacheEntry> entries_;
};

TemplateCache& Cache() {
    static TemplateCache cache;
    return cache;
}

// Closes the descriptor on every way out, including thrown errors. It accepts the -1 of a failed
// open, so callers can wrap first and test afterwards; copying is disabled because two owners
// would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string ReadAll(int fd, const std::string& path) {
    std::string text;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n == 0) break;
        if (n < 0) {
            // A signal arriving before any data was read is no failure; the read is simply
            // repeated.
            if (errno == EINTR) continue;
            throw Error("read " + path + ": " + zucommon::util::ErrnoText(errno));
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

// Children are sorted before their parent, whose values are then moved as finished subtrees. Keys
// are ordered by bytes, so "B" comes before "a".
void SortKeysDeep(Json& v) {
    if (v.is_array()) {
        for (auto& item : v.get_array())
            SortKeysDeep(item);
        return;
    }
    if (!v.is_object()) return;
    auto& obj = v.get_object();
    std::vector<boost::json::key_value_pair*> members;
    members.reserve(obj.size());
    for (auto& kv : obj) {
        SortKeysDeep(kv.value());
        members.push_back(&kv);
    }
    const auto by_key = [](const auto* a, const auto* b) { return a->key() < b->key(); };
    if (std::is_sorted(members.begin(), members.end(), by_key)) return;
    std::sort(members.begin(), members.end(), by_key);
    // Using the storage of obj lets the final assignment take over the memory; with a different
    // storage Boost.JSON would copy the elements. The pointers in members stay valid until that
    // assignment, because obj is not restructured before it.
    JsonObject sorted(obj.storage());
    sorted.reserve(members.size());
    for (auto* kv : members)
        sorted.emplace(kv->key(), std::move(kv->value()));
    obj = std::move(sorted);
}

}  // namespace

std::shared_ptr<const Template> LoadTemplateFile(const std::string& path, const FuncMap* funcs) {
    // The cache is keyed by path alone, so a template bound to a custom table must neither be
    // stored there nor answered from it.
    const bool default_funcs = funcs == nullptr || funcs == &DefaultTplFuncMap();
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw Error("open " + path + ": " + zucommon::util::ErrnoText(errno));
    struct stat st {};
    // Asking the open descriptor rather than the path ties the stamp to the file that is read,
    // even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) throw Error("stat " + path + ": " + zucommon::util::ErrnoText(errno));
    // Opening a directory read-only succeeds, so it is turned away here with the error a read
    // would give.
    if (S_ISDIR(st.st_mode)) throw Error("read " + path + ": " + zucommon::util::ErrnoText(EISDIR));
    // Taken before reading: if the file is modified during the read, its newer stamp makes the
    // next lookup miss.
    const FileStamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    if (default_funcs) {
        if (auto cached = Cache().Find(path, stamp)) return cached;
    }
    const std::string text = ReadAll(fd.get(), path);
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The shared default table is not copied into every template.
    static const std::shared_ptr<const FuncMap> kDefault(&DefaultTplFuncMap(), [](const FuncMap*) {});
    // A custom table is copied, so the template does not depend on the caller's table staying
    // alive. The default one is shared through a pointer whose deleter does nothing, as
    // DefaultTplFuncMap owns it.
    std::shared_ptr<const FuncMap> table = default_funcs ? kDefault : std::make_shared<const FuncMap>(*funcs);
    auto tpl = std::make_shared<const Template>(
        detail::ParseTemplate(name, text, std::move(table), MissingKey::kZero));
    // A file changed within the last moments may change again within the same
    // tick of the file clock without its stamp moving: parse it again next time.
    if (default_funcs && st.st_mtim.tv_sec + kSettleSeconds < ::time(nullptr))
        Cache().Store(path, stamp, tpl);
    // A file modified at second 100 is not kept at 102, since 100 + 2 < 102 is false, but is kept
    // from 103 on. The caller gets a usable template either way.
    return tpl;
}

std::string ReadWholeFile(const std::string& path) {
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw Error("open " + path + ": " + zucommon::util::ErrnoText(errno));
    return ReadAll(fd.get(), path);
}

std::string ExecuteTplBase(std::string_view path, const Json& data, const FuncMap* funcs) {
    return LoadTemplateFile(std::string(path), funcs)->Execute(data);
}

// The error code form keeps a failed lookup of the working folder from throwing; the path is then
// logged as given. Normalising is purely textual, so it works for a file that does not exist.
void LogMissingDeploymentFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::path whole = std::filesystem::absolute(path, ec);
    if (ec) whole = path;
    zucommon::util::MainLog().Warn("部署文件不存在", {{"path", whole.lexically_normal().string()}});
}

std::string ExecuteTplHtml(std::string_view file_name, const Json& data, const FuncMap* funcs) {
    const auto path = PathInside(kTemplateFolder, file_name);
    if (!path) throw Error("文件名" + std::string(file_name) + "无效");
    struct stat st {};
    // This check serves the log only. Rendering still goes on, and the exception for the missing
    // file comes from the open in LoadTemplateFile.
    if (::stat(path->c_str(), &st) != 0 && errno == ENOENT) LogMissingDeploymentFile(*path);
    return ExecuteTplBase(*path, data, funcs);
}

Json ExecuteTpl(std::string_view file_name, const Json& data, const FuncMap* funcs) {
    return DecodeTemplateJson(ExecuteTplHtml(file_name, data, funcs), file_name);
}

Json DecodeTemplateJson(std::string_view text, std::string_view name) {
    boost::json::parse_options options;
    // Boost.JSON stops at 32 nested levels by default. The higher limit also bounds the recursion
    // of SortKeysDeep.
    options.max_depth = 1000;
    std::error_code ec;
    Json value = boost::json::parse(text, ec, {}, options);
    if (ec) throw Error(std::string(name) + ": invalid JSON: " + ec.message());
    SortKeysDeep(value);
    return value;
}

// Works on the text alone, without consulting the file system or symbolic links. "a//b/../c/"
// becomes "a/c", "/../x" becomes "/x" and "a/.." becomes ".".
std::string CleanPath(std::string_view path) {
    if (path.empty()) return ".";
    const bool rooted = path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        const auto next = path.find('/', i);
        const auto part = path.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i);
        if (part == "..") {
            // A ".." removes the preceding real part. With none to remove it is kept in a relative
            // path, so "../.." stays whole, and dropped in a rooted one.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (next == std::string_view::npos) break;
        i = next + 1;
    }
    std::string out = rooted ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += '/';
        out += parts[k];
    }
    if (out.empty()) return ".";
    return out;
}

// Cleaning comes before the comparison, so "x/../b.html" is accepted as b.html inside the folder,
// and a name with a leading slash is still joined below it.
std::optional<std::string> PathInside(std::string_view folder, std::string_view name) {
    // The path later reaches open as a C string, which would end at the NUL and name a different
    // file than the one checked.
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string base = CleanPath(folder);
    std::string joined = CleanPath(base + "/" + std::string(name));
    // The trailing slash stops a sibling with the same beginning: for folder "a/b", the name
    // "../bc/x" gives "a/bc/x", which lacks the prefix "a/b/".
    const std::string prefix = base == "/" ? base : base + "/";
    // The length test refuses the folder itself, which an empty name or "." produces.
    if (joined.size() <= prefix.size() || joined.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return joined;
}

}  // namespace httpsrv::srvbase
