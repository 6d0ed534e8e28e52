/*
 * Reads a goods bill's lines for display and works out the money figures of its header.
 * ReadBillGoods turns the size columns into a work table with one row per size cell, runs three
 * queries on it in one transaction (lines, cells, sizes), then joins the results in memory by
 * goods-row key. PutBillDebts runs separately on a header that already holds the customer and
 * money members, and adds its results to that header. Both build their SQL from the table and
 * column names in BillReadTables.
 */
#include "services/bill_read.h"

#include <cmath>
#include <map>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "services/customer_account.h"
#include "services/size_pivot.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Table and column names cannot be bound as parameters, so they are checked here before being
// joined into SQL text; a refused name throws.
std::string Plain(std::string_view name) {
    if (!dbutil::IsSafeObjectName(name)) throw zucommon::util::Error("无效的名称: " + std::string(name));
    return std::string(name);
}

// An absent, null or unconvertible member counts as 0, so a header without express_money simply
// adds nothing.
double Number(const JsonObject& o, std::string_view key) {
    const Json* v = o.if_contains(key);
    if (!v || v->is_null()) return 0;
    return zucommon::util::TryCastFloat64(*v).value_or(0);
}

// Money in cents, so that sums and differences of two-place amounts stay exact.
int64_t Cents(double v) {
    // Rounding matters: 19.99 * 100 is 1998.9999999999998 in a double, which a plain cast would
    // cut to 1998 instead of 1999.
    return std::llround(v * 100);
}
double FromCents(int64_t c) {
    return static_cast<double>(c) / 100;
}

}  // namespace

BillGoods ReadBillGoods(dbutil::Db& db, const BillReadTables& t, std::string_view bill_id,
                        std::string_view unit_price_field) {
    // For the price, price_expr wins over master_price, and that over price_column, which is
    // checked and used only when the other two are unset.
    const std::string goods = Plain(t.goods_table), detail = Plain(t.detail_table),
                      key = Plain(t.bill_id_column), gkey = Plain(t.goods_key_column),
                      price = !t.price_expr.empty() ? std::string(t.price_expr)
                              : t.master_price      ? "gd.UnitPrice"
                                                    : "g." + Plain(t.price_column),
                      field = Plain(unit_price_field.empty() ? "unit_price" : unit_price_field),
                      remark = Plain(t.remark_column);
    // The caller's expression uses aliases g and gd, which exist only in the pivot select, so it
    // is computed there and read back as c.unit_price.
    const bool own_unit_price = !t.unit_price_expr.empty();
    const std::string unit_price = own_unit_price ? "c.unit_price" : "v." + field;
    const std::string avatar =
        t.avatar_ts ? dbutil::FullFuncName("f_url_add_timestamp") + "(v.avatar_url)" : "v.avatar_url";
    BillGoods out;
    auto tx = db.Begin();
    SizePivot pivot(*tx);
    // A size's place in its group is the number of its size column.
    const std::string cols = pivot.Cells(
        "select g." + gkey + " _gkey,rtrim(g.Goods_No) Goods_No," + price + " price," +
            (own_unit_price ? std::string(t.unit_price_expr) + " unit_price," : std::string()) + "isnull(g." +
            remark +
            ",'') remark,isnull(vc.color,'') color_name,gd.Size_Class "
            "size_group_id,cast(null as int) size_ordidx" +
            std::string(t.line_select) + ",d.* into {rows} from " + goods + " g with (nolock) inner join " +
            detail + " d with (nolock) on d." + gkey + "=g." + gkey +
            " inner join Goods gd with (nolock) on gd.Goods_No=g.Goods_No left join vgoodscolor vc on "
            "vc.goods_no=g.Goods_No and vc.colorid=d.ColorID" +
            std::string(t.line_joins) + " where g." + key + " = ?",
        {dbutil::Value(std::string(bill_id))},
        {.place = SizePlace::kFieldOrder,
         .class_column = "size_group_id",
         .index_column = "size_ordidx",
         .missing_null = true});

    // The hook runs before the three queries, so what it changes in the work table shows in their
    // results.
    if (t.on_cells) t.on_cells(*tx, cols);
    const std::string more(t.line_columns);
    // Grouping folds a line's cells into one row: two colours in three sizes are up to six rows,
    // but one line. The line_columns text stands in both the select and the group by, so it needs
    // its own leading comma and no column aliases. The left join keeps a line whose goods v_goods
    // lacks.
    const auto lines =
        tx->Query("select c._gkey,c.Goods_No id,c.Goods_No code,v.name," + unit_price +
                  " unit_price,c.price,c.remark," + avatar + " avatar_url,c.size_group_id" + more + " from " +
                  cols + " c left join " + dbutil::FullTableName("v_goods") +
                  " v on v.id=c.Goods_No group by c._gkey,c.Goods_No,v.name," + unit_price +
                  ",c.price,c.remark," + avatar + ",c.size_group_id" + more + " order by c._gkey");
    const auto cells = tx->Query(
        "select _gkey,rtrim(ColorID) color_id,color_name,[size] size_id,[size] size_name,"
        "quantity,size_ordidx from " +
        cols + " order by _gkey,color_name,size_ordidx");
    out.size_count = pivot.SizeCount();
    // Ordering by the number in FieldName puts S2 before S10, which text order would not.
    const auto sizes = tx->Query(
        "select rtrim(Size_Class) size_class,[Size] size from DictSize where Size_Class in (select "
        "size_group_id from " +
        cols + ") order by Size_Class,cast(substring(FieldName,2,10) as int)");
    // The work table is needed up to here; the code below uses only the fetched rows.
    pivot.Close();
    tx->Commit();

    std::map<std::string, JsonArray> by_line;
    JsonArray cell_rows = dbutil::BaseSQLRows2JsonArray(cells);
    for (size_t i = 0; i < cells.size(); ++i) {
        JsonObject& cell = cell_rows[i].as_object();
        cell.erase("_gkey");
        by_line[cells[i].Text("_gkey")].push_back(std::move(cell));
    }
    JsonArray line_rows = dbutil::BaseSQLRows2JsonArray(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        JsonObject& line = line_rows[i].as_object();
        line.erase("_gkey");
        auto it = by_line.find(lines[i].Text("_gkey"));
        // A line without cells gets an empty array. The move relies on one row per _gkey, so
        // line_columns must not vary within a line: a second row would find the cells already
        // taken.
        line["detail"] = it == by_line.end() ? JsonArray() : std::move(it->second);
        out.detail.push_back(std::move(line));
    }
    for (const auto row : sizes) {
        const std::string cls = row.Text("size_class");
        // Rows arrive sorted by class, so comparing with the last group is enough: (A,S), (A,M),
        // (B,38) give two groups.
        if (out.sizes.empty() || out.sizes.back().as_object().at("id").as_string() != cls) {
            JsonObject group;
            group["id"] = cls;
            group["sizes"] = JsonArray();
            out.sizes.push_back(std::move(group));
        }
        out.sizes.back().as_object()["sizes"].as_array().push_back(Json(row.Text("size")));
    }
    return out;
}

void PutBillDebts(dbutil::Session& db, const BillReadTables& t, std::string_view bill_id,
                  bool company_account, JsonObject& header) {
    const auto sums = db.Query("select isnull(sum(Quantity),0) quantity,isnull(sum(" + Plain(t.price_column) +
                                   "*Quantity),0) amount from " + Plain(t.goods_table) + " where " +
                                   Plain(t.bill_id_column) + " = ?",
                               bill_id);
    const int64_t quantity = sums.empty() ? 0 : sums[0].Int("quantity");
    const int64_t amount = sums.empty() ? 0 : Cents(sums[0].Double("amount"));
    // With amount 100, received 60, change 5 and express 10, the debt is 35 and bill_money 110;
    // express never enters the debt.
    const int64_t debt =
        amount - Cents(Number(header, "received_money")) - Cents(Number(header, "change_money"));
    header["bill_quantity"] = quantity;
    header["bill_amount"] = FromCents(amount);
    header["bill_debt"] = FromCents(debt);
    header["bill_money"] = FromCents(amount + Cents(Number(header, "express_money")));
    const auto text = [&](std::string_view key) {
        const Json* v = header.if_contains(key);
        return v && !v->is_null() ? zucommon::util::CastString(*v) : std::string();
    };
    const std::string customer = text("customer_id");
    // The company account supplies one end amount for both members, and last_debt is not set.
    if (company_account) {
        const JsonObject account = GetCompanyCustomerAccount(db, text("company_id"), customer);
        const double end = Number(account, "end_amount");
        header["total_debt"] = end;
        header["receivable_money"] = end;
    } else if (!dbutil::IsVersionMq()) {
        // Here the total is looked up and the earlier debt derived: total 500 and bill debt 35
        // give last_debt 465.
        const int64_t total = Cents(GetCustomerReceivableMoney(db, customer, ""));
        header["total_debt"] = FromCents(total);
        header["last_debt"] = FromCents(total - debt);
    } else {
        const int64_t state = static_cast<int64_t>(Number(header, "state"));
        // The reverse of the branch above: the earlier debt is looked up and this bill's debt
        // added, 465 + 35 = 500.
        const int64_t last = Cents(GetCustomerLastDebt(db, customer, text("audit_time"), state));
        header["last_debt"] = FromCents(last);
        header["total_debt"] = FromCents(last + debt);
    }
    header["extra_infos"] = JsonArray();
}

}  // namespace services
