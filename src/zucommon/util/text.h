#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zucommon::util {

/// `s` without leading and trailing blanks and tabs (the optional white space of
/// HTTP headers and of our own lists).
std::string_view TrimBlanks(std::string_view s);

/// `s` without leading and trailing white space (blanks, tabs, carriage returns and line feeds),
/// as a string of its own: the form of ids and codes clients send.
std::string TrimSpace(std::string_view s);

/// Whether `s` holds nothing but white space (blanks, tabs, carriage returns, line feeds and the
/// ideographic space U+3000 of Chinese input): a name or code of only these is an empty one.
bool IsBlank(std::string_view s);

/// The longest start of the UTF-8 text `s` that fits a varchar column of `bytes` bytes in a
/// Chinese (GBK) code page: an ASCII character takes one byte, any other character two. The cut
/// falls between characters, never inside one; a byte that starts no valid character counts as
/// one character of one byte.
std::string_view FitVarcharWidth(std::string_view s, size_t bytes);

/// A value a client sent as a refusal shows it: whole up to kShownValueBytes (by FitVarcharWidth,
/// wider than every key column of the ERP), else its start followed by "…", so that a text of
/// thousands of characters never fills a reply or a log line.
inline constexpr size_t kShownValueBytes = 100;
std::string ShownValue(std::string_view value);

/// The form in which the ERP's collation compares ids (user numbers and the like): ASCII letters
/// in lower case, trailing blanks removed.
std::string FoldId(std::string_view id);

}  // namespace zucommon::util
