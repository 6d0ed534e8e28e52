#pragma once

// The goods 款式 dictionary (ERP DictPattern.Pattern): list, get, add, set, del, picker.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseStyleList(Request& r);
Reply GoodsBaseStyleGet(Request& r);
Reply GoodsBaseStyleAdd(Request& r);
Reply GoodsBaseStyleSet(Request& r);
Reply GoodsBaseStyleDel(Request& r);
Reply GoodsBaseStyleSome(Request& r);

}  // namespace httpsrv::vantoq::httppost
