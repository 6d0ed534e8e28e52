#pragma once

// The goods save shared by goods add and goods set: the savable fields, the working set a request
// names, and the rows that hang on a goods (colours, sizes, suppliers, length, pictures).

#include <optional>
#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::goods {

/// POST /goods.add: a new goods with its rows, code made by the configured rule when empty.
Reply SaveNewGoods(Request& r);
/// POST /goods.set: the posted fields of an existing goods.
Reply SaveGoodsChange(Request& r);

// The members of request objects, each by the reader of its kind: a missing key reads as "" or 0,
// a value of another kind is refused (errcode 400).
inline std::string JsonText(const zucommon::util::JsonObject& o, std::string_view key) {
    return zucommon::util::ClientText(key, o.if_contains(key));
}
inline double JsonNum(const zucommon::util::JsonObject& o, std::string_view key) {
    return zucommon::util::ClientNumber(key, o.if_contains(key));
}
inline std::string TrimText(std::string_view s) { return std::string(zucommon::util::TrimBlanks(s)); }

}  // namespace httpsrv::vantoq::httppost::goods
