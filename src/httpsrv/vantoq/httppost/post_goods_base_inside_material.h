#pragma once

// The goods 里料 dictionary (ERP DictInsideMaterial.InsideMaterial): list, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseInsideMaterialList(Request& r);
Reply GoodsBaseInsideMaterialGet(Request& r);
Reply GoodsBaseInsideMaterialAdd(Request& r);
Reply GoodsBaseInsideMaterialSet(Request& r);
Reply GoodsBaseInsideMaterialDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
