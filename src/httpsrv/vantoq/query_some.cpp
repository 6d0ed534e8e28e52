#include "httpsrv/vantoq/query_some.h"

#include "common/dbutil/db.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {

Reply QuerySome(Request& r, const httpbase::PickerDef& def) {
    const auto in = r.Bind<zucommon::model::QuerySomeFilter>();
    return Reply::Ok(httpbase::QuerySomeBase(r.Db(), in, def));
}

}  // namespace httpsrv::vantoq
