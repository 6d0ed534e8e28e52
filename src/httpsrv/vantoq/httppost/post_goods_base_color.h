#pragma once

// The goods colours (ERP DictColor: code ColorID, name Color): list, get, add with the optional
// serial code, set of the name, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseColorList(Request& r);
Reply GoodsBaseColorGet(Request& r);
Reply GoodsBaseColorAdd(Request& r);
Reply GoodsBaseColorSet(Request& r);
Reply GoodsBaseColorDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
