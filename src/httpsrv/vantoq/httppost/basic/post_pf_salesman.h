/*
 * Declares the salesman handlers of both list generations; only the list and form handlers carry
 * V2 in their names.
 */
#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

Reply PfSalesmanList(Request& r);
Reply PfSalesmanGet(Request& r);
Reply PfSalesmanAdd(Request& r);
Reply PfSalesmanSet(Request& r);
Reply PfSalesmanDel(Request& r);
Reply PfSalesmanSome(Request& r);
Reply PfSalesmanV2List(Request& r);
Reply PfSalesmanUIV2Get(Request& r);
Reply PfSalesmanDetailUIV2Get(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
