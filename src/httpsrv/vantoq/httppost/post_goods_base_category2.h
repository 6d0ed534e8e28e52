#pragma once

// The goods 二级类别 dictionary (ERP DictCategoryTwo.Category): list, get, add, set, del, picker.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseCategory2List(Request& r);
Reply GoodsBaseCategory2Get(Request& r);
Reply GoodsBaseCategory2Add(Request& r);
Reply GoodsBaseCategory2Set(Request& r);
Reply GoodsBaseCategory2Del(Request& r);
Reply GoodsBaseCategory2Some(Request& r);

}  // namespace httpsrv::vantoq::httppost
