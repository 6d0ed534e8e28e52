#pragma once

// The goods 货品属性 dictionary (ERP DictProperty.Property): list with its UI and detail form, picker,
// get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBasePropertyList(Request& r);
Reply GoodsBasePropertyUIGet(Request& r);
Reply GoodsBasePropertyDetailUIGet(Request& r);
Reply GoodsBasePropertySome(Request& r);
Reply GoodsBasePropertyGet(Request& r);
Reply GoodsBasePropertyAdd(Request& r);
Reply GoodsBasePropertySet(Request& r);
Reply GoodsBasePropertyDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
