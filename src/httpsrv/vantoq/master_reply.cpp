#include "httpsrv/vantoq/master_reply.h"

#include <optional>
#include <string>

#include "services/permission.h"
#include "zucommon/model/request.h"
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

}  // namespace httpsrv::vantoq
