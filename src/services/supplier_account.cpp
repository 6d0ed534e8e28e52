/*
 * Reads a supplier's code and abbreviation and works out the payables of a period. The opening and
 * closing balances come from a database function through GetSupplierPayableMoney, while the
 * movements between them are summed from the posted bills, one query for each PeriodSum constant.
 * The closing balance is read, not derived from the other figures. The queries run one after
 * another on the caller's session and no transaction is opened here, so a bill posted between two
 * of them can show in one figure and not in another unless the caller's transaction prevents it.
 */
#include "services/supplier_account.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "services/account_util.h"
#include "zucommon/util/text.h"

namespace services {
namespace {

using common::dbutil::Session;

// A null result and text that does not parse both become 0, so a caller cannot tell either from a
// true zero.
double Number(const std::optional<std::string>& cell) {
    return cell ? common::dbutil::ParseDouble(*cell).value_or(0) : 0;
}

// One bill kind of the period. Bills count by day, as the payable function counts them: a bill of
// the end day is in, whatever its time.
struct PeriodSum {
    const char* from;  // tables and their join, header aliased a
    const char* date;  // the header's date column
    const char* amount;
    const char* kind;  // extra condition on the header, or ""
};

constexpr PeriodSum kPurchaseReceipts{
    "Pureceipt a inner join PureceiptGoods b on b.PureceiptID = a.PureceiptID", "Receipt_Date",
    "b.UnitPrice * b.Quantity", " and a.[Type] = 1"};
constexpr PeriodSum kPurchaseReturns{"PuReturn a inner join PuReturnGoods b on b.PuReturnID = a.PuReturnID",
                                     "Receipt_Date", "b.UnitPrice * b.Quantity", ""};
constexpr PeriodSum kShopReceipts{"ShopTIn a inner join ShopTInGoods b on b.ShopTInID = a.ShopTInID",
                                  "Tin_Date", "b.UnitPrice * b.Quantity", " and a.[Type] = 3"};
constexpr PeriodSum kShopReturns{
    "DealeReturn a inner join DealeReturnGoods b on b.DealeReturnID = a.DealeReturnID", "Return_Date",
    "b.UnitPrice * b.Quantity", " and a.[Type] = 2"};
// Payments and fees have no goods join: each header counts once with its own Amount, where the
// kinds above add up price times quantity over the goods lines.
constexpr PeriodSum kPayments{"Payments a", "Pay_Date", "a.Amount", ""};
constexpr PeriodSum kPayableFees{"PayCharge a", "PayCharge_Date", "a.Amount", ""};

double Sum(Session& db, const PeriodSum& s, std::string_view supplier_no, std::string_view begin_date,
           std::string_view end_date) {
    const std::string date = std::string("a.") + s.date;
    // The inner isnull keeps a line without price or quantity from counting as null, the outer one
    // gives 0 when no row matches. The upper bound is the start of the next day: for the end date
    // 2024-03-31 a bill of 23:59 that day is below 2024-04-01 and counts.
    return Number(db.QueryScalar("select isnull(sum(isnull(" + std::string(s.amount) +
                                     ", 0)), 0) amount from " + s.from +
                                     " where a.Supply_No = ? and a.Posted = 1" + s.kind + " and " + date +
                                     " >= ? and " + date + " < dateadd(day, 1, cast(? as datetime))",
                                 supplier_no, begin_date, end_date));
}

}  // namespace

SupplierInfo GetSupplierInfo(Session& db, std::string_view supplier_no) {
    const auto rows = db.Query(
        "select top 1 RTRIM(supply_no) code,RTRIM(supply_abv) abbrev from Supply where supply_no = ?",
        supplier_no);
    // This has to come before rows[0] is read, which needs a row.
    if (rows.empty())
        throw zucommon::util::Error("供应商[" + zucommon::util::ShownValue(supplier_no) + "]不存在");
    return {rows[0].Text("code"), rows[0].Text("abbrev")};
}

double GetSupplierPayableMoney(Session& db, std::string_view supplier_no, std::string_view end_date) {
    return Number(db.QueryScalar(
        "select " + common::dbutil::FullFuncName("f_get_supplier_payable_money") + "(?, ?) amount",
        supplier_no, end_date));
}

SupplierPayableInfo GetSupplierPayableInfo(Session& db, std::string_view supplier_no,
                                           std::string_view begin_date, std::string_view end_date) {
    // Worked out ahead of the queries so that a malformed begin date fails first. For 2024-03-01
    // the opening balance is the one of 2024-02-29.
    const std::string opening_at = begin_date.empty() ? std::string() : DayBeforeDate(begin_date);
    SupplierPayableInfo out;
    out.opening = GetSupplierPayableMoney(db, supplier_no, opening_at);
    const double receipts = Sum(db, kPurchaseReceipts, supplier_no, begin_date, end_date);
    const double returns = Sum(db, kPurchaseReturns, supplier_no, begin_date, end_date);
    const double shop_receipts = Sum(db, kShopReceipts, supplier_no, begin_date, end_date);
    const double shop_returns = Sum(db, kShopReturns, supplier_no, begin_date, end_date);
    // Receipts of 1000 and returns of 100, with shop receipts of 300 and shop returns of 50, give
    // purchases of 1150.
    out.purchases = receipts - returns + shop_receipts - shop_returns;
    out.payments = Sum(db, kPayments, supplier_no, begin_date, end_date);
    out.fees = Sum(db, kPayableFees, supplier_no, begin_date, end_date);
    out.closing = GetSupplierPayableMoney(db, supplier_no, end_date);
    return out;
}

}  // namespace services
