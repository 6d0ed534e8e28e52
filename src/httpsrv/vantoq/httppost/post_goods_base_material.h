#pragma once

// The goods 面料 dictionary (ERP DictMaterial.Material): list, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseMaterialList(Request& r);
Reply GoodsBaseMaterialGet(Request& r);
Reply GoodsBaseMaterialAdd(Request& r);
Reply GoodsBaseMaterialSet(Request& r);
Reply GoodsBaseMaterialDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
