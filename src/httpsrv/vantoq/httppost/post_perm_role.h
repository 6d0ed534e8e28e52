#pragma once

// Permission roles with their rules, and the two rule queries of the app menu.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

namespace common::dbutil {
class Session;
}

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kPermRole = "perm_role";
inline constexpr std::string_view kRoleNameEmptyText = "角色名称不能为空";
inline constexpr std::string_view kRoleNameExistsText = "角色名称已经存在";
inline constexpr std::string_view kRoleNotFoundText = "角色信息不存在";
inline constexpr std::string_view kAppNotFoundText = "应用不存在";
inline constexpr std::string_view kUserInactiveText = "操作员员工还未启用";

/// The caller's v_user row: nullopt without one; Error "操作员员工还未启用" unless its state is 1.
/// True for an administrator. The menus read the caller the same way.
std::optional<bool> ActiveUserIsAdmin(::common::dbutil::Session& db, std::string_view user_id);

/// Body of /app_user_perm.get.
struct AppUserPermRequest {
    std::string AppID;
};
void BindRecord(const zucommon::util::Json& value, AppUserPermRequest& out);

/// Body of /apps_user_perm_rule.get.
struct AppsUserPermRuleRequest {
    std::vector<std::string> AppIDs;
    std::string RuleID;
};
void BindRecord(const zucommon::util::Json& value, AppsUserPermRuleRequest& out);

Reply PermRoleList(Request& r);
Reply PermRoleGet(Request& r);
Reply PermRoleAdd(Request& r);
Reply PermRoleSet(Request& r);
Reply PermRoleDel(Request& r);
Reply PermRoleState(Request& r);
/// The rules the caller holds on one app node: {ignore} for an unguarded node, {isadmin}, or the
/// rule ids as keys.
Reply AppUserPermGet(Request& r);
/// The nodes among `app_ids` on which the caller holds `rule_id`, as keys.
Reply AppsUserPermRuleGet(Request& r);

}  // namespace httpsrv::vantoq::httppost
