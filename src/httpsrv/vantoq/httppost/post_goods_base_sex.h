#pragma once

// The goods 性别 dictionary (ERP DictSex.Sex): list, get, add, set, del, picker.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseSexList(Request& r);
Reply GoodsBaseSexGet(Request& r);
Reply GoodsBaseSexAdd(Request& r);
Reply GoodsBaseSexSet(Request& r);
Reply GoodsBaseSexDel(Request& r);
Reply GoodsBaseSexSome(Request& r);

}  // namespace httpsrv::vantoq::httppost
