/*
 * Works out the from and to instants of a period picked by a number, with the period before it and
 * the same one a year earlier, and parses and formats date texts. ReadDateRangeMembers reads a
 * request's range object, Ranges builds the current and previous ranges, mostly from LocalToday,
 * and the year-ago range is shifted from the current. Day arithmetic splits an instant into civil
 * day and second, moves the day and builds the instant again, so that clock times hold when the
 * local offset changes. The only state kept here is the test day, which today_mu guards.
 */
#include "zucommon/util/date_range.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "common/config/config.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/error.h"

namespace zucommon::util {
namespace {

using namespace std::chrono;

constexpr int64_t kDaySeconds = 86400;
constexpr int32_t kLastNano = 999999999;

std::mutex today_mu;
std::optional<year_month_day> today_for_test;

// C++ division rounds toward zero, which would put times before 1970 on the wrong day: -1 / 86400
// is 0, while the floor is -1.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int32_t LocalOffsetAt(int64_t unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return static_cast<int32_t>(tm.tm_gmtoff);
}

// A local wall-clock time as an instant.
CastTime LocalAt(year_month_day day, int64_t second_of_day, int32_t nanos) {
    std::tm tm{};
    tm.tm_year = static_cast<int>(day.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(day.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(day.day()));
    tm.tm_hour = static_cast<int>(second_of_day / 3600);
    tm.tm_min = static_cast<int>(second_of_day / 60 % 60);
    tm.tm_sec = static_cast<int>(second_of_day % 60);
    // -1 leaves it to mktime to find out whether daylight saving applies on that day; mktime also
    // fills in tm_gmtoff, which becomes the offset of the result.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return CastTime{static_cast<int64_t>(t), nanos, static_cast<int32_t>(tm.tm_gmtoff)};
}

// The wall-clock day and second of `t` in its own zone.
void Split(const CastTime& t, year_month_day& day, int64_t& second_of_day) {
    // Adding the offset turns the instant into a count of local seconds, which then divides into
    // days and a rest of 0 to 86399. One second before 1970 at offset 0 gives day -1, 1969-12-31,
    // and second 86399.
    const int64_t local = t.unix_seconds + t.offset_seconds;
    const int64_t days = FloorDiv(local, kDaySeconds);
    day = year_month_day(sys_days(std::chrono::days(days)));
    second_of_day = local - days * kDaySeconds;
}

// `day` at the clock time of `like`, in the zone of `like`: local times are made again in the
// local zone (its offset may differ on that day), fixed-offset times keep their offset.
CastTime Rebuild(const CastTime& like, year_month_day day, int64_t second_of_day) {
    // A time counts as local when its offset equals the one the local zone has at that instant.
    if (LocalOffsetAt(like.unix_seconds) == like.offset_seconds)
        return LocalAt(day, second_of_day, like.nanos);
    const int64_t days = sys_days(day).time_since_epoch().count();
    return CastTime{days * kDaySeconds + second_of_day - like.offset_seconds, like.nanos, like.offset_seconds};
}

// Keeps the day within the month, so 29 February moved back a year becomes 28 February.
year_month_day Clamp(year y, month m, unsigned d) {
    const unsigned last = static_cast<unsigned>(year_month_day_last(y, month_day_last(m)).day());
    return year_month_day(y, m, day(d > last ? last : d));
}

year_month_day FirstOfMonth(year_month_day d) {
    return year_month_day(d.year(), d.month(), day(1));
}

year_month_day LastOfMonth(year_month_day d) {
    return year_month_day(year_month_day_last(d.year(), month_day_last(d.month())));
}

year_month_day PlusDays(year_month_day d, int n) {
    return year_month_day(sys_days(d) + days(n));
}

// c_encoding counts Sunday as 0, so adding 6 modulo 7 gives the days back to Monday: Wednesday (3)
// goes back 2, Sunday (0) goes back 6.
year_month_day MondayOf(year_month_day d) {
    const weekday wd{sys_days(d)};
    const int back = static_cast<int>((wd.c_encoding() + 6) % 7);  // Monday 0 … Sunday 6
    return PlusDays(d, -back);
}

CastTime Start(year_month_day d) {
    return LocalDayStart(d);
}

// The whole calendar period before the one starting on `current_start`, ending at 00:00 of its
// last day.
DateRange PreviousPeriod(year_month_day period_first, year_month_day (*first_of)(year_month_day),
                         year_month_day (*last_of)(year_month_day)) {
    // The day before a period's first day lies in the previous period, so first_of and last_of
    // find its ends whatever its length: 2024-03-01 leads to 2024-02-29, which gives 2024-02-01 to
    // 2024-02-29.
    const year_month_day before = PlusDays(period_first, -1);
    return {Start(first_of(before)), Start(last_of(before))};
}

year_month_day YearFirst(year_month_day d) {
    return year_month_day(d.year(), January, day(1));
}
year_month_day YearLast(year_month_day d) {
    return year_month_day(d.year(), December, day(31));
}
year_month_day WeekLast(year_month_day d) {
    return PlusDays(MondayOf(d), 6);
}

// The current and previous ranges of the table; year-ago ranges are derived from the current.
bool Ranges(int dtype, int y, int m, const CastTime& start, const CastTime& end, DateRange& cur, DateRange& prev) {
    // Today is read once, so that both ranges rest on the same day even if midnight passes
    // meanwhile.
    const year_month_day today = LocalToday();
    const CastTime t = Start(today);
    const auto back = [&](int n) { return Start(PlusDays(today, -n)); };
    // Cases 2, 4, 6, 7 and 8 end the current range at the last nanosecond of its last day; cases
    // 0, 1, 3, 5 and 11 to 13 end it at 00:00 of that day. Code that compares instants must allow
    // for both.
    switch (dtype) {
        case 0:
            cur = {t, t};
            prev = {back(1), back(1)};
            return true;
        case 1:
            cur = {back(1), back(1)};
            prev = {back(2), back(2)};
            return true;
        case 2: {
            const year_month_day monday = MondayOf(today);
            cur = {Start(monday), LocalDayEnd(PlusDays(monday, 6))};
            prev = PreviousPeriod(monday, MondayOf, WeekLast);
            return true;
        }
        case 3: {
            const year_month_day last_monday = PlusDays(MondayOf(today), -7);
            cur = {Start(last_monday), Start(PlusDays(last_monday, 6))};
            prev = PreviousPeriod(last_monday, MondayOf, WeekLast);
            return true;
        }
        case 4:
            cur = {Start(FirstOfMonth(today)), LocalDayEnd(LastOfMonth(today))};
            prev = PreviousPeriod(FirstOfMonth(today), FirstOfMonth, LastOfMonth);
            return true;
        case 5: {
            // One day back from the first of this month lands in last month whatever today's date
            // is: 2024-03-31 goes to 2024-03-01, then 2024-02-29, then 2024-02-01.
            const year_month_day last_month = FirstOfMonth(PlusDays(FirstOfMonth(today), -1));
            cur = {Start(last_month), Start(LastOfMonth(last_month))};
            prev = PreviousPeriod(last_month, FirstOfMonth, LastOfMonth);
            return true;
        }
        case 6:
        case 7: {
            const year_month_day first =
                dtype == 6 ? YearFirst(today) : year_month_day(year(y), January, day(1));
            if (!first.ok()) return false;
            cur = {Start(first), LocalDayEnd(YearLast(first))};
            prev = PreviousPeriod(first, YearFirst, YearLast);
            return true;
        }
        case 8: {
            const year_month_day first(year(y), month(static_cast<unsigned>(m)), day(1));
            // This test has to come before any day arithmetic on first, which needs a valid month.
            // A month of 13 ends here, and the callers then return empty ranges.
            if (m < 1 || m > 12 || !first.ok()) return false;
            cur = {Start(first), LocalDayEnd(LastOfMonth(first))};
            prev = PreviousPeriod(first, FirstOfMonth, LastOfMonth);
            return true;
        }
        case 9: {
            cur = {start, end};
            if (start.IsZero()) {
                prev = {};
                return true;
            }
            const int64_t elapsed = end.unix_seconds - start.unix_seconds;
            // n counts whole days between the ends, one less than the days covered. From
            // 2024-03-01 to 2024-03-10 n is 9, and the previous range runs from 2024-02-20 to
            // 2024-02-29, ten days that end the day before start.
            const int n = static_cast<int>(elapsed / kDaySeconds);
            prev = {AddDays(start, -1 - n), AddDays(start, -1)};
            return true;
        }
        case 11:
        case 12:
        case 13: {
            // n is the number of days before today, which itself counts: 6, 13 and 29 make ranges
            // of 7, 14 and 30 days. With 6 the previous range runs from 13 to 7 days back, so the
            // two meet without overlap.
            const int n = dtype == 11 ? 6 : dtype == 12 ? 13 : 29;
            cur = {back(n), t};
            prev = {back(2 * n + 1), back(n + 1)};
            return true;
        }
        default:
            return false;
    }
}

// A zero instant means an open bound, and shifting it would turn it into a real date.
CastTime MinusOneYearOrZero(const CastTime& t) {
    return t.IsZero() ? t : MinusOneYear(t);
}

// One token of a reference layout at `pos`: its width and the field it stands for.
struct LayoutToken {
    size_t width = 0;
    char field = 0;  // y m d H M S, or 0 for a literal character
};

// Layouts spell each field with the digits of the sample time 2006-01-02 15:04:05. Widths are
// fixed, and anything else, a month name or a zone included, is taken as literal characters.
LayoutToken TokenAt(std::string_view layout, size_t pos) {
    const std::string_view rest = layout.substr(pos);
    if (rest.starts_with("2006")) return {4, 'y'};
    if (rest.starts_with("01")) return {2, 'm'};
    if (rest.starts_with("02")) return {2, 'd'};
    if (rest.starts_with("15")) return {2, 'H'};
    if (rest.starts_with("04")) return {2, 'M'};
    if (rest.starts_with("05")) return {2, 'S'};
    return {1, 0};
}

}  // namespace

year_month_day LocalToday() {
    {
        std::lock_guard lock(today_mu);
        if (today_for_test) return *today_for_test;
    }
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return year_month_day(year(tm.tm_year + 1900), month(static_cast<unsigned>(tm.tm_mon + 1)),
                          day(static_cast<unsigned>(tm.tm_mday)));
}

void SetLocalTodayForTest(std::optional<year_month_day> today) {
    std::lock_guard lock(today_mu);
    today_for_test = today;
}

CastTime LocalDayStart(year_month_day day) {
    return LocalAt(day, 0, 0);
}

// Built as a clock time, not as the start plus 86399 seconds, so it also holds on a day of 23 or
// 25 hours.
CastTime LocalDayEnd(year_month_day day) {
    return LocalAt(day, kDaySeconds - 1, kLastNano);
}

year_month_day CivilDay(const CastTime& t) {
    year_month_day d;
    int64_t s = 0;
    Split(t, d, s);
    return d;
}

// The clock time stays and only the day moves, so across a daylight saving change in the local
// zone the result is not n times 86400 seconds away.
CastTime AddDays(const CastTime& t, int n) {
    year_month_day d;
    int64_t s = 0;
    Split(t, d, s);
    return Rebuild(t, PlusDays(d, n), s);
}

CastTime MinusOneYear(const CastTime& t) {
    year_month_day d;
    int64_t s = 0;
    Split(t, d, s);
    return Rebuild(t, Clamp(d.year() - years(1), d.month(), static_cast<unsigned>(d.day())), s);
}

DateRange GetDateRangeByDType(int dtype, int year, int month, const CastTime& start, const CastTime& end) {
    // Dtypes 12 and 13 are answered by GetDateRangesByDType alone; here they give the empty range,
    // although Ranges knows them.
    if (dtype == 12 || dtype == 13) return {};
    DateRange cur, prev;
    if (!Ranges(dtype, year, month, start, end, cur, prev)) return {};
    return cur;
}

DateRanges GetDateRangesByDType(int dtype, int year, int month, const CastTime& start, const CastTime& end) {
    DateRanges out;
    if (!Ranges(dtype, year, month, start, end, out.current, out.previous)) return {};
    out.year_ago = {MinusOneYearOrZero(out.current.from), MinusOneYearOrZero(out.current.to)};
    return out;
}

namespace {

// The members of a date-range object, read the one way every period reads them: `dtype`, `year`
// and `month` loosely as integers (missing or of no number: 0), `start` and `end` loosely as days
// (missing or unreadable: the zero instant, an open bound). Only a chosen year (dtype 7, or 8 for
// a month of it) that the database holds no day of is refused: it would reach the procedures as a
// day they cannot read, and read as no period it would list every bill.
struct DateRangeMembers {
    int dtype = 0, year = 0, month = 0;
    CastTime start, end;
};

DateRangeMembers ReadDateRangeMembers(const JsonObject& range) {
    // A whole number past int is none (cut to int, a year of 4294969296 would read as 2000).
    const auto integer = [&](std::string_view key) {
        const Json* v = range.if_contains(key);
        const int64_t n = v == nullptr ? 0 : CastInt64(*v);
        return n < INT_MIN || n > INT_MAX ? 0 : static_cast<int>(n);
    };
    const auto time = [&](std::string_view key) {
        const Json* v = range.if_contains(key);
        return v == nullptr ? CastTime{} : LooseClientTime(*v);
    };
    DateRangeMembers m{integer("dtype"), integer("year"), integer("month"), time("start"), time("end")};
    // The year is tested before any range is built. The month is not tested here: with dtype 8 a
    // month of 13 passes, and the ranges come out empty.
    RequireChosenYear(m.dtype, m.year);
    return m;
}

}  // namespace

void RequireChosenYear(int dtype, int year) {
    if ((dtype == 7 || dtype == 8) && (year < 1753 || year > 9999)) throw Error("无效的date_range参数", 400);
}

DateRanges GetDateRangesByDTypeFromDateRange(const JsonObject& range) {
    const DateRangeMembers m = ReadDateRangeMembers(range);
    return GetDateRangesByDType(m.dtype, m.year, m.month, m.start, m.end);
}

CastTime ParseDateTime(std::string_view text, std::string_view layout) {
    if (text.empty()) throw Error(std::string(kInvalidDateFormatText));
    if (layout.empty())
        layout = text.find('T') != std::string_view::npos ? kDateTimeTLayout : kDateTimeLayout;
    // Text and layout are compared only as far as the shorter one goes, and at most 19 characters,
    // the length of 2006-01-02 15:04:05. So "2024-03-05" reads as midnight under a layout that
    // goes on with a time, and a fraction or zone after the seconds is ignored.
    const size_t k = std::min({layout.size(), text.size(), size_t{19}});
    const std::string_view lay = layout.substr(0, k);
    const std::string_view txt = text.substr(0, k);
    const auto fail = [&]() -> Error {
        return Error("无法按格式\"" + std::string(layout) + "\"读取日期\"" + std::string(text) + "\"");
    };

    int y = 1, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    size_t pos = 0;
    while (pos < lay.size()) {
        const LayoutToken tok = TokenAt(lay, pos);
        if (tok.field == 0) {
            if (txt[pos] != lay[pos]) throw fail();
            ++pos;
            continue;
        }
        if (pos + tok.width > lay.size()) throw fail();
        int value = 0;
        for (size_t i = pos; i < pos + tok.width; ++i) {
            if (txt[i] < '0' || txt[i] > '9') throw fail();
            value = value * 10 + (txt[i] - '0');
        }
        switch (tok.field) {
            case 'y': y = value; break;
            case 'm': mo = value; break;
            case 'd': d = value; break;
            case 'H': h = value; break;
            case 'M': mi = value; break;
            case 'S': s = value; break;
        }
        pos += tok.width;
    }
    const year_month_day day_value{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    if (!day_value.ok() || h > 23 || mi > 59 || s > 59) throw fail();
    const int64_t days = sys_days(day_value).time_since_epoch().count();
    // The clock time is kept as if at offset 0, with no look at the local zone: "1970-01-02
    // 01:00:00" gives 90000. FormatDate, which goes by the offset a time carries, writes the same
    // digits back.
    return CastTime{days * kDaySeconds + h * 3600 + mi * 60 + s, 0, 0};
}

std::string FormatDate(const CastTime& t, std::string_view layout) {
    if (layout.empty()) layout = kDateTimeLayout;
    year_month_day d;
    int64_t s = 0;
    Split(t, d, s);
    std::string out;
    const auto two = [&](unsigned v) {
        out += static_cast<char>('0' + v / 10 % 10);
        out += static_cast<char>('0' + v % 10);
    };
    size_t pos = 0;
    while (pos < layout.size()) {
        const LayoutToken tok = TokenAt(layout, pos);
        switch (tok.field) {
            case 'y': {
                const int y = static_cast<int>(d.year());
                char buf[8];
                std::snprintf(buf, sizeof buf, "%04d", y);
                out += buf;
                break;
            }
            case 'm': two(static_cast<unsigned>(d.month())); break;
            case 'd': two(static_cast<unsigned>(d.day())); break;
            case 'H': two(static_cast<unsigned>(s / 3600)); break;
            case 'M': two(static_cast<unsigned>(s / 60 % 60)); break;
            case 'S': two(static_cast<unsigned>(s % 60)); break;
            default: out += layout[pos]; break;
        }
        pos += tok.width;
    }
    return out;
}

CastTime CarbonStartOfWeek(const CastTime& t, bool sunday_first) {
    year_month_day d;
    int64_t s = 0;
    Split(t, d, s);
    const weekday wd{sys_days(d)};
    const int back = sunday_first ? static_cast<int>(wd.c_encoding()) : static_cast<int>((wd.c_encoding() + 6) % 7);
    CastTime midnight = t;
    // Rebuild copies the nanoseconds of its model, so they are cleared here; the instant and
    // offset of t stay, as Rebuild tells the zone by them.
    midnight.nanos = 0;
    return Rebuild(midnight, PlusDays(d, -back), 0);
}

CastTime CarbonStartOfWeek(const CastTime& t) {
    return CarbonStartOfWeek(t, common::config::ReadConfig().extra.start_week_is_sunday);
}

std::pair<std::string, std::string> FilterDateRangeDays(const JsonObject& filter) {
    const auto* range = filter.if_contains("date_range");
    // A range object without dtype gives two empty texts, even if it holds start and end.
    if (range == nullptr || !range->is_object() || !range->as_object().contains("dtype")) return {};
    const DateRangeMembers m = ReadDateRangeMembers(range->as_object());
    const auto r = GetDateRangeByDType(m.dtype, m.year, m.month, m.start, m.end);
    // A zero instant is an open bound and becomes the empty text; the empty range of an unknown
    // dtype gives two of them.
    const auto day = [](const CastTime& t) { return t.IsZero() ? std::string() : FormatDate(t, kDateLayout); };
    return {day(r.from), day(r.to)};
}

}  // namespace zucommon::util
