#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/dbutil/record.h"

namespace dbmodel {

using common::dbutil::DateTime;
using common::dbutil::IDBModel;
using common::dbutil::RecordSchema;

/// ztuser: the application's profile of one staff user (the ERP keeps code, name and state).
struct ZtUser : IDBModel {
    std::string id;
    std::string email;
    int64_t gender = 0;
    std::string avatar_url;
    std::string static_file_id;
    bool can_login = false;
    bool bill_goods_manual_load = false;
    std::string add_bill_page_id;
    std::string default_customer_id;
    std::string default_warehouse_id;
    std::string default_supplier_id;
    std::string bind_pf_salesman_id;
    std::string mobile_ui_id;
    std::string mobile_ui_list;
    std::string custom_ui_id;
    bool isadmin = false;
    int64_t max_login_count = 0;
    std::string remark;
    std::string work1b;
    std::string work1e;
    std::string work2b;
    std::string work2e;
    int64_t position = 0;  // bill-list scope: 1 own bills, 2 also subordinates', other all
    std::string superior_id;
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    std::optional<DateTime> updated_at;

    const RecordSchema& Schema() const override;
};

/// ZtUser joined with the ERP user, read through the view v_user (never a table).
struct ZtUserEx : ZtUser {
    std::string code;
    std::string name;
    std::string mobile;
    int64_t state = 0;  // 0 not yet approved, 2 suspended, other values active

    const RecordSchema& Schema() const override;
};

/// ztuser_auth: created by the installer; the server neither reads nor writes its rows.
struct ZtUserAuth : IDBModel {
    std::string userid;
    int64_t typ = 0;
    std::string uid;
    std::string credential;
    int64_t state = 0;
    DateTime created_at;
    std::optional<DateTime> updated_at;

    const RecordSchema& Schema() const override;
};

/// ztuser_role: the roles of a user.
struct ZtUserRole : IDBModel {
    std::string user_id;
    std::string role_id;

    const RecordSchema& Schema() const override;
};

/// perm_rule: the permission rules (get, add, set, del, state1 …).
struct PermRule : IDBModel {
    std::string id;
    std::string name;
    int64_t order_index = 0;

    const RecordSchema& Schema() const override;
};

/// perm_role: a permission role; only active roles (state 1) grant rules.
struct PermRole : IDBModel {
    std::string id;
    std::string name;
    bool isadmin = false;
    std::string remark;
    int64_t state = 0;
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    std::optional<DateTime> updated_at;

    const RecordSchema& Schema() const override;
};

/// perm_role_detail: one granted rule of a role for one module.
struct PermRoleDetail : IDBModel {
    std::string role_id;
    std::string perm_id;
    std::string rule_id;

    const RecordSchema& Schema() const override;
};

}  // namespace dbmodel
