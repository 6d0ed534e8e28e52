#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace httpsrv::httputil {

struct Cookie {
    std::string name;
    std::string value;  // as sent, without surrounding quotes; not unescaped
};

/// The cookies of a `Cookie` header value ("a=1; b=2"), in order. Pairs whose
/// name is not a token or whose value holds a byte that cookies may not carry
/// are skipped. Several `Cookie` headers are read as one joined with "; ".
std::vector<Cookie> ParseCookieHeader(std::string_view header);

/// The value of the first cookie `name` of a `Cookie` header value,
/// query-unescaped; empty when there is none or it does not unescape.
std::string CookieValue(std::string_view header, std::string_view name);

/// The value of a `Set-Cookie` header in the usual attribute order:
/// name=<query-escaped value>; Path=<path>; Max-Age=<n>; SameSite=Strict.
/// `max_age` 0 sends no Max-Age (the cookie lasts until the browser closes),
/// a negative one sends Max-Age=0. No Domain, Secure or HttpOnly.
std::string SetCookieHeader(std::string_view name, std::string_view value, int64_t max_age,
                            std::string_view path);

}  // namespace httpsrv::httputil
