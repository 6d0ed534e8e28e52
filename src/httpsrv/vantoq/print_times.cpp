#include "httpsrv/vantoq/print_times.h"

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "services/bill_kind.h"
#include "services/bill_sources.h"
#include "zucommon/model/request.h"

namespace httpsrv::vantoq {

Reply HandlerUpdatePrintTimes(Request& r, const services::BillKind& kind) {
    const auto in = r.Bind<zucommon::model::IDData>();
    // The count is the bill's own and goes with its delete: it is taken only for a bill that is
    // there, under the hold its delete takes, so that no count waits for the next bill of the number.
    httpbase::CountPrint(
        r.Http(), r.Db(), r.UserID(), in.ID, kind.print_type, kind.log_module,
        [&](common::dbutil::Session& tx) { return services::HoldExistingBill(tx, kind, in.ID); });
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq
