/*
 * Declares the handlers of the second-generation warehouse list: rows, filter form, layout, output
 * columns and detail form.
 */
#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

Reply WarehouseV2List(Request& r);
Reply WarehouseFilterV2Get(Request& r);
Reply WarehouseUIV2Get(Request& r);
Reply WarehouseV2Output(Request& r);
Reply WarehouseDetailUIV2Get(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
