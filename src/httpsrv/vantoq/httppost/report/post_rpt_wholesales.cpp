/*
 * Serves the wholesale lists through the shared paged report runner, the sale and return bill
 * details through the shared BillDetail, and the lines of one goods on one bill by its own query.
 * The two kinds of bill live in different tables, so each detail first picks table, key and price
 * column names from fixed texts, and only then builds SQL. For returns that choice also depends on
 * the ERP generation, and it is made in two places here that have to agree.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_wholesales.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/report/bill_detail.h"
#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/httppost/report/sql/rpt_wholesales_cells.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/size_pivot.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// A detail opens only bills of its list's kind: sales are deliveries of Type 1, customer returns
// receipts of Type 3 (a supplier receipt number must not open as a customer return).
BillTables SaleBill() {
    // The members are filled by position, so their order matters. The last text is a condition on
    // the bill head, which carries the alias a.
    return {"dbo.Delivery",
            "DeliveryID",
            "Delivery_Date",
            "UnitPrice",
            {"dbo.DeliveryGoods", "dbo.DeliveryDetail", "DeliveryGoodsID", "DeliveryID", ""},
            CustomerParty(),
            " and a.[Type] = 1"};
}

// The customer returns' lines are the receipt lines on 635, the settlement lines on every other
// generation, as the return lists read them.
BillTables ReturnBill() {
    if (dbutil::IsVersion635())
        return {"dbo.PuReceipt",
                "PuReceiptID",
                "Receipt_Date",
                "BalancePrice",
                {"dbo.PuReceiptGoods", "dbo.PuReceiptDetail", "PuReceiptGoodsID", "PuReceiptID", ""},
                CustomerParty(),
                " and a.[Type] = 3"};
    // Only the line and size tables and the line key differ from the 635 case; head, date, price
    // column and type condition are the same.
    return {"dbo.PuReceipt",
            "PuReceiptID",
            "Receipt_Date",
            "BalancePrice",
            {"dbo.PuReceiptSSGoods", "dbo.PuReceiptSSDetail", "PuReceiptSSGoodsID", "PuReceiptID", ""},
            CustomerParty(),
            " and a.[Type] = 3"};
}

// The field names must match the aliases selected in RptWholesalesBillGoodsTrackDetail; the
// columns appear in the order of these calls.
zucommon::util::JsonArray TrackDetailColumns() {
    zucommon::util::JsonArray cols;
    const auto col = [&](const char* field, const char* title,
                         std::initializer_list<std::pair<const char*, zucommon::util::Json>> keys) {
        JsonObject c;
        c["field"] = field;
        c["title"] = title;
        for (const auto& [k, v] : keys)
            c[k] = v;
        cols.push_back(std::move(c));
    };
    col("color_name", "颜色", {{"cwmode", "lastColumnFill"}});
    col("size_name", "尺码", {{"alignment", "center"}, {"fixedWidth", 42}});
    col("quantity", "数量", {{"numeric", true}, {"fixedWidth", 50}});
    col("price", "单价", {{"numeric", true}, {"fixedWidth", 54}});
    col("amount", "金额", {{"numeric", true}, {"fixedWidth", 60}});
    return cols;
}

}  // namespace

// BillType is not bound as required; an empty one is turned down later, where the tables are
// chosen.
void BindRecord(const zucommon::util::Json& value, GoodsTrackDetailRequest& out) {
    zucommon::model::RecordReader r(value, "GoodsTrackDetailRequest");
    r.Text("GoodsID", "goods_id", out.GoodsID, zucommon::model::Need::kRequired);
    r.Text("BillID", "bill_id", out.BillID, zucommon::model::Need::kRequired);
    r.Text("BillType", "bill_type", out.BillType);
    r.Finish();
}

Reply RptWholesalesBillGoodsTrackList(Request& r) {
    return ReportList(r, PagedReport("rpt_wholesales_bill_goods_track.list"));
}

Reply RptWholesalesBillGoodsTrackDetail(Request& r) {
    const auto in = r.Bind<GoodsTrackDetailRequest>();
    (void)r.UserID();
    // These four names go into the SQL text itself, so they are set from literals alone; the
    // client's BillType is merely compared, and its ids are bound as arguments.
    std::string lines, detail, key, price;
    if (in.BillType == "出货") {
        lines = "dbo.DeliveryGoods", detail = "dbo.DeliveryDetail", key = "DeliveryGoodsID",
        price = "UnitPrice";
    } else if (in.BillType == "退货") {
        price = "BalancePrice";
        if (dbutil::IsVersion635())
            lines = "dbo.PuReceiptGoods", detail = "dbo.PuReceiptDetail", key = "PuReceiptGoodsID";
        else
            lines = "dbo.PuReceiptSSGoods", detail = "dbo.PuReceiptSSDetail", key = "PuReceiptSSGoodsID";
    } else {
        // Thrown before the transaction begins, so an unknown kind touches no table.
        throw zucommon::util::Error(std::string(kInvalidBillTypeText));
    }
    const std::string bill = in.BillType == "出货" ? "DeliveryID" : "PuReceiptID";
    auto tx = r.Db().Begin();
    // The pivot works on this transaction, and the rows are read through the same one, because the
    // name that Cells returns is queried right after.
    services::SizePivot pivot(*tx);
    // The two arguments are positional: the bill first, then the goods.
    const std::string cells = pivot.Cells(
        dbutil::ParseTplSql(
            sql::kRptWholesalesCells.raw,
            {{"Price", price}, {"Lines", lines}, {"Detail", detail}, {"Key", key}, {"Bill", bill}}),
        {dbutil::Value(in.BillID), dbutil::Value(in.GoodsID)});
    // Sizes of no quantity are no line of the detail.
    const auto rows = tx->Query(
        "select price, quantity, price * quantity amount, rtrim(colorid) color_id, "
        "color_name, [size] size_id, [size] size_name from " +
        cells + " where isnull(quantity, 0) <> 0 order by color_name, size_index");
    // Close waits until the rows have been fetched, and comes before the commit because the pivot
    // was made on the transaction. For a line of price 120 and quantity 3 the fetched amount is
    // 360; negative quantities are kept, null ones dropped.
    pivot.Close();
    tx->Commit();
    JsonObject extra;
    extra["footer_text"] = in.BillID;
    extra["columns"] = TrackDetailColumns();
    return Reply::Ok(dbutil::SQLRows2JsonArray(rows), extra);
}

Reply RptWholesalesAnalyseList(Request& r) {
    return ReportList(r, PagedReport("rpt_wholesales_analyse.list"));
}
Reply RptWholesalesBillList(Request& r) {
    return ReportList(r, PagedReport("rpt_wholesales_bill.list"));
}
Reply RptWholesalesReturnBillList(Request& r) {
    return ReportList(r, PagedReport("rpt_wholesales_return_bill.list"));
}
Reply RptWholesalesBillDetailGet(Request& r) {
    return BillDetail(r, SaleBill());
}
// ReturnBill is called on each request, so the table choice follows the ERP generation found at
// that time.
Reply RptWholesalesReturnBillDetailGet(Request& r) {
    return BillDetail(r, ReturnBill());
}

}  // namespace httpsrv::vantoq::httppost::report
