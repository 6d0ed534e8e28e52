/*
 * Tells whether goods or their colours are in use on bills or in stock, creates the missing
 * barcodes of a goods from a rule text, and reads sizes by size class. The colour check walks a
 * fixed table list, then the remaining bill kinds, then the stock ledgers, and stops at the first
 * hit. CreateBarcode fills the goods' own attributes into the rule once, takes a lock, reads the
 * largest stored serial and then inserts the missing rows. All of it runs on the caller's Session
 * and no transaction is opened here, so the caller's commit decides how long the serial lock
 * holds. Table and column names passed as arguments are checked before they enter SQL text, since
 * only values can be parameters.
 */
#include "services/goods_service.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "services/bill_kind.h"
#include "services/bill_names.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Session;
using common::dbutil::Value;

// Throws instead of returning a flag, so a caller can put the name into its SQL right after the
// call.
void RequirePlainName(std::string_view name) {
    if (!common::dbutil::IsSafeObjectName(name))
        throw zucommon::util::Error("无效的名称: " + std::string(name));
}

// 3 gives "?, ?, ?". 0 gives an empty text, which would make an invalid "in ()", so callers must
// deal with an empty list first.
std::string Placeholders(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += i == 0 ? "?" : ", ?";
    return out;
}

// The bill table pairs whose detail rows carry a goods' colours, in the order they are searched.
struct ColorTables {
    const char* goods_table;
    const char* detail_table;
    // Joins a goods line to its colour lines, so the column must have this name in both tables.
    const char* line_id;
    // The title handed back in ColorUse when this pair holds one of the colours.
    const char* bill_kind;
    bool third_generation_only;  // not on ERP 635 and 820
};

// The first pair with a hit gives the title, so when several hold a colour, moving an entry
// changes which bill is named to the user.
constexpr ColorTables kColorTables[] = {
    {"purchasegoods", "purchasedetail", "purchasegoodsid", "采购单", false},
    {"pureturngoods", "pureturndetail", "pureturngoodsid", "采购退货", false},
    {"pureceiptgoods", "pureceiptdetail", "pureceiptgoodsid", "采购收货或仓库收货或收退货", false},
    {"pureceiptssgoods", "pureceiptssdetail", "PuReceiptSSGoodsID", "仓库收退货", true},
    {"deliverygoods", "deliverydetail", "deliverygoodsid", "仓库出货或仓库调出", false},
    {"sortinggoods", "sortingdetail", "sortinggoodsid", "配货单", false},
    {"dealereturngoods", "dealereturndetail", "dealereturngoodsid", "店铺退货", false},
    {"ordergoods", "orderdetail", "ordergoodsid", "订货单", false},
    {"vn_checkgoods", "vn_checkdetail", "checkgoodsid", "核销单", false},
    {"shoptoutgoods", "shoptoutdetail", "shoptoutgoodsid", "店铺调出", false},
    {"shoptingoods", "shoptindetail", "shoptingoodsid", "店铺收货或店铺调入", false},
    {"shoptinssgoods", "shoptinssdetail", "shoptinssgoodsid", "店铺收货或店铺调入", true},
    {"pdstockgoods", "pdstockdetail", "pdstockgoodsid", "盘点单", false},
};

// The attribute placeholders of a barcode rule and the ERP dictionary of each.
struct RuleAttribute {
    // `label` is the text between the braces of a placeholder. `key_column` is matched against the
    // value stored on the goods, and `code_column` holds the code that goes into the barcode.
    std::string_view label, table, key_column, code_column;
    std::string goodsStruct::*value;
};

// Labels are compared whole, so "类别" does not catch "二级类别" and the order of entries does not
// matter. The second category is looked up by a column also called Category, but in its own
// dictionary table.
const RuleAttribute kRuleAttributes[] = {
    {"品牌", "DictBrand", "Brand", "BrandCode", &goodsStruct::Brand},
    {"类别", "DictCategory", "Category", "CategoryCode", &goodsStruct::Category},
    {"二级类别", "DictCategoryTwo", "Category", "CategoryTwoCode", &goodsStruct::Category2},
    {"系列", "DictRange", "Range", "RangeCode", &goodsStruct::Range},
    {"年份", "DictYear", "Year", "YearCode", &goodsStruct::Year},
    {"季节", "DictSeason", "Season", "SeasonCode", &goodsStruct::Season},
    {"性别", "DictSex", "Sex", "SexCode", &goodsStruct::Sex},
    {"款型", "DictPattern", "Pattern", "PatternCode", &goodsStruct::Pattern},
    {"项目", "DictItem", "Item", "ItemCode", &goodsStruct::Item},
};

constexpr std::string_view kGoodsNoPlaceholder = "{货号}";
constexpr std::string_view kColorPlaceholder = "{颜色}";
constexpr std::string_view kSizePlaceholder = "{尺码}";
// Matches the tail of a serial placeholder, closing brace included; the digits in front of it are
// the width, as in "{4位流水号}".
constexpr std::string_view kSerialMark = "位流水号}";
// Serials are handed out one goods save at a time: the lock lives until the save commits.
constexpr const char* kBarcodeLock = "vantoq:barcode";

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty `from` matches at every position, so it has to be turned away. In the loop the
    // search goes on behind the inserted text, which keeps a replacement that itself contains
    // `from` from being replaced again without end.
    if (from.empty()) return;
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// Every shortest "{…}" of the rule, left to right.
std::vector<std::string> RulePlaceholders(std::string_view rule) {
    std::vector<std::string> out;
    for (size_t from = 0;;) {
        const size_t open = rule.find('{', from);
        if (open == std::string_view::npos) break;
        const size_t close = rule.find('}', open + 1);
        // A "{" without a closing brace ends the scan, and the rest of the rule stays literal
        // text.
        if (close == std::string_view::npos) break;
        out.emplace_back(rule.substr(open, close - open + 1));
        from = close + 1;
    }
    return out;
}

// "{4位流水号}" leaves "4" and gives 4. No digits, more than three, or any other character gives 0,
// which Serial takes as no padding. The placeholder must end with kSerialMark; a hit from
// RulePlaceholders does, because it stops at its first closing brace.
size_t SerialWidth(std::string_view placeholder) {
    const std::string_view digits = placeholder.substr(1, placeholder.size() - 1 - kSerialMark.size());
    if (digits.empty() || digits.size() > 3) return 0;
    size_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    return n;
}

// A part of the goods pattern as a LIKE pattern: literal text escaped, colour and size open.
std::string LoosePattern(std::string_view text) {
    std::string out;
    // Placeholders are tested before single characters, otherwise their text would be copied as
    // literals. In a SQL Server LIKE, "[", "%" and "_" are wildcards unless bracketed, so
    // "A_1{颜色}" becomes "A[_]1%".
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i).starts_with(kColorPlaceholder)) {
            out += '%';
            i += kColorPlaceholder.size();
        } else if (text.substr(i).starts_with(kSizePlaceholder)) {
            out += '%';
            i += kSizePlaceholder.size();
        } else {
            const char c = text[i++];
            if (c == '[' || c == '%' || c == '_')
                out += std::string("[") + c + "]";
            else
                out += c;
        }
    }
    return out;
}

// Works on its own copy, so the same pattern can be filled again for the next colour and size.
std::string WithColorAndSize(std::string text, std::string_view color, std::string_view size) {
    ReplaceAll(text, kColorPlaceholder, color);
    ReplaceAll(text, kSizePlaceholder, size);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           common::dbutil::EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           common::dbutil::EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

// The largest serial among stored barcodes made by this goods pattern: each stored barcode is
// read with its own colour and size put into the pattern, and its serial may have outgrown the
// width.
int64_t LargestSerial(Session& db, const std::string& pattern, std::string_view serial, size_t width) {
    // `serial` must occur in `pattern`. CreateBarcode sees to that by leaving the serial
    // placeholder in place while it fills in the others.
    const size_t at = pattern.find(serial);
    const std::string prefix = pattern.substr(0, at);
    const std::string suffix = pattern.substr(at + serial.size());
    // This filter is deliberately loose, as colour and size match anything; the loop below decides
    // exactly. It also reads barcodes of other goods, since a pattern without the goods number
    // shares its serials among them.
    const Rows rows = db.Query(
        "select rtrim(Barcode) barcode, rtrim(ColorID) colorid, rtrim(Size) size from Barcode where Barcode "
        "like ?",
        LoosePattern(prefix) + "%" + LoosePattern(suffix));
    // Stays 0 when nothing matches, so the first serial handed out is 1.
    int64_t largest = 0;
    for (const auto row : rows) {
        const std::string code = row.Text("barcode");
        // With pattern "A1{颜色}{尺码}{4位流水号}", the stored barcode "A101380012" of colour 01 and size
        // 38 has the head "A10138" and an empty tail, which leaves "0012", that is 12.
        const std::string head = WithColorAndSize(prefix, row.Text("colorid"), row.Text("size"));
        const std::string tail = WithColorAndSize(suffix, row.Text("colorid"), row.Text("size"));
        // The length is tested first so that head and tail cannot overlap and the subtraction
        // below cannot wrap around.
        if (code.size() < head.size() + tail.size() || !StartsWithNoCase(code, head) ||
            !EndsWithNoCase(code, tail))
            continue;
        const std::string_view digits =
            std::string_view(code).substr(head.size(), code.size() - head.size() - tail.size());
        // Fewer digits than the width cannot come from Serial, and at least one is required even
        // when the width is 0. 18 digits still fit an int64_t, so stoll cannot overflow.
        if (digits.size() < std::max<size_t>(width, 1) || digits.size() > 18 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        largest = std::max(largest, static_cast<int64_t>(std::stoll(std::string(digits))));
    }
    return largest;
}

// Pads but does not cut: with width 4, 12 gives "0012" and 12345 stays "12345".
std::string Serial(int64_t value, size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

}  // namespace

bool GoodsIsUsed(Session& db, std::string_view goods_no) {
    // On other generations false means that the procedure was not asked, not that the goods are
    // unused. Use GoodsIsUsedOnBills for an answer that holds there too.
    if (!common::dbutil::IsVersionMq()) return false;
    // The bit comes back as the batch's last result rather than as an OUTPUT parameter of the
    // call: FreeTDS does not return OUTPUT values of a statement sent as text.
    common::dbutil::Statement st;
    st.sql =
        "declare @used bit; exec p_CheckExistsGoodsOfBill @Goods_No = ?, @IsExistsGoodsOfBill = @used output; "
        "select @used used";
    st.args.emplace_back(goods_no);
    const auto result = db.Run(st);
    // A missing or empty last set counts as not used, and so does a null bit or a text ParseBool
    // cannot read.
    if (result.sets.empty() || result.sets.back().empty()) return false;
    const auto used = result.sets.back().At(0, 0);
    return used && common::dbutil::ParseBool(*used).value_or(false);
}

bool GoodsIsUsedOnBills(Session& db, std::string_view goods_no) {
    // The ERP's procedure knows its own line tables; every goods and stock table the server
    // writes is counted beside it (on the older generations, which have no procedure, alone).
    if (GoodsIsUsed(db, goods_no)) return true;
    return NamedByBills(db, NamedKind::kGoods, goods_no);
}

std::vector<std::string> GoodsColorIsUsedForTable(Session& db, std::string_view goods_no,
                                                  const std::vector<std::string>& color_ids,
                                                  std::string_view goods_table, std::string_view detail_table,
                                                  std::string_view line_id) {
    RequirePlainName(goods_table);
    RequirePlainName(detail_table);
    RequirePlainName(line_id);
    std::vector<std::string> out;
    // Nothing to ask about, and the "in ()" of an empty list would not be valid SQL.
    if (color_ids.empty()) return out;
    // The goods number comes first because the arguments follow the order of the question marks in
    // the statement.
    std::vector<Value> args{Value(goods_no)};
    for (const auto& id : color_ids)
        args.emplace_back(id);
    const std::string id(line_id);
    const Rows rows =
        db.Query("select distinct c.colorid from " + std::string(goods_table) + " b inner join " +
                     std::string(detail_table) + " c on c." + id + " = b." + id +
                     " where b.goods_no = ? and c.colorid in (" + Placeholders(color_ids.size()) + ")",
                 std::move(args));
    // Ids are returned as the detail table stores them, not as the caller wrote them.
    for (const auto row : rows)
        out.push_back(row.Text("colorid"));
    return out;
}

ColorUse GoodsColorIsUsed(Session& db, std::string_view goods_no, const std::vector<std::string>& color_ids) {
    const bool third_generation = common::dbutil::IsVersionMq();
    for (const ColorTables& t : kColorTables) {
        if (t.third_generation_only && !third_generation) continue;
        auto used =
            GoodsColorIsUsedForTable(db, goods_no, color_ids, t.goods_table, t.detail_table, t.line_id);
        // The ids are those found in this pair alone; other colours asked about may still be in
        // use in a table that was not reached.
        if (!used.empty()) return {std::move(used), t.bill_kind};
    }
    // Then every other line table of the bill kinds, named by its kind, and the stock ledgers:
    // a colour any of them holds for the goods stays with it.
    const auto listed = [](std::string_view table) {
        // Names are compared without case because the two lists may spell a table differently. A
        // pair skipped above for the ERP generation counts as listed too, so the pass below does
        // not query it either.
        for (const ColorTables& t : kColorTables)
            if (common::dbutil::ToLowerAscii(std::string(t.goods_table)) ==
                common::dbutil::ToLowerAscii(std::string(table)))
                return true;
        return false;
    };
    std::set<std::string> asked;
    for (const BillKind& kind : BillKinds()) {
        const LineTables& lines = kind.lines;
        // Bill kinds can share a goods table; the set lets each be queried once, under the title
        // of the first kind that names it. The insert stands last so that only tables really
        // queried are recorded.
        if (lines.empty() || listed(lines.goods_table) || !asked.insert(std::string(lines.goods_table)).second)
            continue;
        auto used = GoodsColorIsUsedForTable(db, goods_no, color_ids, lines.goods_table, lines.detail_table,
                                             lines.goods_key_column);
        if (!used.empty()) return {std::move(used), std::string(kind.title)};
    }
    // The ledgers have the same goods and detail shape as bills, joined by StockCode, so the same
    // query serves them.
    for (const auto& [goods_table, detail_table, title] :
         {std::tuple{"Stock", "StockDetail", "仓库库存"}, std::tuple{"CStock", "CStockDetail", "店铺库存"}}) {
        auto used = GoodsColorIsUsedForTable(db, goods_no, color_ids, goods_table, detail_table, "StockCode");
        if (!used.empty()) return {std::move(used), title};
    }
    return {};
}

std::string GetGoodsSizeGroupID(Session& db, std::string_view goods_no) {
    // Unknown goods give an empty text rather than an error.
    return db.QueryScalar("select top 1 Size_class from Goods where Goods_No = ?", goods_no)
        .value_or(std::string());
}

std::vector<std::string> GetGoodsColorIds(Session& db, std::string_view goods_no) {
    std::vector<std::string> out;
    // There is no "order by", so callers cannot count on any order of the ids. Blanks are trimmed
    // so that padding does not get in the way when ids are compared.
    for (const auto row : db.Query("select ColorID colorid from GoodsColor where Goods_No = ?", goods_no))
        out.push_back(std::string(zucommon::util::TrimBlanks(row.Text("colorid"))));
    return out;
}

std::string _getGoodsItemByBarcodeRule(Session& db, std::string_view label, std::string_view dict_table,
                                       std::string_view key_column, std::string_view code_column,
                                       std::string_view value) {
    return GoodsRuleItemCode(db, "条形码生成规则要求", label, dict_table, key_column, code_column, value);
}

std::string GoodsRuleItemCode(Session& db, std::string_view rule_text, std::string_view label,
                              std::string_view dict_table, std::string_view key_column, std::string_view code_column,
                              std::string_view value) {
    // A blank value is refused before the dictionary is read, so the message names the missing
    // attribute instead of a missing code.
    if (zucommon::util::TrimBlanks(value).empty())
        throw zucommon::util::Error(std::string(rule_text) + std::string(label) + "不能为空");
    RequirePlainName(dict_table);
    RequirePlainName(key_column);
    RequirePlainName(code_column);
    const auto code = db.QueryScalar("select top 1 rtrim(" + common::dbutil::QuoteIdent(code_column) +
                                         ") code from " + common::dbutil::QuoteIdent(dict_table) + " where " +
                                         common::dbutil::QuoteIdent(key_column) + " = ?",
                                     value);
    // Because of the rtrim, a code made of blanks is empty and is refused just like a value that
    // has no dictionary row. The message carries the value so that the user can find the entry.
    if (!code || code->empty())
        throw zucommon::util::Error(std::string(rule_text) + std::string(label) + "编号不能为空[" +
                                    std::string(value) + "]");
    return *code;
}

void CreateBarcode(Session& db, std::string_view goods_no, std::string_view rule) {
    const Rows goods_rows = db.Query(
        "select top 1 rtrim(Goods_No) goods_no, brand, category, category2, [range], [year], season, sex, "
        "pattern, "
        "item from Goods where Goods_No = ?",
        goods_no);
    // Unknown goods are left without barcodes and without an error.
    if (goods_rows.empty()) return;
    const auto g = goods_rows[0];
    // Filled by position, so the values must keep the order of the fields in goodsStruct.
    const goodsStruct goods{g.Text("goods_no"), g.Text("brand"), g.Text("category"), g.Text("category2"),
                            g.Text("range"),    g.Text("year"),  g.Text("season"),   g.Text("sex"),
                            g.Text("pattern"),  g.Text("item")};

    // Every colour of the goods is paired with every size of its size class, and pairs that have a
    // barcode are dropped, so a repeated call adds only new ones and leaves stored barcodes alone.
    // The sort decides which pair gets which serial. DisplayIndex is selected only because SQL
    // Server wants the sort columns of a "select distinct" in its list.
    const Rows missing = db.Query(
        "select distinct rtrim(a.Goods_No) goods_no, rtrim(a.ColorID) colorid, rtrim(s.Size) size, "
        "s.DisplayIndex "
        "from GoodsColor a inner join Goods g on g.Goods_No = a.Goods_No inner join DictSize s on "
        "s.Size_Class = "
        "g.Size_Class where a.Goods_No = ? and not exists (select 1 from Barcode b where b.Goods_No = "
        "a.Goods_No "
        "and b.ColorID = a.ColorID and b.Size = s.Size) order by goods_no, colorid, s.DisplayIndex",
        goods_no);
    // Leaves before the rule is read, so goods with nothing to add do not fail on an empty
    // attribute.
    if (missing.empty()) return;
    std::vector<goodsBarcodeStruct> todo;
    for (const auto row : missing)
        todo.push_back({row.Text("goods_no"), row.Text("colorid"), row.Text("size")});

    // Holds the rule with everything common to the whole goods filled in. For goods A1 the rule
    // "{货号}{颜色}{尺码}{4位流水号}" becomes "A1{颜色}{尺码}{4位流水号}"; the rest differs per row.
    std::string pattern(rule);
    std::string serial;
    size_t width = 0;
    std::set<std::string, std::less<>> seen;
    for (const std::string& ph : RulePlaceholders(rule)) {
        // ReplaceAll has already dealt with every occurrence, so a repeat would only cost another
        // dictionary query.
        if (!seen.insert(ph).second) continue;
        if (ph.find(kSerialMark) != std::string::npos) {
            if (serial.empty()) {
                serial = ph;
                width = SerialWidth(ph);
            }
            continue;
        }
        if (ph == kGoodsNoPlaceholder) {
            ReplaceAll(pattern, ph, goods.GoodsNo);
            continue;
        }
        // Colour and size match no attribute label, so they pass through this loop unchanged and
        // wait for WithColorAndSize.
        const std::string_view label = std::string_view(ph).substr(1, ph.size() - 2);
        for (const RuleAttribute& a : kRuleAttributes) {
            if (a.label != label) continue;
            // A blank attribute or missing code throws here, before the lock is taken and before
            // any row is inserted.
            ReplaceAll(pattern, ph,
                       _getGoodsItemByBarcodeRule(db, a.label, a.table, a.key_column, a.code_column,
                                                  goods.*a.value));
        }
    }

    int64_t start = 1;
    if (!serial.empty()) {
        // The lock must come before the read: otherwise two saves could see the same largest
        // serial and hand out the same numbers. A rule without a serial needs neither.
        common::dbutil::HoldNumberLock(db, kBarcodeLock);
        start = LargestSerial(db, pattern, serial, width) + 1;
    }

    // A few hundred rows per statement keeps well under the 2100 parameters of a call.
    constexpr size_t kRowsPerInsert = 200;
    // Each row takes four parameters, so a full statement has 800. 450 missing rows go out as 200,
    // 200 and 50.
    for (size_t first = 0; first < todo.size(); first += kRowsPerInsert) {
        const size_t last = std::min(todo.size(), first + kRowsPerInsert);
        std::string sql = "insert into Barcode (Goods_No, ColorID, Size, [Long], Barcode) values ";
        std::vector<Value> args;
        for (size_t k = first; k < last; ++k) {
            std::string code = WithColorAndSize(pattern, todo[k].Colorid, todo[k].Size);
            // `k` counts through the whole list, not within the statement, so serials run on
            // across batches: with `start` 13, the row at index 200 gets 213.
            if (!serial.empty()) ReplaceAll(code, serial, Serial(start + static_cast<int64_t>(k), width));
            sql += k == first ? "(?, ?, ?, '0', ?)" : ", (?, ?, ?, '0', ?)";
            args.emplace_back(todo[k].GoodsNo);
            args.emplace_back(todo[k].Colorid);
            args.emplace_back(todo[k].Size);
            args.emplace_back(std::move(code));
        }
        db.Exec(sql, std::move(args));
    }
}

SizeGroups MorvayGetSizeGroupsByGoodsIdsTable(Session& db, std::string_view table,
                                              std::string_view goods_column,
                                              std::string_view size_class_column) {
    RequirePlainName(table);
    const std::string goods_col = goods_column.empty() ? "goods_no" : std::string(goods_column);
    RequirePlainName(goods_col);
    if (!size_class_column.empty()) RequirePlainName(size_class_column);
    // The size classes come straight from the table when it has such a column, otherwise through
    // its goods numbers. In the first case `goods_column` plays no part in the query.
    const std::string classes =
        size_class_column.empty()
            ? "select g.Size_Class from Goods g where g.Goods_No in (select t." + goods_col + " from " +
                  std::string(table) + " t)"
            : "select t." + std::string(size_class_column) + " from " + std::string(table) + " t";
    const Rows rows = db.Query(
        "select s.Size_Class size_class, s.Size size, s.FieldName fieldname from DictSize s where "
        "s.Size_Class in (" +
        classes + ") group by s.Size_Class, s.Size, s.FieldName");

    // The size column number: "S12" is column 12.
    std::vector<std::tuple<std::string, int64_t, std::string>> cells;
    for (const auto row : rows) {
        const std::string field = row.Text("fieldname");
        // A name of one character or without a number after its first gives column 0, which sorts
        // ahead of the numbered ones.
        const int64_t column =
            field.size() > 1 ? common::dbutil::ParseInt(std::string_view(field).substr(1)).value_or(0) : 0;
        cells.emplace_back(row.Text("size_class"), column, row.Text("size"));
    }
    // Sorting by number puts "S2" before "S10", which sorting by text would not. The class comes
    // first because the grouping below needs equal classes side by side.
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    SizeGroups out;
    for (auto& [size_class, column, size] : cells) {
        // A new group starts when the class differs from the last one, which gives one group per
        // class only because the cells are sorted.
        if (out.groups.empty() || out.groups.back().id != size_class) out.groups.push_back({size_class, {}});
        out.groups.back().sizes.push_back(std::move(size));
    }
    // The size count of the largest group: groups of 5 and 8 sizes give 8.
    for (const SizeGroup& group : out.groups)
        out.max_sizes = std::max(out.max_sizes, group.sizes.size());
    return out;
}

std::vector<std::string> MorvayGetSizesBySizeClass(Session& db, std::string_view size_class) {
    std::vector<std::string> out;
    for (const auto row :
         db.Query("select size from DictSize where size_class = ? order by DisplayIndex", size_class))
        out.push_back(row.Text("size"));
    return out;
}

}  // namespace services
