#pragma once

#include <string_view>

namespace zucommon::util {

/// `s` without leading and trailing blanks and tabs (the optional white space of
/// HTTP headers and of our own lists).
std::string_view TrimBlanks(std::string_view s);

}  // namespace zucommon::util
