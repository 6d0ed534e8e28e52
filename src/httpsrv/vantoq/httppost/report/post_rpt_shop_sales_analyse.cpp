/*
 * Serves a paged shop report and, for one shop, two breakdowns by payment method: its bills and
 * its members' top-ups. The breakdown resolves the requested dates into one pair of days and
 * applies that pair to both queries, each with its own argument list. Placeholders are positional,
 * so SQL text and arguments have to grow in the same order: shop, period, brand where one is
 * given, and the user last. Both queries end up in one reply object under separate keys.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_sales_analyse.h"

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/httppost/report/sql/rpt_shop_sales_analyse_payments.h"
#include "httpsrv/vantoq/httppost/report/sql/rpt_shop_sales_analyse_vip_payments.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/data_rights.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

namespace dbutil = ::common::dbutil;

// Body of the breakdown request. ShopID is the one field bound as required; an empty BrandID means
// no brand condition.
struct PayInfoRequest {
    std::string ShopID;
    std::string BrandID;
    std::string DateType;
    std::string BeginDate;
    std::string EndDate;
};

void BindRecord(const zucommon::util::Json& value, PayInfoRequest& out) {
    zucommon::model::RecordReader r(value, "PayInfoRequest");
    r.Text("ShopID", "shop_id", out.ShopID, zucommon::model::Need::kRequired);
    r.Text("BrandID", "brand_id", out.BrandID);
    r.Text("DateType", "date_type", out.DateType);
    r.Text("BeginDate", "begin_date", out.BeginDate);
    r.Text("EndDate", "end_date", out.EndDate);
    r.Finish();
}

// The period terms over `column`, each end only when the period has it.
std::string PeriodTerms(const std::string& column, const std::pair<std::string, std::string>& days,
                        std::vector<dbutil::Value>& args) {
    // Text and arguments grow together: a pair with only a first day yields one term and one
    // argument, a pair of empty days yields neither. Casting the column to date keeps a bill of
    // any hour on the last day inside the period.
    std::string sql;
    if (!days.first.empty()) {
        sql += " and cast(" + column + " as date) >= cast(? as date)";
        args.emplace_back(days.first);
    }
    if (!days.second.empty()) {
        sql += " and cast(" + column + " as date) <= cast(? as date)";
        args.emplace_back(days.second);
    }
    return sql;
}

// Only a shop the user may see has figures.
constexpr const char* kShopRight =
    " and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = ? and (rc.Customer_ID = "
    "a.Customer_ID or rc.Customer_ID = '全部'))";

}  // namespace

Reply RptShopSalesAnalyseList(Request& r) {
    return ReportList(r, PagedReport("rpt_shop_sales_analyse.list"));
}

Reply RptShopSalesAnalysePayInfo(Request& r) {
    const auto in = r.Bind<PayInfoRequest>();
    auto& db = r.Db();
    auto days = services::GetDateRange(in.DateType, in.BeginDate, in.EndDate, db, r.UserID());
    // With no date type, or with "all", the end becomes today whatever GetDateRange returned; the
    // start is kept as it came.
    if (in.DateType.empty() || in.DateType == "all")
        days.second = zucommon::util::FormatDate(zucommon::util::LocalDayStart(zucommon::util::LocalToday()),
                                                 zucommon::util::kDateLayout);

    // Every payment line of the shop's posted bills, by method; a bill counts once however many of
    // its lines are of the brand.
    std::vector<dbutil::Value> sales_args = {dbutil::Value(in.ShopID)};
    // Has to come before the brand and user arguments are added, because it appends up to two
    // values that stand between them and the shop.
    const std::string period = PeriodTerms("a.CheckDate", days, sales_args);
    if (!in.BrandID.empty()) sales_args.emplace_back(in.BrandID);
    sales_args.emplace_back(r.UserID());
    // The Brand key is a switch, not the value: it is non-empty exactly when a brand argument was
    // pushed above, so the two conditions must stay alike.
    const std::string sales = dbutil::ParseTplSql(
        sql::kRptShopSalesAnalysePayments.raw,
        {{"Period", period}, {"Brand", in.BrandID.empty() ? "" : "1"}, {"ShopRight", kShopRight}});

    std::vector<dbutil::Value> vip_args = {dbutil::Value(in.ShopID)};
    // PeriodTerms fills vip_args while this text is built, and kShopRight closes the text with one
    // more placeholder; the user id is therefore pushed in a later statement.
    const std::string vip_where = " where a.Customer_ID = ? and a.Posted = 1" +
                                  PeriodTerms("a.VipAddValue_Date", days, vip_args) + kShopRight;
    vip_args.emplace_back(r.UserID());
    // The older generations keep the payment on the top-up bill itself.
    const std::string vip =
        dbutil::IsVersionMq()
            ? dbutil::ParseTplSql(sql::kRptShopSalesAnalyseVipPayments.raw, {{"Where", vip_where}})
            : "select rtrim(a.Payment) label, sum(a.PayAmount) value from dbo.VipAddValue a with (nolock)" +
                  vip_where + " group by rtrim(a.Payment) order by label";

    zucommon::util::JsonObject data;
    data["sales"] = dbutil::BaseSQLRows2JsonArray(db.Query(sales, std::move(sales_args)));
    data["vip_store"] = dbutil::BaseSQLRows2JsonArray(db.Query(vip, std::move(vip_args)));
    return Reply::Ok(zucommon::util::Json(std::move(data)), zucommon::util::Json(nullptr));
}

}  // namespace httpsrv::vantoq::httppost::report
