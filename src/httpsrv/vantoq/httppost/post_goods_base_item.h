#pragma once

// The goods 项目 dictionary (ERP DictItem.Item): list, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseItemList(Request& r);
Reply GoodsBaseItemGet(Request& r);
Reply GoodsBaseItemAdd(Request& r);
Reply GoodsBaseItemSet(Request& r);
Reply GoodsBaseItemDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
