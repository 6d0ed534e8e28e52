#pragma once

// The goods save shared by goods add and goods set: the savable fields, the working set a request
// names, and the rows that hang on a goods (colours, sizes, suppliers, length, pictures).

#include <optional>
#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::goods {

/// POST /goods.add: a new goods with its rows, code made by the configured rule when empty.
Reply SaveNewGoods(Request& r);
/// POST /goods.set: the posted fields of an existing goods.
Reply SaveGoodsChange(Request& r);

// Loose reads of request objects: a missing key or a value of another kind reads as "", false, 0.
inline std::string JsonText(const zucommon::util::JsonObject& o, std::string_view key) {
    const auto it = o.find(key);
    return it == o.end() ? std::string() : zucommon::util::CastString(it->value());
}
inline bool JsonFlag(const zucommon::util::JsonObject& o, std::string_view key) {
    const auto it = o.find(key);
    return it != o.end() && zucommon::util::CastBool(it->value());
}
inline double JsonNum(const zucommon::util::JsonObject& o, std::string_view key) {
    const auto it = o.find(key);
    return it == o.end() ? 0 : zucommon::util::TryCastFloat64(it->value()).value_or(0);
}
inline std::string TrimText(std::string_view s) { return std::string(zucommon::util::TrimBlanks(s)); }

}  // namespace httpsrv::vantoq::httppost::goods
