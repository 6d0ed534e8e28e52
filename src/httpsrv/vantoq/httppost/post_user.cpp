/*
 * Reads and writes staff users, each kept as an ERP operator row in dbo.[Right] plus a ztuser
 * profile row and ztuser_role links. A constant field table is turned into a MasterDef, and the
 * add, set and delete requests hand that definition to the shared master record routines, while
 * get and state run their own SQL. Each handler that writes calls ForgetRights after its write.
 * Set, delete and state then end the user's sessions when the stored result no longer lets that
 * user go on under the old number.
 */
#include "httpsrv/vantoq/httppost/post_user.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/master_record.h"
#include "services/permission.h"
#include "services/references.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

using common::dbutil::FullTableName;
using services::MasterConv;
using services::MasterField;
using services::MasterFieldKind;
using services::MasterWrite;
using zucommon::util::Json;
using zucommon::util::JsonObject;

// Conversions shared by the field table: kText is the default of a profile column on add, kAsSent
// is what Profile uses for each set.
constexpr MasterWrite kText{.conv = MasterConv::kText};
constexpr MasterWrite kAsSent{.conv = MasterConv::kAsSent};

// A profile column: text on add (null gives ''), as posted on set; `keep` for the NOT NULL
// columns, which a set that lacks the value leaves as stored.
constexpr MasterField Profile(std::string_view field, MasterWrite add = kText, bool keep = false) {
    // Field and column share one name here. No `erp` column is given, which sets these entries
    // apart from name, mobile and state, which live in the operator row.
    return MasterField{.field = field, .own = field, .add = add, .set = kAsSent, .set_keeps_missing = keep};
}

// The ERP operator row [Right] and the profile ztuser; the roles are the user's link rows.
constexpr MasterField kUserFields[] = {
    {.field = "code",
     .set = {.conv = MasterConv::kText, .empty_text = "员工编号不能为空"},
     .kind = MasterFieldKind::kCode},
    {.field = "name",
     .erp = "UserName",
     .add = kText,
     .set = {.conv = MasterConv::kText, .empty_text = "员工姓名不能为空"}},
    {.field = "mobile", .erp = "MobileTel", .add = kText, .set = kText},
    {.field = "state",
     .erp = "ShutOut",
     .add = {.conv = MasterConv::kOffUnlessNonZero},
     .set = {.conv = MasterConv::kOffUnlessOne}},
    {.field = "role_ids", .kind = MasterFieldKind::kTags},
    Profile("email"),
    Profile("remark"),
    Profile("avatar_url"),
    Profile("static_file_id", kText, true),
    Profile("add_bill_page_id"),
    Profile("default_customer_id"),
    Profile("default_warehouse_id"),
    Profile("default_supplier_id"),
    Profile("bill_goods_manual_load", {.conv = MasterConv::kBool}, true),
    Profile("isadmin", {.conv = MasterConv::kBool}, true),
    // 0 is stored as the column's default.
    Profile("max_login_count", {.conv = MasterConv::kNumber, .fallback = "1"}, true),
    Profile("mobile_ui_id"),
    Profile("custom_ui_id"),
    Profile("mobile_ui_list"),
    Profile("bind_pf_salesman_id"),
    {.field = "position",
     .own = "position",
     .add = {.conv = MasterConv::kNumber},
     .set = {.conv = MasterConv::kNumber},
     .set_keeps_missing = true},
    Profile("superior_id"),
    Profile("work1b"),
    Profile("work1e"),
    Profile("work2b"),
    Profile("work2e"),
};

// The new operator's other ERP columns.
constexpr services::MasterFixedColumn kUserAddFixed[] = {
    {"Password", "''"},   {"region", "''"},      {"company_id", "''"},
    {"customerid", "''"}, {"Description", "''"}, {"MobileTelType", "N'手机'"},
    {"TranSet", "0"},     {"Rebate", "1"},
};

// The ERP data rights that hold a user's number, with their value column.
constexpr std::pair<std::string_view, std::string_view> kRightTables[] = {
    {"dbo.RightCust", "Customer_ID"},
    {"dbo.RightWare", "Warehouse_No"},
    {"dbo.[rightsupply]", "Supply_No"},
    {"dbo.[RightBrand]", "Brand"},
};

// The switches that give a new user every customer, warehouse, supplier or brand.
void AddAllRights(common::dbutil::Session& tx, std::string_view code, std::string_view) {
    // The flags pair with kRightTables by index, so both lists must keep the order customer,
    // warehouse, supplier, brand. With only the second flag on, i = 1 writes one row to
    // dbo.RightWare with Warehouse_No 全部. Reordering one list alone would grant a different right
    // than the one configured.
    const auto& c = common::config::ReadConfig().custom;
    const bool grants[] = {c.add_all_customer_perm_when_add_user, c.add_all_warehouse_perm_when_add_user,
                           c.add_all_supplier_perm_when_add_user, c.add_all_brand_perm_when_add_user};
    // A single row holding 全部 stands for the whole set, so nothing is inserted per customer or
    // warehouse. Table and column names are constants from kRightTables; the user number goes in
    // as a parameter.
    for (size_t i = 0; i < std::size(kRightTables); ++i)
        if (grants[i])
            tx.Exec("insert into " + std::string(kRightTables[i].first) + " (UserNo, " +
                        std::string(kRightTables[i].second) + ") values (?, N'全部')",
                    code);
}

// Whether a bill names the user (the bills show their maker by name, and the lists give a user the
// bills it made): the next user of the code would take them over.
bool UserOfBill(common::dbutil::Session& db, std::string_view code) {
    // Used twice: UserDef sets it as in_use, next to the text for a refused renumbering, and
    // UserDel passes it with the text for a refused delete.
    return services::NamedByBills(db, services::NamedKind::kUser, code);
}

// Builds the definition around a given field list, so that the normal and the demo user differ in
// their fields alone. A span owns nothing: both callers pass storage of static lifetime, and a
// local vector would leave a kept view dangling.
constexpr services::MasterDef UserDef(std::span<const MasterField> fields) {
    return services::MasterDef{
        .perm_id = kPermStaff,
        .erp_table = "dbo.[Right]",
        .erp_key = "UserNo",
        .erp_name = "UserName",
        .own_table = "ztuser",
        .view = "v_user",
        .fields = fields,
        .add_fixed = kUserAddFixed,
        .tag_table = "ztuser_role",
        .tag_owner = "user_id",
        .code_empty_text = "员工编号不能为空",
        .name_empty_text = "员工名称不能为空",
        .code_exists_text = "员工编号已经存在",
        .name_exists_text = "员工名称已经存在",
        .not_found_text = kStaffUserNotFoundText,
        .renamed_in_use_text = kStaffUserRenamedInUseText,
        .named_kind = services::NamedKind::kUser,
        .in_use = UserOfBill,
        .after_add = AddAllRights,
        .tag_id_column = "role_id",
        .tag_rows_audited = false,
        // What names the user and is its own goes with it (services/references.h).
        .after_delete =
            [](common::dbutil::Session& tx, std::string_view code) {
                services::ClearReferencesOfGone(tx, services::NamedKind::kUser, code);
            },
        .reading = services::MasterReading::kLoose,
    };
}

const services::MasterDef& User() {
    // Built once on first use and shared by all requests, so it has to stay const.
    static const services::MasterDef def = UserDef(kUserFields);
    return def;
}

// The demo user keeps its state and administrator flag whatever a set posts.
const services::MasterDef& DemoUser() {
    // Filtered from kUserFields rather than written out again, so a field added there reaches the
    // demo user too. It is declared before `def` because `def` is built from a view of it.
    static const std::vector<MasterField> fields = [] {
        std::vector<MasterField> out;
        for (const MasterField& f : kUserFields)
            if (f.field != "state" && f.field != "isadmin") out.push_back(f);
        return out;
    }();
    static const services::MasterDef def = UserDef(fields);
    return def;
}

// False for each id when demo mode is off, even if demo_user_id is configured. The comparison is
// exact, with no trimming or case folding.
bool IsDemoUser(std::string_view id) {
    const auto& extra = common::config::ReadConfig().extra;
    return extra.is_demo && id == extra.demo_user_id;
}

// The reply body of add and set, for example {"id": "1001"}, carrying the number the record has
// after the write.
Json IdOf(std::string_view id) {
    JsonObject o;
    o["id"] = id;
    return Json(std::move(o));
}

// Whether a set writes `field`: the one `fields` names, or with an empty `fields` one `data` holds.
bool SetTakes(const zucommon::model::SetData& in, std::string_view field) {
    // A non-empty Fields decides alone. With Fields naming only "name" and Data holding name and
    // mobile, mobile is not taken; with Fields empty, both are. A field that Fields names counts
    // as taken even when Data lacks it.
    if (in.Fields.empty()) return in.Data.contains(field);
    if (FieldsName(in.Fields, field)) return true;
    return false;
}

// A user may set the own custom UI without the staff right, when that is all the request takes.
bool OwnCustomUiOnly(const zucommon::model::SetData& in, std::string_view caller) {
    // The exemption covers the caller's own record only.
    if (in.ID != caller) return false;
    // Collects what the request takes from the whole field table, since one further field is
    // enough to need the staff right. Data with just custom_ui_id qualifies; adding email makes
    // two entries and does not.
    std::vector<std::string> taken;
    for (const MasterField& f : kUserFields) {
        if (SetTakes(in, f.field)) taken.emplace_back(f.field);
    }
    if (taken.size() != 1 || taken[0] != "custom_ui_id") return false;
    // An empty value is not exempt, so clearing the custom UI takes the staff right.
    return !DataText(in.Data, "custom_ui_id").empty();
}

// Whether the user, as a committed write left it, may no longer work: no operator row, shut out, or
// (when the write set its roles) no enabled role while not an administrator, who needs none.
bool LockedOut(common::dbutil::Session& db, std::string_view user_id, bool roles_written) {
    // The left join keeps an operator without a profile row in the result, with isadmin read as 0.
    // The role count includes enabled roles only (state 1), and a null ShutOut counts as not shut
    // out.
    const auto rows = db.Query(
        "select isnull(a.ShutOut, 0) shut_out, isnull(u.isadmin, 0) isadmin, (select count(*) from " +
            FullTableName("ztuser_role") + " b inner join " + FullTableName("perm_role") +
            " c on c.id = b.role_id where b.user_id = a.UserNo and c.state = 1) roles from dbo.[Right] a "
            "left join " +
            FullTableName("ztuser") + " u on u.id = a.UserNo where a.UserNo = ?",
        user_id);
    if (rows.empty() || rows[0].Bool("shut_out")) return true;
    // Example: a user whose two roles are both disabled has a count of 0 and is locked out if this
    // write set the roles. When the write touched only the state, the same user is not, because
    // the roles are then left out of the judgement.
    return roles_written && !rows[0].Bool("isadmin") && rows[0].Int("roles") == 0;
}

// Maps each list column to its title. The map key and the "field" entry carry the same name.
services::RptFieldMap UserColumns() {
    services::RptFieldMap m;
    // The first entry is spelled std::pair so that the element type of the list can be deduced;
    // the bare braces after it convert to that type.
    for (const auto& [field, title] : {std::pair{"avatar_url", "员工头像"},
                                       {"code", "员工编号"},
                                       {"name", "员工姓名"},
                                       {"state", "已启用"},
                                       {"email", "电子邮箱"},
                                       {"mobile", "手机号码"},
                                       {"remark", "备注信息"},
                                       {"created_at", "创建日期"},
                                       {"updated_at", "修改日期"}}) {
        services::RptFieldDef d;
        d["title"] = title;
        d["field"] = field;
        m.emplace(field, std::move(d));
    }
    return m;
}

}  // namespace

const services::ListDef& UserListDef() {
    // default_items repeats the nine keys of UserColumns. page_columns adds rptid, id, ordidx and
    // roles, which have no title there, so a new visible column needs an entry in all three
    // places.
    static const services::ListDef def{
        .api_name = "user.list",
        .procedure = "p_user_list",
        .perm_id = "",
        .columns = UserColumns(),
        .default_items = {"avatar_url", "code", "name", "state", "email", "mobile", "remark", "created_at",
                          "updated_at"},
        .filters = services::UserListFilters(),
        .mode = services::ListMode::kFirstGeneration,
        .page_columns = {"rptid", "id", "ordidx", "code", "name", "email", "mobile", "avatar_url", "state",
                         "remark", "created_at", "updated_at", "roles"},
        .malformed_tag_is_none = true,
    };
    return def;
}

Reply UserList(Request& r) {
    return ListReply(r, UserListDef());
}

// Returns the v_user row extended with the page to open, the roles and the shops. The later
// queries use the id read from the row, so they work the same whether the request named a code or
// an id.
Reply UserGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    auto& db = r.Db();
    // A code wins when both are sent. The id is trimmed before the lookup, the code is used as
    // posted.
    const bool by_code = !in.Code.empty();
    const std::string key = by_code ? in.Code : zucommon::util::TrimSpace(in.ID);
    const auto rows = db.Query("select top 1 a.*, t.name as add_bill_page_name from " +
                                   FullTableName("v_user") + " a left join " + FullTableName("app_tree") +
                                   " t on t.app_page_name = a.add_bill_page_id where " +
                                   (by_code ? "a.code = ?" : "a.id = ?"),
                               key);
    if (rows.empty()) throw zucommon::util::Error(std::string(kStaffUserNotFoundText));
    JsonObject user = common::dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    const std::string user_id = rows[0].Text("id");

    // Null and empty both come out as "no page" and leave dest_add_bill_page_id empty.
    const std::string page =
        rows[0].IsNull("add_bill_page_id") ? std::string() : rows[0].Text("add_bill_page_id");
    std::string dest;
    if (!page.empty()) {
        // The page tree may redirect the page: if the row of page A names B, the result is B.
        // Without a row, or with a null or empty value, it stays A.
        const auto own = db.QueryScalar(
            "select top 1 add_bill_page_id from " + FullTableName("app_tree") + " where app_page_name = ?",
            page);
        dest = own && !own->empty() ? *own : page;
    }
    user["dest_add_bill_page_id"] = dest;
    user["bind_salesman_id"] = user.at("id");
    // Disabled roles are listed too, as there is no condition on the state here, unlike the count
    // in LockedOut.
    user["roles"] = common::dbutil::BaseSQLRows2JsonArray(
        db.Query("select b.id, b.name from " + FullTableName("ztuser_role") + " a inner join " +
                     FullTableName("perm_role") + " b on b.id = a.role_id where a.user_id = ?",
                 user_id));
    // The column name cannot be a query parameter, so it is picked from two literals; no request
    // text gets into the SQL.
    const std::string shop_name =
        common::config::ReadConfig().custom.customer_abbrev_as_name ? "Abbrev" : "Customer_Na";
    user["shops"] = common::dbutil::BaseSQLRows2JsonArray(db.Query(
        "select b.Customer_ID as id, b.[" + shop_name + "] as name from " + FullTableName("shop_user") +
            " a inner join dbo.Customer b on b.Customer_ID = a.shop_id where a.user_id = ?",
        user_id));
    return Reply::Ok(Json(std::move(user)));
}

// The right test is passed as a callback, so MasterAdd decides at which point it runs. Without a
// returned code the reply is a plain success with no id.
Reply UserAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const auto code = services::MasterAdd(r.Db(), User(), in.Fields, in.Data, r.UserID(),
                                          [&] { r.Require(kPermStaff, services::rule::kAdd); });
    services::ForgetRights();
    return code ? Reply::Ok(IdOf(*code)) : Reply::Ok();
}

Reply UserSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    // Settled before the write, from the request alone, and read by the callback below.
    const bool exempt = OwnCustomUiOnly(in, r.UserID());
    // For the demo user the shorter definition applies, so a posted state or isadmin is not among
    // the fields to write.
    const auto code = services::MasterSet(r.Db(), IsDemoUser(in.ID) ? DemoUser() : User(), in.ID, in.Fields,
                                          in.Data, r.UserID(), [&] {
                                              if (!exempt) r.Require(kPermStaff, services::rule::kSet);
                                          });
    services::ForgetRights();
    // The sessions carry the number the user signed on with: a new number ends them too.
    const bool roles_written = SetTakes(in, "role_ids");
    // LockedOut runs only when the number is unchanged and roles or state were taken; it reads the
    // stored row, so a demo user's dropped state does no harm. Renumbering 1001 to 1002 ends the
    // sessions of 1001 without that query, and a set of just the email ends none. The old number
    // is passed because the sessions carry it.
    if (code && (zucommon::util::FoldId(*code) != zucommon::util::FoldId(in.ID) ||
                 ((roles_written || SetTakes(in, "state")) && LockedOut(r.Db(), *code, roles_written))))
        httpbase::EndSessionsOf({in.ID});
    return code ? Reply::Ok(IdOf(*code)) : Reply::Ok();
}

// The refusals for the demo user and for oneself come before the right test, so a caller without
// the delete right gets those texts too.
Reply UserDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    if (IsDemoUser(in.ID)) throw zucommon::util::Error(std::string(kDemoUserDelText));
    if (in.ID == r.UserID()) throw zucommon::util::Error(std::string(kDelSelfText));
    r.Require(kPermStaff, services::rule::kDel);
    services::MasterDelete(r.Db(), User(), in.ID, {UserOfBill, kStaffUserInUseText});
    services::ForgetRights();
    // Reached only after MasterDelete has returned, so a refused delete that throws leaves the
    // user signed on.
    httpbase::EndSessionsOf({in.ID});
    return Reply::Ok();
}

// State is the reverse of the stored flag: 0 writes ShutOut 1, other values write 0. An update
// that hits no row is reported as a missing user, before rights are forgotten or sessions ended.
Reply UserState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    r.RequireStateRule(kPermStaff, in.State);
    if (r.Db().Exec("update dbo.[Right] set ShutOut = ? where UserNo = ?", in.State == 0 ? 1 : 0, in.ID) == 0)
        throw zucommon::util::Error(std::string(kStaffUserNotFoundText));
    services::ForgetRights();
    if (in.State == 0) httpbase::EndSessionsOf({in.ID});
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq::httppost
