#pragma once

// The handlers of the money bills (services/money_bill.h): one entry of the money-bill table
// and one line per route, as in
//
//   Reply ReceiptAdd(Request& r) { return MoneyBillAdd(r, services::GetMoneyBill("receipt")); }
//
// Add and set: taken keys (none: success without data) → party → day → right → the closing and
// audited tests in the bill's order → the warehouse-retail rule → one transaction (number, row,
// attachments, log). Get trims the number; print data matches it exactly.

#include <string>
#include <string_view>
#include <vector>

#include "services/list_def.h"

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace services {
struct MoneyBill;
}

namespace httpsrv::vantoq {

inline constexpr std::string_view kMoneyPayDatasEmpty = "金额信息不能为空";

Reply MoneyBillGet(Request& r, const services::MoneyBill& bill);
Reply MoneyBillAdd(Request& r, const services::MoneyBill& bill);
Reply MoneyBillSet(Request& r, const services::MoneyBill& bill);
Reply MoneyBillDel(Request& r, const services::MoneyBill& bill);
Reply MoneyBillPrintData(Request& r, const services::MoneyBill& bill);

/// The first-generation list of a money bill: its columns in default order (a JSON array of
/// column definitions, `amount` among them), shown with the amount right only.
struct MoneyListSpec {
    std::string api_name;
    std::string procedure;
    std::string_view columns_json;
    std::vector<std::string> amount_perm_ids;
    std::vector<services::FilterDecl> filters;
    std::vector<std::string> page_columns;
    bool customer_names = false;  // @customer_abbrev_as_name on every call
    bool grid = false;            // showSn and the fixed columns; columns on the first page only
    bool orderby_json = false;
};
services::ListDef MoneyListDef(const MoneyListSpec& spec);
/// A money list: without a `filter` key (or with a null one) nothing filters the bills and no
/// date limit holds; `filter` {} applies the user's earliest visible date.
Reply MoneyListReply(Request& r, const services::ListDef& def);

/// The multi-way adds: one posted row per pay entry of `pay_datas` (the receipt or payment
/// kind), the reserved entries as fee rows, all in one transaction.
enum class MultipayParty { kCustomer, kSupplier };
Reply MoneyMultipayAdd(Request& r, MultipayParty party);

}  // namespace httpsrv::vantoq
