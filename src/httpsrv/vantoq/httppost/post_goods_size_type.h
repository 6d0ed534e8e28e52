#pragma once

// The size types (号型, the distinct ERP DictSizeType.sizetypeid) for pickers: a list and its UI.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsSizeTypeList(Request& r);
Reply GoodsSizeTypeUIGet(Request& r);

}  // namespace httpsrv::vantoq::httppost
