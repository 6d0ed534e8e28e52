#pragma once

// The staff users: ERP operators ([Right]) with their profile rows (ztuser), roles and shops.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace services {
struct ListDef;
}

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kStaffUserNotFoundText = "员工信息不存在";

/// The list of staff users as a first-generation list.
const services::ListDef& UserListDef();

Reply UserList(Request& r);
Reply UserGet(Request& r);

}  // namespace httpsrv::vantoq::httppost
