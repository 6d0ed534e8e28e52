/*
 * Declares the six handlers of the customer group dictionary, each taking the request by mutable
 * reference and returning a Reply.
 */
#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

Reply CustomerGroupList(Request& r);
Reply CustomerGroupGet(Request& r);
Reply CustomerGroupAdd(Request& r);
Reply CustomerGroupSet(Request& r);
Reply CustomerGroupDel(Request& r);
Reply CustomerGroupSome(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
