#pragma once

// The goods 折扣类别 dictionary (ERP DictReserve1.Reserve1): list with its UI and detail form, picker,
// get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseReserve1List(Request& r);
Reply GoodsBaseReserve1UIGet(Request& r);
Reply GoodsBaseReserve1DetailUIGet(Request& r);
Reply GoodsBaseReserve1Some(Request& r);
Reply GoodsBaseReserve1Get(Request& r);
Reply GoodsBaseReserve1Add(Request& r);
Reply GoodsBaseReserve1Set(Request& r);
Reply GoodsBaseReserve1Del(Request& r);

}  // namespace httpsrv::vantoq::httppost
