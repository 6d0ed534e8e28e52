#include "httpsrv/vantoq/httppost/basic/post_customer_list.h"

#include <string>

#include "httpsrv/vantoq/query_some.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

// The customers of the ERP that the user's data rights name (one by one or "全部"), kept to the
// operating modes `mode` names.
httpbase::PickerDef CustomerPicker(std::string mode) {
    return {.table = "dbo.Customer",
            .fields = {{"id", "rtrim(Customer_ID)"}, {"abbrev", "Abbrev"}, {"name", "Customer_Na"}},
            .default_keyword_fields = {"id", "abbrev", "name"},
            .default_query_fields = {"id", "abbrev", "name"},
            .default_order = "Customer_ID",
            .extra_condition = std::move(mode),
            .user_condition =
                "exists (select 1 from dbo.RightCust r where r.UserNo = ? "
                "and (r.Customer_ID = dbo.Customer.Customer_ID or r.Customer_ID = N'全部'))"};
}

// The picker of each `opnmodetype` ("1" … "5"); any other value keeps every mode.
const httpbase::PickerDef& CustomerPickerFor(std::string_view opnmodetype) {
    static const httpbase::PickerDef kPickers[] = {
        CustomerPicker(""),
        CustomerPicker("Mathod in (N'自营', N'专柜')"),
        CustomerPicker("Mathod in (N'加盟', N'代理')"),
        CustomerPicker("Mathod in (N'自营', N'专柜', N'加盟', N'代理')"),
        CustomerPicker("Mathod in (N'加盟', N'代理', N'批发')"),
        CustomerPicker("Mathod in (N'批发')"),
    };
    if (opnmodetype.size() == 1 && opnmodetype[0] >= '1' && opnmodetype[0] <= '5')
        return kPickers[opnmodetype[0] - '0'];
    return kPickers[0];
}

}  // namespace

Reply CustomerSome(Request& r) {
    return QuerySome(r, CustomerPickerFor(r.Http().Query("opnmodetype")));
}

}  // namespace httpsrv::vantoq::httppost::basic
