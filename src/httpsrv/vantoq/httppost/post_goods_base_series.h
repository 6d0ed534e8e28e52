#pragma once

// The goods 系列 dictionary (ERP DictRange.Range): list, get, add, set, del, picker.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseSeriesList(Request& r);
Reply GoodsBaseSeriesGet(Request& r);
Reply GoodsBaseSeriesAdd(Request& r);
Reply GoodsBaseSeriesSet(Request& r);
Reply GoodsBaseSeriesDel(Request& r);
Reply GoodsBaseSeriesSome(Request& r);

}  // namespace httpsrv::vantoq::httppost
