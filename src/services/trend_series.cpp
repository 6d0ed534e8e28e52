/*
 * Shapes sales sums into a trend without holes. TrendStepOf picks the step, FillTrend turns each
 * label into a whole number in which neighbouring steps differ by one, so a gap is a plain
 * difference, and TrendSeries wraps the entries for the reply. The labels must be written in the
 * same step that FillTrend is given. StepsBackCte serves queries that produce the dates in SQL
 * instead. Nothing here keeps state or reaches the database.
 */
#include "services/trend_series.h"

#include <cstdio>
#include <cstdlib>

namespace services {

using namespace std::chrono;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

namespace {

// A step as a number: days since the epoch, months since year 0, or the year.
int64_t StepNumber(TrendStep step, const year_month_day& d) {
    switch (step) {
        case TrendStep::kDay:
            return sys_days(d).time_since_epoch().count();
        case TrendStep::kMonth:
            // March 2024 is 2024 * 12 + 3 - 1 = 24290. Counting months from 0 keeps December in
            // its own year when StepLabel divides by 12.
            return static_cast<int64_t>(static_cast<int>(d.year())) * 12 + static_cast<unsigned>(d.month()) -
                   1;
        default:
            return static_cast<int>(d.year());
    }
}

std::string StepLabel(TrendStep step, int64_t n) {
    char buf[16];
    if (step == TrendStep::kDay) {
        const year_month_day d{sys_days(days(n))};
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                      static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    } else if (step == TrendStep::kMonth) {
        // Reverses StepNumber: 24290 / 12 is 2024 and the remainder 2 plus 1 is month 3, giving
        // "2024-03".
        std::snprintf(buf, sizeof buf, "%04lld-%02lld", static_cast<long long>(n / 12),
                      static_cast<long long>(n % 12 + 1));
    } else {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
    }
    return buf;
}

// The step number of a label; nullopt when it does not read.
std::optional<int64_t> LabelNumber(TrendStep step, const std::string& label) {
    int y = 0;
    unsigned m = 0, d = 0;
    if (step == TrendStep::kDay && std::sscanf(label.c_str(), "%d-%u-%u", &y, &m, &d) == 3)
        return StepNumber(step, year(y) / month(m) / day(d));
    // The day only completes the date; the month's number does not depend on it.
    if (step == TrendStep::kMonth && std::sscanf(label.c_str(), "%d-%u", &y, &m) == 2)
        return StepNumber(step, year(y) / month(m) / day(1));
    if (step == TrendStep::kYear && std::sscanf(label.c_str(), "%d", &y) == 1) return y;
    return std::nullopt;
}

JsonArray Entry(const std::string& label, int64_t quantity, double amount) {
    return {zucommon::util::Json(label), quantity, amount};
}

JsonArray Zero(TrendStep step, int64_t n) {
    return {zucommon::util::Json(StepLabel(step, n)), 0, 0};
}

}  // namespace

TrendStep TrendStepOf(std::optional<sys_seconds> first, std::optional<sys_seconds> last) {
    if (!first || !last) return TrendStep::kYear;
    // Whole days, with the rest cut off: 31 days and 23 hours still count as 31 and give the day
    // step. The absolute value makes the order of the bounds irrelevant.
    const int64_t span = std::llabs((*last - *first).count()) / 86400;
    if (span <= 31) return TrendStep::kDay;
    if (span <= 730) return TrendStep::kMonth;
    return TrendStep::kYear;
}

std::string_view TrendStepText(TrendStep step) {
    switch (step) {
        case TrendStep::kDay:
            return "天";
        case TrendStep::kMonth:
            return "月";
        default:
            return "年";
    }
}

JsonArray FillTrend(TrendStep step, std::optional<year_month_day> begin, std::optional<year_month_day> end,
                    const std::vector<TrendPoint>& points) {
    JsonArray out;
    // Without points the result is empty even when begin and end are given, not a row of zeros.
    if (points.empty()) return out;
    const bool by_year = step == TrendStep::kYear;
    const auto first = LabelNumber(step, points.front().label);
    const auto last = LabelNumber(step, points.back().label);
    // Years far apart keep their gaps, each marked by the year that follows the earlier point.
    const bool wide = by_year && first && last && *last - *first >= 32;
    std::optional<int64_t> prev;
    // One step before begin, so that begin itself is filled when it has no point: with begin
    // 2024-03-01 and a first point on 2024-03-03, the 1st and 2nd are added.
    if (!by_year && begin) prev = StepNumber(step, *begin) - 1;
    for (const TrendPoint& p : points) {
        const auto n = LabelNumber(step, p.label);
        if (n && prev) {
            if (wide) {
                // For the points 1980 and 2020 this adds a single zero entry, 1981.
                if (*n - *prev > 1) out.push_back(Zero(step, *prev + 1));
            } else {
                // Stops short of the point's own step; a repeated label fills nothing.
                for (int64_t k = *prev + 1; k < *n; ++k)
                    out.push_back(Zero(step, k));
            }
        }
        out.push_back(Entry(p.label, p.quantity, p.amount));
        // A point whose label does not read is still output, but the next gap is measured from the
        // last one that did.
        if (n) prev = n;
    }
    // With the last point on 2024-03-05 and end on 2024-03-07 this adds the 6th and 7th. A point
    // at or past end adds nothing.
    if (!by_year && end && prev)
        for (int64_t k = *prev + 1, e = StepNumber(step, *end); k <= e; ++k)
            out.push_back(Zero(step, k));
    return out;
}

JsonObject TrendSeries(TrendStep step, JsonArray datas) {
    // The fields name the positions of the arrays built by Entry and Zero, so their order must
    // match.
    return {{"type", TrendStepText(step)},
            {"fields", JsonArray{JsonObject{{"id", "date"}, {"title", "日期"}},
                                 JsonObject{{"id", "quantity"}, {"title", "数量"}},
                                 JsonObject{{"id", "amount"}, {"title", "金额"}}}},
            {"datas", std::move(datas)}};
}

std::string StepsBackCte(bool by_month) {
    // A count of 2 yields three rows: the day itself and two steps back, as the recursion goes on
    // while sdate is later than the limit. SQL Server ends a recursion with an error after 100
    // levels unless the query that uses this sets maxrecursion.
    const std::string unit = by_month ? "MONTH" : "DAY";
    // The count is bound like the dates: written into the text, a negative one would begin a
    // comment ("--").
    return "with sdates(sdate) as (select CAST(? AS DATE) union all select DATEADD(" + unit +
           ",-1,sdate) from sdates where sdate > DATEADD(" + unit + ",0-CAST(? AS INT),CAST(? AS DATE)))";
}

}  // namespace services
