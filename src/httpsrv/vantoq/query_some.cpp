/*
 * Answers a picker request from one of two declared definitions, chosen by the URL.
 */
#include "httpsrv/vantoq/query_some.h"

#include "common/dbutil/db.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {

Reply QuerySome(Request& r, const httpbase::PickerDef& def) {
    const auto in = r.Bind<zucommon::model::QuerySomeFilter>();
    const bool other = def.chosen != nullptr && r.Http().Query(def.choice_param) == def.choice_value;
    const httpbase::PickerDef& used = other ? *def.chosen : def;
    // UserID() throws without a session, so it is read only when the chosen picker has a user
    // condition.
    return Reply::Ok(
        httpbase::QuerySomeBase(r.Db(), in, used, used.user_condition.empty() ? std::string() : r.UserID()));
}

}  // namespace httpsrv::vantoq
