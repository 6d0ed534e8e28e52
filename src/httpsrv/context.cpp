/*
 * Holds one HTTP request and the reply being built for it. The constructor splits the target into
 * a decoded path and a raw query; query values, headers and cookies are then searched afresh on
 * each call. The reply collects a status, headers and a body that is either one string or a list
 * of pieces, and each body setter clears the other form. Setting a status or a body marks the
 * request as replied, which ResetReply takes back.
 */
#include "httpsrv/context.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>

#include "httpsrv/httputil/cookie.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/text.h"
#include "zucommon/util/url_escape.h"

namespace httpsrv {
namespace {

// Handles ASCII letters only, so header names compare the same under any locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsIP(std::string_view text) {
    // The limit leaves room for the terminator: inet_pton needs a NUL-terminated string, which a
    // string_view does not promise, hence the copy.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return false;
    char buf[INET6_ADDRSTRLEN];
    text.copy(buf, text.size());
    buf[text.size()] = '\0';
    unsigned char addr[sizeof(in6_addr)];
    return inet_pton(AF_INET, buf, addr) == 1 || inet_pton(AF_INET6, buf, addr) == 1;
}

// The leftmost entry of a comma-separated list when every entry is an IP address.
std::optional<std::string> LeftmostIfAllIPs(std::string_view header) {
    if (zucommon::util::TrimBlanks(header).empty()) return std::nullopt;
    std::optional<std::string> first;
    while (true) {
        const size_t comma = header.find(',');
        const std::string_view item = zucommon::util::TrimBlanks(header.substr(0, comma));
        // One bad entry rejects the whole list, even after a valid first one: an address followed
        // by ", unknown" gives nullopt. A trailing comma does too, as its empty entry is no
        // address.
        if (!IsIP(item)) return std::nullopt;
        if (!first) first = std::string(item);
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    return first;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns nullopt on a broken escape. `plus_is_space` is set for query text, where '+' stands for
// a space, and not for paths.
std::optional<std::string> Unescape(std::string_view s, bool plus_is_space) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            // Both digits must be present: "%4" has size 2 and fails, while "%41" has size 3 and
            // gives 4 * 16 + 1 = 65, the letter 'A'.
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

bool HeaderNameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// Drops the port: "localhost:8080" gives "localhost". For a bracketed IPv6 host the text between
// the brackets is returned, without them.
std::string HostOfAddr(std::string_view addr) {
    if (!addr.empty() && addr.front() == '[') {
        const size_t close = addr.find(']');
        if (close != std::string_view::npos) return std::string(addr.substr(1, close - 1));
    }
    const size_t colon = addr.rfind(':');
    // More than one colon without brackets is a bare IPv6 address.
    if (colon == std::string_view::npos || addr.find(':') != colon) return std::string(addr);
    return std::string(addr.substr(0, colon));
}

// The first source that qualifies wins. A header that is blank or holds an entry that is no IP
// address is passed over, and the last resort is the peer address without its port, which is not
// checked.
std::string ResolveClientIP(std::string_view forwarded_for, std::string_view real_ip,
                            std::string_view remote_addr) {
    if (auto ip = LeftmostIfAllIPs(forwarded_for)) return *ip;
    if (auto ip = LeftmostIfAllIPs(real_ip)) return *ip;
    return HostOfAddr(remote_addr);
}

// A '+' stays as it is: "a+b%20c" becomes "a+b c".
std::optional<std::string> DecodeUrlPath(std::string_view path) {
    return Unescape(path, false);
}

Context::Context(std::string method, std::string target, std::vector<httpsrv::Header> headers,
                 std::string body, std::string remote_addr)
    : method_(std::move(method)),
      target_(std::move(target)),
      headers_(std::move(headers)),
      body_(std::move(body)),
      remote_addr_(std::move(remote_addr)) {
    // Reads the member, because the parameter `target` has been moved from.
    std::string_view t = target_;
    // Absolute form, as proxies send it: keep only the path and query.
    if (t.starts_with("http://") || t.starts_with("https://")) {
        const size_t slash = t.find('/', t.find("//") + 2);
        t = slash == std::string_view::npos ? std::string_view("/") : t.substr(slash);
    }
    // Split before decoding, so that an escaped question mark ("%3F") stays part of the path.
    const size_t q = t.find('?');
    const std::string_view raw_path = t.substr(0, q);
    if (q != std::string_view::npos) raw_query_ = std::string(t.substr(q + 1));
    auto decoded = DecodeUrlPath(raw_path);
    // A path with a broken escape is kept undecoded instead of being refused.
    path_ = decoded ? std::move(*decoded) : std::string(raw_path);
}

// Folds a missing parameter, an empty one and one with a broken escape into the empty string;
// TryQuery reports the broken one apart.
std::string Context::Query(std::string_view name) const {
    return TryQuery(name).value_or(std::string());
}

// nullopt means that the parameter is there but its value has a broken escape; a missing one gives
// an empty string. The first match wins, so "a=1&a=2" gives "1" for "a".
std::optional<std::string> Context::TryQuery(std::string_view name) const {
    std::string_view q = raw_query_;
    while (!q.empty()) {
        const size_t amp = q.find('&');
        const std::string_view pair = q.substr(0, amp);
        const size_t eq = pair.find('=');
        const auto key = Unescape(pair.substr(0, eq), true);
        // Names are compared after decoding, and a pair whose name cannot be decoded is skipped.
        if (key && *key == name) {
            if (eq == std::string_view::npos) return std::string();
            return Unescape(pair.substr(eq + 1), true);
        }
        if (amp == std::string_view::npos) break;
        q.remove_prefix(amp + 1);
    }
    return std::string();
}

// Returns the first match as a view into this object's headers. A missing header and an empty one
// look alike here; HasHeader tells them apart.
std::string_view Context::Header(std::string_view name) const {
    for (const auto& h : headers_) {
        if (HeaderNameEquals(h.first, name)) return h.second;
    }
    return {};
}

bool Context::HasHeader(std::string_view name) const {
    for (const auto& h : headers_) {
        if (HeaderNameEquals(h.first, name)) return true;
    }
    return false;
}

std::optional<std::string> Context::Cookie(std::string_view name) const {
    // The one reader of request cookies: every Cookie header line, query-unescaped values.
    for (const auto& h : headers_) {
        if (!HeaderNameEquals(h.first, "Cookie")) continue;
        for (const auto& c : httputil::ParseCookieHeader(h.second)) {
            // The first cookie of that name wins. A value that cannot be unescaped gives an empty
            // string, since nullopt means that there is no such cookie.
            if (c.name == name) return zucommon::util::QueryUnescape(c.value).value_or(std::string());
        }
    }
    return std::nullopt;
}

std::string Context::ClientIP() const {
    return ResolveClientIP(Header("X-Forwarded-For"), Header("X-Real-IP"), remote_addr_);
}

void Context::SetStatus(int status) {
    status_ = status;
    replied_ = true;
}

// Replaces all earlier headers of that name, whatever their case, where AddHeader keeps them.
void Context::SetHeader(std::string name, std::string value) {
    RemoveHeader(name);
    reply_headers_.emplace_back(std::move(name), std::move(value));
}

void Context::AddHeader(std::string name, std::string value) {
    reply_headers_.emplace_back(std::move(name), std::move(value));
}

void Context::RemoveHeader(std::string_view name) {
    std::erase_if(reply_headers_, [&](const httpsrv::Header& h) { return HeaderNameEquals(h.first, name); });
}

std::string_view Context::ReplyHeader(std::string_view name) const {
    for (const auto& h : reply_headers_) {
        if (HeaderNameEquals(h.first, name)) return h.second;
    }
    return {};
}

void Context::SetCookie(std::string line) {
    // Each cookie needs its own Set-Cookie line; SetHeader would drop the cookies set before.
    AddHeader("Set-Cookie", std::move(line));
}

void Context::SetBody(std::string body) {
    reply_body_ = std::move(body);
    // Pieces left behind would win over the new text in ReplyBodyText and add to ReplyBodySize.
    body_pieces_.clear();
    replied_ = true;
}

void Context::SetBodyPieces(std::vector<BodyPiece> pieces, std::string content_type) {
    SetHeader("Content-Type", std::move(content_type));
    reply_body_.clear();
    body_pieces_ = std::move(pieces);
    replied_ = true;
}

// A piece with a descriptor or a data pointer counts by its length, any other by its text: a
// 3-byte text and a file piece of length 100 make 103.
std::int64_t Context::ReplyBodySize() const {
    std::int64_t size = static_cast<std::int64_t>(reply_body_.size());
    for (const auto& piece : body_pieces_)
        size += piece.fd >= 0 || piece.data != nullptr ? piece.length
                                                       : static_cast<std::int64_t>(piece.text.size());
    return size;
}

// Joins the body into one string, reading file pieces into memory. Throws when a file cannot give
// the length its piece states.
std::string Context::ReplyBodyText() const {
    if (body_pieces_.empty()) return reply_body_;
    std::string out;
    out.reserve(static_cast<size_t>(ReplyBodySize()));
    for (const auto& piece : body_pieces_) {
        if (piece.data != nullptr) {
            out.append(piece.data, static_cast<size_t>(piece.length));
        } else if (piece.fd < 0) {
            out += piece.text;
        } else {
            const size_t start = out.size();
            out.resize(start + static_cast<size_t>(piece.length));
            size_t done = 0;
            // pread may return less than asked, so it repeats from where it stopped. It takes an
            // explicit offset and leaves the descriptor's own position alone, so the body can be
            // read again.
            while (done < static_cast<size_t>(piece.length)) {
                const ssize_t n =
                    ::pread(piece.fd, out.data() + start + done, static_cast<size_t>(piece.length) - done,
                            piece.offset + static_cast<off_t>(done));
                if (n < 0 && errno == EINTR) continue;
                // A result of 0 means that the file ended before the stated length. It sets no
                // errno, so EIO is reported for it.
                if (n <= 0)
                    throw zucommon::util::Error("read: " + zucommon::util::ErrnoText(n < 0 ? errno : EIO));
                done += static_cast<size_t>(n);
            }
        }
    }
    return out;
}

void Context::SetBody(std::string body, std::string content_type) {
    SetHeader("Content-Type", std::move(content_type));
    SetBody(std::move(body));
}

// Clears the reply alone: the request and the values stored with SetValue stay.
void Context::ResetReply() {
    status_ = 200;
    replied_ = false;
    reply_headers_.clear();
    reply_body_.clear();
    body_pieces_.clear();
}

void Context::SetValue(std::string key, std::any value) {
    values_[std::move(key)] = std::move(value);
}

// Returns nullptr for an unknown key. The value still belongs to this object, and a later SetValue
// with the same key changes what the pointer shows.
const std::any* Context::Value(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

}  // namespace httpsrv
