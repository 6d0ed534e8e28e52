#pragma once

// Periods picked by a small number (`dtype`): today, this week, a chosen month, the last 30
// days … as start and end instants, with the previous period of the same kind and the same
// period a year earlier; the lenient date-text reader and writer used with them; and the
// configured first day of the week.
//
// Ranges are counted from today at 00:00 in the server's local zone. End of day is
// 23:59:59.999999999.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zucommon/util/cast.h"
#include "zucommon/util/json.h"

namespace zucommon::util {

/// Layouts of ParseDateTime and FormatDate, written with the reference date 2006-01-02 15:04:05
/// (2006 year, 01 month, 02 day, 15 hour, 04 minute, 05 second; other characters stand as they are).
inline constexpr std::string_view kDateLayout = "2006-01-02";
inline constexpr std::string_view kDateTimeLayout = "2006-01-02 15:04:05";
inline constexpr std::string_view kDateTimeTLayout = "2006-01-02T15:04:05";

inline constexpr std::string_view kInvalidDateFormatText = "无效的日期格式";

struct DateRange {
    CastTime from;
    CastTime to;
    friend bool operator==(const DateRange&, const DateRange&) = default;
};

struct DateRanges {
    DateRange current;
    DateRange previous;
    DateRange year_ago;
};

/// Today in the server's local zone (or the day fixed for tests).
std::chrono::year_month_day LocalToday();
/// Tests: fix today (nullopt: the system clock again).
void SetLocalTodayForTest(std::optional<std::chrono::year_month_day> today);

/// 00:00 of the day in the local zone.
CastTime LocalDayStart(std::chrono::year_month_day day);
/// 23:59:59.999999999 of the day in the local zone.
CastTime LocalDayEnd(std::chrono::year_month_day day);
/// The calendar day of `t` in the zone it was written with.
std::chrono::year_month_day CivilDay(const CastTime& t);
/// Same clock time `days` later (earlier when negative), in the zone of `t`.
CastTime AddDays(const CastTime& t, int days);
/// Same month, day and clock time a year earlier; 29 February becomes 28 February.
CastTime MinusOneYear(const CastTime& t);

/// RequireChosenYear: Error 400 "无效的date_range参数" for a chosen year (`dtype` 7, or 8 for a month
/// of it) the database holds no day of (outside 1753 … 9999): it would reach the procedures as a day
/// they cannot read, and read as no period it would list every bill.
void RequireChosenYear(int dtype, int year);
/// GetDateRangeByDType: the current range of `dtype` (0 … 11; 12, 13 and others give zero instants).
DateRange GetDateRangeByDType(int dtype, int year, int month, const CastTime& start, const CastTime& end);
/// FilterDateRangeDays: a list filter's `date_range` {dtype, year, month, start, end}, read loosely,
/// as GetDateRangeByDType's two day texts (year-month-day; "" for a zero instant); both empty
/// when the filter holds no `date_range` object with a `dtype`.
std::pair<std::string, std::string> FilterDateRangeDays(const JsonObject& filter);
/// GetDateRangesByDType: current, previous and year-ago ranges of `dtype` (0 … 13).
DateRanges GetDateRangesByDType(int dtype, int year, int month, const CastTime& start, const CastTime& end);
/// GetDateRangesByDTypeFromDateRange: the same from a date-range filter object {dtype, year, month,
/// start, end}, read loosely (missing or unreadable: 0 and the zero instant).
DateRanges GetDateRangesByDTypeFromDateRange(const JsonObject& range);

/// ParseDateTime: reads `text` by `layout` (empty: kDateTimeLayout, or kDateTimeTLayout when the
/// text holds a "T"), both cut to the shorter of their lengths and at most 19 characters, as a UTC
/// clock time. Throws Error "无效的日期格式" for an empty text, or an Error naming the text and the
/// layout when it does not fit.
CastTime ParseDateTime(std::string_view text, std::string_view layout);

/// FormatDate: `t` in the zone it was written with, by `layout` (empty: kDateTimeLayout).
std::string FormatDate(const CastTime& t, std::string_view layout = {});

/// CarbonStartOfWeek: 00:00 of the first day of the week holding `t` (in the zone of `t`): Sunday
/// when `sunday_first`, else Monday.
CastTime CarbonStartOfWeek(const CastTime& t, bool sunday_first);
/// The same with the first day from extra.start_week_is_sunday of the configuration.
CastTime CarbonStartOfWeek(const CastTime& t);

}  // namespace zucommon::util
