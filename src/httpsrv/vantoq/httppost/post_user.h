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
inline constexpr std::string_view kStaffUserInUseText = "员工已经被使用，不能被删除";
inline constexpr std::string_view kStaffUserRenamedInUseText = "员工已经被使用，不能修改员工编号";
inline constexpr std::string_view kDemoUserDelText = "演示模式不允许删除演示员工信息";
inline constexpr std::string_view kDelSelfText = "不能自己删除自己";
/// The permission module of the user maintenance.
inline constexpr std::string_view kPermStaff = "staff";

/// The list of staff users as a first-generation list.
const services::ListDef& UserListDef();

Reply UserList(Request& r);
Reply UserGet(Request& r);
Reply UserAdd(Request& r);
Reply UserSet(Request& r);
Reply UserDel(Request& r);
Reply UserState(Request& r);

}  // namespace httpsrv::vantoq::httppost
