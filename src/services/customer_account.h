#pragma once

// What bill, statement, report and open-API handlers ask about one ERP customer: its operating
// mode, whether it is a walk-in customer, its code and abbreviation, its balance brought forward,
// its receivable at a date and its receivable movement over a period. Every function throws the
// database's error unchanged (common::dbutil::DbError).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

// Customer.Mathod: the operating modes of the ERP.
inline constexpr std::string_view kModeOwnShop = "自营";
inline constexpr std::string_view kModeCounter = "专柜";
inline constexpr std::string_view kModeFranchise = "加盟";
inline constexpr std::string_view kModeAgent = "代理";
inline constexpr std::string_view kModeWholesale = "批发";

struct CustomerInfo {
    std::string Code;    // Customer_ID without trailing blanks
    std::string Abbrev;  // Abbrev without trailing blanks
};

/// The receivable summary of a period, in the order the statement prints it.
struct CustomerReceivableInfo {
    double opening = 0;
    double sales = 0;
    double returns = 0;
    double receipts = 0;
    double fees = 0;
    double closing = 0;
};

/// CustomerOpnModes: the operating modes of a report filter's selector as [{id, name}], both the
/// mode text: 1 self-run, 2 franchise and agent, 3 the four shop modes, 4 franchise, agent and
/// wholesale, 5 wholesale, any other all five.
zucommon::util::JsonArray CustomerOpnModes(int64_t selector);

/// GetCustomerOpnMode: the stored Mathod text, untrimmed; "" when there is no such customer.
std::string GetCustomerOpnMode(common::dbutil::Session& db, std::string_view customer_id);

/// IsSelfCustomer: the customer exists and runs as "自营" or "专柜".
bool IsSelfCustomer(common::dbutil::Session& db, std::string_view customer_id);

/// IsSanke: the id is one of custom.sanke_ids, byte for byte.
bool IsSanke(std::string_view customer_id);

/// GetCustomerInfo: code and abbreviation of the first Customer row with the id. Throws
/// zucommon::util::Error "客户[<id>]不存在" when there is none.
CustomerInfo GetCustomerInfo(common::dbutil::Session& db, std::string_view customer_id);

/// GetCompanyCustomerAccount: the ERP's account of the customer within a company as
/// {begin_amount, current_amount, received_amount, sum_received_amount, end_amount}; an empty
/// object when the ERP procedure returns no row.
zucommon::util::JsonObject GetCompanyCustomerAccount(common::dbutil::Session& db, std::string_view company_id,
                                                     std::string_view customer_id);

/// GetCustomerLastDebt: the balance brought forward at `date_text` for an audited bill (`posted`
/// non-zero and a date given), else at the current local time.
double GetCustomerLastDebt(common::dbutil::Session& db, std::string_view customer_id,
                           std::string_view date_text, int64_t posted);

/// GetCustomerReceivableMoney: the receivable at the cut-off ("YYYY-MM-DD", passed on as given; ""
/// is today): from the ERP's account procedures when custom.use_erp_receivable_fn is on, else from
/// our own procedure for the ERP generation.
double GetCustomerReceivableMoney(common::dbutil::Session& db, std::string_view customer_id,
                                  std::string_view end_date);

/// One bill type's movement of a customer's account over a period.
struct AccountMovement {
    std::string type;  // the ERP's bill type text ("出货", "退货", "回款", "费用" …)
    double amount = 0;
};

/// GetCustomerMovementByType: the period's movement of the customer's account summed by bill type,
/// in the order the database gives the groups: from the ERP view vCustomerAccount on ERP "635" and
/// "820" (bill dates by day, the end day whole), else from the ERP procedure
/// pn_GetCustomerHappenAmount through a work table, in a transaction of its own (a savepoint when
/// `db` is a transaction). The dates go on as given.
std::vector<AccountMovement> GetCustomerMovementByType(common::dbutil::Session& db,
                                                       std::string_view customer_id,
                                                       std::string_view begin_date,
                                                       std::string_view end_date);

/// Fills the new work table `table` ("##" + 32 hexadecimal digits) with the customer's bills of
/// the period (BillID, BillDate, [type], item, quantity, amount, remark, ReceiveType) through the
/// ERP procedure pn_GetCustomerHappenAmount. The table lives on `tx`'s connection only. Throws
/// DbError.
void FillCustomerHappenTable(common::dbutil::Session& tx, const std::string& table,
                             std::string_view customer_id, std::string_view begin_date,
                             std::string_view end_date);

/// GetCustomerReceivableInfo: opening, sales, returns, receipts, fees and closing of the period.
/// Throws zucommon::util::Error before any query when the begin date is not "YYYY-MM-DD" (an
/// empty begin date takes the opening at today). The movement runs in a transaction of its own
/// (a savepoint when `db` is a transaction).
CustomerReceivableInfo GetCustomerReceivableInfo(common::dbutil::Session& db, std::string_view customer_id,
                                                 std::string_view begin_date, std::string_view end_date);

}  // namespace services
