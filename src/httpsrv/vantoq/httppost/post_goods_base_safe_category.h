#pragma once

// The goods 安全类别 dictionary (ERP DictSafeCategory.SafeCategory): list, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseSafeCategoryList(Request& r);
Reply GoodsBaseSafeCategoryGet(Request& r);
Reply GoodsBaseSafeCategoryAdd(Request& r);
Reply GoodsBaseSafeCategorySet(Request& r);
Reply GoodsBaseSafeCategoryDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
