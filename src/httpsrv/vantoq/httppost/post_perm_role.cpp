/*
 * Manages roles and answers which rights a user holds. A role is a perm_role row plus one
 * perm_role_detail row per pair of perm id and rule id; users are tied to roles by ztuser_role,
 * and only enabled roles grant anything. Add, set, delete and state change check the caller's
 * right, write, and call ForgetRights once the write stands. Delete and disable then also end the
 * sessions of users left without an enabled role. The two handlers at the end read the grants for
 * app nodes, where administrators pass without any.
 */
#include "httpsrv/vantoq/httppost/post_perm_role.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "httpsrv/vantoq/httppost/sql/perm_role_rules.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

using common::dbutil::FullTableName;
using common::dbutil::Value;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The lambda runs once, on the first call, and the finished definition is then shared by later
// requests.
const services::ListDef& PermRoleListDef() {
    static const services::ListDef def = [] {
        services::RptFieldMap columns;
        // Only the first entry spells out std::pair: it fixes the element type, and the plain
        // brace pairs after it convert to that.
        for (const auto& [field, title] : {std::pair{"name", "角色名称"},
                                           {"state", "已启用"},
                                           {"remark", "备注信息"},
                                           {"created_at", "创建日期"},
                                           {"updated_at", "修改日期"}}) {
            services::RptFieldDef d;
            d["title"] = title;
            d["field"] = field;
            columns.emplace(field, std::move(d));
        }
        return services::ListDef{
            .api_name = "perm_role.list",
            .procedure = "p_perm_role_list",
            .perm_id = "",
            .columns = std::move(columns),
            .default_items = {"name", "state", "remark", "created_at", "updated_at"},
            .filters = services::PermRoleListFilters(),
            .mode = services::ListMode::kFirstGeneration,
            .page_columns = {"rptid", "id", "ordidx", "name", "isadmin", "remark", "state", "created_at",
                             "updated_at"},
            .malformed_tag_is_none = true,
        };
    }();
    return def;
}

// The keys add and set take: those `fields` names, or all of them (add) / those `data` holds
// (set, which never wipes what it was not given) when `fields` is empty.
std::set<std::string, std::less<>> Chosen(const JsonArray& fields, const JsonObject& data, bool only_sent) {
    std::set<std::string, std::less<>> out;
    // This list limits what a client can write: isadmin is not in it, so naming it in `fields` has
    // no effect. With empty `fields` and only a remark in `data`, add takes all four keys and set
    // takes just the remark.
    for (const char* key : {"name", "remark", "rules_object", "state"}) {
        bool take = false;
        if (fields.empty()) {
            take = !only_sent || data.contains(key);
        } else {
            take = FieldsName(fields, key);
        }
        if (take) out.insert(key);
    }
    return out;
}

// Returns a reference into `data`, or to a lasting static null when the key is missing, so callers
// need no pointer check. `data` must outlive the result.
const Json& Member(const JsonObject& data, std::string_view key) {
    static const Json kNull;
    const Json* v = data.if_contains(key);
    return v ? *v : kNull;
}

// The posted value as a bound parameter: the state is a whole number read as the add reads it
// (its column takes no null), the name and the remark are texts and null stays null.
Value AsSent(const JsonObject& data, std::string_view key) {
    const Json* v = data.if_contains(key);
    if (key == "state") return Value(zucommon::util::ClientLooseInt(v));
    // A remark named in `fields` but posted as null gets here and is written as null, which clears
    // it.
    if (zucommon::util::IsAbsent(v)) return Value();
    return Value(DataLooseText(data, key));
}

// Every (perm id, rule id) pair of `rules_object`, as detail rows of `role_id`.
void ReplaceRules(common::dbutil::Session& tx, std::string_view role_id, const Json& rules) {
    // The old rows go first and the new set is written whole, so no comparison is needed. Call it
    // inside the transaction of the role's own write, or a failed insert would leave the role with
    // part of its rules.
    const std::string detail = FullTableName("perm_role_detail");
    tx.Exec("delete from " + detail + " where role_id = ?", role_id);
    // The delete has already run, so a value that is no object leaves the role without rules.
    if (!rules.is_object()) return;
    for (const auto& [perm_id, ids] : rules.as_object())
        for (const std::string& rule_id : zucommon::util::ClientKeys(perm_id, &ids))
            tx.Exec("insert into " + detail + " (role_id, perm_id, rule_id) values (?, ?, ?)", role_id,
                    std::string(perm_id), rule_id);
}

// The count comes back as text, hence the comparison with "0"; a missing value counts as no role.
bool RoleExists(common::dbutil::Session& db, std::string_view id) {
    return db.QueryScalar("select count(*) from " + FullTableName("perm_role") + " where id = ?", id)
               .value_or("0") != "0";
}

// The grant rule: a detail row of an enabled role the user holds.
std::string GrantedRulesSql(std::string_view what, std::string_view where) {
    // `what` and `where` are pasted into the SQL, so they must be code text with ? marks, never
    // client values. The user id is the first mark and those in `where` follow it. Two roles may
    // grant the same rule, hence distinct.
    return "select distinct " + std::string(what) + " from " + FullTableName("ztuser_role") +
           " a inner join " + FullTableName("perm_role") +
           " b on b.id = a.role_id and b.state = 1 inner join " + FullTableName("perm_role_detail") +
           " c on c.role_id = a.role_id where a.user_id = ? and " + std::string(where);
}

}  // namespace

// Three outcomes: nothing for an unknown user, an error for an inactive one, otherwise whether the
// user is an administrator. Callers must test for the empty result before reading the flag.
std::optional<bool> ActiveUserIsAdmin(common::dbutil::Session& db, std::string_view user_id) {
    const auto rows =
        db.Query("select isadmin, state from " + FullTableName("v_user") + " where id = ?", user_id);
    if (rows.empty()) return std::nullopt;
    // A null state counts as inactive, while a null isadmin below counts as no administrator.
    if (rows[0].IsNull("state") || rows[0].Int("state") != 1) throw Error(std::string(kUserInactiveText));
    return !rows[0].IsNull("isadmin") && rows[0].Bool("isadmin");
}

void BindRecord(const Json& value, AppUserPermRequest& out) {
    zucommon::model::RecordReader r(value, "AppUserPermRequest");
    r.Text("AppID", "app_id", out.AppID, zucommon::model::Need::kRequired);
    r.Finish();
}

void BindRecord(const Json& value, AppsUserPermRuleRequest& out) {
    zucommon::model::RecordReader r(value, "AppsUserPermRuleRequest");
    r.Texts("AppIDs", "app_ids", out.AppIDs, zucommon::model::Need::kRequired);
    r.Text("RuleID", "rule_id", out.RuleID, zucommon::model::Need::kRequired);
    r.Finish();
}

Reply PermRoleList(Request& r) {
    return ListReply(r, PermRoleListDef());
}

// Returns the role with each app node of type 1 and that node's rules as `detail`. An id that
// matches no role still gets the full tree, which suits a form for a new role.
Reply PermRoleGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    auto& db = r.Db();
    const std::string id = zucommon::util::TrimSpace(in.ID);
    const auto role = common::dbutil::BaseSQLRows2JsonArray(
        db.Query("select * from " + FullTableName("perm_role") + " where id = ?", id));
    JsonObject out;
    if (!role.empty() && !zucommon::util::CastString(role[0].at("id")).empty()) {
        out = role[0].as_object();
    } else {
        // Without a stored role the only role field sent is state 1, so the form starts as
        // enabled.
        out["state"] = 1;
    }
    // tree_path appends the node's id to its parent's path: parent_path "1.4" and id "7" give
    // "1.4.7".
    const auto nodes =
        db.Query("select id, name, perm_id, parent_path, parent_path + '.' + id as tree_path from " +
                 FullTableName("app_tree") + " where app_type = 1 order by order_index");
    // The rules of all nodes are read in one query and sorted to their nodes in the loop below,
    // which saves a query per node.
    const auto rules = db.Query(sql::kPermRoleRules, id);
    JsonArray detail;
    for (const auto& node : common::dbutil::BaseSQLRows2JsonArray(nodes)) {
        JsonObject n = node.as_object();
        JsonArray list;
        for (const auto row : rules) {
            // Rules belong to the node whose id equals their app_id. A node without any still gets
            // an empty list.
            if (row.Text("app_id") != zucommon::util::CastString(n.at("id"))) continue;
            JsonObject rule;
            rule["rule_id"] = row.Text("rule_id");
            rule["name"] = row.IsNull("name") ? Json(nullptr) : Json(row.Text("name"));
            // Only the number 1 gives true.
            rule["value"] = row.Int("value") == 1;
            list.push_back(std::move(rule));
        }
        n["rules"] = std::move(list);
        detail.push_back(std::move(n));
    }
    out["detail"] = std::move(detail);
    return Reply::Ok(Json(std::move(out)));
}

Reply PermRoleAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const auto chosen = Chosen(in.Fields, in.Data, false);
    // Reached when `fields` names none of the four keys; nothing is written and the reply is still
    // OK.
    if (chosen.empty()) return Reply::Ok();
    // A name left out of `fields` is treated as blank, so an add with only ["remark"] is refused.
    const std::string name = chosen.contains("name") ? DataLooseText(in.Data, "name") : "";
    if (zucommon::util::IsBlank(name)) throw Error(std::string(kRoleNameEmptyText));
    auto& db = r.Db();
    // The right is checked before the name lookup, so a caller without it does not learn which
    // role names exist.
    r.Require(kPermRole, services::rule::kAdd);
    const std::string table = FullTableName("perm_role");
    // An early refusal that spares the transaction and the lock. It does not settle the matter, as
    // another add may come in between.
    if (db.QueryScalar("select count(*) from " + table + " where name = ?", name).value_or("0") != "0")
        throw Error(std::string(kRoleNameExistsText));
    const std::string remark = chosen.contains("remark") ? DataLooseText(in.Data, "remark") : "";
    // When `fields` is given without state, the role starts as 0, disabled.
    const int64_t state =
        chosen.contains("state") ? zucommon::util::ClientLooseInt(in.Data.if_contains("state")) : 0;
    auto tx = db.Begin();
    // Of two adds with the same name, both may pass the check above. The second waits here until
    // the first is done, and the repeated check then finds the new row.
    common::dbutil::HoldKeyLock(*tx, "perm_role", {name});
    if (tx->QueryScalar("select count(*) from " + table + " where name = ?", name).value_or("0") != "0")
        throw Error(std::string(kRoleNameExistsText));
    // isadmin is fixed at 0, so a role made here is never an administrator role. The output clause
    // returns the new id from the insert itself.
    const auto id =
        tx->QueryScalar("insert into " + table +
                            " (name, remark, state, isadmin, cuserid, uuserid, created_at, updated_at) "
                            "output inserted.id values (?, ?, ?, 0, ?, '', getdate(), getdate())",
                        name, remark, state, r.UserID());
    if (!id) throw Error("perm_role insert gave no id");
    // In the same transaction as the insert, so the role and its rules become visible together.
    if (chosen.contains("rules_object")) ReplaceRules(*tx, *id, Member(in.Data, "rules_object"));
    tx->Commit();
    // Comes after the commit, so that rights read from here on are based on the new rows.
    services::ForgetRights();
    JsonObject out;
    out["id"] = *id;
    return Reply::Ok(Json(std::move(out)));
}

// Changes only the chosen keys. The checks before the transaction refuse bad input early; for a
// rename the name checks are repeated under locks, since the answer may have changed by then.
Reply PermRoleSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    const auto chosen = Chosen(in.Fields, in.Data, true);
    if (chosen.empty()) return Reply::Ok();
    auto& db = r.Db();
    r.Require(kPermRole, services::rule::kSet);
    const std::string table = FullTableName("perm_role");
    if (!RoleExists(db, in.ID)) throw Error(std::string(kRoleNotFoundText));
    // A rename to blanks would leave a role no one can name, as an add refuses.
    if (chosen.contains("name") && zucommon::util::IsBlank(DataLooseText(in.Data, "name")))
        throw Error(std::string(kRoleNameEmptyText));
    // The id condition lets a role be saved under the name it already has.
    if (chosen.contains("name") &&
        db.QueryScalar("select count(*) from " + table + " where name = ? and id <> ?",
                       DataLooseText(in.Data, "name"), in.ID)
                .value_or("0") != "0")
        throw Error(std::string(kRoleNameExistsText));
    // The text and the arguments grow in step. With remark and state chosen the marks stand for
    // user, remark, state and id, in that order. If only the rules were sent, the row still gets
    // its new user and time.
    std::string sql = "update " + table + " set uuserid = ?, updated_at = getdate()";
    std::vector<Value> args{Value(r.UserID())};
    for (const char* key : {"name", "remark", "state"}) {
        if (!chosen.contains(key)) continue;
        sql += std::string(", ") + key + " = ?";
        args.push_back(AsSent(in.Data, key));
    }
    args.emplace_back(in.ID);
    std::string where = " where id = ?";
    auto tx = db.Begin();
    if (chosen.contains("name")) {
        // The role's current name and the new one are held to the end of the write, in one order,
        // and the write names the role by the name it has under that lock: of two renames of one
        // role, the second waits for the first and then renames the role again, as the second of
        // two in a row does. A name another rename gave the role meanwhile is held as well.
        const std::string name = DataLooseText(in.Data, "name");
        // Read through the transaction each time, and an error if the role has been deleted
        // meanwhile.
        const auto current_name = [&] {
            const auto current = tx->QueryScalar("select name from " + table + " where id = ?", in.ID);
            if (!current) throw Error(std::string(kRoleNotFoundText));
            return *current;
        };
        std::string current = current_name();
        common::dbutil::HoldKeyLock(*tx, "perm_role", {current, name});
        // The name may change between reading and locking it. If "A" was read and locked but the
        // role is now "B", "B" is locked and the name read again; the loop ends once the name read
        // is one already held.
        for (std::string now = current_name(); now != current; now = current_name()) {
            common::dbutil::HoldKeyLock(*tx, "perm_role", {now});
            current = now;
        }
        // Repeated under the lock, because a role with the new name may have appeared since the
        // first check.
        if (tx->QueryScalar("select count(*) from " + table + " where name = ? and id <> ?", name, in.ID)
                .value_or("0") != "0")
            throw Error(std::string(kRoleNameExistsText));
        where += " and name = ?";
        // Added last, to match the mark just appended after the id.
        args.emplace_back(current);
    }
    // No row updated means the role is gone, and the error comes before any rule is written, so no
    // detail rows are left for a missing role.
    if (tx->Exec(sql + where, std::move(args)) == 0) throw Error(std::string(kRoleNotFoundText));
    if (chosen.contains("rules_object")) ReplaceRules(*tx, in.ID, Member(in.Data, "rules_object"));
    tx->Commit();
    services::ForgetRights();
    JsonObject out;
    out["id"] = in.ID;
    return Reply::Ok(Json(std::move(out)));
}

namespace {

// The users of the role whom it leaves without an enabled role, once it was deleted or disabled;
// administrators need none and keep their sessions.
std::vector<std::string> UsersLeftWithoutRole(common::dbutil::Session& db, std::string_view role_id) {
    // Run this after the role's change is committed. A deleted role drops out of the inner join
    // and a disabled one fails state = 1, so neither counts as a remaining role. The users are
    // found through ztuser_role, whose rows the delete handler leaves in place. A user with the
    // disabled role 3 and the enabled role 5 is not returned.
    const auto rows =
        db.Query("select distinct a.user_id from " + FullTableName("ztuser_role") +
                     " a where a.role_id = ? and not exists (select 1 from " + FullTableName("ztuser_role") +
                     " b inner join " + FullTableName("perm_role") +
                     " c on c.id = b.role_id where b.user_id = a.user_id and c.state = 1) "
                     "and not exists (select 1 from " +
                     FullTableName("ztuser") + " u where u.id = a.user_id and u.isadmin = 1)",
                 role_id);
    std::vector<std::string> users;
    for (const auto row : rows)
        users.push_back(row.Text("user_id"));
    return users;
}

}  // namespace

Reply PermRoleDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    r.Require(kPermRole, services::rule::kDel);
    auto tx = db.Begin();
    // An id that names no role (also one deleted meanwhile by a delete beside this one) deletes
    // nothing and succeeds.
    tx->Exec("delete from " + FullTableName("perm_role") + " where id = ?", in.ID);
    // Both deletes share a transaction, so no detail rows outlast their role.
    tx->Exec("delete from " + FullTableName("perm_role_detail") + " where role_id = ?", in.ID);
    tx->Commit();
    services::ForgetRights();
    // The query must see the role as already gone; before the commit's delete it would still count
    // as enabled and hide the users affected.
    httpbase::EndSessionsOf(UsersLeftWithoutRole(db, in.ID));
    return Reply::Ok();
}

Reply PermRoleState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    // The target state is passed along because it decides which right the caller needs.
    r.RequireStateRule(kPermRole, in.State);
    // A single statement, so no explicit transaction is opened. Zero rows means the id names no
    // role.
    if (r.Db().Exec("update " + FullTableName("perm_role") +
                        " set state = ?, uuserid = ?, updated_at = getdate() where id = ?",
                    in.State, r.UserID(), in.ID) == 0)
        throw Error(std::string(kRoleNotFoundText));
    services::ForgetRights();
    // Only disabling can take away a user's last enabled role, so enabling skips the query.
    if (in.State == 0) httpbase::EndSessionsOf(UsersLeftWithoutRole(r.Db(), in.ID));
    return Reply::Ok();
}

// Tells the client what the user may do in one app, in one of three shapes: `ignore` for an app
// without a perm id, `isadmin` for an administrator, or the rule ids held, each set to true.
Reply AppUserPermGet(Request& r) {
    const auto in = r.Bind<AppUserPermRequest>();
    auto& db = r.Db();
    const auto perm_id =
        db.QueryScalar("select perm_id from " + FullTableName("app_tree") + " where id = ?", in.AppID);
    if (!perm_id) throw Error(std::string(kAppNotFoundText));
    JsonObject out;
    // An app without a perm id is open to all, so this is answered before the user is looked up.
    if (perm_id->empty()) {
        out["ignore"] = true;
        return Reply::Ok(Json(std::move(out)));
    }
    const auto admin = ActiveUserIsAdmin(db, r.UserID());
    // A user id with no row gets an OK reply without data, not an error.
    if (!admin) return Reply::Ok();
    if (*admin) {
        out["isadmin"] = true;
        return Reply::Ok(Json(std::move(out)));
    }
    // Rules the user lacks are left out instead of being sent as false, so the client has to read
    // a missing key as no.
    for (const auto row : db.Query(GrantedRulesSql("c.rule_id", "c.perm_id = ?"), r.UserID(), *perm_id))
        out[row.Text("rule_id")] = true;
    return Reply::Ok(Json(std::move(out)));
}

// Tells for which of the given apps the user holds one rule. Apps without a perm id count as
// allowed, and those refused are simply missing from the reply.
Reply AppsUserPermRuleGet(Request& r) {
    const auto in = r.Bind<AppsUserPermRuleRequest>();
    auto& db = r.Db();
    const auto admin = ActiveUserIsAdmin(db, r.UserID());
    if (!admin) return Reply::Null();
    JsonObject out;
    // Echoes the ids as the client sent them, without checking that they exist, whereas the last
    // loop returns only ids found in app_tree.
    const auto all = [&] {
        for (const std::string& id : in.AppIDs)
            out[id] = true;
        return Reply::Ok(Json(std::move(out)));
    };
    // The empty list has to leave here too, as "in ()" is not valid SQL.
    if (*admin || in.AppIDs.empty()) return all();
    // One mark per id, so three ids give "?,?,?". The ids themselves are bound, never pasted, and
    // both queries below reuse the marks and values.
    std::string marks;
    std::vector<Value> ids;
    for (const std::string& id : in.AppIDs) {
        marks += marks.empty() ? "?" : ",?";
        ids.emplace_back(id);
    }
    const auto nodes = db.Query(
        "select id, perm_id from " + FullTableName("app_tree") + " where id in (" + marks + ")", ids);
    // If none of the nodes found has a perm id there is nothing to check, and the grant query is
    // saved.
    bool guarded = false;
    for (const auto row : nodes)
        if (!row.IsNull("perm_id") && !row.Text("perm_id").empty()) guarded = true;
    if (!guarded) return all();
    // The order follows the marks: user id, then rule id, then the app ids of the inner select.
    std::vector<Value> args{Value(r.UserID()), Value(in.RuleID)};
    args.insert(args.end(), ids.begin(), ids.end());
    // Perm ids are kept trimmed and in lower case, and looked up the same way below, so "Sale " in
    // one table matches "sale" in the other.
    std::set<std::string, std::less<>> held;
    for (const auto row :
         db.Query(GrantedRulesSql("c.perm_id", "c.rule_id = ? and c.perm_id in (select t.perm_id from " +
                                                   FullTableName("app_tree") + " t where t.id in (" + marks +
                                                   "))"),
                  std::move(args)))
        held.insert(
            common::dbutil::ToLowerAscii(std::string(zucommon::util::TrimBlanks(row.Text("perm_id")))));
    // With app 1 having no perm id, app 2 a held one and app 3 one not held, the reply names apps
    // 1 and 2.
    for (const auto row : nodes) {
        const std::string perm = row.IsNull("perm_id") ? "" : row.Text("perm_id");
        if (perm.empty() ||
            held.contains(common::dbutil::ToLowerAscii(std::string(zucommon::util::TrimBlanks(perm)))))
            out[row.Text("id")] = true;
    }
    return Reply::Ok(Json(std::move(out)));
}

}  // namespace httpsrv::vantoq::httppost
