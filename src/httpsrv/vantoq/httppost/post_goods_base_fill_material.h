#pragma once

// The goods 填充成分 dictionary (ERP DictFillMaterial.FillMaterial): list, get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseFillMaterialList(Request& r);
Reply GoodsBaseFillMaterialGet(Request& r);
Reply GoodsBaseFillMaterialAdd(Request& r);
Reply GoodsBaseFillMaterialSet(Request& r);
Reply GoodsBaseFillMaterialDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
