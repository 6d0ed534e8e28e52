/*
 * Decides whether bills still name a master record. On the later ERP generations the check
 * procedure is asked first and a yes ends the search; any other answer goes on to NamedByBills.
 * CustomerInUse is this path with the customer's names filled in.
 */
#include "services/customer_in_use.h"

#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/text_util.h"

namespace services {

namespace dbutil = common::dbutil;

bool UsedByBills(dbutil::Session& db, const BillUseCheck& check, std::string_view code) {
    if (dbutil::IsVersionMq()) {
        dbutil::Statement st;
        // The procedure and parameter names become SQL text, so a BillUseCheck must hold code
        // constants; only the code is bound.
        st.sql = "declare @used bit; exec dbo." + std::string(check.procedure) + " @" +
                 std::string(check.input) + " = ?, @" + std::string(check.output) +
                 " = @used output; select @used " + std::string(check.alias);
        st.args.emplace_back(code);
        const auto result = db.Run(st);
        // The trailing select gives the last set. A null or unreadable bit counts as no.
        if (!result.sets.empty() && !result.sets.back().empty()) {
            const auto used = result.sets.back().At(0, 0);
            if (used && dbutil::ParseBool(*used).value_or(false)) return true;
        }
    }
    return NamedByBills(db, check.kind, code);
}

bool CustomerInUse(dbutil::Session& db, std::string_view code) {
    static constexpr BillUseCheck kCheck{.procedure = "p_CheckExistsCustomerOfBill",
                                         .input = "Customer_ID",
                                         .output = "IsExistsCustomerOfBill",
                                         .alias = "used",
                                         .kind = NamedKind::kCustomer};
    return UsedByBills(db, kCheck, code);
}

}  // namespace services
