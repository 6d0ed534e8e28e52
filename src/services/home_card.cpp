/*
 * Turns a card's period word into day ranges and growth figures that statements and card texts can
 * use. The ranges become SQL conditions that travel with their bound values, and a statement grows
 * by appending text and values together, so that the marks and the values stay in the same order.
 * Compared sales are built in a result table the caller supplies: first its current sums, then one
 * pass for each comparison period, and the rates last, since they read the sums of the passes.
 * Figures shown as text go through an integer mantissa with a decimal scale, which keeps binary
 * fractions out of sums and percentages.
 */
#include "services/home_card.h"

#include <chrono>
#include <cstdlib>
#include <utility>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "services/data_rights.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

using namespace std::chrono;
using zucommon::util::CastTime;

CastTime DayStart(year_month_day d) {
    return zucommon::util::LocalDayStart(d);
}

// A custom period's day: a text that does not read as a date, the empty one included, is refused
// or the zero time as `unread` says, never guessed at.
CastTime ReadCustomDay(std::string_view key, std::string_view text, CardUnreadDay unread) {
    if (const auto day = zucommon::util::ReadClientDate(text)) return zucommon::util::ClientDateTime(*day);
    if (unread == CardUnreadDay::kZeroTime) return CastTime{};
    zucommon::util::ThrowInvalidDate(key);
}

// A period's day as the bound text of a date: days before year 1 or after 9999 (an open period's
// neighbours) are held at those ends.
std::string BoundDay(const CastTime& t) {
    // The database reads the empty date text, which stands for the zero time, as 1 January 1900.
    if (t.IsZero()) return "1900-01-01";
    // The zero time has to be caught before this point, or it would be bound as its own calendar
    // day instead of 1900-01-01.
    const year_month_day d = zucommon::util::CivilDay(t);
    if (d.year() < year(1)) return "0001-01-01";
    if (d.year() > year(9999)) return "9999-12-31";
    return zucommon::util::FormatDate(t, zucommon::util::kDateLayout);
}

CastTime FirstOfMonth(const CastTime& t) {
    const year_month_day d = zucommon::util::CivilDay(t);
    return DayStart(year_month_day(d.year(), d.month(), day(1)));
}

// 29 February goes to 1 March of the year before.
CastTime YearAgo(const CastTime& t) {
    const year_month_day d = zucommon::util::CivilDay(t);
    // The year before a leap year has no 29 February, so keeping month and day would make an
    // invalid date: 2024-02-29 becomes 2023-03-01.
    if (d.month() == February && d.day() == day(29))
        return DayStart(year_month_day(d.year() - years(1), March, day(1)));
    return DayStart(year_month_day(d.year() - years(1), d.month(), d.day()));
}

// The distance in days without its sign, so a period whose end lies before its begin still yields
// a length. A single day counts as 0, not 1.
int WholeDaysBetween(const CastTime& a, const CastTime& b) {
    const auto da = sys_days(zucommon::util::CivilDay(a));
    const auto db = sys_days(zucommon::util::CivilDay(b));
    const int n = static_cast<int>((db - da).count());
    return n < 0 ? -n : n;
}

SqlTerm RightTerm(std::string_view table, std::string_view key, std::string_view col,
                  const std::string& user) {
    // Only the user is bound. Table, key and column are spliced into the text, so they must be
    // names chosen by code and not input. The single mark matches the single value.
    return {"exists(select 1 from " + std::string(table) + " where UserNo = ? and " + std::string(key) +
                " in (" + std::string(col) + ", N'" + std::string(kAllWarehouses) + "'))",
            {common::dbutil::Value(user)}};
}

// Gives 1 for n of 0 or less. The largest power that fits the signed 128-bit range is 10^38.
__int128 Pow10(int n) {
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// q = n / d rounded half away from zero.
__int128 DivRound(__int128 n, __int128 d) {
    // Works on magnitudes and puts the sign back at the end, so that both signs round alike: -5 /
    // 2 has remainder 1, twice that reaches 2, and the result is -3. The divisor must not be 0.
    const bool negative = (n < 0) != (d < 0);
    const __int128 an = n < 0 ? -n : n;
    const __int128 ad = d < 0 ? -d : d;
    __int128 q = an / ad;
    if ((an % ad) * 2 >= ad) ++q;
    return negative ? -q : q;
}

// Doubles read from decimal sums are short; a long fraction (a sum of fractions that do not add
// up exactly in binary) is cut to 18 places so that the arithmetic stays inside 128 bits.
constexpr int kMaxScale = 18;

}  // namespace

CardPeriods GetCardPeriods(std::string_view date_type, std::string_view begin_date, std::string_view end_date,
                           CardUnreadDay unread) {
    const CastTime today = DayStart(zucommon::util::LocalToday());
    const auto back = [&](int n) { return zucommon::util::AddDays(today, -n); };
    CardPeriods p;
    CardDays cur, prev;
    // Without a period word all three ranges stay absent, and CardDayFilter then gives an empty
    // term, so no day condition applies.
    if (date_type.empty()) {
        return p;
    } else if (date_type == "today") {
        cur = {today, today};
        prev = {back(1), back(1)};
    } else if (date_type == "yesterday") {
        cur = {back(1), back(1)};
        prev = {back(2), back(2)};
    } else if (date_type == "7days") {
        // Seven days counting today: on the 20th this is the 14th to the 20th, compared with the
        // 7th to the 13th.
        cur = {back(6), today};
        prev = {back(13), back(7)};
    } else if (date_type == "week") {
        // The current week runs only up to today, while the previous one is the whole week that
        // ends the day before.
        cur = {zucommon::util::CarbonStartOfWeek(today), today};
        const CastTime before = zucommon::util::AddDays(cur.begin, -1);
        prev = {zucommon::util::CarbonStartOfWeek(before), before};
    } else if (date_type == "month") {
        // On 15 March the current range is 1 to 15 March and the previous one all of February.
        cur = {FirstOfMonth(today), today};
        const CastTime before = zucommon::util::AddDays(cur.begin, -1);
        prev = {FirstOfMonth(before), before};
    } else if (date_type == "year") {
        const year_month_day d = zucommon::util::LocalToday();
        cur = {DayStart(year_month_day(d.year(), January, day(1))), today};
        prev = {DayStart(year_month_day(d.year() - years(1), January, day(1))),
                DayStart(year_month_day(d.year() - years(1), December, day(31)))};
    } else if (date_type == "custom") {
        // The begin is read first, so when both texts are unreadable the refusal names begin_date.
        cur = {ReadCustomDay("begin_date", begin_date, unread), ReadCustomDay("end_date", end_date, unread)};
        const CastTime before = zucommon::util::AddDays(cur.begin, -1);
        // The previous range has the same length and ends the day before the begin: the 10th to
        // the 16th lie 6 days apart, so it runs from the 3rd to the 9th.
        prev = {zucommon::util::AddDays(before, -WholeDaysBetween(cur.begin, cur.end)), before};
    } else {
        throw zucommon::util::Error(std::string(kCardInvalidDateTypeText), 400);
    }
    p.current = cur;
    p.previous = prev;
    p.year_ago = CardDays{YearAgo(cur.begin), YearAgo(cur.end)};
    return p;
}

// The cast drops the time of day, so bills made late on the last day still count. The column is
// spliced in as text.
SqlTerm CardDayFilter(const std::optional<CardDays>& period, std::string_view column) {
    if (!period) return {};
    return {"cast(" + std::string(column) + " as date) between ? and ?",
            {common::dbutil::Value(BoundDay(period->begin)), common::dbutil::Value(BoundDay(period->end))}};
}

// Returns the text only; the caller must bind the term's values itself, at the matching place
// among its own.
std::string AndSql(const SqlTerm& term) {
    return term.sql.empty() ? std::string() : " and " + term.sql;
}

// Adds " and " without looking at the text, so the statement must already have a where condition
// and `cond` must not be empty. A condition containing "or" needs its own parentheses.
CardQuery& CardQuery::And(std::string_view cond) {
    sql_ += " and ";
    sql_ += cond;
    return *this;
}

// The value goes to the end of the list, which fits because its mark is now the last one in the
// text.
CardQuery& CardQuery::And(std::string_view cond, common::dbutil::Value value) {
    And(cond);
    args_.push_back(std::move(value));
    return *this;
}

CardQuery& CardQuery::And(std::string_view cond, const std::vector<common::dbutil::Value>& values) {
    And(cond);
    args_.insert(args_.end(), values.begin(), values.end());
    return *this;
}

// An empty term, such as CardDayFilter gives without a period, would leave a dangling " and ";
// test for it before calling.
CardQuery& CardQuery::And(const SqlTerm& term) {
    And(term.sql);
    args_.insert(args_.end(), term.args.begin(), term.args.end());
    return *this;
}

// Binds nothing, so the text must not contain marks.
CardQuery& CardQuery::Then(std::string_view text) {
    sql_ += text;
    return *this;
}

common::dbutil::Rows CardQuery::Run(common::dbutil::Session& db) const {
    return db.Query(sql_, args_);
}

SqlTerm RightsSql::ware(std::string_view col) const {
    return RightTerm("RightWare", "Warehouse_No", col, user_no);
}
SqlTerm RightsSql::cust(std::string_view col) const {
    return RightTerm("RightCust", "Customer_ID", col, user_no);
}
SqlTerm RightsSql::supply(std::string_view col) const {
    return RightTerm("RightSupply", "Supply_No", col, user_no);
}

RetailBillTables RetailBillTablesOf(int shop_mode) {
    if (shop_mode == 2) return {"[CheckL]", "[CheckLGoods]"};
    if (shop_mode == -1) return {"vn_Check", "vn_CheckGoods"};
    return {"[Check]", "[CheckGoods]"};
}

std::string_view RetailOrderExclusion() {
    // The configuration is read only when the ERP version check passes.
    if (!common::dbutil::IsVersionMq() ||
        !common::config::ReadConfig().custom.retail_rpt_exclude_retail_order_id)
        return {};
    // NULL and the empty text both count as having no retail order. The statement must name the
    // bill table `a`.
    return "isnull(a.RetailOrderID, '') = ''";
}

void AddComparedPeriod(common::dbutil::Session& db, const std::string& result, const ComparedGroup& group,
                       std::string_view prefix, const CardQuery& lines, std::string_view amount) {
    // In SQL Server a ## table is visible to other connections, so its name must differ from those
    // of requests running at the same time.
    const std::string table = common::dbutil::SQLNewTableName("##");
    const std::string q_col = std::string(prefix) + "_quantity";
    const std::string a_col = std::string(prefix) + "_sales_amount";
    // The first group column identifies a group. As primary key of the work table it must be
    // non-null and unique per group, or the insert fails; `columns` must not be empty.
    const std::string& key = group.columns.front();
    std::string ddl, names, inner, outer, from_p;
    // Each list keeps its trailing comma because the measure columns follow. Column "id" with
    // value "a.X" gives "a.X as id, " for the inner select and "t.id, " for the outer one.
    for (size_t i = 0; i < group.columns.size(); ++i) {
        const std::string& c = group.columns[i];
        ddl += c + (i == 0 ? " nvarchar(256) not null primary key, " : " nvarchar(256) null, ");
        names += c + ", ";
        inner += group.values[i] + " as " + c + ", ";
        outer += "t." + c + ", ";
        from_p += "p." + c + ", ";
    }
    db.Exec("create table " + table + " (" + ddl + q_col + " int null, " + a_col +
            " numeric(18,4) not null default 0)");
    // Set up once the table exists, so that the table is also dropped when a later statement
    // throws.
    common::dbutil::WorkTableGuard drop(db, table);
    // `lines` and `group_by` are joined without a blank, so each must begin with one. Only the
    // values of `lines` are bound, so the group expressions and `amount` must not hold marks.
    // Without a group by, the sums return one row even over no lines, with NULL and 0, which the
    // outer where removes. A group with quantity 0 but takings of 20 stays.
    db.Exec("insert into " + table + " (" + names + q_col + ", " + a_col + ") select " + outer +
                "t.q, t.a from (select " + inner + "sum(b.Quantity) as q, isnull(sum(" + std::string(amount) +
                "), 0) as a" + lines.sql() + group.group_by + ") t where isnull(t.q, 0) <> 0 or t.a <> 0",
            lines.args());
    // Rows of `result` without a partner keep the values they had in these two columns.
    db.Exec("update r set " + q_col + " = p." + q_col + ", " + a_col + " = p." + a_col + " from " + result +
            " r inner join " + table + " p on p." + key + " = r." + key);
    // Groups sold only in the comparison period get a row here; their other measures take the
    // column defaults.
    db.Exec("insert into " + result + " (" + names + q_col + ", " + a_col + ") select " + from_p + "p." +
            q_col + ", p." + a_col + " from " + table + " p where not exists (select 1 from " + result +
            " r where r." + key + " = p." + key + ") order by p." + key);
}

void SetComparedRates(common::dbutil::Session& db, const std::string& result) {
    // Stored as a fraction, not a percentage: takings of 80 over 100 at tag price give 0.80.
    db.Exec("update " + result +
            " set avg_discount = cast(sales_amount / unit_amount as numeric(18,2)) where unit_amount <> 0");
    // Takings of 120 against a base of 80 give 50.00. Where the base is 0 or NULL the rate keeps
    // its earlier value. Both comparison periods must have been added before this runs.
    for (const auto& [rate, base] : {std::pair{"same_compare", "tongqi_sales_amount"},
                                     std::pair{"ring_compare", "shangqi_sales_amount"}})
        db.Exec("update " + result + " set " + rate + " = cast((sales_amount - " + base + ") / " + base +
                " * 100 as numeric(18,2)) where isnull(" + base + ", 0) <> 0");
}

// Three values give "(?,?,?)". An "in" followed by the empty text is not valid SQL, so the caller
// must handle an empty list itself.
std::string BindList(size_t n) {
    if (n == 0) return {};
    std::string s = "(?";
    for (size_t i = 1; i < n; ++i)
        s += ",?";
    return s + ")";
}

int64_t FirstInt(const common::dbutil::Rows& rows, std::string_view column) {
    return rows.empty() ? 0 : rows[0].Int(column);
}

double FirstDouble(const common::dbutil::Rows& rows, std::string_view column) {
    return rows.empty() ? 0 : rows[0].Double(column);
}

// Reads the decimal text digit by digit into one integer and counts the digits after the point:
// -12.5 becomes mantissa -125 with scale 1. A value without a decimal text becomes 0.
CardDecimal::CardDecimal(double value) {
    const std::string text = zucommon::util::DecimalText(value).value_or("0");
    bool negative = false, fraction = false, cut = false;
    int digits_after = 0;
    __int128 m = 0;
    for (const char c : text) {
        if (c == '-') {
            negative = true;
        } else if (c == '.') {
            fraction = true;
        } else if (!fraction || digits_after < kMaxScale) {
            m = m * 10 + (c - '0');
            if (fraction) ++digits_after;
        } else if (!cut) {
            // The first digit beyond the cut rounds half away from zero.
            cut = true;
            // Only the first digit beyond the cut decides; `cut` makes the loop ignore the rest.
            if (c >= '5') ++m;
        }
    }
    // The sign comes last, so the rounding above acts on the magnitude.
    mantissa_ = negative ? -m : m;
    scale_ = digits_after;
}

// Brings both mantissas to the larger scale before adding: 1.5 + 0.25 becomes 150 + 25 at scale 2,
// which is 1.75.
CardDecimal CardDecimal::operator+(const CardDecimal& other) const {
    const int scale = scale_ > other.scale_ ? scale_ : other.scale_;
    return {mantissa_ * Pow10(scale - scale_) + other.mantissa_ * Pow10(scale - other.scale_), scale};
}

CardDecimal CardDecimal::operator-(const CardDecimal& other) const {
    return *this + CardDecimal(-other.mantissa_, other.scale_);
}

std::string CardDecimal::Text() const {
    __int128 m = mantissa_;
    int scale = scale_;
    // Mantissa 1250 at scale 2 becomes 125 at scale 1, so "12.5". Zero falls to scale 0 and prints
    // as "0".
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    const bool negative = m < 0;
    __int128 v = negative ? -m : m;
    std::string digits;
    // Runs at least once, so that zero still gets a digit.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    if (scale > 0) {
        // Pads so that one digit stands before the point: mantissa 5 at scale 3 becomes "0005",
        // then "0.005".
        if (static_cast<int>(digits.size()) <= scale)
            digits.insert(0, static_cast<size_t>(scale) - digits.size() + 1, '0');
        digits.insert(digits.size() - static_cast<size_t>(scale), ".");
    }
    return (negative ? "-" : "") + digits;
}

double CardDecimal::ToDouble() const {
    // Parsing the text rounds once, to the nearest double, whereas dividing a converted mantissa
    // could round more than once.
    return std::strtod(Text().c_str(), nullptr);
}

std::string CardDecimal::Rate(const CardDecimal& part, const CardDecimal& base) {
    // Also keeps a zero base from reaching the division.
    if (part.IsZero() || base.IsZero()) return "0%";
    // part/base at 16 places: (pm·10^-ps) / (bm·10^-bs) · 10^16 = pm·10^(16 + bs − ps) / bm.
    const int shift = 16 + base.scale_ - part.scale_;
    // When the part has over 16 more decimal places than the base, the shift is negative and the
    // base is scaled up instead, so no digits are lost before the division.
    const __int128 q16 = shift >= 0 ? DivRound(part.mantissa_ * Pow10(shift), base.mantissa_)
                                    : DivRound(part.mantissa_, base.mantissa_ * Pow10(-shift));
    // × 100 gives 14 places; rounded to 2.
    const CardDecimal rate(DivRound(q16, Pow10(12)), 2);
    return rate.Text() + "%";
}

std::string DecimalText(double value) {
    return CardDecimal(value).Text();
}

}  // namespace services
