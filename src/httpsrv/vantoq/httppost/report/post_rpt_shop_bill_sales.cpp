#include "httpsrv/vantoq/httppost/report/post_rpt_shop_bill_sales.h"

#include <string>
#include <utility>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/httppost/report/sql/rpt_shop_bill_sales_head.h"
#include "httpsrv/vantoq/httppost/report/sql/rpt_shop_bill_sales_lines.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/color_size_cells.h"
#include "services/price_payway.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// A line counts only when the user may see the brand of its goods (Goods under the alias g); a
// line whose goods the ERP lacks passes only with 全部. The user is the one bound value.
constexpr const char* kBrandRight =
    " and exists (select 1 from dbo.RightBrand rb with (nolock) where rb.UserNo = ? and "
    "(rb.Brand = g.Brand or rb.Brand = N'全部'))";

// The head with the sums of the lines the user may see, of a bill of a shop the user may see.
JsonObject BillHead(dbutil::Session& db, const std::string& id, const std::string& user) {
    const std::string name =
        ::common::config::ReadConfig().custom.customer_abbrev_as_name ? "c.Abbrev" : "c.Customer_Na";
    const auto head = db.Query(dbutil::ParseTplSql(sql::kRptShopBillSalesHead.raw,
                                                   {{"ShopName", name}, {"BrandRight", kBrandRight}}),
                               id, user, user);
    if (head.empty()) return {};
    return std::move(dbutil::BaseSQLRows2JsonArray(head)[0].as_object());
}

// The goods lines the user may see, each priced against the shop's own tag-price column.
JsonArray BillLines(dbutil::Session& db, const std::string& id, const std::string& user,
                    const std::string& shop) {
    std::string column = services::GetGoodsUnitPriceFieldBase(db, shop, "DpPriceType");
    if (column.empty()) column = "UnitPrice";
    const std::string tag = "g." + dbutil::QuoteIdent(column);
    return dbutil::BaseSQLRows2JsonArray(db.Query(
        dbutil::ParseTplSql(sql::kRptShopBillSalesLines.raw, {{"Tag", tag}, {"BrandRight", kBrandRight}}), id,
        user));
}

// The payments with the change given back: the rows of a method that moved money, then the change
// as a row of its own when there was any.
JsonObject PayInfo(dbutil::Session& db, const std::string& id) {
    JsonArray detail = dbutil::BaseSQLRows2JsonArray(
        db.Query("select rtrim(r.PaymentName) pay_name, c.PayMoney pay_money, c.Balance give_change "
                 "from dbo.CheckPay c with (nolock) left join dbo.RetailPayment r with (nolock) on "
                 "r.PaymentID = c.PaymentID where c.CheckID = ? and (isnull(c.PayMoney, 0) <> 0 or "
                 "isnull(c.Balance, 0) <> 0) order by c.PaymentID",
                 id));
    const auto sums = db.Query(
        "select isnull(sum(c.PayMoney), 0) pay_money, isnull(sum(c.Balance), 0) give_change, "
        "-isnull(sum(c.Balance), 0) change_row from dbo.CheckPay c with (nolock) where c.CheckID = ?",
        id);
    JsonObject info = std::move(dbutil::BaseSQLRows2JsonArray(sums)[0].as_object());
    Json change = info["change_row"];
    info.erase("change_row");
    if (sums[0].Double("give_change") != 0) {
        JsonObject row;
        row["pay_name"] = kGiveChangeText;
        row["pay_money"] = std::move(change);
        detail.push_back(std::move(row));
    }
    info["detail"] = std::move(detail);
    return info;
}

}  // namespace

Reply RptShopBillSalesList(Request& r) {
    return ReportList(r, PagedReport("rpt_shop_bill_sales.list"));
}

Reply RptShopBillSalesDetailGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string user = r.UserID();
    const std::string id = zucommon::util::TrimSpace(in.ID);
    auto& db = r.Db();
    JsonObject bill = BillHead(db, id, user);
    if (bill.empty()) return Reply::Ok(JsonObject());

    const Json& shop = bill.at("shop_id");
    JsonArray lines = BillLines(db, id, user, shop.is_string() ? std::string(shop.as_string()) : "");
    auto tx = db.Begin();
    services::LineCells cells = services::ColorSizeCells(
        *tx, {"dbo.vn_CheckGoods", "dbo.vn_CheckDetail", "CheckGoodsID", "CheckID", kBrandRight}, id,
        {dbutil::Value(user)});
    tx->Commit();
    services::AttachColorSizeCells(lines, cells);
    bill["detail"] = std::move(lines);
    bill["pay_info"] = PayInfo(db, id);
    return Reply::Ok(bill);
}

}  // namespace httpsrv::vantoq::httppost::report
