#include "services/goods_code.h"

#include <map>
#include <optional>
#include <vector>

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
    if (static_cast<int64_t>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width - digits.size()), '0');
    return digits;
}

// The placeholders of a template in order: each is a shortest "{" … "}" within one line.
std::vector<std::string_view> Placeholders(std::string_view text) {
    std::vector<std::string_view> out;
    for (size_t at = text.find('{'); at != std::string_view::npos;) {
        const size_t close = text.find_first_of("}\n", at + 1);
        if (close == std::string_view::npos) break;
        if (text[close] == '\n') {
            at = text.find('{', at + 1);
            continue;
        }
        out.push_back(text.substr(at, close - at + 1));
        at = text.find('{', close + 1);
    }
    return out;
}

constexpr std::string_view kSerialTail = "位流水号}";

// The width N of "{N位流水号}": a text that is no whole number counts as 0. Widths past what a
// bigint holds are not taken for a serial.
std::optional<int64_t> SerialWidth(std::string_view placeholder) {
    if (!placeholder.ends_with(kSerialTail)) return std::nullopt;
    const auto n =
        common::dbutil::ParseInt(placeholder.substr(1, placeholder.size() - 1 - kSerialTail.size()));
    if (n && *n > 18) return std::nullopt;
    return n && *n > 0 ? *n : 0;
}

}  // namespace

std::string getNewCodeByNewGoodsNoRule(common::dbutil::Session& db, std::string_view rule,
                                       const zucommon::util::JsonObject& values) {
    const auto found = Placeholders(rule);
    // What each placeholder becomes, resolved in the order the template names them, so that the
    // first missing attribute is the one reported. Of several serials the last one counts.
    std::map<std::string_view, std::string, std::less<>> resolved;
    std::optional<std::string_view> serial;
    for (std::string_view p : found) {
        if (resolved.contains(p)) continue;
        if (SerialWidth(p)) {
            // Met for the first time; should a later serial count, this one goes like any
            // unknown placeholder.
            serial = p;
            resolved.emplace(p, std::string());
            continue;
        }
        std::string item;
        for (const CodeAttribute& a : kCodeAttributes) {
            if (a.placeholder != p) continue;
            const auto it = values.find(a.value_key);
            const std::string value(zucommon::util::TrimBlanks(
                it == values.end() ? std::string() : zucommon::util::CastString(it->value())));
            // The dictionary code counts without blanks at either end.
            item = std::string(zucommon::util::TrimBlanks(
                GoodsRuleItemCode(db, kRuleText, a.label, a.table, a.key_column, a.code_column, value)));
        }
        resolved.emplace(p, std::move(item));
    }
    // The text cut at each occurrence of the serial.
    std::vector<std::string> parts(1);
    size_t from = 0;
    for (std::string_view p : found) {
        const size_t at = static_cast<size_t>(p.data() - rule.data());
        parts.back() += rule.substr(from, at - from);
        from = at + p.size();
        if (serial && p == *serial)
            parts.emplace_back();
        else
            parts.back() += resolved.at(p);
    }
    parts.back() += rule.substr(from);
    auto joined = [&](const std::string& between) {
        std::string out = parts[0];
        for (size_t i = 1; i < parts.size(); ++i)
            out += between + parts[i];
        return out;
    };
    if (!serial) return parts[0];

    const int64_t width = *SerialWidth(*serial);
    int64_t next = 1;
    if (width > 0) {
        common::dbutil::HoldNumberLock(db, "goods_no_rule:" + joined("{}"));
        std::string digits;
        for (int64_t k = 0; k < width; ++k)
            digits += "[0-9]";
        std::string pattern = LikeLiteral(parts[0]);
        for (size_t i = 1; i < parts.size(); ++i)
            pattern += digits + LikeLiteral(parts[i]);
        const int64_t start = zucommon::util::RuneCount(parts[0]) + 1;
        const auto last = db.QueryScalar(
            "select max(cast(substring(rtrim(Goods_No), ?, ?) as bigint)) from dbo.Goods "
            "where rtrim(Goods_No) like ?",
            start, width, pattern);
        next = (last ? common::dbutil::ParseInt(*last).value_or(0) : 0) + 1;
    }
    return joined(Padded(next, width));
}

std::string AutoCodeBySn(common::dbutil::Session& db, const SerialCodeDef& def, std::string_view prefix,
                         int64_t length) {
    if (length <= 0) throw Error(std::string(kGoodsSerialFullText));
    // The number lock alone orders the serials: the reads below take no range locks, which a save
    // would hold before the new code's key lock and so wait in a circle with a writer of that key.
    common::dbutil::HoldNumberLock(db, std::string(def.lock) + std::string(prefix));
    const std::string column(def.column);
    std::optional<std::string> last;
    if (def.fixed_width) {
        // The pattern fixes the length and the digits, so no other tail reaches the cast.
        std::string pattern = LikeLiteral(prefix);
        for (int64_t k = 0; k < length; ++k)
            pattern += "[0-9]";
        last = db.QueryScalar("select max(cast(right(rtrim(" + column + "), ?) as bigint)) from " +
                                  std::string(def.table) + " where rtrim(" + column + ") like ?",
                              length, pattern);
    } else {
        // The tail is cut after the prefix's characters; only all-digit tails of at least the
        // width count, so a serial past its width keeps counting from itself.
        last = db.QueryScalar(
            "select max(case when len(t.tail) between ? and 18 and t.tail not like '%[^0-9]%' "
            "then cast(t.tail as bigint) end) from (select substring(rtrim(" +
                column + "), len(?) + 1, 100) tail from " + std::string(def.table) + " where rtrim(" +
                column + ") like ?) t",
            length, std::string(prefix), LikeLiteral(prefix) + "%");
    }
    const int64_t next = (last ? common::dbutil::ParseInt(*last).value_or(0) : 0) + 1;
    const std::string digits = Padded(next, length);
    if (def.fixed_width && static_cast<int64_t>(digits.size()) > length)
        throw Error(std::string(kGoodsSerialFullText));
    return std::string(prefix) + digits;
}

std::string GoodsAutoCodeBySn(common::dbutil::Session& db, std::string_view prefix, int64_t length) {
    return AutoCodeBySn(db, SerialCodeDef{.table = "dbo.Goods", .column = "Goods_No", .lock = "goods_no_sn:"},
                        prefix, length);
}

}  // namespace services
