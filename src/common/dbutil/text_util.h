#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common::dbutil {

/// ASCII case-insensitive equality (column and parameter names).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

/// `text` with ASCII letters lower-cased.
std::string ToLowerAscii(std::string_view text);

/// A whole number from cell text: "12", "-3", also "12.0000" or "1e3" (cut towards zero).
std::optional<int64_t> ParseInt(std::string_view text);

/// A number from cell text.
std::optional<double> ParseDouble(std::string_view text);

/// Whether `text` is a plain decimal number: an optional sign, digits and at most one point.
bool IsDecimalText(std::string_view text);

/// "1"/"0", "true"/"false" (any case), or a number (non-zero is true).
std::optional<bool> ParseBool(std::string_view text);

}  // namespace common::dbutil
