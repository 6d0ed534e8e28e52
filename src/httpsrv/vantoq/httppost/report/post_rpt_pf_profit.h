#pragma once

// The wholesale profit analyses by goods, customer, supplier, salesman and brand (paged reports).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptPfProfitByGoodsList(Request& r);
Reply RptPfProfitByCustomerList(Request& r);
Reply RptPfProfitBySupplierList(Request& r);
Reply RptPfProfitBySalesmanList(Request& r);
Reply RptPfProfitByBrandList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report
