#pragma once

// The code of a new goods from the configured template (custom.new_goods_no_rule): attribute
// placeholders such as "{品牌}" become the codes of the goods' attribute values in the ERP
// dictionaries, "{N位流水号}" the next free N-digit serial among the goods codes of that form.

#include <string>
#include <string_view>

#include "zucommon/util/json_fwd.h"

namespace common::dbutil {
class Session;
}

namespace services {

/// getNewCodeByNewGoodsNoRule: the new code for the goods `fields` (keyed by goods field name).
/// Throws zucommon::util::Error with the message to show for a missing attribute or code, and the
/// database's errors. Nothing reserves the serial: the goods add's check for an existing code is
/// what keeps two adds apart.
std::string getNewCodeByNewGoodsNoRule(common::dbutil::Session& db, std::string_view rule,
                                       const zucommon::util::JsonObject& fields);

/// _getGoodsItemByNewGoodsNoRule: the trimmed code column of the dictionary row whose name column
/// equals the trimmed goods field. Throws Error "货号生成规则要求<label>不能为空" for an empty
/// value and "货号生成规则要求<label>编号不能为空[<value>]" when there is no code.
std::string _getGoodsItemByNewGoodsNoRule(common::dbutil::Session& db, std::string_view label,
                                          std::string_view field, std::string_view dict_table,
                                          std::string_view name_column, std::string_view code_column,
                                          const zucommon::util::JsonObject& fields);

}  // namespace services
