#pragma once

// Small readers shared by the account services: dates as the statements pass them and amounts
// as the ERP procedures return them.

#include <string>
#include <string_view>

namespace common::dbutil {
class Rows;
}

namespace services {

/// The day before a "YYYY-MM-DD" date, in the same form ("2024-03-01" → "2024-02-29"). Throws
/// zucommon::util::Error for any other text.
std::string DayBeforeDate(std::string_view ymd);

/// The cell of `column` in row `row` as a double: 0 when the column is missing, the cell is NULL
/// or its text is not a number.
double AmountCell(const common::dbutil::Rows& rows, size_t row, std::string_view column);

}  // namespace services
