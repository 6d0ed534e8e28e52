#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zucommon::util {

/// The text escaped for a URL query: letters, digits and `-_.~` stay, a space
/// becomes `+`, every other byte `%XX` (upper-case hexadecimal).
std::string QueryEscape(std::string_view text);

/// The reverse of `QueryEscape`: `+` is a space, `%XX` a byte; nullopt when a
/// `%` is not followed by two hexadecimal digits.
std::optional<std::string> QueryUnescape(std::string_view text);

}  // namespace zucommon::util
