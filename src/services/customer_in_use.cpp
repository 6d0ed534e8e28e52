#include "services/customer_in_use.h"

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/text_util.h"

namespace services {

namespace dbutil = common::dbutil;

bool CustomerInUse(dbutil::Session& db, std::string_view code) {
    if (dbutil::IsVersionMq()) {
        dbutil::Statement st;
        st.sql =
            "declare @used bit; exec dbo.p_CheckExistsCustomerOfBill @Customer_ID = ?, "
            "@IsExistsCustomerOfBill = @used output; select @used used";
        st.args.emplace_back(code);
        const auto result = db.Run(st);
        if (result.sets.empty() || result.sets.back().empty()) return false;
        const auto used = result.sets.back().At(0, 0);
        return used && dbutil::ParseBool(*used).value_or(false);
    }
    return db.QueryScalar(
                 "select case when exists (select 1 from dbo.Delivery where Customer_ID = ?) "
                 "or exists (select 1 from dbo.Sorting where Customer_ID = ?) "
                 "or exists (select 1 from dbo.Orders where Customer_ID = ?) "
                 "or exists (select 1 from dbo.Payment where Customer_ID = ?) "
                 "or exists (select 1 from dbo.ShopTin where Customer_ID = ?) then 1 else 0 end used",
                 code, code, code, code, code)
               .value_or("0") == "1";
}

}  // namespace services
