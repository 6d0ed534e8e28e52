#pragma once

// The goods 货品性质 dictionary (ERP DictXingzhi.Xingzhi): list with its UI and detail form, picker,
// get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseXingzhiList(Request& r);
Reply GoodsBaseXingzhiUIGet(Request& r);
Reply GoodsBaseXingzhiDetailUIGet(Request& r);
Reply GoodsBaseXingzhiSome(Request& r);
Reply GoodsBaseXingzhiGet(Request& r);
Reply GoodsBaseXingzhiAdd(Request& r);
Reply GoodsBaseXingzhiSet(Request& r);
Reply GoodsBaseXingzhiDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
