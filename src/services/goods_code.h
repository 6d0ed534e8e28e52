#pragma once

// New goods numbers: from the configured template (custom.new_goods_no_rule) or as a prefix
// with a serial (option settings goods_auto_create_code_prefix and goods_auto_create_code_snlen).
// A serial is the largest in use plus one; inside a transaction the number lock of the rule is
// held until it ends, so that two adds never receive the same number.

#include <cstdint>
#include <string>
#include <string_view>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

inline constexpr std::string_view kGoodsSerialFullText = "流水号已满";

/// getNewCodeByNewGoodsNoRule: the template with "{季节}", "{年份}", "{类别}", "{系列}", "{款型}",
/// "{项目}", "{品牌}", "{性别}" and "{二级类别}" replaced by the dictionary code of the goods'
/// season_id … category2_id in `values`, other placeholders removed, and every occurrence of the
/// serial placeholder "{N位流水号}" (the last one named, when there are several) replaced by the
/// next serial among the goods numbers of that form (zero-padded to N digits, a larger number in
/// full). Attributes are looked up in template order; throws "货号生成规则要求<label>不能为空" and
/// "货号生成规则要求<label>编号不能为空[<value>]" for the first one that fails.
std::string getNewCodeByNewGoodsNoRule(common::dbutil::Session& db, std::string_view rule,
                                       const zucommon::util::JsonObject& values);

/// Where serial codes of the rule "auto_by_sn" are counted: the codes in `column` of `table`
/// (both as SQL writes them) that begin with the prefix.
struct SerialCodeDef {
    std::string_view table;   // "dbo.Goods"
    std::string_view column;  // "Goods_No"
    std::string_view lock;    // the number lock's name, followed by the prefix
    // Only codes of exactly the prefix and the width's digits count, and a serial that outgrows
    // the width fails with kGoodsSerialFullText. Otherwise every all-digit tail of at least the
    // width counts and a serial past its width is written in full.
    bool fixed_width = false;
};

/// AutoCodeBySn: `prefix` followed by the next serial of `def`, zero-padded to `length` digits;
/// the prefix is measured in characters. Inside a transaction the number lock of the prefix is
/// held until it ends, so two adds never compute one code. A width
/// of 0 or less fails with kGoodsSerialFullText before any statement.
std::string AutoCodeBySn(common::dbutil::Session& db, const SerialCodeDef& def, std::string_view prefix,
                         int64_t length);

/// The serial number of the rule "auto_by_sn": `prefix` followed by the next serial, zero-padded
/// to `length` digits. The serial continues from the largest all-digit tail of at least `length`
/// digits among the goods numbers that begin with the prefix (measured in characters), and a
/// serial that outgrows its width is written in full. A width of 0 or less fails with
/// kGoodsSerialFullText.
std::string GoodsAutoCodeBySn(common::dbutil::Session& db, std::string_view prefix, int64_t length);

}  // namespace services
