#include "services/data_rights.h"

#include <chrono>

#include "common/dbutil/db.h"
#include "common/dbutil/text_util.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

using namespace std::chrono;
using zucommon::util::CastTime;

CastTime Floor1900() {
    return zucommon::util::LocalDayStart(year_month_day(year(1900), January, day(1)));
}

bool Before(const CastTime& a, const CastTime& b) {
    return a.unix_seconds < b.unix_seconds || (a.unix_seconds == b.unix_seconds && a.nanos < b.nanos);
}

std::string DayText(const CastTime& t) {
    return zucommon::util::FormatDate(t, zucommon::util::kDateLayout);
}

CastTime ReadDate(std::string_view text) {
    if (text.empty()) return {};
    return zucommon::util::ParseTimeText(text).value_or(CastTime{});
}

std::string MemberText(const zucommon::util::JsonObject& filter, std::string_view key) {
    const auto it = filter.find(key);
    return it == filter.end() ? std::string() : zucommon::util::CastString(it->value());
}

}  // namespace

int64_t GetFindBillDays(common::dbutil::Session& db, std::string_view user_no) {
    const auto days = db.QueryScalar("select FindBillDays as int1 from [Right] where UserNo = ?", user_no);
    if (!days) return 0;
    const int64_t n = common::dbutil::ParseInt(*days).value_or(0);
    return n < 0 ? 0 : n;
}

CastTime GetStartDateByFindBillDays(common::dbutil::Session& db, std::string_view user_no) {
    const int64_t days = GetFindBillDays(db, user_no);
    if (days == 0) return Floor1900();
    const year_month_day today = zucommon::util::LocalToday();
    return zucommon::util::LocalDayStart(year_month_day(sys_days(today) - std::chrono::days(days)));
}

std::pair<std::string, std::string> GetDateRange(std::string_view date_type, std::string_view begin_date,
                                                 std::string_view end_date, common::dbutil::Session& db,
                                                 std::string_view user_no) {
    const year_month_day today = zucommon::util::LocalToday();
    const CastTime t = zucommon::util::LocalDayStart(today);
    const auto back = [&](int n) { return zucommon::util::AddDays(t, -n); };
    const bool all = date_type.empty() || date_type == "all";
    CastTime begin, end;
    if (all) {
    } else if (date_type == "today") {
        begin = end = t;
    } else if (date_type == "yesterday") {
        begin = end = back(1);
    } else if (date_type == "7days") {
        begin = back(6);
        end = t;
    } else if (date_type == "week") {
        begin = zucommon::util::CarbonStartOfWeek(t);
        end = t;
    } else if (date_type == "month") {
        begin = zucommon::util::LocalDayStart(year_month_day(today.year(), today.month(), day(1)));
        end = t;
    } else if (date_type == "year") {
        begin = zucommon::util::LocalDayStart(year_month_day(today.year(), January, day(1)));
        end = t;
    } else if (date_type == "custom") {
        begin = ReadDate(begin_date);
        end = ReadDate(end_date);
    } else {
        throw zucommon::util::Error(std::string(kInvalidDateTypeText));
    }

    const CastTime earliest = GetStartDateByFindBillDays(db, user_no);
    if (all) return {DayText(earliest), std::string()};
    const CastTime floor = Floor1900();
    std::string begin_text = Before(floor, begin) ? DayText(begin) : std::string();
    if (Before(begin, earliest)) begin_text = DayText(earliest);
    std::string end_text = Before(floor, end) ? DayText(end) : std::string();
    return {std::move(begin_text), std::move(end_text)};
}

void ApplyBillDateRange(zucommon::util::JsonObject& filter, common::dbutil::Session& db,
                        std::string_view user_no) {
    auto [begin, end] = GetDateRange(MemberText(filter, "date_type"), MemberText(filter, "begin_date"),
                                     MemberText(filter, "end_date"), db, user_no);
    filter.erase("bill_begin");
    filter.erase("bill_end");
    if (!begin.empty()) filter["bill_begin"] = begin;
    if (!end.empty()) filter["bill_end"] = end;
}

void ApplyReportDateRange(zucommon::util::JsonObject& filter, common::dbutil::Session& db,
                          std::string_view user_no) {
    auto [begin, end] = GetDateRange(MemberText(filter, "date_type"), MemberText(filter, "begin_date"),
                                     MemberText(filter, "end_date"), db, user_no);
    filter["billdate_begin"] = begin;
    if (!end.empty()) filter["billdate_end"] = end;
}

bool HasWarehouseRight(common::dbutil::Session& db, std::string_view user_no, std::string_view warehouse_no) {
    const auto found = db.QueryScalar(
        "select top 1 1 as int1 from RightWare where UserNo = ? and (Warehouse_No = ? or Warehouse_No = ?)",
        user_no, warehouse_no, kAllWarehouses);
    return found.has_value();
}

bool HasShopRight(common::dbutil::Session& db, std::string_view user_no, std::string_view customer_id) {
    const auto found = db.QueryScalar(
        "select top 1 1 as int1 from RightCust where UserNo = ? and (Customer_ID = ? or Customer_ID = ?)",
        user_no, customer_id, kAllWarehouses);
    return found.has_value();
}

bool UserIsSuperPower(common::dbutil::Session& db, std::string_view user_no) {
    const auto flag = db.QueryScalar("select SuperPower as bool1 from [Right] where UserNo = ?", user_no);
    return flag && common::dbutil::ParseBool(*flag).value_or(false);
}

}  // namespace services
