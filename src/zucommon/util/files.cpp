/*
 * Copies files, creates folders, and handles paths, addresses and character counts as plain text.
 * A failed step of a copy or folder creation becomes an Error that names the operation, the path
 * and the system's reason. The program's folder comes from its command line and then serves as the
 * base for relative paths. Moving is a copy followed by an unlink, so it also works between file
 * systems.
 */
#include "zucommon/util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "zucommon/util/error.h"
#include "zucommon/util/process.h"

namespace zucommon::util {

namespace {

// Closes a descriptor on every path out of the copy.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Two owners of one descriptor would close the same number twice, and the second close could
    // hit a file opened in between.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller; the -1 left behind keeps the destructor from closing it
    // again.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool IsCont(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at `s[i]`, or 1 for an invalid byte.
size_t RuneLen(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    // Each branch checks the bytes left before reading further ones. A sequence cut off by the end
    // of the text counts byte by byte: E4 BD at the end gives two characters.
    const size_t left = s.size() - i;
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && IsCont(b(1)) ? 2 : 1;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3) return 1;
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would be a surrogate; both are invalid UTF-8.
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        return b(1) >= lo && b(1) <= hi && IsCont(b(2)) ? 3 : 1;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4) return 1;
        // F0 needs at least 90 to avoid overlong forms, and F4 at most 8F to stay within U+10FFFF.
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        return b(1) >= lo && b(1) <= hi && IsCont(b(2)) && IsCont(b(3)) ? 4 : 1;
    }
    return 1;
}

}  // namespace

std::string ErrnoText(int err) {
    // Copied at once, because a later strerror call may overwrite the returned text.
    std::string text = std::strerror(err);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string OsErrorText(std::string_view op, std::string_view path, int err) {
    std::string text(op);
    text.push_back(' ');
    text.append(path);
    text.append(": ");
    text.append(ErrnoText(err));
    return text;
}

std::string CleanPath(std::string_view path) {
    if (path.empty()) return ".";
    const bool rooted = path.front() == '/';
    std::vector<std::string_view> parts;
    size_t pos = 0;
    // The <= is there for the ending: after the last part, pos becomes size + 1. A trailing slash
    // only yields an empty part, which is skipped.
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // "/a/b/../c" drops "b" and gives "/a/c". A relative path keeps leading ".." parts, so
            // "../../x" is unchanged, while a rooted one cannot climb above "/".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string out = rooted ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.push_back('/');
        out.append(parts[i]);
    }
    return out.empty() ? "." : out;
}

std::string GetCurrentDirectory() {
    const std::vector<std::string> args = CommandLine();
    const std::string first = args.empty() ? std::string() : args.front();
    const size_t slash = first.rfind('/');
    // A program started as "/app" keeps the slash itself as its folder. A name without a slash, as
    // when found through PATH, gives ".", so the working folder is used.
    std::string dir = slash == std::string::npos ? "." : first.substr(0, slash == 0 ? 1 : slash);
    if (dir.front() == '/') return CleanPath(dir);
    char buf[4096];
    if (::getcwd(buf, sizeof(buf)) == nullptr) return CleanPath(dir);
    return CleanPath(std::string(buf) + "/" + dir);
}

std::string GetExeAbsolutePath(std::string_view path) {
    if (!path.empty() && path.front() == '/') return std::string(path);
    if (path.empty()) return GetCurrentDirectory();
    return CleanPath(GetCurrentDirectory() + "/" + std::string(path));
}

bool ExistFile(const std::string& path) {
    // stat follows symbolic links, so a dangling link counts as absent, as does a path behind a
    // folder that may not be searched.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void CopyFile(const std::string& source, const std::string& target) {
    // The source is opened first, so a missing source fails before the target is created or
    // truncated.
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw Error(OsErrorText("open", source, errno));
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0) throw Error(OsErrorText("open", target, errno));
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), buf, sizeof(buf));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error(OsErrorText("read", source, errno));
        }
        if (n == 0) break;
        // write may take fewer bytes than asked, so the rest of the block is sent again from where
        // it stopped.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                throw Error(OsErrorText("write", target, errno));
            }
            done += w;
        }
    }
    // A full disk may show only when the data is flushed at close.
    if (::close(out.Release()) != 0) throw Error(OsErrorText("close", target, errno));
}

void MoveFile(const std::string& source, const std::string& target) {
    // A failed copy throws here, before the unlink, so the source stays in place.
    CopyFile(source, target);
    ::unlink(source.c_str());
}

void MkdirAll(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        throw Error(OsErrorText("mkdir", path, ENOTDIR));
    }
    std::string_view parent = path;
    // Trailing slashes go first; otherwise the parent of "a/b/" would come out as "a/b" itself
    // instead of "a".
    while (parent.size() > 1 && parent.back() == '/')
        parent.remove_suffix(1);
    const size_t slash = parent.rfind('/');
    // Parents are made before the child. The recursion ends at an existing folder, at a name
    // without a slash, or at one directly below "/".
    if (slash != std::string_view::npos && slash > 0) MkdirAll(std::string(parent.substr(0, slash)));
    if (::mkdir(path.c_str(), 0777) != 0) {
        // Kept because the stat below may overwrite errno before the message is built.
        const int err = errno;
        // Another process may have made it in between.
        if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
        throw Error(OsErrorText("mkdir", path, err));
    }
}

std::string HttpFullUrl(std::string_view base, std::string_view path) {
    if (path.starts_with("http://") || path.starts_with("https://")) return std::string(path);
    const bool base_slash = !base.empty() && base.back() == '/';
    const bool path_slash = !path.empty() && path.front() == '/';
    std::string out(base);
    if (base_slash && path_slash) {
        path.remove_prefix(1);
    } else if (!base_slash && !path_slash) {
        out.push_back('/');
    }
    out.append(path);
    return out;
}

long RuneCount(std::string_view text) {
    long n = 0;
    for (size_t i = 0; i < text.size(); i += RuneLen(text, i))
        ++n;
    return n;
}

long UnicodeIndex(std::string_view text, std::string_view part) {
    // The search works on bytes, and the characters before the match are then counted: with a
    // three-byte character ahead of "x", pos is 3 and the result 1. An empty part gives 0.
    const size_t pos = text.find(part);
    if (pos == std::string_view::npos) return -1;
    return RuneCount(text.substr(0, pos));
}

}  // namespace zucommon::util
