/*
 * Serves the add, get, set and state endpoints of a master record from its definition. Add and set
 * hand the field work to the services and turn the optional code they return into the reply
 * through CodeReply. State writes its two updates itself, the ERP table first.
 */
#include "httpsrv/vantoq/master_reply.h"

#include <optional>
#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq {
namespace {

Reply CodeReply(const std::optional<std::string>& code) {
    if (!code) return Reply::Ok();
    zucommon::util::JsonObject data;
    data["id"] = *code;
    return Reply::Ok(data);
}

}  // namespace

Reply MasterAddReply(Request& r, const services::MasterDef& def) {
    const auto in = r.Bind<zucommon::model::AddData>();
    // The right is checked inside the service call, through the callback, so MasterAdd decides at
    // which point a missing right is reported.
    return CodeReply(services::MasterAdd(r.Db(), def, in.Fields, in.Data, r.UserID(),
                                         [&] { r.Require(def.perm_id, services::rule::kAdd); }));
}

Reply MasterGetReply(Request& r, const services::MasterDef& def) {
    const auto in = r.Bind<zucommon::model::GetData>();
    return Reply::Ok(services::MasterGet(r.Db(), def, zucommon::util::TrimSpace(in.ID), in.Code));
}

Reply MasterSetReply(Request& r, const services::MasterDef& def) {
    const auto in = r.Bind<zucommon::model::SetData>();
    return CodeReply(services::MasterSet(r.Db(), def, in.ID, in.Fields, in.Data, r.UserID(),
                                         [&] { r.Require(def.perm_id, services::rule::kSet); }));
}

Reply MasterStateReply(Request& r, const services::MasterDef& def) {
    const auto in = r.Bind<zucommon::model::SetState>();
    r.RequireStateRule(def.perm_id, in.State);
    auto& db = r.Db();
    std::string where = " where " + std::string(def.erp_key) + " = ?";
    if (!def.erp_condition.empty()) where += " and " + std::string(def.erp_condition);
    // The flag is the reverse of the state: state 1 writes ShutOut 0 and state 0 writes ShutOut 1.
    // Zero updated rows means no record matched, and the throw then keeps the own row untouched.
    if (db.Exec("update " + std::string(def.erp_table) + " set ShutOut = ?" + where, in.State == 0 ? 1 : 0,
                in.ID) == 0)
        throw zucommon::util::Error(std::string(def.not_found_text));
    // A definition without an own table keeps no note of who changed the record.
    if (!def.own_table.empty())
        db.Exec("update " + common::dbutil::FullTableName(def.own_table) +
                    " set uuserid = ?, updated_at = getdate() where id = ?",
                r.UserID(), in.ID);
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq
