#pragma once

// Un-audit applications (ERP UnPostApply): a user applies for taking back the audit of a bill, a
// user with the un-audit right processes the application through the routine of its bill kind
// (unaudit_bill.h). Also the list of the bill kinds an application may name and the preview of
// what an un-audit of a bill would remove.

#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/bill_texts.h"

namespace common::dbutil {
class Session;
}

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kPermUnauditApply = "unaudit_apply";

inline constexpr std::string_view kUnauditBillTypeMissingText = "没有配置此单据类型";
inline constexpr std::string_view kUnauditApplyNotFoundText = services::kBillNotFound;

/// The bill detail request of UnauditBillDetailGet.
struct UnauditBillDetailRequest {
    std::string BillTypeID;
    std::string BillCode;
};
void BindRecord(const zucommon::util::Json& value, UnauditBillDetailRequest& out);

/// The name of the bill kind `kind_id` (unaudit_bill_type); Error "没有配置此单据类型" when there is
/// no such kind or its name is empty.
std::string UnauditApplyGetBillType(::common::dbutil::Session& db, std::string_view kind_id);

Reply UnauditApplyList(Request& r);
Reply UnauditApplyGet(Request& r);
Reply UnauditApplyAdd(Request& r);
Reply UnauditApplySet(Request& r);
Reply UnauditApplyDel(Request& r);
Reply UnauditApplyState(Request& r);
Reply UnauditBillTypeList(Request& r);
Reply UnauditBillDetailGet(Request& r);

}  // namespace httpsrv::vantoq::httppost
