#pragma once

// The sales trend of an overview: sums per day, month or year of a period, with the steps that
// have no sales filled as [label, 0, 0]. The step follows the length of the period.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zucommon/util/json.h"

namespace services {

enum class TrendStep { kDay, kMonth, kYear };

/// The step of a period: the day up to 31 days between its first and last instant, the month up
/// to 730, else the year; the year when either bound is missing.
TrendStep TrendStepOf(std::optional<std::chrono::sys_seconds> first,
                      std::optional<std::chrono::sys_seconds> last);

/// "天", "月" or "年".
std::string_view TrendStepText(TrendStep step);

/// One summed step as the query gives it: the label (year-month-day, year-month or the year's
/// digits) with its quantity and amount.
struct TrendPoint {
    std::string label;
    int64_t quantity = 0;
    double amount = 0;
};

/// FillTrend: the entries [label, quantity, amount] of `points` (in label order) with the missing
/// steps filled as [label, 0, 0]: days and months from the step of `begin` to the step of `end`
/// (both needed), years between the first and the last point only: every missing year when they
/// are less than 32 years apart, else one year after each point that a gap follows. No points: [].
zucommon::util::JsonArray FillTrend(TrendStep step, std::optional<std::chrono::year_month_day> begin,
                                    std::optional<std::chrono::year_month_day> end,
                                    const std::vector<TrendPoint>& points);

/// "with sdates(sdate) as (…)": a day and the days (or months) before it, one row each, for a
/// series query that left-joins its sums to the dates. Its three `?` marks bind the day, the
/// number of steps back and the day again.
std::string StepsBackCte(bool by_month);

/// {type, fields: date 日期, quantity 数量, amount 金额, datas}.
zucommon::util::JsonObject TrendSeries(TrendStep step, zucommon::util::JsonArray datas);

}  // namespace services
