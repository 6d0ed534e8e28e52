#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::basic {

/// Whether a warehouse list is asked for in select mode: `_type_` "select", except the pickers of
/// a transfer's other warehouse (the receiving one of a transfer-out, the sending one of a
/// transfer-in), which may offer warehouses outside the user's rights.
bool WarehouseSelectMode(const zucommon::util::JsonObject& filter);

Reply WarehouseList(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
