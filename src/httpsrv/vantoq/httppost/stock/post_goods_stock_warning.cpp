/*
 * Finds goods whose stock lies outside their low and high limits, for shops or for warehouses. The
 * list call opens a report run, fills its table with candidates, adds the stock from the ledgers,
 * deletes what lies within the limits and replies with a summary plus the run's tag. The detail
 * call takes that tag back and reads the goods of one shop or warehouse from the same table, so it
 * depends on an earlier list call by the same user. A new list call disposes of the run whose tag
 * the caller sends along.
 */
#include "httpsrv/vantoq/httppost/stock/post_goods_stock_warning.h"

#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/httppost/stock/sql/goods_stock_warning_fill_stock.h"
#include "httpsrv/vantoq/httppost/stock/sql/goods_stock_warning_sales.h"
#include "httpsrv/vantoq/httppost/stock/sql/goods_stock_warning_shop_run.h"
#include "httpsrv/vantoq/httppost/stock/sql/goods_stock_warning_shop_summary.h"
#include "httpsrv/vantoq/httppost/stock/sql/goods_stock_warning_warehouse_run.h"
#include "httpsrv/vantoq/httppost/stock/sql/goods_stock_warning_warehouse_summary.h"
#include "services/rpt_runner.h"
#include "services/rpt_space.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::stock {

// One request type serves both calls. The list reads ItemType and takes RptTag as the run to
// dispose of; the detail reads RptTag as its source and ItemID as the shop or warehouse.
struct GoodsStockWarningRequest {
    // Ranges from 0 to 3: 0 is a warehouse below its low limit, 1 a shop below, 2 a warehouse
    // above its high limit, 3 a shop above.
    int ItemType = 0;
    std::string RptTag;
    std::string ItemID;
};

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonObject;

bool ForShops(int kind) {
    return kind == 1 || kind == 3;
}

// The stock of the table's rows at their place from the ledger; `place` is the row's column.
void FillStock(dbutil::Db& db, const std::string& table, const std::string& column, bool shop_ledger,
               const std::string& place, int n) {
    // Shop stock lies in CStock by Customer_ID, warehouse stock in Stock by Warehouse_No; ledger
    // and key must be switched together.
    const std::string ledger = shop_ledger ? "CStock" : "Stock",
                      key = shop_ledger ? "Customer_ID" : "Warehouse_No";
    db.Exec(dbutil::ParseTplSql(sql::kGoodsStockWarningFillStock.raw,
                                {{"Column", column},
                                 {"Sizes", dbutil::GetSizeFieldsAddTextWithIsNull(n, "d.", "+")},
                                 {"Ledger", ledger},
                                 {"Key", key},
                                 {"Place", place},
                                 {"Table", table}}));
}

// Builds the run of a shop kind in `table` and returns its summary.
dbutil::Rows BuildShopRun(dbutil::Db& db, const std::string& table, const std::string& user, int kind,
                          int n) {
    db.Exec(dbutil::ParseTplSql(sql::kGoodsStockWarningShopRun.raw, {{"Table", table}}), user);
    FillStock(db, table, "stock", true, "customer_id", n);
    // A shop row gets a second figure, the stock of its warehouse, which the delete on wstock
    // below needs.
    FillStock(db, table, "wstock", false, "warehouse_no", n);
    // Both limits count as normal: with limits 5 and 20, stock of 5 or 20 is dropped while 4 and
    // 21 stay.
    db.Exec("delete from " + table + " where lowlimit <= stock and stock <= uplimit");
    // A shop short of goods that its warehouse cannot supply is no warning.
    db.Exec("delete from " + table + " where stock < lowlimit and wstock <= 0");
    // Sales come after the deletes, when just the rows that stay are left in the table.
    db.Exec(dbutil::ParseTplSql(
        sql::kGoodsStockWarningSales.raw,
        {{"Sizes", dbutil::GetSizeFieldsAddTextWithIsNull(n, "d.", "+")}, {"Table", table}}));
    // The table keeps shortages and surpluses alike; `kind` affects nothing but this summary,
    // through Below.
    return db.Query(dbutil::ParseTplSql(sql::kGoodsStockWarningShopSummary.raw,
                                        {{"Below", kind == 1 ? "1" : ""}, {"Table", table}}));
}

// Builds the run of a warehouse kind in `table` and returns its summary.
dbutil::Rows BuildWarehouseRun(dbutil::Db& db, const std::string& table, const std::string& user, int kind,
                               int n) {
    db.Exec(dbutil::ParseTplSql(sql::kGoodsStockWarningWarehouseRun.raw, {{"Table", table}}), user);
    FillStock(db, table, "stock", false, "warehouse_no", n);
    // Needs the stock filled in just before. Warehouses have no second rule about supply, so a
    // shortage always stays.
    db.Exec("delete from " + table + " where lowlimit <= stock and stock <= uplimit");
    return db.Query(dbutil::ParseTplSql(sql::kGoodsStockWarningWarehouseSummary.raw,
                                        {{"Below", kind == 0 ? "1" : ""}, {"Table", table}}));
}

}  // namespace

void BindRecord(const Json& value, GoodsStockWarningRequest& out) {
    zucommon::model::RecordReader r(value, "GoodsStockWarningData");
    r.Int("ItemType", "item_type", out.ItemType);
    r.Text("RptTag", "rpttag", out.RptTag);
    r.Text("ItemID", "item_id", out.ItemID);
    r.Finish();
}

Reply GoodsStockWarningList(Request& r) {
    const auto in = r.Bind<GoodsStockWarningRequest>();
    auto& db = r.Db();
    const int n = dbutil::GetSizeCount(db);
    // The run is opened before ItemType is checked, so a value outside 0 to 3 still gets a new
    // tag, with null as its data.
    const std::string tag = services::RptOpenRun(db, "", true, r.UserID(), "goods_stock_warning.list").rpttag;
    const std::string table = dbutil::RptDataTableName(tag);
    JsonObject extra;
    extra["rpttag"] = tag;
    Json data(nullptr);
    if (in.ItemType >= 0 && in.ItemType <= 3) {
        const auto rows = ForShops(in.ItemType) ? BuildShopRun(db, table, r.UserID(), in.ItemType, n)
                                                : BuildWarehouseRun(db, table, r.UserID(), in.ItemType, n);
        data = Json(dbutil::BaseSQLRows2JsonArray(rows));
        // The run holds the rows the reply gives: it counts against the kept runs' space.
        const auto count = static_cast<int64_t>(rows.size());
        // The size is estimated from the length of the reply's JSON text and the row count.
        services::RptNoteRunBytes(db, tag,
                                  services::RptRunBytes(zucommon::util::ToJson(data).size(), rows.size(), count));
    }
    // The previous run goes only when it is one the server made for this caller.
    if (services::IsServerRptTag(in.RptTag)) {
        // Disposal comes after the new run is built, so an error while building leaves the
        // previous run in place.
        try {
            services::RptTableDisposeBase(db, r.UserID(), in.RptTag);
        } catch (const zucommon::util::Error&) {
            // its outcome does not concern the new run; the cleaning job ends it otherwise
        }
    }
    return Reply::Ok(data, Json(std::move(extra)));
}

Reply GoodsStockWarningDetail(Request& r) {
    const auto in = r.Bind<GoodsStockWarningRequest>();
    auto& db = r.Db();
    // Only a run the server made for this caller is read.
    const bool own = services::IsServerRptTag(in.RptTag) &&
                     db.QueryScalar("select 1 n from " + dbutil::FullTableName("rpttable") +
                                        " where id = ? and cuserid = ?",
                                    in.RptTag, r.UserID())
                         .has_value();
    const std::string table = dbutil::RptDataTableName(in.RptTag);
    // A run of another user and a table that is gone give the same error. The table is looked up
    // only once ownership is settled.
    if (!own || !dbutil::ExistTable(db, table)) throw zucommon::util::Error(std::string(kWarningRunGone));
    if (in.ItemType < 0 || in.ItemType > 3) return Reply::Null();
    const bool shops = ForShops(in.ItemType), below = in.ItemType == 0 || in.ItemType == 1;
    // The columns are fixed texts picked by kind. Shop kinds add the warehouse stock and the
    // sales, and each direction shows the limit that was crossed.
    const std::string columns =
        shops ? (below ? "t.wstock, t.saleqty, t.lowlimit" : "t.wstock, t.saleqty, t.uplimit")
              : (below ? "t.stock, t.lowlimit" : "t.stock, t.uplimit");
    // The strict comparisons mirror the inclusive delete of the list call and pick one direction
    // from a table that holds both. The left join keeps goods whose colour is not found in the
    // view.
    return Reply::AllRows(db.Query(
        "select rtrim(t.goods_no) goods_code, rtrim(v.color) color_name, " + columns + " from " + table +
            " t left join dbo.vgoodscolor v on v.goods_no = t.goods_no and v.ColorID = t.colorid where t." +
            (shops ? "customer_id" : "warehouse_no") + " = ? and " +
            (below ? "t.stock < t.lowlimit" : "t.stock > t.uplimit") + " order by t.goods_no, v.color",
        in.ItemID));
}

}  // namespace httpsrv::vantoq::httppost::stock
