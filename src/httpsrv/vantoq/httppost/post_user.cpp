#include "httpsrv/vantoq/httppost/post_user.h"

#include <string>

#include "common/config/config.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

using common::dbutil::FullTableName;
using zucommon::util::Json;
using zucommon::util::JsonObject;

services::RptFieldMap UserColumns() {
    services::RptFieldMap m;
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
    };
    return def;
}

Reply UserList(Request& r) {
    return ListReply(r, UserListDef());
}

Reply UserGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    auto& db = r.Db();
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

    const std::string page =
        rows[0].IsNull("add_bill_page_id") ? std::string() : rows[0].Text("add_bill_page_id");
    std::string dest;
    if (!page.empty()) {
        const auto own = db.QueryScalar(
            "select top 1 add_bill_page_id from " + FullTableName("app_tree") + " where app_page_name = ?",
            page);
        dest = own && !own->empty() ? *own : page;
    }
    user["dest_add_bill_page_id"] = dest;
    user["bind_salesman_id"] = user.at("id");
    user["roles"] = common::dbutil::BaseSQLRows2JsonArray(
        db.Query("select b.id, b.name from " + FullTableName("ztuser_role") + " a inner join " +
                     FullTableName("perm_role") + " b on b.id = a.role_id where a.user_id = ?",
                 user_id));
    const std::string shop_name =
        common::config::ReadConfig().custom.customer_abbrev_as_name ? "Abbrev" : "Customer_Na";
    user["shops"] = common::dbutil::BaseSQLRows2JsonArray(db.Query(
        "select b.Customer_ID as id, b.[" + shop_name + "] as name from " + FullTableName("shop_user") +
            " a inner join dbo.Customer b on b.Customer_ID = a.shop_id where a.user_id = ?",
        user_id));
    return Reply::Ok(Json(std::move(user)));
}

}  // namespace httpsrv::vantoq::httppost
