#pragma once

// Permission rules and the checks that answer whether a user may perform an operation on a
// module. A user holds rule R for perm id P when one of the user's active roles holds (P, R);
// an active administrator holds every rule.

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json_fwd.h"

namespace common::dbutil {
class Session;
}

namespace services {

/// A permission rule id ("get", "add", "show_amount" …).
using PermRuleType = std::string_view;

namespace rule {
inline constexpr PermRuleType kGet = "get";
inline constexpr PermRuleType kDel = "del";
inline constexpr PermRuleType kSet = "set";
inline constexpr PermRuleType kAdd = "add";
inline constexpr PermRuleType kState1 = "state1";
inline constexpr PermRuleType kState0 = "state0";
inline constexpr PermRuleType kPasswd = "passwd";
inline constexpr PermRuleType kCancel = "cancel";
inline constexpr PermRuleType kFinish1 = "finish1";
inline constexpr PermRuleType kFinish0 = "finish0";
inline constexpr PermRuleType kImport = "import";
inline constexpr PermRuleType kExport = "export";
inline constexpr PermRuleType kPrint = "print";
inline constexpr PermRuleType kShowCredit = "show_credit";
inline constexpr PermRuleType kShowReceivableMoney = "show_receivable_money";
inline constexpr PermRuleType kShowPayableMoney = "show_payable_money";
inline constexpr PermRuleType kShowPurchasePrice = "show_purchase_price";
inline constexpr PermRuleType kShowWholePrice = "show_whole_price";
inline constexpr PermRuleType kShowGrossProfit = "show_gross_profit";
inline constexpr PermRuleType kSuperCheck = "super_check";
inline constexpr PermRuleType kShowAmount = "show_amount";
inline constexpr PermRuleType kShowPrice = "show_price";
inline constexpr PermRuleType kHidePrice = "hide_price";
inline constexpr PermRuleType kShopStock = "shop_stock";
inline constexpr PermRuleType kWarehouseStock = "warehouse_stock";
inline constexpr PermRuleType kStock = "stock";
inline constexpr PermRuleType kUsableStock = "usable_stock";
inline constexpr PermRuleType kForwayStock = "forway_stock";
inline constexpr PermRuleType kOnlySelf = "only_self";
inline constexpr PermRuleType kAutoReload = "auto_reload";
inline constexpr PermRuleType kChangeBillDate = "change_bill_date";
inline constexpr PermRuleType kShowSupplierInfo = "show_supplier_info";
inline constexpr PermRuleType kShowPurchInfo = "show_purch_info";
inline constexpr PermRuleType kNavInback = "nav_inback";
inline constexpr PermRuleType kNavRetail = "nav_retail";
inline constexpr PermRuleType kNavPf = "nav_pf";
inline constexpr PermRuleType kNavSalestock = "nav_salestock";
inline constexpr PermRuleType kEditAtt = "edit_att";
inline constexpr PermRuleType kShowRetail = "show_retail";
inline constexpr PermRuleType kShowPf = "show_pf";
inline constexpr PermRuleType kShowPurchase = "show_purchase";
inline constexpr PermRuleType kShowBank = "show_bank";
// The stored key ends in a blank.
inline constexpr PermRuleType kOrderProcessing = "order_processing ";
// Rules callers test that carry no label.
inline constexpr PermRuleType kShowCost = "show_cost";
inline constexpr PermRuleType kShowSupplier = "show_supplier";
inline constexpr PermRuleType kShowQiprice = "show_qiprice";
inline constexpr PermRuleType kShowPuprice = "show_puprice";
inline constexpr PermRuleType kShowBuprice = "show_buprice";
}  // namespace rule

/// The display label of a rule (新增 for "add" …); empty for a rule without one.
std::string_view PermRuleLabel(PermRuleType rule_id);

/// The empty choice of report filter pickers: {"id":"","abbrev":"<空>","name":"<空>"}.
const zucommon::util::JsonObject& EmptyOptionValue();

struct PermCheck {
    bool granted = false;
    bool admin = false;  // the user is an active administrator
};

// Every check throws the database's error unchanged (common::dbutil::DbError). A user id that
// names no active user is simply not granted.

/// The rights of one user as one request needs them. The first check of a module reads, in one
/// query, the user's `v_user` row (when not read yet) and the user's rule rows of that module and
/// of its "<perm id>_list"; later checks of those modules read nothing. Ids compare as the
/// database compares them: ASCII case and trailing blanks ignored. While rights are kept across
/// requests (KeepRightsFor), what an earlier request read within that time is taken from there.
class UserRights {
public:
    explicit UserRights(std::string user_id) : user_id_(std::move(user_id)) {}

    /// Reads what the checks of these modules need and is not held yet (one query, none when all
    /// is held or the user is an administrator or not active).
    void Load(common::dbutil::Session& db, const std::vector<std::string>& perm_ids);
    /// HasPermission.
    PermCheck Has(common::dbutil::Session& db, std::string_view perm_id, PermRuleType rule_id);
    /// HasPermissions.
    PermCheck HasAny(common::dbutil::Session& db, std::string_view perm_id,
                     const std::vector<std::string>& rule_ids);
    /// CheckPermissionEx.
    bool Require(common::dbutil::Session& db, std::string_view perm_id, PermRuleType rule_id,
                 std::string_view label = {});
    /// CheckPermissionBySomePermIdsEx.
    bool RequireAny(common::dbutil::Session& db, const std::vector<std::string>& perm_ids,
                    PermRuleType rule_id, std::string_view label = {});

    const std::string& user_id() const { return user_id_; }

private:
    bool Holds(std::string_view perm_id, std::string_view rule_id) const;
    void TakeKept();
    void Keep() const;

    std::string user_id_;
    bool kept_taken_ = false;                          // the rights kept across requests were consulted
    std::uint64_t generation_ = 0;                     // of the kept rights when consulted
    std::chrono::steady_clock::time_point read_at_{};  // the oldest read these rights hold
    bool user_read_ = false;
    bool active_ = false;
    bool admin_ = false;
    std::map<std::string, std::set<std::string>, std::less<>> rules_;  // folded perm id → folded rule ids
};

/// Keeps what the checks read of a user's rights for this long across requests (0, the default:
/// every request reads for itself). The server's writes of users, roles and role details forget
/// them at once (ForgetRights); a change made outside the server is seen once this time is over.
void KeepRightsFor(std::chrono::milliseconds lifetime);

/// Forgets every kept right; called after a write of users, their roles, roles or role details
/// has committed. A read that began before it keeps nothing of what it read.
void ForgetRights();

/// Lends a request's rights to the checks by user id below (HasPermission and the others) made on
/// this thread while it lives: the hooks of the list, report and picker engines check rights by
/// user id, and each check would otherwise read the user's row and rule rows again. A check for
/// another user id reads for itself, as without a scope; scopes nest.
class RequestRightsScope {
public:
    explicit RequestRightsScope(UserRights& rights);
    ~RequestRightsScope();
    RequestRightsScope(const RequestRightsScope&) = delete;
    RequestRightsScope& operator=(const RequestRightsScope&) = delete;

private:
    UserRights* outer_;
};

/// HasPermission: the user holds the rule for the perm id. `show_amount` is also granted by a
/// grant recorded on "<perm id>_list".
PermCheck HasPermission(common::dbutil::Session& db, std::string_view user_id, std::string_view perm_id,
                        PermRuleType rule_id);

/// HasPermissions: the user holds any one of the rules for the perm id (an empty list grants only
/// an administrator).
PermCheck HasPermissions(common::dbutil::Session& db, std::string_view user_id, std::string_view perm_id,
                         const std::vector<std::string>& rule_ids);

/// HasPermissionByAppID: HasPermission for the perm id that app_tree gives the app id (or
/// "app_" + app id). Throws Error "找不到权限ID，…" when neither has one.
PermCheck HasPermissionByAppID(common::dbutil::Session& db, std::string_view user_id, std::string_view app_id,
                               PermRuleType rule_id);

/// IsAdmin: the user is marked administrator, whatever its state.
bool IsAdmin(common::dbutil::Session& db, std::string_view user_id);

/// CheckPermissionEx: HasPermission, refused with Error "没有<label>权限" (the rule's own label
/// when `label` is empty). Returns the admin flag.
bool CheckPermissionEx(common::dbutil::Session& db, std::string_view user_id, std::string_view perm_id,
                       PermRuleType rule_id, std::string_view label = {});

/// CheckPermissionBySomePermIdsEx: granted when any of the perm ids (tried in order, stopping at
/// the first grant) holds the rule; refused as CheckPermissionEx otherwise. Returns the admin flag.
bool CheckPermissionBySomePermIdsEx(common::dbutil::Session& db, std::string_view user_id,
                                    const std::vector<std::string>& perm_ids, PermRuleType rule_id,
                                    std::string_view label = {});

}  // namespace services
