#pragma once

// What a write request's `fields` and `data` say, read the same way by every write (dictionaries,
// master records, bills).

#include <string>
#include <string_view>

#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq {

/// Whether a write's `fields` names `key`: every key when `fields` is empty.
bool FieldsName(const zucommon::util::JsonArray& fields, std::string_view key);
/// `data[key]` read by the text reader (ClientText): a number as its decimal text, null or missing
/// as ""; a list or an object, or a NUL in the text, is refused (errcode 400).
std::string DataText(const zucommon::util::JsonObject& data, std::string_view key);
/// `data[key]` read by the loose text reader (ClientLooseText), for the members whose reading
/// counts a value that has no text as empty: a list or an object reads as ""; a NUL is refused.
std::string DataLooseText(const zucommon::util::JsonObject& data, std::string_view key);
/// Whether a list's filter asks for the picker form (zucommon::model::IsSelectFilter).
bool IsSelectFilter(const zucommon::util::JsonObject& filter);
/// `s` without spaces at both ends.
std::string TrimSpaces(std::string_view s);

}  // namespace httpsrv::vantoq
