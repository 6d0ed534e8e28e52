#include "httpsrv/vantoq/query_some.h"

#include "common/dbutil/db.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {

Reply QuerySome(Request& r, const httpbase::PickerDef& def) {
    const auto in = r.Bind<zucommon::model::QuerySomeFilter>();
    const bool other = def.chosen != nullptr && r.Http().Query(def.choice_param) == def.choice_value;
    return Reply::Ok(httpbase::QuerySomeBase(r.Db(), in, other ? *def.chosen : def));
}

}  // namespace httpsrv::vantoq
