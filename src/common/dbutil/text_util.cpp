/*
 * Compares and lower-cases ASCII text and reads numbers and flags from cell text, independent of
 * the locale. The parsers trim blanks and accept a value only when the whole text is used up;
 * otherwise they return nullopt and do not throw. ParseInt and ParseBool fall back on ParseDouble
 * for forms they do not read themselves.
 */
#include "common/dbutil/text_util.h"

#include "zucommon/util/text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace common::dbutil {

namespace {

// Bytes outside A to Z, such as those of UTF-8 characters, pass unchanged.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

std::optional<int64_t> ParseInt(std::string_view text) {
    text = zucommon::util::TrimBlanks(text);
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc() && res.ptr == text.data() + text.size()) return v;
    // The exact integer read comes first because a double cannot hold every large whole number.
    // "12.0000" stops it at the point and is read here instead; "-2.7" becomes -2.
    const auto d = ParseDouble(text);
    // Casting a double beyond the int64_t range, about 9.22e18, is undefined, so larger values,
    // infinities and NaN are turned away.
    if (!d || !std::isfinite(*d) || std::fabs(*d) >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(*d);
}

std::optional<double> ParseDouble(std::string_view text) {
    text = zucommon::util::TrimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<bool> ParseBool(std::string_view text) {
    text = zucommon::util::TrimBlanks(text);
    if (EqualsIgnoreCase(text, "true")) return true;
    if (EqualsIgnoreCase(text, "false")) return false;
    const auto d = ParseDouble(text);
    if (!d) return std::nullopt;
    // "0.00" gives false and "-2" gives true.
    return *d != 0;
}

bool IsDecimalText(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    size_t digits = 0, dots = 0;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') {
            ++digits;
        } else if (t[i] == '.' && dots == 0) {
            ++dots;
        } else {
            return false;
        }
    }
    // At least one digit is needed: ".5" and "5." pass, "." and "-" do not.
    return digits > 0;
}

}  // namespace common::dbutil
