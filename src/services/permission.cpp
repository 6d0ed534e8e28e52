/*
 * Answers whether a user may do something, by rule id on a permission id. Checks that name a user,
 * IsAdmin apart, go through RightsOf, which picks the rights lent to the thread or a reader made
 * for that one call. The reader's Load first takes what the process-wide store holds for the user,
 * then queries only the permission ids it still lacks and puts the result back for later requests.
 * One mutex guards that store, and its generation number stops a read begun before ForgetRights
 * from being put back after it. Ids are folded on storing and on lookup, so both sides must keep
 * doing so.
 */
#include "services/permission.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace services {
namespace {

using common::dbutil::FullTableName;
using common::dbutil::Session;
using common::dbutil::Value;

const std::map<std::string_view, std::string_view, std::less<>>& Labels() {
    static const std::map<std::string_view, std::string_view, std::less<>> kLabels = {
        {rule::kGet, "查看"},
        {rule::kDel, "删除"},
        {rule::kSet, "修改"},
        {rule::kAdd, "新增"},
        {rule::kState1, "审核"},
        {rule::kState0, "反审核"},
        {rule::kPasswd, "修改密码"},
        {rule::kCancel, "作废"},
        {rule::kFinish1, "完成"},
        {rule::kFinish0, "取消完成"},
        {rule::kImport, "导入"},
        {rule::kExport, "导出"},
        {rule::kPrint, "打印"},
        {rule::kShowCredit, "查看信用额度"},
        {rule::kShowReceivableMoney, "查看应收欠款"},
        {rule::kShowPayableMoney, "查看应付欠款"},
        {rule::kShowPurchasePrice, "查看采购价"},
        {rule::kShowWholePrice, "查看批发价"},
        {rule::kShowGrossProfit, "显示毛利"},
        {rule::kSuperCheck, "超级审核"},
        {rule::kShowAmount, "显示金额"},
        {rule::kShowPrice, "显示价格"},
        {rule::kHidePrice, "隐藏价格"},
        {rule::kShopStock, "店铺库存"},
        {rule::kWarehouseStock, "仓库库存"},
        {rule::kStock, "库存"},
        {rule::kUsableStock, "可用库存"},
        {rule::kForwayStock, "在途库存"},
        {rule::kOnlySelf, "只看本人单据"},
        {rule::kAutoReload, "自动载入"},
        {rule::kChangeBillDate, "修改单据日期"},
        {rule::kShowSupplierInfo, "显示厂商信息"},
        {rule::kShowPurchInfo, "显示进货信息"},
        {rule::kNavInback, "跳转进退货"},
        {rule::kNavRetail, "跳转零售"},
        {rule::kNavPf, "跳转批发"},
        {rule::kNavSalestock, "跳转销存表"},
        {rule::kEditAtt, "修改附件"},
        {rule::kShowRetail, "查看零售"},
        {rule::kShowPf, "查看批发"},
        {rule::kShowPurchase, "查看采购"},
        {rule::kShowBank, "显示银行"},
        {rule::kOrderProcessing, "订单处理"},
    };
    return kLabels;
}

// Built before any request is served, so that requests only read them.
[[maybe_unused]] const bool kBuiltAtStart = (Labels(), EmptyOptionValue(), true);

// Ids compare as the database compares them under the ERP's collation.
std::string Fold(std::string_view id) {
    return zucommon::util::FoldId(id);
}

std::string ListPermID(std::string_view perm_id) {
    return std::string(perm_id) + "_list";
}

// An empty label falls back to the rule's own label. A rule absent from Labels has none either,
// and the text is then just "没有权限".
std::string Refusal(PermRuleType rule_id, std::string_view label) {
    return "没有" + std::string(label.empty() ? PermRuleLabel(rule_id) : label) + "权限";
}

// An app id without a row gives an empty string, which HasPermissionByAppID takes as not found.
std::string AppPermID(Session& db, std::string_view app_id) {
    return db.QueryScalar("select perm_id from " + FullTableName("app_tree") + " where id = ?", app_id)
        .value_or(std::string());
}

using RuleMap = std::map<std::string, std::set<std::string>, std::less<>>;

// What an earlier request read of a user's rights.
struct KeptRights {
    std::chrono::steady_clock::time_point read_at;
    bool active = false;
    bool admin = false;
    RuleMap rules;
};

// The rights kept across requests, by folded user id. A write of users or roles raises the
// generation and empties the map; a read that consulted an older generation keeps nothing.
struct RightsStore {
    std::mutex mu;
    // Zero means nothing is taken or kept; it stays so until KeepRightsFor sets a positive
    // lifetime.
    std::chrono::steady_clock::duration lifetime{0};
    std::uint64_t generation = 0;
    // The entries are const and shared, so a reader can go on copying one after it has been erased
    // or replaced here.
    std::unordered_map<std::string, std::shared_ptr<const KeptRights>> users;
};

RightsStore& Store() {
    static RightsStore store;
    return store;
}

// Staff users are few; past this many entries the expired ones go when another is kept.
constexpr size_t kKeptUsersSweep = 1024;

}  // namespace

// A negative lifetime counts as zero and so turns keeping off. Entries kept under the former
// lifetime are dropped, and requests already running cannot put theirs back because the generation
// has moved on.
void KeepRightsFor(std::chrono::milliseconds lifetime) {
    RightsStore& store = Store();
    std::lock_guard lock(store.mu);
    store.lifetime = std::max(lifetime, std::chrono::milliseconds(0));
    ++store.generation;
    store.users.clear();
}

// Clearing alone would not do: a request that queried before the write could still store its old
// rows afterwards. Raising the generation makes Keep turn that request away. Rights a running
// request has already loaded stay as they are.
void ForgetRights() {
    RightsStore& store = Store();
    std::lock_guard lock(store.mu);
    ++store.generation;
    store.users.clear();
}

std::string_view PermRuleLabel(PermRuleType rule_id) {
    const auto it = Labels().find(rule_id);
    return it == Labels().end() ? std::string_view() : it->second;
}

const zucommon::util::JsonObject& EmptyOptionValue() {
    static const zucommon::util::JsonObject kEmpty = {{"id", ""}, {"abbrev", "<空>"}, {"name", "<空>"}};
    return kEmpty;
}

// Takes what an earlier request read within the lifetime, once per request.
void UserRights::TakeKept() {
    // Set before the early returns, so that a miss is not looked up again by the next Load.
    kept_taken_ = true;
    RightsStore& store = Store();
    std::shared_ptr<const KeptRights> kept;
    {
        std::lock_guard lock(store.mu);
        // Noted even when nothing is found, since Keep compares it with the store's generation
        // later.
        generation_ = store.generation;
        if (store.lifetime.count() == 0) return;
        const auto it = store.users.find(Fold(user_id_));
        if (it == store.users.end()) return;
        if (std::chrono::steady_clock::now() - it->second->read_at >= store.lifetime) {
            store.users.erase(it);
            return;
        }
        // Only the pointer is copied under the lock; the rule map, which may be large, is copied
        // after it is released.
        kept = it->second;
    }
    user_read_ = true;
    active_ = kept->active;
    admin_ = kept->admin;
    rules_ = kept->rules;
    // The original read time comes along, so keeping these rights again does not extend their
    // life. Rights read at second 0 with a lifetime of 60 seconds expire at 60, even if more ids
    // were added at 50.
    read_at_ = kept->read_at;
}

// Keeps what this request holds for the next ones, unless users or roles were written since it
// consulted the kept rights (what it read may be from before that write).
void UserRights::Keep() const {
    RightsStore& store = Store();
    std::lock_guard lock(store.mu);
    if (store.lifetime.count() == 0 || store.generation != generation_ || !user_read_) return;
    // Only expired entries go, so the map can grow past the threshold while its entries are fresh.
    if (store.users.size() >= kKeptUsersSweep) {
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(store.users,
                      [&](const auto& kv) { return now - kv.second->read_at >= store.lifetime; });
    }
    // The entry is replaced whole, not merged. When two requests of one user load different ids,
    // the later one wins and the other ids are simply queried again.
    store.users[Fold(user_id_)] =
        std::make_shared<const KeptRights>(KeptRights{read_at_, active_, admin_, rules_});
}

// Makes sure the user's state and the rules of the given ids are in memory, with at most one
// query. Has and HasAny rely on it having run before they read active_, admin_ or rules_.
void UserRights::Load(Session& db, const std::vector<std::string>& perm_ids) {
    if (!kept_taken_) TakeKept();
    // Rules make no difference to an inactive user, who is refused, or to an admin, who is granted
    // everything, so none are read for them.
    if (user_read_ && (!active_ || admin_)) return;
    std::vector<std::string> missing;
    // Each id brings its list id along: "a" asks for "a" and "a_list". Ids already in rules_ are
    // left out, even when their set is empty.
    for (const std::string& perm_id : perm_ids)
        for (std::string id : {perm_id, ListPermID(perm_id)})
            if (!rules_.contains(Fold(id)) && std::find(missing.begin(), missing.end(), id) == missing.end())
                missing.push_back(std::move(id));
    if (user_read_ && missing.empty()) return;

    std::string sql;
    std::vector<Value> args;
    // The user row (k = 1) and the rule rows (k = 2) share one statement when both are needed.
    // Either half can also run alone, so both name the same four columns, with typed nulls where a
    // half has no value. The arguments must follow the order of the question marks: user id, user
    // id again, then the missing ids.
    if (!user_read_) {
        sql =
            "select 1 k, isadmin, cast(null as varchar(100)) perm_id, cast(null as varchar(100)) rule_id "
            "from " +
            FullTableName("v_user") + " where id = ? and state = 1";
        args.emplace_back(user_id_);
    }
    if (!missing.empty()) {
        std::string marks;
        for (size_t i = 0; i < missing.size(); ++i)
            marks += i == 0 ? "?" : ",?";
        if (!sql.empty()) sql += " union all ";
        sql += "select 2 k, cast(null as bit) isadmin, c.perm_id, c.rule_id from " +
               FullTableName("ztuser_role") + " a inner join " + FullTableName("perm_role") +
               " b on a.role_id = b.id inner join " + FullTableName("perm_role_detail") +
               " c on a.role_id = c.role_id where a.user_id = ? and b.state = 1 and c.perm_id in (" + marks +
               ")";
        args.emplace_back(user_id_);
        for (const std::string& id : missing)
            args.emplace_back(id);
    }
    // What is kept is as old as its oldest read.
    if (!user_read_) read_at_ = std::chrono::steady_clock::now();
    const auto rows = db.Query(sql, std::move(args));
    // An empty set records that the id was asked for and gave nothing; without it every check of
    // an ungranted id would query again. This comes after the query, so a throwing query marks
    // nothing as read.
    for (const std::string& id : missing)
        rules_[Fold(id)];
    for (const auto row : rows) {
        // This row comes back only for a user whose state is 1.
        if (row.Int("k") == 1) {
            active_ = true;
            admin_ = row.Bool("isadmin");
        } else if (!row.IsNull("perm_id") && !row.IsNull("rule_id")) {
            rules_[Fold(row.Text("perm_id"))].insert(Fold(row.Text("rule_id")));
        }
    }
    user_read_ = true;
    Keep();
}

// Looks only in memory: false can also mean that the id was never loaded.
bool UserRights::Holds(std::string_view perm_id, std::string_view rule_id) const {
    const auto it = rules_.find(Fold(perm_id));
    return it != rules_.end() && it->second.contains(Fold(rule_id));
}

// An admin is granted any rule, without a look at the rules. The list id tried for kShowAmount is
// already in memory, because Load fetches it with the module's own id.
PermCheck UserRights::Has(Session& db, std::string_view perm_id, PermRuleType rule_id) {
    Load(db, {std::string(perm_id)});
    if (!active_) return {};
    if (admin_) return {true, true};
    // Amounts may be granted on the module or on its list.
    const bool granted =
        Holds(perm_id, rule_id) || (rule_id == rule::kShowAmount && Holds(ListPermID(perm_id), rule_id));
    return {granted, false};
}

// One matching rule is enough. An empty rule list grants nothing except to an admin, and the list
// id is not consulted here.
PermCheck UserRights::HasAny(Session& db, std::string_view perm_id,
                             const std::vector<std::string>& rule_ids) {
    Load(db, {std::string(perm_id)});
    if (!active_) return {};
    if (admin_) return {true, true};
    for (const std::string& r : rule_ids)
        if (Holds(perm_id, r)) return {true, false};
    return {};
}

// The result tells whether the user is an admin, not whether the right is held: false is a granted
// non-admin, and a refusal is thrown.
bool UserRights::Require(Session& db, std::string_view perm_id, PermRuleType rule_id,
                         std::string_view label) {
    const PermCheck check = Has(db, perm_id, rule_id);
    if (!check.granted) throw zucommon::util::Error(Refusal(rule_id, label));
    return check.admin;
}

bool UserRights::RequireAny(Session& db, const std::vector<std::string>& perm_ids, PermRuleType rule_id,
                            std::string_view label) {
    // With no ids to check even an admin is refused, and the database is not asked.
    if (perm_ids.empty()) throw zucommon::util::Error(Refusal(rule_id, label));
    // Loads all ids in one query, so that the Has calls in the loop find everything in memory.
    Load(db, perm_ids);
    for (const std::string& perm_id : perm_ids) {
        const PermCheck check = Has(db, perm_id, rule_id);
        if (check.granted) return check.admin;
    }
    throw zucommon::util::Error(Refusal(rule_id, label));
}

namespace {

// The rights a request lent to this thread (RequestRightsScope), if any.
thread_local UserRights* lent_rights = nullptr;

// Runs a check on the lent rights when they are this user's, else on a reader of its own.
template <class Check>
auto RightsOf(std::string_view user_id, Check&& check) {
    // The ids are compared exactly, without folding. A spelling that differs in case gets its own
    // reader, which can still find the kept rights under the folded id.
    if (lent_rights != nullptr && lent_rights->user_id() == user_id) return check(*lent_rights);
    UserRights own{std::string(user_id)};
    return check(own);
}

}  // namespace

// Only a pointer is held, so the rights must outlive the scope. Scopes may nest: the previous loan
// is remembered and restored, which requires ending them in reverse order on the thread that
// opened them.
RequestRightsScope::RequestRightsScope(UserRights& rights) : outer_(lent_rights) {
    lent_rights = &rights;
}

RequestRightsScope::~RequestRightsScope() {
    lent_rights = outer_;
}

PermCheck HasPermission(Session& db, std::string_view user_id, std::string_view perm_id,
                        PermRuleType rule_id) {
    return RightsOf(user_id, [&](UserRights& rights) { return rights.Has(db, perm_id, rule_id); });
}

PermCheck HasPermissions(Session& db, std::string_view user_id, std::string_view perm_id,
                         const std::vector<std::string>& rule_ids) {
    return RightsOf(user_id, [&](UserRights& rights) { return rights.HasAny(db, perm_id, rule_ids); });
}

// The app id is tried as given, then with "app_" in front: "x" is looked up as "x" and then as
// "app_x". One that already has the prefix fails after the first lookup.
PermCheck HasPermissionByAppID(Session& db, std::string_view user_id, std::string_view app_id,
                               PermRuleType rule_id) {
    std::string perm_id = AppPermID(db, app_id);
    if (perm_id.empty()) {
        if (app_id.starts_with("app_"))
            throw zucommon::util::Error("找不到权限ID，" + zucommon::util::ShownValue(app_id));
        perm_id = AppPermID(db, "app_" + std::string(app_id));
        if (perm_id.empty())
            throw zucommon::util::Error("找不到权限ID，app_" + zucommon::util::ShownValue(app_id));
    }
    return HasPermission(db, user_id, perm_id, rule_id);
}

// Asks the database on each call, using neither the lent nor the kept rights.
bool IsAdmin(Session& db, std::string_view user_id) {
    const auto rows = db.Query(
        "select count(*) int1 from " + FullTableName("v_user") + " where id = ? and isadmin = 1", user_id);
    return !rows.empty() && rows[0].Int("int1") > 0;
}

bool CheckPermissionEx(Session& db, std::string_view user_id, std::string_view perm_id, PermRuleType rule_id,
                       std::string_view label) {
    return RightsOf(user_id, [&](UserRights& rights) { return rights.Require(db, perm_id, rule_id, label); });
}

bool CheckPermissionBySomePermIdsEx(Session& db, std::string_view user_id,
                                    const std::vector<std::string>& perm_ids, PermRuleType rule_id,
                                    std::string_view label) {
    return RightsOf(user_id,
                    [&](UserRights& rights) { return rights.RequireAny(db, perm_ids, rule_id, label); });
}

}  // namespace services
