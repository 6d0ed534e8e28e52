#pragma once

// The freight modes (ERP DictFreightMode.FreightMode): list, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply FreightModeList(Request& r);
Reply FreightModeGet(Request& r);
Reply FreightModeAdd(Request& r);
Reply FreightModeSet(Request& r);
Reply FreightModeDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
