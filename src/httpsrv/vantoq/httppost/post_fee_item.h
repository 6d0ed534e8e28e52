#pragma once

// The fee items (ERP DictFeeItem.FeeItem): list, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply FeeItemList(Request& r);
Reply FeeItemGet(Request& r);
Reply FeeItemAdd(Request& r);
Reply FeeItemSet(Request& r);
Reply FeeItemDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
