#pragma once

// The goods 执行标准 dictionary (ERP DictExecuteStandard.ExecuteStandard): list, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseExecuteStandardList(Request& r);
Reply GoodsBaseExecuteStandardGet(Request& r);
Reply GoodsBaseExecuteStandardAdd(Request& r);
Reply GoodsBaseExecuteStandardSet(Request& r);
Reply GoodsBaseExecuteStandardDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
