#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// Supplier groups: the name-keyed rows of the ERP's DictGroup that suppliers name.
namespace httpsrv::vantoq::httppost::basic {

Reply SupplierGroupList(Request& r);
Reply SupplierGroupGet(Request& r);
Reply SupplierGroupAdd(Request& r);
Reply SupplierGroupSet(Request& r);
Reply SupplierGroupDel(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
