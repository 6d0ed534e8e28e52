/*
 * Converts and reads small values with opposite attitudes to bad input: a malformed date throws,
 * while an amount that cannot be read counts as 0.
 */
#include "services/account_util.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/dbutil/db.h"
#include "common/dbutil/text_util.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

// Reads n digits from position at without checking the length, so the caller must have checked it.
// Signs and blanks are refused.
bool ReadDigits(std::string_view text, size_t at, size_t n, int& out) {
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::string DayBeforeDate(std::string_view ymd) {
    int y = 0, m = 0, d = 0;
    // The length test comes first because the later terms index up to position 9.
    const bool shaped = ymd.size() == 10 && ymd[4] == '-' && ymd[7] == '-' && ReadDigits(ymd, 0, 4, y) &&
                        ReadDigits(ymd, 5, 2, m) && ReadDigits(ymd, 8, 2, d);
    const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                           std::chrono::day(static_cast<unsigned>(d))};
    if (!shaped || !date.ok()) throw zucommon::util::Error("日期格式错误: " + std::string(ymd));
    // Counting in days carries over months and years: 2024-01-01 becomes 2023-12-31.
    const std::chrono::year_month_day before{std::chrono::sys_days(date) - std::chrono::days(1)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(before.year()),
                  static_cast<unsigned>(before.month()), static_cast<unsigned>(before.day()));
    return buf;
}

double AmountCell(const common::dbutil::Rows& rows, size_t row, std::string_view column) {
    const int at = rows.FindColumn(column);
    // A missing column is a negative index and must be caught before the cast to size_t below.
    if (at < 0 || row >= rows.size()) return 0;
    const auto cell = rows.At(row, static_cast<size_t>(at));
    if (!cell) return 0;
    return common::dbutil::ParseDouble(*cell).value_or(0);
}

}  // namespace services
