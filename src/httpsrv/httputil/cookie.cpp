/*
 * Reads cookies from a request header and builds the header value that sets one. `CookieValue`
 * parses the whole header with `ParseCookieHeader` and unescapes the first match, undoing the
 * query escaping that `SetCookieHeader` applies. A malformed pair is skipped without affecting the
 * others. The functions keep no state.
 */
#include "httpsrv/httputil/cookie.h"

#include <string>

#include "zucommon/util/text.h"
#include "zucommon/util/url_escape.h"

namespace httpsrv::httputil {

namespace {

// Letters, digits and the punctuation HTTP allows in a token; separators such as "=", ";" and
// blanks are out.
bool IsTokenChar(unsigned char c) {
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

bool IsToken(std::string_view s) {
    if (s.empty()) return false;
    for (char ch : s) {
        if (!IsTokenChar(static_cast<unsigned char>(ch))) return false;
    }
    return true;
}

// Printable ASCII except the quote, semicolon and backslash; blanks and commas are accepted.
bool ValidValueByte(unsigned char c) {
    return c >= 0x20 && c < 0x7f && c != '"' && c != ';' && c != '\\';
}

// Path bytes that could not end or split the header line.
bool ValidPathByte(unsigned char c) {
    return c >= 0x20 && c < 0x7f && c != ';';
}

}  // namespace

std::vector<Cookie> ParseCookieHeader(std::string_view header) {
    std::vector<Cookie> out;
    while (!header.empty()) {
        const auto semi = header.find(';');
        std::string_view part = zucommon::util::TrimBlanks(header.substr(0, semi));
        // The check for `npos` is needed: `npos + 1` wraps to 0, which would keep the same header
        // and loop forever.
        header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
        if (part.empty()) continue;
        const auto eq = part.find('=');
        const std::string_view name = zucommon::util::TrimBlanks(part.substr(0, eq));
        // A pair without "=" is a name with an empty value. Only the name is trimmed again, so "a=
        // 1" keeps the blank in its value.
        std::string_view value = eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
        if (!IsToken(name)) continue;
        // The size check keeps a lone quote from counting as both ends; it then fails the byte
        // check and the pair is skipped.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        bool valid = true;
        for (char ch : value)
            valid = valid && ValidValueByte(static_cast<unsigned char>(ch));
        if (!valid) continue;
        out.push_back({std::string(name), std::string(value)});
    }
    return out;
}

std::string CookieValue(std::string_view header, std::string_view name) {
    for (const auto& c : ParseCookieHeader(header)) {
        // The first match decides. If it does not unescape, the result is empty even when a later
        // cookie has the same name.
        if (c.name == name) return zucommon::util::QueryUnescape(c.value).value_or(std::string());
    }
    return {};
}

std::string SetCookieHeader(std::string_view name, std::string_view value, int64_t max_age,
                            std::string_view path) {
    // The query-escaped value holds only bytes a cookie value may carry.
    std::string out(name);
    out += '=';
    out += zucommon::util::QueryEscape(value);
    if (!path.empty()) {
        out += "; Path=";
        for (char ch : path) {
            // Refused bytes are dropped and the rest kept: "/a;b" is sent as "/ab", so no further
            // attribute can begin inside the path.
            if (ValidPathByte(static_cast<unsigned char>(ch))) out += ch;
        }
    }
    if (max_age > 0) {
        out += "; Max-Age=";
        out += std::to_string(max_age);
    } else if (max_age < 0) {
        // A lifetime of zero makes the browser discard the cookie at once.
        out += "; Max-Age=0";
    }
    out += "; SameSite=Strict";
    return out;
}

}  // namespace httpsrv::httputil
