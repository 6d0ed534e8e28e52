/*
 * Answers the shop day endpoints and the payment method list straight from SQL. Both overviews
 * bind the same shop and day, start from DayShop, which stops a shop without a Customer row, and
 * then hang payment, bill and brand rows on that object; they differ in the payment query and in
 * whether DayBills is asked for top-ups. The closing refuses while unaudited vn_Check rows of the
 * day remain, then writes one PosDayBalance row under a lock. That row is what the first overview
 * reports back as saved.
 */
#include "httpsrv/vantoq/httppost/retail/post_shop_daybalance.h"

#include <string>

#include "common/config/config.h"
#include "common/dbutil/column_widths.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_daily_payments.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_day_bills.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_day_brands.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_day_payments.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The shop as the overviews name it; Error when no Customer row has it.
JsonObject DayShop(dbutil::Session& db, const std::string& shop) {
    // The setting is bound as a parameter, so one statement serves both namings: 1 picks Abbrev,
    // otherwise Customer_Na.
    const bool abbrev = common::config::ReadConfig().custom.customer_abbrev_as_name;
    const auto rows = db.Query(
        "select rtrim(Customer_ID) shop_id,rtrim(case when ?=1 then Abbrev else Customer_Na end) shop_name "
        "from Customer where Customer_ID=?",
        abbrev, shop);
    // Tested before the first row is taken below, since an empty result has no element 0.
    if (rows.empty()) throw Error(std::string(kDayShopMissing));
    return dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
}

JsonArray DayBills(dbutil::Session& db, const DayBalanceRequest& in, bool with_topups) {
    const std::string& s = in.ShopID;
    const std::string& d = in.BalanceDate;
    // Placeholders are positional: the statement takes shop and day six times, with the top-up
    // flag after the first pair, 13 values in all. A change to the SQL has to be matched here in
    // the same order.
    return dbutil::BaseSQLRows2JsonArray(
        db.Query(sql::kShopDayBills, s, d, with_topups, s, d, s, d, s, d, s, d, s, d));
}

JsonArray DayBrands(dbutil::Session& db, const DayBalanceRequest& in) {
    return dbutil::BaseSQLRows2JsonArray(db.Query(sql::kShopDayBrands, in.ShopID, in.BalanceDate));
}

}  // namespace

void BindRecord(const Json& value, DayBalanceRequest& out) {
    zucommon::model::RecordReader r(value, "DayBalanceRequest");
    r.Text("ShopID", "shop_id", out.ShopID, zucommon::model::Need::kRequired);
    r.Day("BalanceDate", "balance_date", out.BalanceDate, zucommon::model::Need::kRequired);
    r.Finish();
}

Reply ShopDaybalanceOverview(Request& r) {
    const auto in = r.Bind<DayBalanceRequest>();
    auto& db = r.Db();
    JsonObject out = DayShop(db, in.ShopID);
    // The count is compared as text; a query that gives no value also reads as not saved.
    out["saved"] =
        db.QueryScalar("select count(*) n from PosDayBalance where Customer_ID=? and BalanceDate=?",
                       in.ShopID, in.BalanceDate)
            .value_or("0") != "0";
    out["payDatas"] =
        dbutil::BaseSQLRows2JsonArray(db.Query(sql::kShopDayPayments, in.ShopID, in.BalanceDate));
    out["billDatas"] = DayBills(db, in, false);
    out["brandDatas"] = DayBrands(db, in);
    return Reply::Ok(Json(std::move(out)));
}

Reply ShopDaybalanceSet(Request& r) {
    const auto in = r.Bind<DayBalanceRequest>();
    auto& db = r.Db();
    // Unaudited bills of the day, by day as the overview counts them, a NULL flag included.
    const std::string open = db.QueryScalar(
                                   "select count(*) n from vn_Check where Customer_ID=? and "
                                   "datediff(day,CheckDate,?)=0 and isnull(Posted,0)<>1",
                                   in.ShopID, in.BalanceDate)
                                 .value_or("0");
    // The count replaces the two characters of %d, so 3 open bills give "存在3张…". The text must
    // keep its %d: without it find returns npos and replace throws std::out_of_range.
    if (open != "0") {
        std::string text(kDayUnauditedSales);
        text.replace(text.find("%d"), 2, open);
        throw Error(text);
    }
    // Two closings at once leave one row: the shop's closings take turns.
    auto tx = db.Begin();
    // The key is the shop without the day, so closings of different days of one shop share it too.
    dbutil::HoldKeyLock(*tx, "PosDayBalance", {in.ShopID});
    dbutil::CheckColumnValue(*tx, "dbo.PosDayBalance", "Customer_ID", dbutil::Value(in.ShopID), "shop_id");
    // A day already closed inserts nothing and still answers Ok, so repeating the call changes
    // nothing. updlock and holdlock keep the searched key range locked until the commit, so no
    // other session can insert the same day between the test and the insert.
    tx->Exec(
        "insert into PosDayBalance(Customer_ID,BalanceDate,Input_Date) select ?,?,getdate() where not exists("
        "select 1 from PosDayBalance with (updlock,holdlock) where Customer_ID=? and BalanceDate=?)",
        in.ShopID, in.BalanceDate, in.ShopID, in.BalanceDate);
    tx->Commit();
    return Reply::Ok();
}

Reply ShopRetailsaleDailyOverview(Request& r) {
    const auto in = r.Bind<DayBalanceRequest>();
    auto& db = r.Db();
    JsonObject out = DayShop(db, in.ShopID);
    // The old generations keep a top-up's payment by the method's name on the bill.
    const bool old_erp = !dbutil::IsVersionMq();
    const std::string& s = in.ShopID;
    const std::string& d = in.BalanceDate;
    // The generation flag goes in twice, after the first and the second pair of shop and day; the
    // third pair has none.
    JsonArray pays =
        dbutil::BaseSQLRows2JsonArray(db.Query(sql::kShopDailyPayments, s, d, old_erp, s, d, old_erp, s, d));
    // Payment rows of the old generations leave without the two bill counts, so a reader of
    // payDatas can't rely on those keys being present.
    if (old_erp)
        for (Json& row : pays) {
            row.as_object().erase("check_bill_count");
            row.as_object().erase("vip_bill_count");
        }
    out["payDatas"] = std::move(pays);
    out["billDatas"] = DayBills(db, in, true);
    out["brandDatas"] = DayBrands(db, in);
    return Reply::Ok(Json(std::move(out)));
}

Reply RetailPaymentList(Request& r) {
    const auto rows = r.Db().Query(
        "select rtrim(PaymentID) id,PaymentName name,SetDefault is_default,ReturnChange return_change from "
        "RetailPayment order by PaymentID");
    return Reply::Ok(Json(dbutil::BaseSQLRows2JsonArray(rows)), Json(nullptr));
}

}  // namespace httpsrv::vantoq::httppost::retail
