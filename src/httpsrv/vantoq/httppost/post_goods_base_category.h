#pragma once

// The goods 分类 dictionary (ERP DictCategory.Category): list, get, add, set, del, picker.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseCategoryList(Request& r);
Reply GoodsBaseCategoryGet(Request& r);
Reply GoodsBaseCategoryAdd(Request& r);
Reply GoodsBaseCategorySet(Request& r);
Reply GoodsBaseCategoryDel(Request& r);
Reply GoodsBaseCategorySome(Request& r);

}  // namespace httpsrv::vantoq::httppost
