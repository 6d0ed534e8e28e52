#pragma once

// The goods 季节 dictionary (ERP DictSeason.Season): list, get, add, set, del, picker.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseSeasonList(Request& r);
Reply GoodsBaseSeasonGet(Request& r);
Reply GoodsBaseSeasonAdd(Request& r);
Reply GoodsBaseSeasonSet(Request& r);
Reply GoodsBaseSeasonDel(Request& r);
Reply GoodsBaseSeasonSome(Request& r);

}  // namespace httpsrv::vantoq::httppost
