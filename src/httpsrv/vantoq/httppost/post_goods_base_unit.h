#pragma once

// The goods 单位 dictionary (ERP DictUnit.Unit): list, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseUnitList(Request& r);
Reply GoodsBaseUnitGet(Request& r);
Reply GoodsBaseUnitAdd(Request& r);
Reply GoodsBaseUnitSet(Request& r);
Reply GoodsBaseUnitDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
