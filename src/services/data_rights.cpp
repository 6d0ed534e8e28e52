/*
 * Turns a period word into begin and end days, cuts the begin off at the earliest day the user may
 * look back to, and writes the result into a JSON filter; it also answers per-user right checks
 * from the database. ResolvePeriod works from today's date alone, GetDateRange adds the user's
 * limit, and SetPeriodBounds settles what happens to bounds the client sent. The Apply functions
 * chain these steps and differ in the keys they write. A zero CastTime stands for an open bound
 * throughout, and an empty string does the same once days are text.
 */
#include "services/data_rights.h"

#include <algorithm>
#include <chrono>

#include "common/dbutil/db.h"
#include "common/dbutil/text_util.h"
#include "services/rpt_runner.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

using namespace std::chrono;
using zucommon::util::CastTime;

// Doubles as the start day of a user without a limit and as the threshold at or below which
// PeriodDay gives no day.
CastTime Floor1900() {
    return zucommon::util::LocalDayStart(year_month_day(year(1900), January, day(1)));
}

bool Before(const CastTime& a, const CastTime& b) {
    return a.unix_seconds < b.unix_seconds || (a.unix_seconds == b.unix_seconds && a.nanos < b.nanos);
}

std::string DayText(const CastTime& t) {
    return zucommon::util::FormatDate(t, zucommon::util::kDateLayout);
}

// Lenient on purpose: blank and unreadable text both give the zero time, so a custom period
// becomes open on that side instead of failing.
CastTime ReadDate(std::string_view text) {
    if (text.empty()) return {};
    const auto day = zucommon::util::ReadClientDate(text);
    return day ? zucommon::util::ClientDateTime(*day) : CastTime{};
}

// An absent member reads as empty text, so a filter without date_type takes the same path as
// "all".
std::string MemberText(const zucommon::util::JsonObject& filter, std::string_view key) {
    const auto it = filter.find(key);
    return it == filter.end() ? std::string() : zucommon::util::CastString(it->value());
}

}  // namespace

int64_t GetFindBillDays(common::dbutil::Session& db, std::string_view user_no) {
    const auto days = db.QueryScalar("select FindBillDays as int1 from [Right] where UserNo = ?", user_no);
    if (!days) return 0;
    // Text that does not parse as a number also gives 0, which GetStartDateByFindBillDays takes as
    // no limit.
    const int64_t n = common::dbutil::ParseInt(*days).value_or(0);
    return n < 0 ? 0 : n;
}

CastTime GetStartDateByFindBillDays(common::dbutil::Session& db, std::string_view user_no) {
    const int64_t days = GetFindBillDays(db, user_no);
    if (days == 0) return Floor1900();
    const year_month_day today = zucommon::util::LocalToday();
    // Counting in sys_days carries over month ends and leap days: 2 days back from 2024-03-01 is
    // 2024-02-28. Local midnight is then looked up for that date, so a clock change in between
    // does not shift it.
    return zucommon::util::LocalDayStart(year_month_day(sys_days(today) - std::chrono::days(days)));
}

Period ResolvePeriod(std::string_view date_type, std::string_view begin_date, std::string_view end_date) {
    const year_month_day today = zucommon::util::LocalToday();
    const CastTime t = zucommon::util::LocalDayStart(today);
    const auto back = [&](int n) { return zucommon::util::AddDays(t, -n); };
    const auto first_of_month = [](year_month_day d) {
        return zucommon::util::LocalDayStart(year_month_day(d.year(), d.month(), day(1)));
    };
    Period p;
    if (date_type.empty() || date_type == "all") {
        // The four bounds stay zero; callers test this flag before they use them.
        p.all = true;
    } else if (date_type == "today") {
        p.begin = p.end = t;
        p.previous_begin = p.previous_end = back(1);
    } else if (date_type == "yesterday") {
        p.begin = p.end = back(1);
        p.previous_begin = p.previous_end = back(2);
    } else if (date_type == "7days") {
        // Today counts as one of the seven: on 2024-05-15 the period is 05-09 to 05-15 and the
        // previous one 05-02 to 05-08.
        p.begin = back(6);
        p.end = t;
        p.previous_begin = back(13);
        p.previous_end = back(7);
    } else if (date_type == "week") {
        p.begin = zucommon::util::CarbonStartOfWeek(t);
        p.end = t;
        // The previous end must be set first, since the previous begin is found from it.
        p.previous_end = zucommon::util::AddDays(p.begin, -1);
        p.previous_begin = zucommon::util::CarbonStartOfWeek(p.previous_end);
    } else if (date_type == "month") {
        p.begin = first_of_month(today);
        p.end = t;
        p.previous_end = zucommon::util::AddDays(p.begin, -1);
        // Going through the previous end gives the right month across a year change: in January
        // 2024 the previous end is 2023-12-31 and the previous begin 2023-12-01.
        p.previous_begin = first_of_month(zucommon::util::CivilDay(p.previous_end));
    } else if (date_type == "year") {
        p.begin = zucommon::util::LocalDayStart(year_month_day(today.year(), January, day(1)));
        p.end = t;
        p.previous_begin =
            zucommon::util::LocalDayStart(year_month_day(today.year() - years(1), January, day(1)));
        p.previous_end = zucommon::util::AddDays(p.begin, -1);
    } else if (date_type == "custom") {
        p.begin = ReadDate(begin_date);
        p.end = ReadDate(end_date);
        // Without a begin there is nothing to count back from, so the previous period stays open
        // as well.
        if (!p.begin.IsZero()) {
            // As many days as the period (either way round), ending on the day before it.
            int64_t n = p.end.IsZero() ? 0 : (p.end.unix_seconds - p.begin.unix_seconds) / 86400;
            // From 10 May to 12 May n is 2 and the previous period is 7 to 9 May. Sent the other
            // way round, n is 2 again, but the count starts from 12 May and gives 9 to 11 May.
            // With an open end n is 0, leaving the single day before the begin.
            if (n < 0) n = -n;
            p.previous_end = zucommon::util::AddDays(p.begin, -1);
            p.previous_begin = zucommon::util::AddDays(p.previous_end, -static_cast<int>(n));
        }
    } else {
        throw zucommon::util::Error(std::string(kInvalidDateTypeText));
    }
    return p;
}

CastTime OneYearBack(const CastTime& t) {
    if (t.IsZero()) return t;
    const year_month_day d = zucommon::util::CivilDay(t);
    // The year before a leap year has no 29 February, so 2024-02-29 becomes 2023-03-01 rather than
    // an invalid date.
    if (d.month() == February && d.day() == day(29))
        return zucommon::util::LocalDayStart(year_month_day(d.year() - years(1), March, day(1)));
    return zucommon::util::LocalDayStart(year_month_day(d.year() - years(1), d.month(), d.day()));
}

std::string PeriodDay(const CastTime& t) {
    // The comparison is strict, so 1900-01-01 itself gives empty text, as an open bound does.
    return Before(Floor1900(), t) ? DayText(t) : std::string();
}

std::pair<std::string, std::string> GetDateRange(std::string_view date_type, std::string_view begin_date,
                                                 std::string_view end_date, common::dbutil::Session& db,
                                                 std::string_view user_no) {
    // Resolved before the query, so an unknown word throws without touching the database.
    const Period p = ResolvePeriod(date_type, begin_date, end_date);
    const CastTime earliest = GetStartDateByFindBillDays(db, user_no);
    // DayText rather than PeriodDay, because a user without a limit must still get "1900-01-01" as
    // the begin and not an empty string.
    if (p.all) return {DayText(earliest), std::string()};
    std::string begin_text = PeriodDay(p.begin);
    // Only the begin is raised. With a limit of 30 days on 2024-05-15, "year" begins on 2024-04-15
    // instead of 2024-01-01, and a custom end before the limit stays as it is.
    if (Before(p.begin, earliest)) begin_text = DayText(earliest);
    return {std::move(begin_text), PeriodDay(p.end)};
}

void ReadFilterDays(zucommon::util::JsonObject& filter, const std::vector<zucommon::util::JsonObject>& defs,
                    const std::vector<std::string>& leave) {
    for (const zucommon::util::JsonObject& def : defs) {
        if (MemberText(def, "param_type") != "date") continue;
        std::string key = MemberText(def, "key");
        if (key.empty()) key = MemberText(def, "param");
        // Bounds that a period rule may overwrite are skipped, so a bad value there does not fail
        // the request before that rule has run.
        if (std::find(leave.begin(), leave.end(), key) != leave.end()) continue;
        auto* v = filter.if_contains(key);
        if (v == nullptr || v->is_null()) continue;
        // The presence of day_first_ten is what counts, not its value. The member is changed in
        // place and has to be so before ClientDay reads it.
        if (def.contains("day_first_ten")) zucommon::util::KeepDayOfFirstTen(*v);
        std::string day = zucommon::util::ClientDay(key, v);
        if (day.empty())
            filter.erase(key);
        else
            *v = std::move(day);
    }
}

std::string_view ClientBoundsText(ClientBounds rule) {
    switch (rule) {
        case ClientBounds::kOpenEndKept:
            return "the period's begin replaces the client's; its end does where the period has one, else "
                   "the "
                   "client's end stays";
        case ClientBounds::kReplaced:
            return "the period's bounds replace the client's, set or not";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

void SetPeriodBounds(zucommon::util::JsonObject& filter, std::string_view begin_key, std::string_view end_key,
                     const std::string& begin, const std::string& end, ClientBounds rule) {
    ListFilterTrace* trace = ListFilterTrace::Current();
    const auto put = [&](std::string_view key, const std::string& day) {
        // Under kReplaced an empty day also lands here and removes the key, so the client's bound
        // cannot pass through where the period is open.
        if (rule == ClientBounds::kReplaced || !day.empty()) {
            // Noted for each key the period decides, whether or not the client had sent it; a kept
            // bound is not noted.
            if (trace != nullptr) trace->NoteReplaced(std::string(key), ClientBoundsText(rule));
            if (day.empty())
                filter.erase(key);
            else
                filter[key] = day;
            return;
        }
        // The client's own bound stays: it reaches the procedure, so it is read as a day.
        std::string own = zucommon::util::ClientDay(key, filter.if_contains(key));
        if (own.empty())
            filter.erase(key);
        else
            filter[key] = std::move(own);
    };
    put(begin_key, begin);
    put(end_key, end);
}

void ApplyBillDateRange(zucommon::util::JsonObject& filter, common::dbutil::Session& db,
                        std::string_view user_no, ClientBounds rule) {
    auto [begin, end] = GetDateRange(MemberText(filter, "date_type"), MemberText(filter, "begin_date"),
                                     MemberText(filter, "end_date"), db, user_no);
    // The three members read above stay in the filter beside the bounds written here.
    SetPeriodBounds(filter, "bill_begin", "bill_end", begin, end, rule);
}

void ApplyReportDateRange(zucommon::util::JsonObject& filter, common::dbutil::Session& db,
                          std::string_view user_no) {
    auto [begin, end] = GetDateRange(MemberText(filter, "date_type"), MemberText(filter, "begin_date"),
                                     MemberText(filter, "end_date"), db, user_no);
    SetPeriodBounds(filter, "billdate_begin", "billdate_end", begin, end, ClientBounds::kOpenEndKept);
}

// Works on the Period itself because GetDateRange drops the previous bounds. With a 30 day limit
// on 2024-05-15, "year" writes billdate 2024-04-15 to 2024-05-15, shangqi 2023-01-01 to 2023-12-31
// and tongqi 2023-04-15 to 2023-05-15.
void ApplyReportDateRangeCompared(zucommon::util::JsonObject& filter, common::dbutil::Session& db,
                                  std::string_view user_no) {
    const Period p = ResolvePeriod(MemberText(filter, "date_type"), MemberText(filter, "begin_date"),
                                   MemberText(filter, "end_date"));
    const CastTime earliest = GetStartDateByFindBillDays(db, user_no);
    if (p.all) {
        SetPeriodBounds(filter, "billdate_begin", "billdate_end", DayText(earliest), {},
                        ClientBounds::kOpenEndKept);
        return;
    }
    CastTime begin = p.begin;
    const auto put = [&](std::string_view key, const CastTime& t) {
        // An open bound writes nothing, so a custom period without an end gets no
        // billdate_tongqi_end from here.
        if (const std::string day = PeriodDay(t); !day.empty()) filter[key] = day;
    };
    std::string begin_day = PeriodDay(begin);
    if (Before(begin, earliest)) {
        begin_day = DayText(earliest);
        // The time is raised together with its text, since OneYearBack below needs the limited
        // begin as a time.
        begin = earliest;
    }
    SetPeriodBounds(filter, "billdate_begin", "billdate_end", begin_day, PeriodDay(p.end),
                    ClientBounds::kOpenEndKept);
    // The previous period follows the begin before the look-back limit, the year-ago one after it.
    put("billdate_shangqi_begin", p.previous_begin);
    put("billdate_shangqi_end", p.previous_end);
    put("billdate_tongqi_begin", OneYearBack(begin));
    put("billdate_tongqi_end", OneYearBack(p.end));
}

void ApplyReportBeginEndRange(zucommon::util::JsonObject& filter, common::dbutil::Session& db,
                              std::string_view user_no) {
    // Input and output share the keys begin_date and end_date, so the range must be worked out
    // before anything is written. An end_date that does not read leaves a custom period open, but
    // SetPeriodBounds then reads the same member strictly and throws.
    auto [begin, end] = GetDateRange(MemberText(filter, "date_type"), MemberText(filter, "begin_date"),
                                     MemberText(filter, "end_date"), db, user_no);
    SetPeriodBounds(filter, "begin_date", "end_date", begin, end, ClientBounds::kOpenEndKept);
}

bool HasWarehouseRight(common::dbutil::Session& db, std::string_view user_no, std::string_view warehouse_no) {
    const auto found = db.QueryScalar(
        "select top 1 1 as int1 from RightWare where UserNo = ? and (Warehouse_No = ? or Warehouse_No = ?)",
        user_no, warehouse_no, kAllWarehouses);
    return found.has_value();
}

// The 全部 value of kAllWarehouses serves here too, as a Customer_ID that covers every shop.
bool HasShopRight(common::dbutil::Session& db, std::string_view user_no, std::string_view customer_id) {
    const auto found = db.QueryScalar(
        "select top 1 1 as int1 from RightCust where UserNo = ? and (Customer_ID = ? or Customer_ID = ?)",
        user_no, customer_id, kAllWarehouses);
    return found.has_value();
}

bool UserIsSuperPower(common::dbutil::Session& db, std::string_view user_no) {
    const auto flag = db.QueryScalar("select SuperPower as bool1 from [Right] where UserNo = ?", user_no);
    // A flag that does not parse counts as false, just like a missing row.
    return flag && common::dbutil::ParseBool(*flag).value_or(false);
}

}  // namespace services
