#include "httpsrv/vantoq/httppost/retail/post_retailsale_trend.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/httppost/retail/sql/retailsale_trend_sales.h"
#include "httpsrv/vantoq/httppost/retail/sql/retailsale_trend_series.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/trend_series.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/retry_once.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr std::string_view kChartsFile = "retailsale_trend.json";

// The body is a free map; only an object will do. Its kind of chart is converted loosely: a whole
// number or a numeric text, and anything that does not convert counts as absent, one row a day.
// The period is an object or none (today); the shop and goods lists are read by the filter reader.
struct RetailsaleTrendRequest {
    JsonObject values;
    int64_t data_type = 0;
    JsonObject date_range;
};

void BindRecord(const Json& value, RetailsaleTrendRequest& out) {
    if (value.is_null()) return;
    if (!value.is_object()) throw zucommon::util::BindError("无效的请求");
    out.values = value.get_object();
    out.data_type = zucommon::util::ClientLooseInt(out.values.if_contains("data_type"));
    out.date_range = zucommon::util::ClientObject("date_range", out.values.if_contains("date_range"));
}

// The chart settings, held once a readable file gave them; a missing or broken file gives no
// charts and is tried again on the next request.
zucommon::util::RetryOnce<JsonObject> held_charts;

JsonObject ChartSettings() {
    try {
        return held_charts.Get([] {
            const std::filesystem::path file = std::filesystem::path(srvbase::UIConfigFolder()) / kChartsFile;
            std::error_code ec;
            if (!std::filesystem::exists(file, ec)) throw Error("no chart settings");
            return srvbase::LoadUIConfigMap(kChartsFile);
        });
    } catch (const Error&) {
        return JsonObject{};
    }
}

// One chart of `chartConfig`: an object, or a text holding one; anything else is {}.
Json Chart(const JsonObject& settings, const std::string& key) {
    const Json* config = settings.if_contains("chartConfig");
    const Json* chart = config && config->is_object() ? config->get_object().if_contains(key) : nullptr;
    if (chart == nullptr) return JsonObject{};
    if (chart->is_object()) return *chart;
    if (chart->is_string()) {
        boost::system::error_code ec;
        Json parsed = boost::json::parse(chart->get_string(), ec);
        if (!ec && parsed.is_object()) return parsed;
    }
    return JsonObject{};
}

// The filter terms with their bound values: the user's shops, then the request's shop and goods lists.
struct Terms {
    std::string sql;
    std::vector<dbutil::Value> args;
};

Terms FilterTerms(const JsonObject& in, const std::string& user_id) {
    Terms t;
    t.sql =
        " AND exists(select 1 from RightCust rc with (nolock) where rc.UserNo=? and "
        "(ct.Customer_ID=rc.Customer_ID or rc.Customer_ID=N'全部'))";
    t.args.emplace_back(user_id);
    static const std::pair<const char*, const char*> kLists[] = {
        {"opn_modes", "ct.Mathod"},  {"shop_groups", "ct.[Group]"},  {"shops", "ct.[Customer_ID]"},
        {"regions", "ct.[Region]"},  {"provinces", "ct.[Province]"}, {"cities", "ct.[City]"},
        {"goodses", "g.[Goods_No]"}, {"brands", "g.[Brand]"},        {"categories", "g.[Category]"},
        {"years", "g.[Year]"},       {"seasons", "g.[Season]"}};
    for (const auto& [key, column] : kLists) {
        const Json* v = in.if_contains(key);
        if (v == nullptr) continue;
        const std::vector<std::string> values = zucommon::util::ClientFilterTexts(key, v);
        if (values.empty()) continue;
        std::string marks;
        for (const std::string& value : values) {
            marks += marks.empty() ? "?" : ",?";
            t.args.emplace_back(value);
        }
        t.sql += std::string(" AND ") + column + " IN (" + marks + ")";
    }
    return t;
}

struct Period {
    std::string begin, end;  // year-month-day
};

std::vector<dbutil::Value> Args(const Period& p, const Terms& t) {
    std::vector<dbutil::Value> args{dbutil::Value(p.begin), dbutil::Value(p.end)};
    args.insert(args.end(), t.args.begin(), t.args.end());
    return args;
}

// This period's sales per day, and last year's moved one year forward onto the day they compare with.
// Days are compared as days, so the whole last day counts.
std::string DetailTable(dbutil::Session& tx, const Period& now, const std::optional<Period>& last_year,
                        const Terms& terms, bool vip) {
    const std::string table = dbutil::SQLNewTableName("##");
    const auto sales = [&](bool moved) {
        return dbutil::ParseTplSql(sql::kRetailsaleTrendSales.raw, {{"LastYear", moved ? "1" : ""},
                                                                    {"Table", table},
                                                                    {"Vip", vip ? "1" : ""},
                                                                    {"Terms", terms.sql}});
    };
    tx.Exec(sales(false), Args(now, terms));
    if (last_year) tx.Exec(sales(true), Args(*last_year, terms));
    return table;
}

// Every day (month) back from the end, the figures of the detail table on it, 0 where none.
JsonArray Series(dbutil::Session& tx, const std::string& detail, const Period& p, bool by_month,
                 int64_t steps) {
    const std::string series = dbutil::SQLNewTableName("##");
    const char* key = by_month ? "month" : "date";
    tx.Exec(std::string("select ") + (by_month ? "LEFT([date],7)" : "[date]") + " [" + key +
            "],SUM(qty) qty,SUM(amount) amount,SUM(qty2) qty2,SUM(amount2) amount2 into " + series +
            " from " + detail + " group by " + (by_month ? "LEFT([date],7)" : "[date]"));
    const std::string text = by_month ? "CONVERT(CHAR(7),s.sdate,120)" : "CONVERT(CHAR(10),s.sdate,120)";
    const std::string end = by_month ? p.end.substr(0, 7) + "-01" : p.end;
    const auto rows = tx.Query(dbutil::ParseTplSql(sql::kRetailsaleTrendSeries.raw,
                                                   {{"Steps", services::StepsBackCte(by_month)},
                                                    {"Day", text},
                                                    {"Key", key},
                                                    {"Series", series}}),
                               end, steps, end, by_month ? p.begin.substr(0, 7) : p.begin);
    JsonArray out = dbutil::BaseSQLRows2JsonArray(rows);
    tx.Exec("DROP TABLE " + series);
    return out;
}

int MonthIndex(const std::string& day) {
    return std::stoi(day.substr(0, 4)) * 12 + std::stoi(day.substr(5, 2));
}

}  // namespace

std::vector<zucommon::model::FilterWidget> TrendSelectors() {
    auto selectors = ShopSelectors();
    selectors[1].Name = "店铺组";
    for (auto& s : GoodsSelectors())
        selectors.push_back(std::move(s));
    return selectors;
}

const services::ReportDef& RetailsaleTrendFilterDef() {
    static const services::ReportDef def = [] {
        services::ReportDef d;
        auto period = services::DateRangeItem();
        for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
            zucommon::util::JsonObject o;
            o["id"] = id;
            period.Items.push_back(std::move(o));
        }
        zucommon::model::WidgetItem kind;
        kind.ID = "data_type";
        kind.Type = "menu";
        kind.Label = "类型";
        kind.Clearable = true;
        kind.HideWhenSelect = true;
        for (const auto& [id, name] : {std::pair{"0", "日"}, std::pair{"1", "月"}}) {
            zucommon::util::JsonObject o;
            o["id"] = id;
            o["name"] = name;
            kind.Items.push_back(std::move(o));
        }
        kind.Value = "0";
        d.base_items = {period, kind};
        d.selectors = TrendSelectors();
        return d;
    }();
    return def;
}

Reply RetailsaleTrendFilterGet(Request& r) {
    return ReportFilterOpen(r, RetailsaleTrendFilterDef());
}

void ForgetRetailsaleTrendChartsForTest() {
    held_charts.Reset();
}

Reply RetailsaleTrendGet(Request& r) {
    const RetailsaleTrendRequest request = r.Bind<RetailsaleTrendRequest>();
    const JsonObject& in = request.values;
    const JsonObject settings = ChartSettings();
    const int64_t kind = request.data_type;
    const auto ranges = zucommon::util::GetDateRangesByDTypeFromDateRange(request.date_range);
    const auto& now = ranges.current;
    // A range without an end, or one that ends before it begins, names no days to draw.
    if (now.from.IsZero() || now.to.IsZero() || now.to.unix_seconds < now.from.unix_seconds)
        throw Error("不支持此日期范围");
    const double hours = static_cast<double>(now.to.unix_seconds - now.from.unix_seconds) / 3600.0 +
                         static_cast<double>(now.to.nanos - now.from.nanos) / 3.6e12;
    const auto days = static_cast<int64_t>(hours / 24);
    const auto months = static_cast<int64_t>(hours / 24 / 30);
    if (kind == 0 && days > 90) throw Error("按天趋势图最多能查看90天数据");
    if (kind == 1 && months > 90) throw Error("按月趋势图最多能查看90月数据");
    if (kind != 0 && kind != 1) throw Error("无效的类型");

    using zucommon::util::FormatDate;
    using zucommon::util::kDateLayout;
    const Period period{FormatDate(now.from, kDateLayout), FormatDate(now.to, kDateLayout)};
    // Before 1900 the ERP has no dates to compare with.
    constexpr int64_t k1900 = -2208988800;
    std::optional<Period> last_year;
    if (ranges.year_ago.from.unix_seconds >= k1900)
        last_year = Period{FormatDate(ranges.year_ago.from, kDateLayout),
                           FormatDate(ranges.year_ago.to, kDateLayout)};
    const Terms terms = FilterTerms(in, r.UserID());
    const bool by_month = kind == 1;
    // The month series runs over every calendar month the period touches.
    const int64_t steps = by_month ? MonthIndex(period.end) - MonthIndex(period.begin) : days;

    // The work tables are tied to the connection that made them: one connection for the request.
    auto tx = r.Db().Begin();
    JsonArray trends;
    std::vector<std::string> details;
    for (const bool vip : {false, true})
        details.push_back(DetailTable(*tx, period, last_year, terms, vip));
    for (size_t i = 0; i < details.size(); ++i) {
        const std::string suffix = i == 1 ? "_vip" : "";
        const std::string prefix = by_month ? "month_" : "day_";
        JsonObject trend;
        trend["datas"] = Series(*tx, details[i], period, by_month, steps);
        trend["charts"] = JsonArray{Chart(settings, prefix + "amount_trend" + suffix),
                                    Chart(settings, prefix + "qty_trend" + suffix)};
        trends.push_back(std::move(trend));
    }
    for (const std::string& table : details)
        tx->Exec("DROP TABLE " + table);
    tx->Commit();
    JsonObject data;
    data["trends"] = std::move(trends);
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq::httppost::retail
