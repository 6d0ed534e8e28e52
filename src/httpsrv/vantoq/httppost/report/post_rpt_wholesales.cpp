#include "httpsrv/vantoq/httppost/report/post_rpt_wholesales.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/color_size_cells.h"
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

// One bill kind of the detail: its header, lines, size rows, number and date columns and the
// line price of every amount.
struct BillTables {
    const char* head;
    const char* bill;
    const char* date;
    const char* price;
    services::ColorSizeSource cells;
};

BillTables SaleBill() {
    return {"dbo.Delivery",
            "DeliveryID",
            "Delivery_Date",
            "UnitPrice",
            {"dbo.DeliveryGoods", "dbo.DeliveryDetail", "DeliveryGoodsID", "DeliveryID", ""}};
}

// The customer returns' lines are the receipt lines on 635, the settlement lines on every other
// generation, as the return lists read them.
BillTables ReturnBill() {
    if (dbutil::IsVersion635())
        return {"dbo.PuReceipt",
                "PuReceiptID",
                "Receipt_Date",
                "BalancePrice",
                {"dbo.PuReceiptGoods", "dbo.PuReceiptDetail", "PuReceiptGoodsID", "PuReceiptID", ""}};
    return {"dbo.PuReceipt",
            "PuReceiptID",
            "Receipt_Date",
            "BalancePrice",
            {"dbo.PuReceiptSSGoods", "dbo.PuReceiptSSDetail", "PuReceiptSSGoodsID", "PuReceiptID", ""}};
}

std::string Trimmed(std::string id) {
    const auto first = id.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return id.substr(first, id.find_last_not_of(' ') - first + 1);
}

// The bill as a document: header, goods lines and each line's cells. A bill that is unknown, has no
// lines or lies outside the user's warehouse and customer rights (as the lists show them) is {}.
Reply BillDetail(Request& r, const BillTables& t) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = Trimmed(in.ID);
    const std::string user = r.UserID();
    auto& db = r.Db();
    const std::string head(t.head), bill(t.bill), date(t.date), price(t.price);
    const std::string& lines = t.cells.line_table;
    const std::string name =
        ::common::config::ReadConfig().custom.customer_abbrev_as_name ? "ct.Abbrev" : "ct.Customer_Na";
    const auto header = db.Query(
        "select a." + bill + " id, a." + bill + " code, a." + date +
            " bill_date, rtrim(a.Customer_ID) customer_id, rtrim(a.Customer_ID) customer_code, " + name +
            " customer_name, ct.[Group] customer_group, rtrim(a.Warehouse_No) warehouse_id, "
            "rtrim(a.Warehouse_No) "
            "warehouse_code, rtrim(wt.Warehouse_Na) warehouse_name, left(a.Remark, 500) remark, "
            "sum(b.Quantity) "
            "quantity, sum(b." +
            price + " * b.Quantity) amount from " + head + " a with (nolock) inner join " + lines +
            " b with (nolock) on b." + bill + " = a." + bill +
            " left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID"
            " left join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = a.Warehouse_No where a." +
            bill +
            " = ? and exists (select 1 from dbo.RightWare rw with (nolock) where rw.UserNo = ? and "
            "(rw.Warehouse_No "
            "= a.Warehouse_No or rw.Warehouse_No = N'全部')) and exists (select 1 from dbo.RightCust rc with "
            "(nolock) where rc.UserNo = ? and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N'全部')) "
            "group by a." +
            bill + ", a." + date + ", a.Customer_ID, " + name +
            ", ct.[Group], a.Warehouse_No, wt.Warehouse_Na, left(a.Remark, 500)",
        id, user, user);
    if (header.empty()) return Reply::Ok(JsonObject());
    JsonObject doc = std::move(dbutil::BaseSQLRows2JsonArray(header)[0].as_object());

    const std::string v = dbutil::FullTableName("v_goods");
    JsonArray detail = dbutil::BaseSQLRows2JsonArray(db.Query(
        "select b." + t.cells.line_key +
            " id, rtrim(b.Goods_No) goods_id, rtrim(b.Goods_No) goods_code, "
            "rtrim(v.name) goods_name, rtrim(v.brand_name) brand_name, rtrim(v.category_name) category_name, "
            "v.avatar_url, v.unit_price, b." +
            price + " price, sum(b.Quantity) quantity, sum(b." + price + " * b.Quantity) amount from " +
            lines + " b with (nolock) left join " + v + " v on v.id = b.Goods_No where b." + bill +
            " = ? group by b." + t.cells.line_key + ", b.Goods_No, v.name, v.avatar_url, b." + price +
            ", v.unit_price, v.brand_name, v.category_name",
        id));
    auto tx = db.Begin();
    services::LineCells cells = services::ColorSizeCells(*tx, t.cells, id);
    tx->Commit();
    services::AttachColorSizeCells(detail, cells);
    doc["detail"] = std::move(detail);
    return Reply::Ok(doc);
}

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
        throw zucommon::util::Error(std::string(kInvalidBillTypeText));
    }
    const std::string bill = in.BillType == "出货" ? "DeliveryID" : "PuReceiptID";
    auto tx = r.Db().Begin();
    services::SizePivot pivot(*tx);
    const std::string cells = pivot.Cells(
        "select rtrim(b.Goods_No) goods_no, b." + price +
            " price, isnull(vc.color, '') color_name, "
            "g.Size_Class size_class, cast(0 as int) size_index, d.* into {rows} from " +
            lines + " b with (nolock) inner join " + detail + " d with (nolock) on d." + key + " = b." + key +
            " inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No left join dbo.vGoodsColor vc "
            "on "
            "vc.goods_no = b.Goods_No and vc.colorid = d.ColorID where b." +
            bill + " = ? and b.Goods_No = ?",
        {dbutil::Value(in.BillID), dbutil::Value(in.GoodsID)});
    // Sizes of no quantity are no line of the detail.
    const auto rows = tx->Query(
        "select price, quantity, price * quantity amount, rtrim(colorid) color_id, "
        "color_name, [size] size_id, [size] size_name from " +
        cells + " where isnull(quantity, 0) <> 0 order by color_name, size_index");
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
Reply RptWholesalesReturnBillDetailGet(Request& r) {
    return BillDetail(r, ReturnBill());
}

}  // namespace httpsrv::vantoq::httppost::report
