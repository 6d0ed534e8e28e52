#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

/// /vantoq/goods.some: goods code and name by keyword, limited to the user's brand rights.
Reply GoodsSome(Request& r);

}  // namespace httpsrv::vantoq::httppost
