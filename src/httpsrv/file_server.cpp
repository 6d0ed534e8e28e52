/*
 * Answers requests for files and folders, from disk through ServeFile and from a bundle in memory
 * through ServeBundlePath. Both settle the path and its redirects first, then describe the file as
 * a FileContent whose callbacks either read bytes or name a piece to send later. ServeContent
 * takes that description through preconditions and ranges to the reply; a folder without an index
 * page goes to DirList instead. Descriptors and bundles are held by shared pointers inside the
 * callbacks and pieces, so they outlive the function that opened them.
 */
#include "httpsrv/file_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "httpsrv/content_type.h"
#include "httpsrv/resource_bundle.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/text.h"
#include "zucommon/util/uuid.h"

namespace httpsrv {

namespace {

using zucommon::util::Error;

constexpr std::string_view kIndexPage = "/index.html";

// A time at or before the epoch counts as unknown: no Last-Modified is sent and the date
// conditions are not applied.
bool IsZeroTime(std::time_t t) {
    return t <= 0;
}

// Looks for ".." as a whole path element, with the backslash as a separator too: "a/../b" is
// caught, "a..b" is not.
bool ContainsDotDot(std::string_view path) {
    if (path.find("..") == std::string_view::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The last element of a slash path as path.Base gives it.
std::string BaseName(std::string_view path) {
    // Trailing slashes go first, so "/docs/" gives "docs"; a path made of slashes alone shrinks to
    // "/".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty()) return ".";
    if (path == "/") return "/";
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A relative redirect, so that it stays right below a stripped prefix.
void LocalRedirect(Context& ctx, std::string location) {
    // The query is carried over, since the redirect would otherwise drop it.
    if (!ctx.RawQuery().empty()) location += "?" + ctx.RawQuery();
    ctx.SetHeader("Location", std::move(location));
    ctx.SetStatus(301);
}

// A 304 has no body, so the headers that describe one are taken out. Last-Modified stays if it was
// set.
void WriteNotModified(Context& ctx) {
    ctx.RemoveHeader("Content-Type");
    ctx.RemoveHeader("Content-Length");
    ctx.RemoveHeader("Content-Encoding");
    ctx.SetStatus(304);
}

// kNone means that the header is absent or cannot be used, which lets the next condition decide;
// it is not the same as a failed one.
enum class Cond { kNone, kTrue, kFalse };

// Whether `header` (a list of entity tags) holds "*": nothing else can match a
// file without an entity tag.
bool ListHasStar(std::string_view header) {
    size_t start = 0;
    while (start <= header.size()) {
        size_t end = header.find(',', start);
        if (end == std::string_view::npos) end = header.size();
        if (zucommon::util::TrimBlanks(header.substr(start, end - start)) == "*") return true;
        start = end + 1;
    }
    return false;
}

// Replies here carry no entity tag, so a list without "*" cannot match and the request ends in
// 412.
Cond CheckIfMatch(const Context& ctx) {
    const std::string_view im = ctx.Header("If-Match");
    if (im.empty()) return Cond::kNone;
    return ListHasStar(im) ? Cond::kTrue : Cond::kFalse;
}

// The result is turned round compared with If-Match: "*" matches the existing file, so the
// condition fails.
Cond CheckIfNoneMatch(const Context& ctx) {
    const std::string_view inm = ctx.Header("If-None-Match");
    if (inm.empty()) return Cond::kNone;
    return ListHasStar(inm) ? Cond::kFalse : Cond::kTrue;
}

// A date that cannot be parsed is ignored, not treated as a failure. Equal times pass, as both
// sides are whole seconds.
Cond CheckIfUnmodifiedSince(const Context& ctx, std::time_t mod_time) {
    const std::string_view ius = ctx.Header("If-Unmodified-Since");
    if (ius.empty() || IsZeroTime(mod_time)) return Cond::kNone;
    const auto t = ParseHttpTime(ius);
    if (!t) return Cond::kNone;
    return mod_time <= *t ? Cond::kTrue : Cond::kFalse;
}

// kFalse means unchanged, which callers answer with 304. Other methods than GET and HEAD skip the
// test, so they are not answered that way.
Cond CheckIfModifiedSince(const Context& ctx, std::time_t mod_time) {
    if (ctx.Method() != "GET" && ctx.Method() != "HEAD") return Cond::kNone;
    const std::string_view ims = ctx.Header("If-Modified-Since");
    if (ims.empty() || IsZeroTime(mod_time)) return Cond::kNone;
    const auto t = ParseHttpTime(ims);
    if (!t) return Cond::kNone;
    return mod_time <= *t ? Cond::kFalse : Cond::kTrue;
}

// kFalse makes the caller drop the Range header and send the whole file, so a client does not join
// parts of two versions. The date must therefore be equal; a later one is not enough.
Cond CheckIfRange(const Context& ctx, std::time_t mod_time) {
    if (ctx.Method() != "GET" && ctx.Method() != "HEAD") return Cond::kNone;
    const std::string_view ir = ctx.Header("If-Range");
    if (ir.empty()) return Cond::kNone;
    if (ir.front() == '"' || ir.starts_with("W/")) return Cond::kFalse;  // no entity tags here
    if (IsZeroTime(mod_time)) return Cond::kFalse;
    const auto t = ParseHttpTime(ir);
    return t && *t == mod_time ? Cond::kTrue : Cond::kFalse;
}

// True when the reply is already decided (412 or 304); else `range` is the Range
// header still to honour.
bool CheckPreconditions(Context& ctx, std::time_t mod_time, std::string& range) {
    Cond ch = CheckIfMatch(ctx);
    // The order matters: the date is consulted only when If-Match is absent, and a failure here
    // ends the request before the cache conditions are looked at.
    if (ch == Cond::kNone) ch = CheckIfUnmodifiedSince(ctx, mod_time);
    if (ch == Cond::kFalse) {
        ctx.SetStatus(412);
        return true;
    }
    switch (CheckIfNoneMatch(ctx)) {
        case Cond::kFalse:
            if (ctx.Method() == "GET" || ctx.Method() == "HEAD") {
                WriteNotModified(ctx);
            } else {
                ctx.SetStatus(412);
            }
            return true;
        case Cond::kNone:
            // Reached only without an If-None-Match header, which takes precedence over the date.
            if (CheckIfModifiedSince(ctx, mod_time) == Cond::kFalse) {
                WriteNotModified(ctx);
                return true;
            }
            break;
        case Cond::kTrue:
            break;
    }
    range = std::string(ctx.Header("Range"));
    if (!range.empty() && CheckIfRange(ctx, mod_time) == Cond::kFalse) range.clear();
    return false;
}

struct ByteRange {
    int64_t start = 0;
    int64_t length = 0;
    // The last position is inclusive: start 0 and length 500 of 1234 bytes give "bytes
    // 0-499/1234".
    std::string ContentRange(int64_t size) const {
        return "bytes " + std::to_string(start) + "-" + std::to_string(start + length - 1) + "/" +
               std::to_string(size);
    }
};

// The whole text must be one number that fits: "12x", "+5" and an overflowing value all fail. A
// minus sign is accepted, so callers check for it themselves.
bool ParseInt(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// kInvalid is bad syntax; kNoOverlap is good syntax that asks for nothing the file has. The caller
// treats the latter as success for an empty file.
enum class RangeResult { kOk, kInvalid, kNoOverlap };

// With a size of 1000, "bytes=0-99,-50" gives the ranges {0, 100} and {950, 50}, in the order
// asked for. A syntax error in one range rejects the whole header, while a range past the end is
// merely left out. An empty header succeeds with no ranges, which the caller takes as the whole
// file.
RangeResult ParseRange(std::string_view header, int64_t size, std::vector<ByteRange>& ranges) {
    ranges.clear();
    if (header.empty()) return RangeResult::kOk;
    constexpr std::string_view kBytes = "bytes=";
    if (!header.starts_with(kBytes)) return RangeResult::kInvalid;
    header.remove_prefix(kBytes.size());
    bool no_overlap = false;
    size_t pos = 0;
    while (pos <= header.size()) {
        size_t comma = header.find(',', pos);
        if (comma == std::string_view::npos) comma = header.size();
        const std::string_view spec = zucommon::util::TrimBlanks(header.substr(pos, comma - pos));
        pos = comma + 1;
        // Empty list elements are skipped, so "bytes=0-1,,5-6" holds two ranges.
        if (spec.empty()) continue;
        const size_t dash = spec.find('-');
        if (dash == std::string_view::npos) return RangeResult::kInvalid;
        const std::string_view first = zucommon::util::TrimBlanks(spec.substr(0, dash));
        const std::string_view last = zucommon::util::TrimBlanks(spec.substr(dash + 1));
        ByteRange r;
        if (first.empty()) {
            // "-n": the last n bytes.
            int64_t n = 0;
            // The test for a leading dash refuses "--5", whose second dash would otherwise be read
            // as a sign.
            if (last.empty() || last.front() == '-' || !ParseInt(last, n) || n < 0)
                return RangeResult::kInvalid;
            if (n == 0) {
                // The last zero bytes: nothing that could be sent.
                no_overlap = true;
                continue;
            }
            // Asking for more than there is means the whole file: "-500" of 100 bytes gives start
            // 0 and length 100.
            n = std::min(n, size);
            r.start = size - n;
            r.length = n;
        } else {
            int64_t start = 0;
            if (!ParseInt(first, start) || start < 0) return RangeResult::kInvalid;
            if (start >= size) {
                no_overlap = true;
                continue;
            }
            r.start = start;
            if (last.empty()) {
                r.length = size - start;
            } else {
                int64_t end = 0;
                if (!ParseInt(last, end) || start > end) return RangeResult::kInvalid;
                // An end past the file is cut back: "900-5000" of 1000 bytes ends at 999, with
                // length 100. The cut comes after the start > end test, so that test sees the
                // numbers as sent.
                end = std::min(end, size - 1);
                r.length = end - start + 1;
            }
        }
        ranges.push_back(r);
    }
    // One usable range is enough for success, even if others were left out.
    if (no_overlap && ranges.empty()) return RangeResult::kNoOverlap;
    return RangeResult::kOk;
}

constexpr size_t kMaxRanges = 16;

// Takes the ranges by value because it sorts them; the caller's list keeps the order in which the
// parts are sent. For a file of 100 bytes, 0-59 with 50-89 totals exactly 100 and passes the sum,
// but 50 < 60 shows the overlap. Ranges that merely touch, such as 0-49 and 50-99, are accepted.
bool RangesAmplify(std::vector<ByteRange> ranges, int64_t size) {
    if (ranges.size() > kMaxRanges) return true;
    int64_t total = 0;
    for (const auto& r : ranges)
        total += r.length;
    if (total > size) return true;
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].start < ranges[i - 1].start + ranges[i - 1].length) return true;
    }
    return false;
}

// Uses pread, which leaves the descriptor's position alone, so reads through a shared descriptor
// do not disturb each other. Short reads are continued until len bytes are in. The result is
// shorter than len if the file ends early, and other failures throw an Error that ServeContent
// turns into a 500.
std::string ReadFileRange(int fd, int64_t offset, int64_t len, const std::string& name) {
    std::string out(static_cast<size_t>(len), '\0');
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd, out.data() + done, out.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Error("read " + name + ": " + zucommon::util::ErrnoText(errno));
        if (n == 0) break;  // the file shrank meanwhile
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return out;
}

// Escapes the characters of a file name that HTML gives a meaning to.
std::string HtmlEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&#34;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A file name as the path of a relative link: reserved bytes percent-encoded, and a
// leading "./" when the name could be taken for a scheme.
std::string PathEscape(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because isalnum is undefined for negative values and kHex
    // needs an index from 0 to 15. A space, 0x20, becomes "%20".
    for (unsigned char c : s) {
        if (std::isalnum(c) || std::strchr("-_.~/$&+,:;=@!*'()", c) != nullptr) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    const size_t colon = out.find(':');
    // "a:b" becomes "./a:b", while "a/b:c" stays as it is because its slash comes before the
    // colon. With no slash, find gives npos, which is greater than any colon position.
    if (colon != std::string::npos && out.find('/') > colon) out = "./" + out;
    return out;
}

// Builds the page from names that are already complete: a folder's trailing slash is part of the
// name and so of its link. An unknown mod_time makes the listing unconditional and undated.
void DirList(Context& ctx, std::vector<std::string> names, std::time_t mod_time) {
    if (CheckIfModifiedSince(ctx, mod_time) == Cond::kFalse) {
        WriteNotModified(ctx);
        return;
    }
    if (!IsZeroTime(mod_time)) ctx.SetHeader("Last-Modified", FormatHttpTime(mod_time));
    // Directory iteration has no defined order, so the names are sorted to keep the listing
    // stable.
    std::sort(names.begin(), names.end());
    std::string body = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
    for (const auto& name : names) {
        body += "<a href=\"" + PathEscape(name) + "\">" + HtmlEscape(name) + "</a>\n";
    }
    body += "</pre>\n";
    ctx.SetBody(std::move(body), "text/html; charset=utf-8");
}

// Owns the descriptor and closes it on destruction. It is held through a shared_ptr, so the close
// happens once, after the last callback or body piece that uses it is gone.
struct OpenFile {
    int fd = -1;
    struct stat st {};
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens a file or folder on disk; false with the reply written when that fails.
bool OpenOnDisk(Context& ctx, const std::string& path, OpenFile& file) {
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // errno is saved right after the failing call, before later calls can overwrite it. If fstat
    // fails, the descriptor is left to the destructor of OpenFile.
    const int err = file.fd < 0 ? errno : (::fstat(file.fd, &file.st) != 0 ? errno : 0);
    if (err == 0) return true;
    // A path through something that is not a folder, or one too long to exist, is answered like a
    // missing file.
    if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG) {
        HttpError(ctx, kPageNotFound, 404);
    } else if (err == EACCES || err == EPERM) {
        HttpError(ctx, "403 Forbidden", 403);
    } else {
        HttpError(ctx, "500 Internal Server Error", 500);
    }
    return false;
}

// A folder that cannot be opened gives an empty list, because the iterator reports that through
// ec.
std::vector<std::string> ReadDiskDir(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
        std::string name = entry.path().filename().string();
        std::error_code type_ec;
        // is_directory follows links, so a link to a folder gets the slash as well.
        if (entry.is_directory(type_ec)) name += '/';
        names.push_back(std::move(name));
    }
    return names;
}

// The real path of what `fd` has open, links resolved; empty when it cannot be told.
std::string RealPathOf(int fd) {
    char buf[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    // readlink neither ends the text with a null byte nor reports truncation. A completely filled
    // buffer may hold a cut path, so it counts as unknown.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
    return std::string(buf, static_cast<size_t>(n));
}

// Whether the file or folder open on `fd` lies inside `root` once every link is
// followed: a link placed in a served folder must not lead to the configuration or
// anything else beside it. The opened descriptor is checked, not the name, so that a
// link swapped between the check and the read changes nothing.
bool OpenedInside(int fd, const std::string& root) {
    char buf[PATH_MAX];
    // The root is resolved too: if it were itself reached through a link, the real path of the
    // file would not begin with it.
    if (::realpath(root.c_str(), buf) == nullptr) return false;
    const std::string real_root = buf;
    const std::string real = RealPathOf(fd);
    if (real.empty()) return false;
    if (real == real_root) return true;
    // The slash at the end stops "/srv/www" from admitting "/srv/www2/a". For the root "/" it is
    // already there, and a second one would match nothing.
    const std::string prefix = real_root == "/" ? real_root : real_root + "/";
    return real.compare(0, prefix.size(), prefix) == 0;
}

void ServeDiskFile(Context& ctx, std::string name, std::shared_ptr<OpenFile> file) {
    // The folders hold what users uploaded: a browser must not guess an active type for it.
    ctx.SetHeader("X-Content-Type-Options", "nosniff");
    FileContent content;
    // Time and size come from the fstat of the open descriptor, so they describe the same file
    // that the callbacks read.
    content.mod_time = file->st.st_mtim.tv_sec;
    content.size = file->st.st_size;
    content.name = std::filesystem::path(name).filename().string();
    // Both callbacks capture the shared pointer by value, which keeps the descriptor open after
    // ServeFile has returned.
    content.read = [file, name](int64_t offset, int64_t len) {
        return ReadFileRange(file->fd, offset, len, name);
    };
    content.piece = [file](int64_t offset, int64_t len) {
        return BodyPiece{.fd = file->fd, .offset = offset, .length = len, .keep = file};
    };
    ServeContent(ctx, content);
}

}  // namespace

// Last-Modified is removed because ServeContent sets it before it can fail. Content-Range is left
// alone: the 416 reply sets it just before calling this.
void HttpError(Context& ctx, std::string_view text, int status) {
    ctx.RemoveHeader("Content-Length");
    ctx.RemoveHeader("Last-Modified");
    ctx.SetHeader("X-Content-Type-Options", "nosniff");
    ctx.SetStatus(status);
    ctx.SetBody(std::string(text) + "\n", "text/plain; charset=utf-8");
}

// Time 0 gives "Thu, 01 Jan 1970 00:00:00 GMT", 29 characters, so the buffer has room to spare.
std::string FormatHttpTime(std::time_t t) {
    std::tm gmt{};
    gmtime_r(&t, &gmt);
    char buf[40];
    std::strftime(buf, sizeof(buf), "%a, %d %b %Y %H:%M:%S GMT", &gmt);
    return buf;
}

std::optional<std::time_t> ParseHttpTime(std::string_view text) {
    const std::string s(zucommon::util::TrimBlanks(text));
    for (const char* format :
         {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
        // Each format starts from a cleared tm, as a failed strptime may have filled in some
        // fields.
        std::tm tm{};
        const char* end = ::strptime(s.c_str(), format, &tm);
        // Text left over after the date makes the format fail. timegm reads the fields as UTC,
        // where mktime would apply the local time zone.
        if (end != nullptr && *end == '\0') return ::timegm(&tm);
    }
    return std::nullopt;
}

void ServeContent(Context& ctx, const FileContent& file) {
    // Set before the preconditions, so that a 304 carries the date too.
    if (!IsZeroTime(file.mod_time)) ctx.SetHeader("Last-Modified", FormatHttpTime(file.mod_time));
    std::string range_header;
    if (CheckPreconditions(ctx, file.mod_time, range_header)) return;

    const int64_t size = file.size;
    std::string content_type = file.content_type;
    try {
        // Without a type given by the caller, the name and at most the first 512 bytes are passed
        // on to find one.
        if (content_type.empty())
            content_type = ContentTypeFor(file.name, file.read(0, std::min<int64_t>(size, 512)));

        std::vector<ByteRange> ranges;
        switch (ParseRange(range_header, size, ranges)) {
            case RangeResult::kOk:
                break;
            case RangeResult::kNoOverlap:
                // Some clients send a range with every request; an empty file is sent whole.
                if (size == 0) break;
                ctx.SetHeader("Content-Range", "bytes */" + std::to_string(size));
                HttpError(ctx, "invalid range: failed to overlap", 416);
                return;
            case RangeResult::kInvalid:
                HttpError(ctx, "invalid range", 416);
                return;
        }
        // More bytes asked for than the file has, ranges that overlap or too many of
        // them: a broken or hostile client, whose reply would be many times the file;
        // send it whole.
        if (RangesAmplify(ranges, size)) ranges.clear();

        ctx.SetHeader("Accept-Ranges", "bytes");
        // Large bodies go out piece by piece as the client takes them: a slow reader
        // must not make the server hold a copy of the file.
        const bool streamed = file.piece && size > kStreamedBodyFrom;
        // A piece only names where the bytes are, so nothing is read now. The other branch reads
        // at once, and an error thrown there is still caught below and becomes a 500.
        const auto send = [&](int64_t offset, int64_t len, std::string type) {
            if (streamed) {
                ctx.SetBodyPieces({file.piece(offset, len)}, std::move(type));
            } else {
                ctx.SetBody(file.read(offset, len), std::move(type));
            }
        };
        if (ranges.size() == 1) {
            ctx.SetHeader("Content-Range", ranges[0].ContentRange(size));
            ctx.SetStatus(206);
            send(ranges[0].start, ranges[0].length, content_type);
        } else if (ranges.size() > 1) {
            // The boundary must not occur in the file's bytes; two fresh identifiers joined
            // together make that practically impossible.
            const std::string boundary = zucommon::util::NewUUID(true) + zucommon::util::NewUUID(true);
            std::vector<BodyPiece> pieces;
            std::string text;
            for (size_t i = 0; i < ranges.size(); ++i) {
                // The line break before a later boundary ends the data of the previous part, so
                // the first boundary has none.
                text += (i == 0 ? "--" : "\r\n--") + boundary + "\r\n";
                text += "Content-Range: " + ranges[i].ContentRange(size) + "\r\n";
                text += "Content-Type: " + content_type + "\r\n\r\n";
                if (streamed) {
                    pieces.push_back(BodyPiece{.text = std::move(text)});
                    // A moved-from string has an unspecified value, so it is cleared before the
                    // next part's headers are added.
                    text.clear();
                    pieces.push_back(file.piece(ranges[i].start, ranges[i].length));
                } else {
                    text += file.read(ranges[i].start, ranges[i].length);
                }
            }
            // The two dashes after the boundary mark the end of the last part. When streaming,
            // this text goes out as a final piece of its own.
            text += "\r\n--" + boundary + "--\r\n";
            ctx.SetStatus(206);
            const std::string type = "multipart/byteranges; boundary=" + boundary;
            if (streamed) {
                pieces.push_back(BodyPiece{.text = std::move(text)});
                ctx.SetBodyPieces(std::move(pieces), type);
            } else {
                ctx.SetBody(std::move(text), type);
            }
        } else {
            ctx.SetStatus(200);
            send(0, size, content_type);
        }
    } catch (const Error& e) {
        HttpError(ctx, e.what(), 500);
    }
}

// Serves the file or folder at `name`, while redirects are worked out from the request path. A
// null byte is refused because open would see the name cut off there. The order is fixed: open
// first, then check that descriptor against `root`, and only then look at what it is.
void ServeFile(Context& ctx, const std::string& name, const std::string& root) {
    // Both the request path and the name that is opened: the two must not differ in this.
    if (ContainsDotDot(ctx.Path()) || ContainsDotDot(name) || name.find('\0') != std::string::npos) {
        HttpError(ctx, "invalid URL path", 400);
        return;
    }
    const std::string& url = ctx.Path();
    if (url.ends_with(kIndexPage)) {
        // "/docs/index.html" is sent to "/docs/", so the page has one address.
        LocalRedirect(ctx, "./");
        return;
    }
    auto file = std::make_shared<OpenFile>();
    if (!OpenOnDisk(ctx, name, *file)) return;
    if (!OpenedInside(file->fd, root)) {
        // Answered like a missing file, so the reply does not tell that something exists outside
        // the root.
        HttpError(ctx, kPageNotFound, 404);
        return;
    }
    if (!S_ISDIR(file->st.st_mode)) {
        ServeDiskFile(ctx, name, std::move(file));
        return;
    }
    if (url.empty() || url.back() != '/') {
        // The links in a listing are relative and resolve inside the folder only if its address
        // ends with a slash. "/docs" gets the location "docs/", which leads to "/docs/".
        LocalRedirect(ctx, BaseName(url) + "/");
        return;
    }
    std::string index = name;
    while (!index.empty() && index.back() == '/')
        index.pop_back();
    index += kIndexPage;
    auto index_file = std::make_shared<OpenFile>();
    // OpenOnDisk is not used here because it writes an error reply; a missing or unusable index
    // page should fall through to the listing.
    index_file->fd = ::open(index.c_str(), O_RDONLY | O_CLOEXEC);
    if (index_file->fd >= 0 && ::fstat(index_file->fd, &index_file->st) == 0 &&
        !S_ISDIR(index_file->st.st_mode) && OpenedInside(index_file->fd, root)) {
        ServeDiskFile(ctx, index, std::move(index_file));
        return;
    }
    DirList(ctx, ReadDiskDir(name), file->st.st_mtim.tv_sec);
}

// Follows the same steps as ServeFile, but looks names up in the bundle. The cleaned `name` is for
// lookups, while `url` keeps the slashes as they were asked for, which the redirect tests need.
void ServeBundlePath(Context& ctx, std::shared_ptr<const ResourceBundle> holder, std::string_view path) {
    const ResourceBundle& bundle = *holder;
    std::string url;
    if (!path.starts_with('/')) url += '/';
    url += path;
    if (url.ends_with(kIndexPage)) {
        LocalRedirect(ctx, "./");
        return;
    }
    std::string name = zucommon::util::CleanPath(url);
    const ResourceFile* file = bundle.FindFile(name);
    // A name found as a file is not looked up as a folder, so the file wins.
    const bool is_dir = file == nullptr && bundle.IsDir(name);
    if (file == nullptr && !is_dir) {
        HttpError(ctx, kPageNotFound, 404);
        return;
    }
    if (is_dir && url.back() != '/') {
        LocalRedirect(ctx, BaseName(url) + "/");
        return;
    }
    if (!is_dir && url.back() == '/') {
        std::string base = BaseName(url);
        if (base == "/" || base == ".") base.clear();
        // A file asked for with a trailing slash is redirected without it: "/a.txt/" gets
        // "../a.txt", which leads to "/a.txt".
        LocalRedirect(ctx, "../" + base);
        return;
    }
    if (is_dir) {
        // For the top folder the name is dropped, as "/" plus the index page would give
        // "//index.html".
        const std::string index = (name == "/" ? std::string() : name) + std::string(kIndexPage);
        file = bundle.FindFile(index);
        if (file == nullptr) {
            // The listing has no date of its own; 0 leaves out Last-Modified and the
            // If-Modified-Since test.
            DirList(ctx, bundle.ReadDir(name), 0);
            return;
        }
        name = index;
    }
    FileContent content;
    content.name = BaseName(name);
    content.mod_time = file->mod_time;
    content.size = static_cast<int64_t>(file->data.size());
    content.content_type = file->content_type;
    // A plain pointer is enough here, since ServeContent calls this while `holder` is still in
    // scope. Pieces are sent later and need the shared pointer.
    content.read = [file](int64_t offset, int64_t len) {
        return file->data.substr(static_cast<size_t>(offset), static_cast<size_t>(len));
    };
    // The bundle stays in memory as long as a reply sends from it, even once replaced.
    content.piece = [file, holder](int64_t offset, int64_t len) {
        return BodyPiece{.data = file->data.data() + offset, .length = len, .keep = holder};
    };
    ServeContent(ctx, content);
}

}  // namespace httpsrv
