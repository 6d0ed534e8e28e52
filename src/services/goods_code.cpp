#include "services/goods_code.h"

#include <optional>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/text_util.h"
#include "services/goods_service.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/text.h"

namespace services {

namespace {

using zucommon::util::Error;

constexpr std::string_view kRuleText = "货号生成规则要求";

struct CodeAttribute {
    std::string_view placeholder, label, table, key_column, code_column, value_key;
};

constexpr CodeAttribute kCodeAttributes[] = {
    {"{季节}", "季节", "DictSeason", "Season", "SeasonCode", "season_id"},
    {"{年份}", "年份", "DictYear", "Year", "YearCode", "year_id"},
    {"{类别}", "类别", "DictCategory", "Category", "CategoryCode", "category_id"},
    {"{系列}", "系列", "DictRange", "Range", "RangeCode", "series_id"},
    {"{款型}", "款型", "DictPattern", "Pattern", "PatternCode", "style_id"},
    {"{项目}", "项目", "DictItem", "Item", "ItemCode", "item_id"},
    {"{品牌}", "品牌", "DictBrand", "Brand", "BrandCode", "brand_id"},
    {"{性别}", "性别", "DictSex", "Sex", "SexCode", "sex_id"},
    {"{二级类别}", "二级类别", "DictCategoryTwo", "Category", "CategoryTwoCode", "category2_id"},
};

// A LIKE pattern matching `text` literally.
std::string LikeLiteral(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '[' || c == '%' || c == '_')
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    return out;
}

std::string Padded(int64_t n, int64_t width) {
    std::string digits = std::to_string(n);
    if (static_cast<int64_t>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width - digits.size()), '0');
    return digits;
}

// "{N位流水号}" at `pos`: N, and the placeholder's length in bytes.
std::optional<std::pair<int64_t, size_t>> SerialAt(std::string_view text, size_t pos) {
    constexpr std::string_view kTail = "位流水号}";
    size_t i = pos + 1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == pos + 1 || text.substr(i, kTail.size()) != kTail) return std::nullopt;
    const auto n = common::dbutil::ParseInt(text.substr(pos + 1, i - pos - 1));
    if (!n || *n > 18) return std::nullopt;
    return std::make_pair(*n, i + kTail.size() - pos);
}

}  // namespace

std::string getNewCodeByNewGoodsNoRule(common::dbutil::Session& db, std::string_view rule,
                                       const zucommon::util::JsonObject& values) {
    std::string code(rule);
    for (const CodeAttribute& a : kCodeAttributes) {
        for (size_t at = code.find(a.placeholder); at != std::string::npos; at = code.find(a.placeholder)) {
            const auto it = values.find(a.value_key);
            const std::string value(
                zucommon::util::TrimBlanks(it == values.end() ? std::string() : zucommon::util::CastString(it->value())));
            // The dictionary code counts without blanks at either end.
            const std::string item(zucommon::util::TrimBlanks(
                GoodsRuleItemCode(db, kRuleText, a.label, a.table, a.key_column, a.code_column, value)));
            code.replace(at, a.placeholder.size(), item);
        }
    }
    // Other placeholders go, except the first serial.
    std::optional<std::pair<size_t, int64_t>> serial;
    for (size_t at = code.find('{'); at != std::string::npos; at = code.find('{', at)) {
        if (!serial) {
            if (const auto s = SerialAt(code, at)) {
                serial = std::make_pair(at, s->first);
                at += s->second;
                continue;
            }
        }
        const size_t close = code.find('}', at);
        if (close == std::string::npos) break;
        code.erase(at, close - at + 1);
    }
    if (!serial) return code;

    const auto [at, width] = *serial;
    const size_t placeholder_len = SerialAt(code, at)->second;
    const std::string head = code.substr(0, at);
    const std::string tail = code.substr(at + placeholder_len);
    common::dbutil::HoldNumberLock(db, "goods_no_rule:" + head + "{}" + tail);
    std::string pattern = LikeLiteral(head);
    for (int64_t k = 0; k < width; ++k) pattern += "[0-9]";
    pattern += LikeLiteral(tail);
    const int64_t start = zucommon::util::RuneCount(head) + 1;
    const auto last = db.QueryScalar(
        "select max(cast(substring(rtrim(Goods_No), ?, ?) as bigint)) from dbo.Goods with (updlock, holdlock) "
        "where rtrim(Goods_No) like ?",
        start, width, pattern);
    const int64_t next = (last ? common::dbutil::ParseInt(*last).value_or(0) : 0) + 1;
    return head + Padded(next, width) + tail;
}

std::string GoodsAutoCodeBySn(common::dbutil::Session& db, std::string_view prefix, int64_t length) {
    if (length <= 0) throw Error(std::string(kGoodsSerialFullText));
    common::dbutil::HoldNumberLock(db, "goods_no_sn:" + std::string(prefix));
    // The tail is cut after the prefix's characters; only all-digit tails of at least the width
    // count, so a serial past its width keeps counting from itself.
    const auto last = db.QueryScalar(
        "select max(case when len(t.tail) between ? and 18 and t.tail not like '%[^0-9]%' "
        "then cast(t.tail as bigint) end) from (select substring(rtrim(Goods_No), len(?) + 1, 100) tail "
        "from dbo.Goods with (updlock, holdlock) where rtrim(Goods_No) like ?) t",
        length, std::string(prefix), LikeLiteral(prefix) + "%");
    const int64_t next = (last ? common::dbutil::ParseInt(*last).value_or(0) : 0) + 1;
    return std::string(prefix) + Padded(next, length);
}

}  // namespace services
