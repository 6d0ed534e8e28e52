#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

Reply CustomerV2List(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
