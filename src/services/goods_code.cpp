#include "services/goods_code.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace services {

namespace {

struct AttributePlaceholder {
    std::string_view placeholder, field, table, name_column, code_column;
};

// Every name here is fixed SQL text; only the goods' values are bound.
constexpr AttributePlaceholder kAttributes[] = {
    {"{季节}", "season_id", "DictSeason", "Season", "SeasonCode"},
    {"{年份}", "year_id", "DictYear", "Year", "YearCode"},
    {"{类别}", "category_id", "DictCategory", "Category", "CategoryCode"},
    {"{系列}", "series_id", "DictRange", "Range", "RangeCode"},
    {"{款型}", "style_id", "DictPattern", "Pattern", "PatternCode"},
    {"{项目}", "item_id", "DictItem", "Item", "ItemCode"},
    {"{品牌}", "brand_id", "DictBrand", "Brand", "BrandCode"},
    {"{性别}", "sex_id", "DictSex", "Sex", "SexCode"},
    {"{二级类别}", "category2_id", "DictCategoryTwo", "Category", "CategoryTwoCode"},
};

constexpr std::string_view kSerialEnd = "位流水号}";

// The placeholders of the template in order: each the shortest text from "{" to the next "}" on
// one line.
std::vector<std::string> Placeholders(std::string_view text) {
    std::vector<std::string> found;
    size_t pos = 0;
    while ((pos = text.find('{', pos)) != std::string_view::npos) {
        const size_t end = text.find_first_of("}\n", pos + 1);
        if (end == std::string_view::npos) break;
        if (text[end] == '\n') {
            pos = end + 1;
            continue;
        }
        found.emplace_back(text.substr(pos, end - pos + 1));
        pos = end + 1;
    }
    return found;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The width N of "{N位流水号}"; a text that is not a whole number counts as 0.
int SerialWidth(std::string_view placeholder) {
    const std::string_view digits = placeholder.substr(1, placeholder.size() - 1 - kSerialEnd.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    if (digits.size() > 9) return 0;
    return std::atoi(std::string(digits).c_str());
}

}  // namespace

std::string _getGoodsItemByNewGoodsNoRule(common::dbutil::Session& db, std::string_view label,
                                          std::string_view field, std::string_view dict_table,
                                          std::string_view name_column, std::string_view code_column,
                                          const zucommon::util::JsonObject& fields) {
    std::string value;
    if (const auto* v = fields.if_contains(field)) value = zucommon::util::CastString(*v);
    value = std::string(zucommon::util::TrimBlanks(value));
    if (value.empty()) throw zucommon::util::Error("货号生成规则要求" + std::string(label) + "不能为空");
    const std::string sql = "select rtrim(ltrim([" + std::string(code_column) + "])) text1 from dbo.[" +
                            std::string(dict_table) + "] where [" + std::string(name_column) + "] = ?";
    const std::string code = db.QueryScalar(sql, value).value_or("");
    if (code.empty())
        throw zucommon::util::Error("货号生成规则要求" + std::string(label) + "编号不能为空[" + value + "]");
    return code;
}

std::string getNewCodeByNewGoodsNoRule(common::dbutil::Session& db, std::string_view rule,
                                       const zucommon::util::JsonObject& fields) {
    std::string text(rule);
    std::string serial;  // the serial placeholder; the last one counts
    int width = 0;
    std::vector<std::string> seen;
    std::vector<std::pair<std::string, std::string>> replacements;
    for (const std::string& placeholder : Placeholders(rule)) {
        bool repeated = false;
        for (const auto& s : seen) repeated = repeated || s == placeholder;
        if (repeated) continue;
        seen.push_back(placeholder);
        if (EndsWith(placeholder, kSerialEnd)) {
            serial = placeholder;
            width = SerialWidth(placeholder);
            continue;
        }
        std::string value;
        for (const auto& a : kAttributes) {
            if (a.placeholder != placeholder) continue;
            const std::string label = placeholder.substr(1, placeholder.size() - 2);
            value = _getGoodsItemByNewGoodsNoRule(db, label, a.field, a.table, a.name_column, a.code_column, fields);
        }
        replacements.emplace_back(placeholder, value);
    }
    for (const auto& [from, to] : replacements) {
        if (from != serial) ReplaceAll(text, from, to);
    }
    if (serial.empty()) return text;

    // Positions count characters, as the database counts them in the goods number.
    const long position = zucommon::util::UnicodeIndex(text, serial) + 1;
    std::string pattern = text;
    std::string digits;
    for (int i = 0; i < width; ++i) digits += "[0-9]";
    ReplaceAll(pattern, serial, digits);
    const auto largest = db.QueryScalar(
        "select max(cast(substring(Goods_No, ?, ?) as bigint)) text1 from dbo.Goods where Goods_No like ?",
        static_cast<int64_t>(position), static_cast<int64_t>(width), pattern);
    const long long next = largest ? std::atoll(largest->c_str()) + 1 : 1;
    std::string number = std::to_string(next);
    if (number.size() < static_cast<size_t>(width)) number.insert(0, width - number.size(), '0');
    ReplaceAll(text, serial, number);
    return text;
}

}  // namespace services
