/*
 * Looks up members of a write's JSON and hands each to a shared reader as a pointer, null for a
 * missing key, so absence is the reader's case and throws nothing here.
 */
#include "httpsrv/vantoq/request_fields.h"

#include "zucommon/model/request.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {

bool FieldsName(const zucommon::util::JsonArray& fields, std::string_view key) {
    if (fields.empty()) return true;
    // Elements that are not strings are skipped, so a non-empty list without strings names no key.
    for (const auto& field : fields)
        if (field.is_string() && field.get_string() == key) return true;
    return false;
}

std::string DataText(const zucommon::util::JsonObject& data, std::string_view key) {
    return zucommon::util::ClientText(key, data.if_contains(key));
}

std::string DataLooseText(const zucommon::util::JsonObject& data, std::string_view key) {
    return zucommon::util::ClientLooseText(key, data.if_contains(key));
}

bool IsSelectFilter(const zucommon::util::JsonObject& filter) {
    return zucommon::model::IsSelectFilter(filter);
}

std::string TrimSpaces(std::string_view s) {
    const size_t begin = s.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    // "  ab " gives begin 2 and last 3, so two characters stay; tabs are kept.
    return std::string(s.substr(begin, s.find_last_not_of(' ') - begin + 1));
}

}  // namespace httpsrv::vantoq
