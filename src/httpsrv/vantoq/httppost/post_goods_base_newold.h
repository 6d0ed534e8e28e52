#pragma once

// The goods 上市日期 dictionary (ERP DictNewold.Newold): list with its UI and detail form, picker,
// get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseNewoldList(Request& r);
Reply GoodsBaseNewoldUIGet(Request& r);
Reply GoodsBaseNewoldDetailUIGet(Request& r);
Reply GoodsBaseNewoldSome(Request& r);
Reply GoodsBaseNewoldGet(Request& r);
Reply GoodsBaseNewoldAdd(Request& r);
Reply GoodsBaseNewoldSet(Request& r);
Reply GoodsBaseNewoldDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
