#pragma once

// The goods 年份 dictionary (ERP DictYear.Year): list, get, add, set, del, picker.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseYearList(Request& r);
Reply GoodsBaseYearGet(Request& r);
Reply GoodsBaseYearAdd(Request& r);
Reply GoodsBaseYearSet(Request& r);
Reply GoodsBaseYearDel(Request& r);
Reply GoodsBaseYearSome(Request& r);

}  // namespace httpsrv::vantoq::httppost
