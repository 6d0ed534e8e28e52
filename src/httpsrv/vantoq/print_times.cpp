#include "httpsrv/vantoq/print_times.h"

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "zucommon/model/request.h"

namespace httpsrv::vantoq {

Reply HandlerUpdatePrintTimes(Request& r, std::string_view bill_type, std::string_view module_name) {
    const auto in = r.Bind<zucommon::model::IDData>();
    httpbase::CountPrint(r.Http(), r.Db(), r.UserID(), in.ID, bill_type, module_name);
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq
