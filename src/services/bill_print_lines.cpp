/*
 * Builds the SQL for a bill's goods lines out of the table and column names in BillLineTables and
 * stores the rows as JSON in the print data. ReadBillPrintSetting comes first, because the print
 * type it settles picks the branch in FillBillPrintLines; ReadBillPrintTotals sums the goods table
 * on its own. In the SQL, g is the bill's goods table, d its detail table, gd the Goods row and vc
 * the colour view, while the bill id is bound as a parameter. A negated print multiplies figures
 * inside the SQL, except in the size-group form, where the finished JSON is changed.
 */
#include "services/bill_print_lines.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "services/print_data.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"

namespace services {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

namespace {

// The names come from code; the check keeps a mistyped one from turning into broken SQL.
void CheckNames(const BillLineTables& t, std::string_view tag_price_column) {
    // Both public callers run this before they assemble SQL, so a bad name throws while the print
    // data is still untouched. price_column is tested even when line_prices is false and must hold
    // a plain identifier then too.
    for (const std::string_view name :
         {t.goods_table, t.detail_table, t.bill_id_column, t.key_column, t.price_column, t.size_rows_then_by})
        if (!dbutil::IsSafeObjectName(name)) throw Error("打印明细的名称无效: " + std::string(name));
    if (t.tag_prices && !dbutil::IsSafeObjectName(tag_price_column))
        throw Error("打印明细的名称无效: " + std::string(tag_price_column));
}

std::string S(std::string_view s) {
    return std::string(s);
}

// (isnull(d.S1,0)+…+isnull(d.Sn,0)), or 0 without size columns.
std::string SizeSum(int n) {
    // The outer parentheses matter: callers append "*price", which would otherwise multiply only
    // the last size.
    return n < 1 ? "0" : "(" + dbutil::GetSizeFieldsAddTextWithIsNull(n, "d.", "+") + ")";
}

// Each column brings its own leading comma, so the text can follow any select list and is empty
// for n = 0. For n = 2 and sign "-1*" it is ",-1*d.S1 s1,-1*d.S2 s2". A null cell stays null here,
// while SizeSum counts it as 0.
std::string SizeColumns(int n, std::string_view sign) {
    std::string out;
    for (int k = 1; k <= n; ++k)
        out += "," + S(sign) + "d." + dbutil::SizeField(k) + " s" + std::to_string(k);
    return out;
}

// True for "s1" or "s12", false for "size_id". The length test excludes a bare "s", for which
// all_of over no characters would be true.
bool IsSizeCell(std::string_view key) {
    return key.size() > 1 && key[0] == 's' && std::all_of(key.begin() + 1, key.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c));
           });
}

// The size-group form reads its lines itself; a negated print turns their figures afterwards.
void NegateGroupLines(JsonObject& data) {
    // Data without a detail array is left as it is. Otherwise each group is expected to be an
    // object holding its own detail array of row objects.
    Json* groups = data.if_contains("detail");
    if (groups == nullptr || !groups->is_array()) return;
    for (Json& group : groups->as_array())
        for (Json& row : group.as_object()["detail"].as_array())
            for (auto& [key, value] : row.as_object()) {
                const std::string_view k = key;
                // Prices keep their sign: a row of quantity 3, price 10, amount 30 becomes -3, 10,
                // -30.
                if (!(IsSizeCell(k) || k == "quantity" || k == "amount" || k == "unit_amount")) continue;
                // A JSON number has one of three kinds, and each needs its own branch; null and
                // text values pass unchanged. The unsigned kind is cast before it is negated,
                // since negating it unsigned would wrap to a huge positive number.
                if (value.is_int64())
                    value = -value.as_int64();
                else if (value.is_double())
                    value = -value.as_double();
                else if (value.is_uint64())
                    value = -static_cast<int64_t>(value.as_uint64());
            }
}

void PutDetail(JsonObject& data, const JsonArray& rows, bool non_group) {
    const auto d = CommonPrintDataGetDetail(rows, non_group);
    // The length counts the SQL rows before grouping, while detail and bill_goods_count come from
    // the grouping helper.
    data["__detail_length"] = static_cast<int64_t>(rows.size());
    data["detail"] = d.value;
    data["bill_goods_count"] = d.count;
}

// The size names of every size class of the bill's goods, each list in size-column order and
// filled up with empty texts to the longest.
void PutSizeNames(dbutil::Session& db, const BillLineTables& t, std::string_view id, JsonObject& data) {
    // The "in" subquery yields a size class once however many goods share it. The cast sorts by
    // the number after the first letter of FieldName, so S2 precedes S10, which text order would
    // reverse. Sorting by class first keeps its rows adjacent, as the grouping below requires.
    const auto classes = db.Query(
        "select rtrim(Size_Class) size_class,[Size] size from DictSize where Size_Class in (select "
        "gd.Size_Class "
        "from " +
            S(t.goods_table) + " g inner join Goods gd on gd.Goods_No=g.Goods_No where g." +
            S(t.bill_id_column) + "=?) order by Size_Class,cast(substring(FieldName,2,10) as int)",
        id);
    std::vector<std::vector<std::string>> groups;
    std::string last;
    for (const auto row : classes) {
        // The empty test opens the first group even if the first class name is an empty text,
        // which would equal the initial value of last.
        if (groups.empty() || row.Text("size_class") != last) groups.emplace_back();
        last = row.Text("size_class");
        groups.back().push_back(row.Text("size"));
    }
    size_t widest = 0;
    for (const auto& g : groups)
        widest = std::max(widest, g.size());
    JsonArray sizes;
    for (const auto& g : groups) {
        JsonArray list;
        // With classes {S, M, L} and {36, 37} the second list becomes 36, 37, "", so all lists
        // have the same length.
        for (size_t i = 0; i < widest; ++i)
            list.push_back(Json(i < g.size() ? g[i] : std::string()));
        sizes.push_back(std::move(list));
    }
    data["sizes"] = std::move(sizes);
    // The cast comes before the subtraction so that a bill without size classes gives -1 instead
    // of a wrapped unsigned value.
    data["sizes_last_index"] = static_cast<int64_t>(groups.size()) - 1;
}

std::string HelpRemember(const BillLineTables& t) {
    return t.help_remember ? ",gd.HelpRemember helpremember" : "";
}

// Rows that tie on the line and its colour come in the goods' size order (the size's column in
// its size class), not in whatever order the pivot left them.
constexpr const char* kSizePosition =
    ",(select min(cast(substring(ds.FieldName,2,10) as int)) from DictSize ds where "
    "ds.Size_Class=gd.Size_Class and ds.[Size]=c.[size])";

// One row per size cell: the lines go into a work table with their size columns, the ERP's
// pivot procedure turns them into a second one with a row per size.
JsonArray SizeRows(dbutil::Session& db, const BillLineTables& t, std::string_view id, std::string_view f,
                   std::string_view sign) {
    auto tx = db.Begin();
    // Tables starting with ## are visible to every connection, so two prints running at once need
    // different names.
    const std::string rows_table = dbutil::SQLNewTableName("##"), cols = dbutil::SQLNewTableName("##");
    const std::string neg(sign);
    const bool tag = t.tag_prices;
    const std::string price = t.line_prices ? "g." + S(t.price_column) : "gd." + S(f);
    // Aliases such as price, unit_price and discount are the names the second query reads back
    // from the pivoted table. The goods-row key it sorts by gets into the work table only through
    // d.*. The left joins keep a line whose goods or colour has no master row.
    tx->Exec("select rtrim(g.Goods_No) Goods_No," + price + " price" +
                 (tag ? std::string(t.tag_price_on_line ? ",g." : ",gd.") + S(f) + " unit_price" : "") +
                 ",isnull(vc.color,'') color_name" +
                 (t.discount_column.empty() ? std::string() : ",g." + S(t.discount_column) + " discount") +
                 ",d.*" + ",isnull(g." + S(t.remark_column) + ",'') remark into " + rows_table + " from " +
                 S(t.goods_table) + " g with (nolock) inner join " + S(t.detail_table) +
                 " d with (nolock) on d." + S(t.key_column) + "=g." + S(t.key_column) +
                 " left join Goods gd on gd.Goods_No=g.Goods_No left join vgoodscolor vc on "
                 "vc.goods_no=g.Goods_No "
                 "and vc.colorid=d.ColorID where g." +
                 S(t.bill_id_column) + "=?",
             id);
    dbutil::ExecColDataFromSize(*tx, rows_table, cols);
    dbutil::DropWorkTable(*tx, rows_table);
    // The sign is applied only here, after the pivot, so the work tables hold the figures as
    // stored. With price 10 and quantity 3, a negated print gives quantity -3 and amount -30
    // beside price 10.
    auto rows = dbutil::BaseSQLRows2JsonArray(tx->Query(
        std::string("select c.goods_no id,c.goods_no code,gd.Goods_Name name") + HelpRemember(t) +
        (t.category_and_remark ? ",rtrim(gd.category) category" : "") + ",c.price" +
        (t.discount_column.empty() ? "" : ",c.discount") + (tag ? ",c.unit_price" : "") +
        ",rtrim(c.ColorID) color_id,c.color_name,c.[size] size_id,c.[size] size_name," +
        (neg.empty() ? "c.quantity," : neg + "c.quantity quantity,") + neg + "c.price*c.quantity amount" +
        (tag ? "," + neg + "c.unit_price*c.quantity unit_amount" : "") +
        (t.category_and_remark ? ",c.remark" : "") + " from " + cols +
        " c left join Goods gd on gd.Goods_No=c.goods_no order by c." + S(t.key_column) + ",c." +
        S(t.size_rows_then_by) + kSizePosition));
    dbutil::DropWorkTable(*tx, cols);
    tx->Commit();
    return rows;
}

}  // namespace

dbmodel::PrintSetting ReadBillPrintSetting(dbutil::Session& db, std::string_view setting_id,
                                           const zucommon::model::PrintData& req) {
    dbmodel::PrintSetting setting;
    // The result is not tested: without a row the setting keeps its defaults, and the request is
    // applied on top of them.
    dbutil::First(db, setting, "id = ?", setting_id);
    ApplyPrintRequest(setting, req);
    // Tested after the request is applied, because the request can change both the print type and
    // the command.
    if ((setting.print_type == 3 || setting.print_type == 4) && setting.printer_cmd == "tsc")
        throw Error(std::string(kTscNoSizeColumns));
    return setting;
}

void FillBillPrintLines(dbutil::Session& db, const BillLineTables& t, std::string_view id,
                        std::string_view tag_price_column, int64_t print_type, bool non_group,
                        JsonObject& data, int sign) {
    CheckNames(t, tag_price_column);
    const std::string f(tag_price_column);
    // This is the tag price expression, read from the bill line or from the Goods row.
    const std::string goods = (t.tag_price_on_line ? "g." : "gd.") + f;
    // Without a line price the tag price expression takes its place, so amount and unit_amount
    // then use the same price.
    const std::string price = t.line_prices ? "g." + S(t.price_column) : goods;
    const bool tag = t.tag_prices;
    // Multiplies a printed figure by the sign; a plain print keeps its SQL as it was.
    const std::string neg = sign < 0 ? "-1*" : "";
    const std::string lines = S(t.goods_table), detail = S(t.detail_table), bill = S(t.bill_id_column),
                      key = S(t.key_column);
    // The outbound forms also print the goods' category and the line's remark.
    const std::string category = t.category_and_remark ? ",rtrim(gd.category) category" : "";
    const std::string remark = t.category_and_remark ? ",isnull(g." + S(t.remark_column) + ",'') remark" : "";
    const std::string discount = t.discount_column.empty() ? "" : ",g." + S(t.discount_column) + " discount";
    // The group by of print type 2 needs the bare column, since a select alias is not accepted
    // there.
    const std::string discount_group = t.discount_column.empty() ? "" : ",g." + S(t.discount_column);
    const std::string colour_join =
        " left join vgoodscolor vc on vc.goods_no=g.Goods_No and vc.colorid=d.ColorID";
    // Quantities come from the goods line itself; the detail table is not read.
    if (print_type == 1) {
        const auto rows = dbutil::BaseSQLRows2JsonArray(db.Query(
            "select " + std::string(t.trim_line_id ? "rtrim(g.Goods_No)" : "g.Goods_No") +
                " id,g.Goods_No code,gd.Goods_Name name" + HelpRemember(t) + category + "," + price + " price" +
                discount + "," + (tag ? goods + " unit_price," : "") + neg + "g.Quantity quantity," + neg + price +
                "*g.Quantity amount" + (tag ? "," + neg + goods + "*g.Quantity unit_amount" : "") + remark +
                " from " + lines + " g with (nolock) left join Goods gd on gd.Goods_No=g.Goods_No where g." +
                bill + "=? order by g." + key,
            id));
        PutDetail(data, rows, non_group);
        // Replaces the count PutDetail has just set, so it must follow that call.
        if (t.count_line_rows) data["bill_goods_count"] = static_cast<int64_t>(rows.size());
        return;
    }
    const bool size_columns = t.size_column_forms && (print_type == 3 || print_type == 4);
    if (print_type == 4 && size_columns) {
        // An empty price column tells this form that the lines hold no price of their own. No sign
        // is passed, hence the separate negation afterwards.
        FillPrintData4(db, id, data, f, t.line_prices ? t.price_column : std::string_view(), lines, detail,
                       bill, key);
        if (sign < 0) NegateGroupLines(data);
        return;
    }
    // Takes every type other than 1 and 2, including 3 and 4 when size_column_forms is off.
    if (print_type != 2 && !size_columns) {
        PutDetail(data, SizeRows(db, t, id, f, neg), non_group);
        return;
    }
    const int n = dbutil::GetSizeCount(db);
    const std::string s = SizeSum(n);
    // An inner join: a goods line without detail rows appears in print type 1 but not in types 2
    // and 3.
    const std::string detail_join = " inner join " + detail + " d with (nolock) on d." + key + "=g." + key;
    // Lines equal in goods, colour, price and the other grouped columns merge: quantities 3 and 2
    // at price 10 print as 5 and 50. A different discount or remark keeps them apart. Any plain
    // column added to the select must also join the group by, or the server rejects the query.
    if (print_type == 2) {
        const auto rows = dbutil::BaseSQLRows2JsonArray(db.Query(
            "select rtrim(g.Goods_No) id,g.Goods_No code,gd.Goods_Name name" + HelpRemember(t) + category +
                "," + price + " price" + discount + "," + (tag ? goods + " unit_price," : "") +
                "rtrim(d.ColorID) color_id,isnull(vc.color,'') color_name," + neg + "sum(" + s +
                ") quantity," + neg + "sum(" + s + "*" + price + ") amount" +
                (tag ? "," + neg + "sum(" + s + "*" + goods + ") unit_amount" : "") + remark + " from " +
                lines + " g left join Goods gd on gd.Goods_No=g.Goods_No" + detail_join + colour_join +
                " where g." + bill + "=? group by g.Goods_No,gd.Goods_Name" +
                (t.help_remember ? ",gd.HelpRemember" : "") + (t.category_and_remark ? ",gd.category" : "") +
                "," + price + discount_group + (tag ? "," + goods : "") + ",d.ColorID,vc.color" +
                (t.category_and_remark ? ",g." + S(t.remark_column) : "") + " order by g.Goods_No,d.ColorID",
            id));
        PutDetail(data, rows, non_group);
        return;
    }
    PutSizeNames(db, t, id, data);
    const auto rows = dbutil::BaseSQLRows2JsonArray(db.Query(
        "select rtrim(g.Goods_No) code,rtrim(gd.Goods_Name) name" + HelpRemember(t) + category + "," + price +
            " price" + discount + "," + goods + " unit_price,rtrim(d.ColorID) color_id,isnull(vc.color,'') color_name" +
            SizeColumns(n, neg) + "," + neg + s + " quantity," + neg + s + "*" + price + " amount," + neg +
            s + "*" + goods + " unit_amount" + remark + " from " + lines + " g with (nolock)" + detail_join +
            " left join Goods gd on gd.Goods_No=g.Goods_No" + colour_join + " where g." + bill + "=?",
        id));
    // The rows bypass PutDetail, so non_group has no effect here and bill_goods_count is not set.
    data["__detail_length"] = static_cast<int64_t>(rows.size());
    data["detail"] = rows;
}

BillPrintTotals ReadBillPrintTotals(dbutil::Session& db, const BillLineTables& t, std::string_view id,
                                    std::string_view tag_price_column) {
    CheckNames(t, tag_price_column);
    // The literal 0 keeps a unit_amount column in the result, so the read below works with or
    // without tag prices.
    const std::string unit_amount = t.tag_prices
                                        ? "isnull(sum(" + std::string(t.tag_price_on_line ? "g." : "gd.") +
                                              S(tag_price_column) + "*g.Quantity),0)"
                                        : std::string("0");
    // Lines of 2 at 10 and 3 at 20 give quantity 5 and amount 80. A sum over no lines is null,
    // which isnull turns into 0. There is no sign here, so a negated print gets its totals
    // unturned.
    const auto rows =
        db.Query("select isnull(sum(g.Quantity),0) quantity,isnull(sum(" +
                     (t.line_prices ? "g." + S(t.price_column) : "gd." + S(tag_price_column)) +
                     "*g.Quantity),0) amount," + unit_amount + " unit_amount from " + S(t.goods_table) +
                     " g left join Goods gd on gd.Goods_No=g.Goods_No where g." + S(t.bill_id_column) + "=?",
                 id);
    BillPrintTotals out;
    if (rows.empty()) return out;
    out.quantity = rows[0].Int("quantity");
    out.amount = rows[0].Double("amount");
    out.unit_amount = rows[0].Double("unit_amount");
    return out;
}

}  // namespace services
