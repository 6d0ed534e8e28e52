#pragma once

// The return modes (ERP DictReturnMode.ReturnMode): list, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply ReturnModeList(Request& r);
Reply ReturnModeGet(Request& r);
Reply ReturnModeAdd(Request& r);
Reply ReturnModeSet(Request& r);
Reply ReturnModeDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
