/*
 * Refuses to save, audit or un-audit a bill whose day lies in a period already closed for stock or
 * money. Small queries fetch the newest closing day of a warehouse, customer or supplier as text,
 * "" standing for no closing. CheckBillClosings compares a bill's day with those its kind calls
 * for; CheckAuditClosings first reads the day and parties from the stored header. Un-audits go
 * through a guard fetched by GetUnauditGuard, which gives the money side and the texts. The code
 * here reads without writing, and a refusal is thrown as Error.
 */
#include "services/closing.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/bill_kind.h"
#include "services/stock_writer.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using dbutil::Session;
using zucommon::util::Error;

// A query that brings back no value gives "", which the checks below read as never closed.
std::string DateOf(Session& db, const std::string& sql, std::string_view id) {
    return db.QueryScalar(sql, id).value_or("");
}

// Replaces the first %s, two characters long, and returns a text without one unchanged. As this is
// no printf format, other percent signs in a text do no harm.
std::string Fill(std::string_view text, std::string_view date) {
    std::string out(text);
    if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, date);
    return out;
}

// One row per kind of bill that can be un-audited. The money side decides whether the party is a
// customer or a supplier, and an empty last text means the bill has no stock closing to test.
constexpr UnauditGuard kUnauditGuards[] = {
    {"sale_outbound", MoneyClosing::kReceivable, "出货单已经做过应收款结存，不能反审核，结存日期为%s",
     "出货单已经做过仓库库存结存，不能反审核，结存日期为%s"},
    {"sale_inbound_return", MoneyClosing::kReceivable, "收退货单已经做过应收款结存，不能反审核，结存日期为%s",
     "收退货单已经做过仓库库存结存，不能反审核，结存日期为%s"},
    {"receipt", MoneyClosing::kReceivable, "回款单已经做过应收款结存，不能反审核，结存日期为%s", ""},
    {"receivable_fee", MoneyClosing::kReceivable, "费用单已经做过应收款结存，不能反审核，结存日期为%s", ""},
    {"purchase_receipt", MoneyClosing::kPayable, "采购收货单已经做过应付款结存，不能反审核，结存日期为%s",
     "采购收货单已经做过仓库库存结存，不能反审核，结存日期为%s"},
    {"purchase_return", MoneyClosing::kPayable, "采购退货单已经做过应付款结存，不能反审核，结存日期为%s",
     "采购退货单已经做过仓库库存结存，不能反审核，结存日期为%s"},
    {"payment", MoneyClosing::kPayable, "付款单已经做过应付款结存，不能反审核，结存日期为%s", ""},
    {"payable_fee", MoneyClosing::kPayable, "应付费用已经做过应付款结存，不能反审核，结存日期为%s", ""},
};

}  // namespace

std::string MorvayGetWarehouseHStockDate(Session& db, std::string_view warehouse_no) {
    // Style 120 writes the year first and the time last, so char(10) keeps just the day. The max
    // is taken on the date itself, before it becomes text.
    return DateOf(db, "select convert(char(10),max(StockDate),120) text1 from HStock where Warehouse_No = ?",
                  warehouse_no);
}

std::string MorvayGetCustomerHStockDate(Session& db, std::string_view customer_id) {
    // The newest closing: a shop closed twice must not pass bills dated inside the later closing.
    return DateOf(db, "select convert(char(10),max(StockDate),120) text1 from HCStock where Customer_ID = ?",
                  customer_id);
}

std::string MorvayGetCustomerHReceivableDate(Session& db, std::string_view customer_id) {
    return DateOf(db,
                  "select convert(char(10),max(SaveDate),120) text1 from HReceivable where Customer_ID = ?",
                  customer_id);
}

std::string MorvayGetSupplierHPayableDate(Session& db, std::string_view supply_no) {
    return DateOf(db, "select convert(char(10),max(SaveDate),120) text1 from HPayable where Supply_No = ?",
                  supply_no);
}

// Finds the newest day by sorting instead of max, so a customer without closings gives no row
// where max would give a null. The un-audit check uses this one.
std::string GetCustomerHReceivableSaveDate(Session& db, std::string_view customer_id) {
    return DateOf(
        db,
        "select top 1 convert(char(10),SaveDate,120) text1 from HReceivable where Customer_ID = ? order by "
        "SaveDate DESC",
        customer_id);
}

// The bill must be dated later than the closing; the closing day itself counts as closed. With a
// closing on the 31st, a bill of the 31st compares as 0 and is refused, and one of the 1st of the
// next month passes.
void CheckBillDateAfterClosing(std::string_view bill_date, std::string_view closing, std::string_view text) {
    // Compared as days, whatever form the day was written in: an empty closing passes every
    // day, and an empty day (a bill that does not exist) is after no closing, not even an empty one.
    if (zucommon::util::CompareClientDays(bill_date, closing) > 0) return;
    // The closing day goes in the middle of the sentence, so `text` has to be its ending and not a
    // full message.
    throw Error("在" + std::string(closing) + std::string(text));
}

// An empty column name in the kind means its bills have no such party, and that check is left out.
// Money closings come before stock closings, and the first one that fails decides the message.
void CheckBillClosings(Session& db, const BillKind& kind, std::string_view bill_date, const ClosingParties& p,
                       bool audit) {
    if (!kind.customer_column.empty())
        CheckBillDateAfterClosing(bill_date, MorvayGetCustomerHReceivableDate(db, p.customer),
                                  kReceivableClosedSave);
    if (!kind.supplier_column.empty())
        CheckBillDateAfterClosing(bill_date, MorvayGetSupplierHPayableDate(db, p.supplier),
                                  kPayableClosedSave);
    // These kinds meet the stock closing at the audit, so a save returns here after the money
    // checks. The audit tests one place, the shop or the warehouse as shop_stock says.
    if (kind.stock_closing_on_audit) {
        if (!audit) return;
        const std::string closing = kind.shop_stock ? MorvayGetCustomerHStockDate(db, p.shop)
                                                    : MorvayGetWarehouseHStockDate(db, p.warehouse);
        CheckBillDateAfterClosing(bill_date, closing, kStockClosedAudit);
        return;
    }
    // For the remaining kinds the stock closings apply to saves and audits alike, with the same
    // text. A kind with both a warehouse and a shop column must pass both.
    if (!kind.warehouse_column.empty())
        CheckBillDateAfterClosing(bill_date, MorvayGetWarehouseHStockDate(db, p.warehouse), kStockClosedSave);
    if (!kind.shop_column.empty())
        CheckBillDateAfterClosing(bill_date, MorvayGetCustomerHStockDate(db, p.shop), kStockClosedSave);
}

StoredBillDate ReadBillClosingParties(Session& db, const BillKind& kind, std::string_view bill_id) {
    StoredBillDate out;
    std::string columns = "convert(char(10)," + std::string(kind.date_column) + ",120) bill_date";
    // The pointers lead into `out`, so filling them fills the result. The order of this list also
    // sets the aliases p0 to p3 in the query.
    const std::pair<std::string_view, std::string*> parties[] = {
        {kind.warehouse_column, &out.parties.warehouse},
        {kind.shop_column, &out.parties.shop},
        {kind.customer_column, &out.parties.customer},
        {kind.supplier_column, &out.parties.supplier}};
    int i = 0;
    for (const auto& party : parties) {
        // A missing column is selected as '' to keep the numbering steady: a kind with just a
        // customer still has it at p2, and p0, p1 and p3 come back empty.
        const std::string column = party.first.empty() ? std::string("''") : std::string(party.first);
        columns += ",rtrim(" + column + ") p" + std::to_string(i++);
    }
    const auto rows = db.Query("select " + columns + " from [" + std::string(kind.header_table) + "] where " +
                                   std::string(kind.bill_id_column) + " = ?" + KindCondition(kind),
                               bill_id);
    // Leaves `found` and the texts at their initial values; callers must test `found` before using
    // the day.
    if (rows.empty()) return out;
    out.found = true;
    out.bill_date = rows[0].Text("bill_date");
    // Counts from 0 again, so each value is read from the alias its column got above.
    i = 0;
    for (const auto& [column, value] : parties)
        *value = rows[0].Text("p" + std::to_string(i++));
    return out;
}

// Tests the day and parties as stored, not as the caller believes them to be, and returns them to
// spare the caller a second read.
StoredBillDate CheckAuditClosings(Session& db, const BillKind& kind, std::string_view bill_id) {
    StoredBillDate stored = ReadBillClosingParties(db, kind, bill_id);
    // A bill deleted since the caller's own checks is not found: its empty day must not meet a
    // closing and answer that closing's text.
    if (!stored.found) throw Error(BillNotFoundText(kind, bill_id));
    CheckBillClosings(db, kind, stored.bill_date, stored.parties, true);
    return stored;
}

const UnauditGuard& GetUnauditGuard(std::string_view bill) {
    for (const UnauditGuard& g : kUnauditGuards)
        if (g.bill == bill) return g;
    // An unknown name throws instead of falling back to some default, so a kind without a row
    // cannot pass with its closings untested.
    throw Error("未知的单据类型: " + std::string(bill));
}

// `party` must fit the guard: a customer number for a receivable closing, a supplier number for a
// payable one.
void CheckUnauditClosings(Session& db, const UnauditGuard& guard, std::string_view bill_date,
                          std::string_view party, std::string_view warehouse) {
    const std::string money = guard.money == MoneyClosing::kReceivable
                                  ? GetCustomerHReceivableSaveDate(db, party)
                                  : MorvayGetSupplierHPayableDate(db, party);
    // Refuses when the closing falls on the bill's day or later. The empty test comes first, so a
    // party never closed passes whatever the bill's day is, even an empty one, which
    // CheckBillDateAfterClosing would refuse.
    if (!money.empty() && zucommon::util::CompareClientDays(money, bill_date) >= 0)
        throw Error(Fill(guard.money_text, money));
    // Bills such as receipts and payments end here, and their `warehouse` is not looked at.
    if (guard.stock_text.empty()) return;
    const std::string stock = GetWarehouseHStockSaveDate(db, warehouse);
    if (!stock.empty() && zucommon::util::CompareClientDays(stock, bill_date) >= 0)
        throw Error(Fill(guard.stock_text, stock));
}

}  // namespace services
