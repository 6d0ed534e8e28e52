#pragma once

// The goods 厂家 dictionary (ERP DictManufacturer.Manufacturer): list with its UI and detail form, picker,
// get, add, set, del.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsBaseManufacturerList(Request& r);
Reply GoodsBaseManufacturerUIGet(Request& r);
Reply GoodsBaseManufacturerDetailUIGet(Request& r);
Reply GoodsBaseManufacturerSome(Request& r);
Reply GoodsBaseManufacturerGet(Request& r);
Reply GoodsBaseManufacturerAdd(Request& r);
Reply GoodsBaseManufacturerSet(Request& r);
Reply GoodsBaseManufacturerDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
