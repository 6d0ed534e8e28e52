#pragma once

#include <string>
#include <string_view>

namespace zucommon::util {

/// `s` without leading and trailing blanks and tabs (the optional white space of
/// HTTP headers and of our own lists).
std::string_view TrimBlanks(std::string_view s);

/// `s` without leading and trailing white space (blanks, tabs, carriage returns and line feeds),
/// as a string of its own: the form of ids and codes clients send.
std::string TrimSpace(std::string_view s);

}  // namespace zucommon::util
