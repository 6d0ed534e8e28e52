#pragma once

// The goods 产地 dictionary (ERP DictProducingArea.ProducingArea): list, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseMadeInList(Request& r);
Reply GoodsBaseMadeInGet(Request& r);
Reply GoodsBaseMadeInAdd(Request& r);
Reply GoodsBaseMadeInSet(Request& r);
Reply GoodsBaseMadeInDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
