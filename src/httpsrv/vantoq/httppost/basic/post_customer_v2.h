/*
 * Declares five request handlers that share one shape: each takes the Request by reference and
 * returns its Reply.
 */
#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

Reply CustomerV2List(Request& r);
Reply CustomerFilterV2Get(Request& r);
Reply CustomerUIV2Get(Request& r);
Reply CustomerV2Output(Request& r);
Reply CustomerDetailUIV2Get(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
