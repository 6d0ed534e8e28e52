#include "httpsrv/vantoq/httppost/stock/post_goods_stock_warning.h"

#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/httppost/stock/sql/goods_stock_warning_shop_run.h"
#include "httpsrv/vantoq/httppost/stock/sql/goods_stock_warning_warehouse_run.h"
#include "services/rpt_runner.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::stock {

struct GoodsStockWarningRequest {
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
    const std::string ledger = shop_ledger ? "CStock" : "Stock",
                      key = shop_ledger ? "Customer_ID" : "Warehouse_No";
    db.Exec("update t set " + column + " = isnull((select sum(" +
            dbutil::GetSizeFieldsAddTextWithIsNull(n, "d.", "+") + ") from dbo." + ledger +
            " a with (nolock) inner join dbo." + ledger +
            "Detail d with (nolock) on d.StockCode = a.StockCode where a." + key + " = t." + place +
            " and a.Goods_No = t.goods_no and d.ColorID = t.colorid), 0) from " + table + " t");
}

// Builds the run of a shop kind in `table` and returns its summary.
dbutil::Rows BuildShopRun(dbutil::Db& db, const std::string& table, const std::string& user, int kind,
                          int n) {
    db.Exec(dbutil::ParseTplSql(sql::kGoodsStockWarningShopRun.raw, {{"Table", table}}), user);
    FillStock(db, table, "stock", true, "customer_id", n);
    FillStock(db, table, "wstock", false, "warehouse_no", n);
    db.Exec("delete from " + table + " where lowlimit <= stock and stock <= uplimit");
    // A shop short of goods that its warehouse cannot supply is no warning.
    db.Exec("delete from " + table + " where stock < lowlimit and wstock <= 0");
    db.Exec("update t set saleqty = isnull((select sum(" +
            dbutil::GetSizeFieldsAddTextWithIsNull(n, "d.", "+") +
            ") from dbo.vn_Check a inner join dbo.vn_CheckGoods g on g.CheckID = a.CheckID "
            "inner join dbo.vn_CheckDetail d on d.CheckGoodsID = g.CheckGoodsID where a.Posted = 1 and "
            "a.Customer_ID = t.customer_id and g.Goods_No = t.goods_no and d.ColorID = t.colorid), 0) from " +
            table + " t");
    const bool below = kind == 1;
    return db.Query(std::string("select rtrim(t.customer_id) id, rtrim(c.abbrev) name, sum(") +
                    (below ? "t.lowlimit - t.stock" : "t.stock - t.uplimit") + ") quantity from " + table +
                    " t left join dbo.Customer c on c.Customer_ID = t.customer_id where " +
                    (below ? "t.stock < t.lowlimit" : "t.stock > t.uplimit") +
                    " group by t.customer_id, c.abbrev");
}

// Builds the run of a warehouse kind in `table` and returns its summary.
dbutil::Rows BuildWarehouseRun(dbutil::Db& db, const std::string& table, const std::string& user, int kind,
                               int n) {
    db.Exec(dbutil::ParseTplSql(sql::kGoodsStockWarningWarehouseRun.raw, {{"Table", table}}), user);
    FillStock(db, table, "stock", false, "warehouse_no", n);
    db.Exec("delete from " + table + " where lowlimit <= stock and stock <= uplimit");
    const bool below = kind == 0;
    return db.Query(std::string("select rtrim(t.warehouse_no) id, rtrim(w.Warehouse_Na) name, sum(") +
                    (below ? "t.lowlimit - t.stock" : "t.stock - t.uplimit") + ") quantity from " + table +
                    " t left join dbo.Warehouse w on w.Warehouse_No = t.warehouse_no where " +
                    (below ? "t.stock < t.lowlimit" : "t.stock > t.uplimit") +
                    " group by t.warehouse_no, w.Warehouse_Na");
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
    const std::string tag = services::RptOpenRun(db, "", true, r.UserID(), "goods_stock_warning.list").rpttag;
    const std::string table = dbutil::RptDataTableName(tag);
    JsonObject extra;
    extra["rpttag"] = tag;
    Json data(nullptr);
    if (in.ItemType >= 0 && in.ItemType <= 3) {
        const auto rows = ForShops(in.ItemType) ? BuildShopRun(db, table, r.UserID(), in.ItemType, n)
                                                : BuildWarehouseRun(db, table, r.UserID(), in.ItemType, n);
        data = Json(dbutil::BaseSQLRows2JsonArray(rows));
    }
    // The previous run goes only when it is one the server made for this caller.
    if (services::IsServerRptTag(in.RptTag)) {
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
    if (!own || !dbutil::ExistTable(db, table)) throw zucommon::util::Error(std::string(kWarningRunGone));
    if (in.ItemType < 0 || in.ItemType > 3) return Reply::Null();
    const bool shops = ForShops(in.ItemType), below = in.ItemType == 0 || in.ItemType == 1;
    const std::string columns =
        shops ? (below ? "t.wstock, t.saleqty, t.lowlimit" : "t.wstock, t.saleqty, t.uplimit")
              : (below ? "t.stock, t.lowlimit" : "t.stock, t.uplimit");
    return Reply::AllRows(db.Query(
        "select rtrim(t.goods_no) goods_code, rtrim(v.color) color_name, " + columns + " from " + table +
            " t left join dbo.vgoodscolor v on v.goods_no = t.goods_no and v.ColorID = t.colorid where t." +
            (shops ? "customer_id" : "warehouse_no") + " = ? and " +
            (below ? "t.stock < t.lowlimit" : "t.stock > t.uplimit") + " order by t.goods_no, v.color",
        in.ItemID));
}

}  // namespace httpsrv::vantoq::httppost::stock
