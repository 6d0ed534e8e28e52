#include "services/customer_in_use.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/text_util.h"

namespace services {

namespace dbutil = common::dbutil;

bool UsedByBills(dbutil::Session& db, const BillUseCheck& check, std::string_view code) {
    if (dbutil::IsVersionMq()) {
        dbutil::Statement st;
        st.sql = "declare @used bit; exec dbo." + std::string(check.procedure) + " @" +
                 std::string(check.input) + " = ?, @" + std::string(check.output) +
                 " = @used output; select @used " + std::string(check.alias);
        st.args.emplace_back(code);
        const auto result = db.Run(st);
        if (result.sets.empty() || result.sets.back().empty()) return false;
        const auto used = result.sets.back().At(0, 0);
        return used && dbutil::ParseBool(*used).value_or(false);
    }
    const auto marks = std::count(check.fallback.begin(), check.fallback.end(), '?');
    std::vector<dbutil::Value> args(static_cast<size_t>(marks), dbutil::Value(std::string(code)));
    return db.QueryScalar(check.fallback, std::move(args)).value_or("0") == "1";
}

bool CustomerInUse(dbutil::Session& db, std::string_view code) {
    static constexpr BillUseCheck kCheck{
        .procedure = "p_CheckExistsCustomerOfBill",
        .input = "Customer_ID",
        .output = "IsExistsCustomerOfBill",
        .alias = "used",
        .fallback =
            "select case when exists (select 1 from dbo.Delivery where Customer_ID = ?) "
            "or exists (select 1 from dbo.Sorting where Customer_ID = ?) "
            "or exists (select 1 from dbo.Orders where Customer_ID = ?) "
            "or exists (select 1 from dbo.Payment where Customer_ID = ?) "
            "or exists (select 1 from dbo.ShopTin where Customer_ID = ?) then 1 else 0 end used"};
    return UsedByBills(db, kCheck, code);
}

}  // namespace services
