/*
 * Defines user accounts, their credentials and the role tables that grant permissions. The tables
 * link by id values: ztuser_role ties a user to roles, and perm_role_detail ties a role to
 * permissions and rules. No foreign keys are declared in these schemas, so code that deletes a
 * user or role must take care of the dependent rows itself. Each schema is built once, on first
 * use, and shared from then on.
 */
#include "dbmodel/users.h"

#include "dbmodel/schema_util.h"

namespace dbmodel {

using common::dbutil::Col;
using detail::kNewIdExpr;

namespace {

// A free function, so that ZtUser and ZtUserEx build on one column list and a column added here
// reaches both.
const RecordSchema& ZtUserSchema() {
    using R = ZtUser;
    // The 24 columns listed become 28 with the audit group. Left out of an insert, can_login and
    // isadmin become 0 and max_login_count 1, so a new account gets neither login nor admin rights
    // unless the insert asks for them. The four work columns hold at most five characters each.
    // The id has no default and must come from the caller.
    static const RecordSchema s{
        "ztuser", detail::WithAudit<R>({
                      Col<&R::id>("id").Type("varchar(100)").Key(),
                      Col<&R::email>("email").Type("varchar(300)").Index(),
                      Col<&R::gender>("gender").NotNull().Default("0"),
                      Col<&R::avatar_url>("avatar_url"),
                      Col<&R::static_file_id>("static_file_id").NotNull().Default("''").Index(),
                      Col<&R::can_login>("can_login").NotNull().Default("0"),
                      Col<&R::bill_goods_manual_load>("bill_goods_manual_load").NotNull().Default("0"),
                      Col<&R::add_bill_page_id>("add_bill_page_id"),
                      Col<&R::default_customer_id>("default_customer_id"),
                      Col<&R::default_warehouse_id>("default_warehouse_id"),
                      Col<&R::default_supplier_id>("default_supplier_id"),
                      Col<&R::bind_pf_salesman_id>("bind_pf_salesman_id"),
                      Col<&R::mobile_ui_id>("mobile_ui_id"),
                      Col<&R::mobile_ui_list>("mobile_ui_list"),
                      Col<&R::custom_ui_id>("custom_ui_id"),
                      Col<&R::isadmin>("isadmin").NotNull().Default("0"),
                      Col<&R::max_login_count>("max_login_count").NotNull().Default("1"),
                      Col<&R::remark>("remark"),
                      Col<&R::work1b>("work1b").Type("varchar(5)"),
                      Col<&R::work1e>("work1e").Type("varchar(5)"),
                      Col<&R::work2b>("work2b").Type("varchar(5)"),
                      Col<&R::work2e>("work2e").Type("varchar(5)"),
                      Col<&R::position>("position").NotNull().Default("0"),
                      Col<&R::superior_id>("superior_id").Index(),
                  })};
    return s;
}

}  // namespace

const RecordSchema& ZtUser::Schema() const {
    return ZtUserSchema();
}

const RecordSchema& ZtUserEx::Schema() const {
    using R = ZtUserEx;
    // code, name, mobile and state are not columns of ztuser, so they are declared just for the
    // extended record. Adding them to ZtUserSchema() instead would make them part of the plain
    // table's definition.
    static const RecordSchema s = RecordSchema::Extend(ZtUserSchema(), {
                                                                           Col<&R::code>("code"),
                                                                           Col<&R::name>("name"),
                                                                           Col<&R::mobile>("mobile"),
                                                                           Col<&R::state>("state"),
                                                                       });
    return s;
}

const RecordSchema& ZtUserAuth::Schema() const {
    using R = ZtUserAuth;
    // The key is userid with typ, so a user can have several credentials but one of each typ.
    // NoJson() is set on every column except userid, to keep uid and credential out of the
    // record's JSON form. The mark works column by column: a new column needs its own NoJson() to
    // stay out as well.
    static const RecordSchema s{
        "ztuser_auth",
        {
            Col<&R::userid>("userid").Type("varchar(100)").Key().NotNull(),
            Col<&R::typ>("typ").Key().Default("0").NoJson(),
            Col<&R::uid>("uid").NotNull().NoJson(),
            Col<&R::credential>("credential").NotNull().NoJson(),
            Col<&R::state>("state").NotNull().Default("0").NoJson(),
            Col<&R::created_at>("created_at").NotNull().DefaultExpr("getdate()").NoJson(),
            Col<&R::updated_at>("updated_at").AutoNow().NoJson(),
        }};
    return s;
}

const RecordSchema& ZtUserRole::Schema() const {
    using R = ZtUserRole;
    // The whole row is the key: a user can hold many roles, but inserting the same pair twice
    // fails. With no other column to update, changing a role means deleting one row and inserting
    // another.
    static const RecordSchema s{"ztuser_role",
                                {
                                    Col<&R::user_id>("user_id").Type("varchar(100)").Key(),
                                    Col<&R::role_id>("role_id").Key(),
                                }};
    return s;
}

const RecordSchema& PermRule::Schema() const {
    using R = PermRule;
    // Unlike perm_role, this table generates no id, so rules are inserted under ids the caller
    // chooses.
    static const RecordSchema s{"perm_rule",
                                {
                                    Col<&R::id>("id").Type("varchar(100)").Key(),
                                    Col<&R::name>("name").NotNull(),
                                    Col<&R::order_index>("order_index").NotNull().Default("0"),
                                }};
    return s;
}

const RecordSchema& PermRole::Schema() const {
    using R = PermRole;
    // The database makes the id when an insert omits it, as 32 characters without hyphens. Five
    // columns and the audit group give nine.
    static const RecordSchema s{"perm_role",
                                detail::WithAudit<R>({
                                    Col<&R::id>("id").Type("char(32)").Key().DefaultExpr(kNewIdExpr),
                                    Col<&R::name>("name").NotNull().Index(),
                                    Col<&R::isadmin>("isadmin").NotNull().Default("0"),
                                    Col<&R::remark>("remark"),
                                    Col<&R::state>("state").NotNull().Default("0"),
                                })};
    return s;
}

const RecordSchema& PermRoleDetail::Schema() const {
    using R = PermRoleDetail;
    // With rule_id in the key, one role can hold the same permission under two rules as two rows.
    // A lookup by role_id and perm_id must therefore expect more than one result.
    static const RecordSchema s{"perm_role_detail",
                                {
                                    Col<&R::role_id>("role_id").Key().NotNull(),
                                    Col<&R::perm_id>("perm_id").Key().NotNull(),
                                    Col<&R::rule_id>("rule_id").Key().NotNull(),
                                }};
    return s;
}

}  // namespace dbmodel
