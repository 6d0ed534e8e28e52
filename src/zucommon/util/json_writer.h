#pragma once

#include <string>
#include <string_view>

#include "zucommon/util/json.h"

namespace zucommon::util {

/// Appends `value` as compact JSON text to `out`. Object keys are written in the
/// order the object holds them: code that mirrors a map inserts its keys sorted
/// (see SortKeys), code that mirrors a record inserts them in field order.
/// Numbers: integers exact; doubles in the shortest form that reads back, plain
/// between 1e-6 and 1e21 and with an exponent (1e+21, 1e-7) outside; NaN and
/// infinities as null. Texts: `<` `>` `&` U+2028 U+2029 as \u escapes, invalid
/// UTF-8 as \ufffd.
void AppendJson(std::string& out, const Json& value);

/// `value` as compact JSON text, with no trailing newline.
std::string ToJson(const Json& value);

/// Appends one JSON string literal (quotes included) with the escapes of AppendJson.
void AppendJsonString(std::string& out, std::string_view text);

/// Appends one double as AppendJson writes it.
void AppendJsonDouble(std::string& out, double value);

/// Reorders the keys of `object` (not of nested objects) into byte order.
void SortKeys(JsonObject& object);

}  // namespace zucommon::util
