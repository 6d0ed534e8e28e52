/*
 * Answers a stock query for a list of goods in one warehouse by passing it through three global
 * temp tables in one transaction: the goods asked for, their stock rows, and the per-size rows
 * p_GetColDataFromSize makes of those. Stock type 1 fills the second table through
 * dbo.p_GetUsableStock, other types select straight from Stock and StockDetail, and the steps
 * after that are shared. A "##" table is visible to other connections too, so each request takes
 * new names.
 */
#include "httpsrv/vantoq/httppost/post_goods_stock.h"

#include <set>
#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = common::dbutil;

// Temp tables live in tempdb, and col_length looks a plain name up in the current database, so the
// name is qualified: "##ab" becomes "tempdb..##ab".
std::string TempObject(const std::string& table) {
    return "tempdb.." + table;
}

}  // namespace

void BindRecord(const zucommon::util::Json& value, GoodsWarehouseStockRequest& out) {
    zucommon::model::RecordReader r(value, "GoodsWarehouseStockRequest");
    r.Text("WarehouseID", "warehouse_id", out.WarehouseID, zucommon::model::Need::kRequired);
    r.Texts("GoodsIDs", "goods_ids", out.GoodsIDs);
    r.Int("StockType", "stock_type", out.StockType);
    r.Text("AppID", "app_id", out.AppID);
    r.Text("BillID", "bill_id", out.BillID);
    r.Bool("NonPerm", "non_perm", out.NonPerm);
    r.Finish();
}

Reply GoodsWarehouseStockGet(Request& r) {
    const auto in = r.Bind<GoodsWarehouseStockRequest>();
    // No goods means an empty list, answered before any table is made.
    if (in.GoodsIDs.empty()) return Reply::Ok(zucommon::util::JsonArray());
    dbutil::CheckIdTableIds("goods_ids", in.GoodsIDs);
    std::string bill_param;
    // For usable stock the app decides which procedure parameter carries BillID: "sale_outbound"
    // gives @DeliveryID, "sale_distribute" gives @SortingID. An app outside the four gets an empty
    // reply. Other stock types ignore AppID and BillID.
    if (in.StockType == 1) {
        if (in.AppID == "sale_outbound" || in.AppID == "company_sale_outbound") {
            bill_param = "@DeliveryID";
        } else if (in.AppID == "sale_distribute" || in.AppID == "company_sale_distribute") {
            bill_param = "@SortingID";
        } else {
            return Reply::Ok();
        }
    }

    // The names are ours ("##" and 32 hex digits), never the client's.
    const std::string goods_table = dbutil::SQLNewTableName("##");
    const std::string data_table = dbutil::SQLNewTableName("##");
    const std::string col_table = dbutil::SQLNewTableName("##");
    auto tx = r.Db().Begin();
    tx->Exec("create table " + goods_table + " (Goods_No varchar(100) not null primary key)");
    // A goods listed twice is counted once, also when named again in another letter case or with
    // trailing blanks, as the table's key compares them.
    std::set<std::string> seen;
    for (const std::string& id : in.GoodsIDs) {
        // Only the first spelling is inserted: of "a01" and "A01 " the second would break the
        // primary key and fail the request.
        if (seen.insert(zucommon::util::FoldId(id)).second)
            tx->Exec("insert into " + goods_table + " (Goods_No) values (?)", id);
    }
    if (in.StockType == 1) {
        tx->Call("dbo.p_GetUsableStock", {{"@Warehouse_No", in.WarehouseID},
                                          {"@Goods_No", ""},
                                          {"@GoodsTable", goods_table},
                                          {bill_param, in.BillID},
                                          {"@SpID", int64_t{0}},
                                          {"@DataTable", data_table}});
    } else {
        // nolock reads without waiting for writers, so quantities not yet committed can be
        // counted.
        tx->Exec("select a.Goods_No, b.* into " + data_table +
                     " from dbo.Stock a with (nolock) inner join dbo.StockDetail b with (nolock) on a.StockCode = "
                     "b.StockCode where a.Goods_No in (select Goods_No from " +
                     goods_table + ") and a.Warehouse_No = ?",
                 in.WarehouseID);
        // col_length is null for a column the table lacks, so the drop is then skipped instead of
        // failing.
        for (const char* column : {"autoid", "stockcode"}) {
            tx->Exec("if col_length(?, ?) is not null alter table " + data_table + " drop column " + column,
                     TempObject(data_table), column);
        }
    }
    tx->Call("dbo.p_GetColDataFromSize", {{"@RowTable", data_table}, {"@ColTable", col_table}});
    dbutil::DropWorkTable(*tx, data_table);
    // Null counts as zero here. The rows go before the grouping, so a size with nothing but such
    // rows gives no result row.
    tx->Exec("delete from " + col_table + " where isnull(quantity, 0) = 0");
    const auto rows = tx->Query("select rtrim(Goods_No) goods_id, rtrim(colorid) color_id, [size] size_id, "
                                "sum(quantity) quantity from " +
                                col_table + " group by Goods_No, colorid, [size]");
    dbutil::DropWorkTable(*tx, col_table);
    dbutil::DropWorkTable(*tx, goods_table);
    tx->Commit();
    return Reply::AllRows(rows);
}

}  // namespace httpsrv::vantoq::httppost
