#pragma once

// What the home cards and the wholesale boss home share: the card period with its previous and
// year-ago periods, the ERP data-right conditions with the user bound, a statement built of
// conditions with their bound values, and the value forms of card items (exact decimal text and
// percent text made from floating sums).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "zucommon/util/cast.h"

namespace services {

inline constexpr std::string_view kCardInvalidDateTypeText = "无效的date_type参数";

/// A period of whole calendar days, both ends inclusive.
struct CardDays {
    zucommon::util::CastTime begin;
    zucommon::util::CastTime end;
};

/// The current period of a card and the two it is compared with; each absent without a period.
struct CardPeriods {
    std::optional<CardDays> current;
    std::optional<CardDays> previous;
    std::optional<CardDays> year_ago;
};

/// A piece of SQL text with the values its `?` marks bind, in order.
struct SqlTerm {
    std::string sql;
    std::vector<common::dbutil::Value> args;
};

/// How a card reads a custom day that does not read as a date.
enum class CardUnreadDay {
    // Refused: the card's previous and year-ago periods would run before the year 1.
    kRefused,
    // The zero time, the empty text included, as the loose time reading gives it: the card counts
    // it as that day where it compares days itself (its birthday rule) and binds it as the day the
    // database reads the empty date text as, 1900-01-01. The card has only its current period.
    kZeroTime,
};

/// GetCardPeriods: the periods of `date_type` ("", "today", "yesterday", "7days", "week",
/// "month", "year", "custom" with `begin_date` and `end_date` read loosely in UTC). Throws Error
/// "无效的date_type参数" (errcode 400) for any other word; a custom day that does not read as a
/// date, the empty text included, is read as `unread` says, refused with Error
/// "无效的日期格式: begin_date" (or end_date, errcode 400).
CardPeriods GetCardPeriods(std::string_view date_type, std::string_view begin_date, std::string_view end_date,
                           CardUnreadDay unread = CardUnreadDay::kRefused);

/// "cast(<column> as date) between ? and ?" with the period's two days bound (held within the
/// years 1 to 9999; the zero time as 1900-01-01), or an empty term without a period.
SqlTerm CardDayFilter(const std::optional<CardDays>& period, std::string_view column);
/// " and <term>", or "" for an empty term.
std::string AndSql(const SqlTerm& term);

/// A statement grown by conditions, each appended with " and " and its bound values.
class CardQuery {
public:
    explicit CardQuery(std::string sql) : sql_(std::move(sql)) {}
    /// Appends " and <cond>".
    CardQuery& And(std::string_view cond);
    CardQuery& And(std::string_view cond, common::dbutil::Value value);
    CardQuery& And(std::string_view cond, const std::vector<common::dbutil::Value>& values);
    CardQuery& And(const SqlTerm& term);
    /// Appends text as it stands (a group by, a closing parenthesis).
    CardQuery& Then(std::string_view text);
    const std::string& sql() const { return sql_; }
    const std::vector<common::dbutil::Value>& args() const { return args_; }
    /// The rows of the statement.
    common::dbutil::Rows Run(common::dbutil::Session& db) const;

private:
    std::string sql_;
    std::vector<common::dbutil::Value> args_;
};

/// The ERP data rights of one user: a row counts when RightWare, RightCust or RightSupply holds
/// the user with the row's key or 全部.
struct RightsSql {
    std::string user_no;
    /// exists(select 1 from RightWare where UserNo = ? and Warehouse_No in (<col>, '全部'))
    SqlTerm ware(std::string_view col) const;
    SqlTerm cust(std::string_view col) const;
    SqlTerm supply(std::string_view col) const;
};

/// The retail bill tables that `shop_mode` reads: -1 both kinds of shop (the vn_ views), 2 the
/// other shops' (CheckL), any other value the own shops' and counters' (Check).
struct RetailBillTables {
    std::string_view bills;
    std::string_view lines;
};
RetailBillTables RetailBillTablesOf(int shop_mode);

/// The condition on the bill a that leaves out retail bills made from a retail order, when
/// custom.retail_rpt_exclude_retail_order_id is on and the ERP is of the third generation;
/// empty otherwise.
std::string_view RetailOrderExclusion();

/// The measure columns of a compared-sales work table, after its group columns: the period's
/// quantity, takings, takings at tag price and cost, target and completion (kept 0), the average
/// discount, the two growth rates and the quantity and takings of the previous period (shangqi)
/// and of the same period a year earlier (tongqi).
inline constexpr std::string_view kComparedSalesColumns =
    "sales_quantity int null, sales_amount numeric(18,4) not null default 0, "
    "unit_amount numeric(18,4) not null default 0, cost_amount numeric(18,4) not null default 0, "
    "target numeric(18,4) not null default 0, complete_pct numeric(18,4) not null default 0, "
    "avg_discount numeric(18,4) not null default 0, same_compare numeric(18,4) not null default 0, "
    "ring_compare numeric(18,4) not null default 0, shangqi_quantity int null, "
    "shangqi_sales_amount numeric(18,4) not null default 0, tongqi_quantity int null, "
    "tongqi_sales_amount numeric(18,4) not null default 0";

/// The groups of compared sales: the group columns of the work tables (the first one keys the
/// comparison tables), the expressions over the bill lines that fill them, in the same order,
/// and the group-by text (empty for the one total row).
struct ComparedGroup {
    std::vector<std::string> columns;
    std::vector<std::string> values;
    std::string group_by;
};

/// AddComparedPeriod: sums the bill lines of one comparison period (`lines`: "from … where …"
/// with its bound values; `amount` the takings of a line b) per group into a work table of its
/// own, keeps the groups whose quantity or takings is not 0, writes <prefix>_quantity and
/// <prefix>_sales_amount into the rows of `result` with the same key and adds the groups that
/// `result` lacks, in key order. The work table is dropped. Throws DbError.
void AddComparedPeriod(common::dbutil::Session& db, const std::string& result, const ComparedGroup& group,
                       std::string_view prefix, const CardQuery& lines, std::string_view amount);

/// SetComparedRates: avg_discount (takings over takings at tag price), same_compare and
/// ring_compare (growth in per cent against tongqi and shangqi), each to 2 places in the rows
/// whose divisor is not 0. Throws DbError.
void SetComparedRates(common::dbutil::Session& db, const std::string& result);

/// "(?,?,…)" for `n` values; "" for none.
std::string BindList(size_t n);

/// The column of the first row read as an integer or a number; 0 without a row or for NULL (a
/// sum over no rows).
int64_t FirstInt(const common::dbutil::Rows& rows, std::string_view column);
double FirstDouble(const common::dbutil::Rows& rows, std::string_view column);

/// An exact decimal made from the shortest decimal form of a floating sum, for the differences,
/// totals and rates that cards show as text.
class CardDecimal {
public:
    CardDecimal() = default;
    explicit CardDecimal(double value);
    CardDecimal operator+(const CardDecimal& other) const;
    CardDecimal operator-(const CardDecimal& other) const;
    bool IsZero() const { return mantissa_ == 0; }
    /// The decimal without exponent and without trailing zeros after the point ("1234.5", "0", "-12").
    std::string Text() const;
    double ToDouble() const;
    /// part / base × 100 as percent text: the quotient rounded half away from zero to 16 places,
    /// times 100, rounded half away from zero to 2 places, then "%"; "0%" when either is 0.
    static std::string Rate(const CardDecimal& part, const CardDecimal& base);

private:
    CardDecimal(__int128 mantissa, int scale) : mantissa_(mantissa), scale_(scale) {}
    __int128 mantissa_ = 0;  // value = mantissa × 10^-scale
    int scale_ = 0;
};

/// CardDecimal(value).Text().
std::string DecimalText(double value);

}  // namespace services
