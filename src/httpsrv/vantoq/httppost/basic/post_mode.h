/*
 * Declares the handlers for listing, showing, picking and editing one dictionary, all with the
 * same Request-to-Reply shape.
 */
#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

Reply ModeList(Request& r);
Reply ModeUIGet(Request& r);
Reply ModeDetailUIGet(Request& r);
Reply ModeSome(Request& r);
Reply ModeGet(Request& r);
Reply ModeAdd(Request& r);
Reply ModeSet(Request& r);
Reply ModeDel(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
