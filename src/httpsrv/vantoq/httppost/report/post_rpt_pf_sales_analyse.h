#pragma once

// The wholesale sales analyses by goods, customer, supplier, salesman and brand and the sales
// details by brand and by goods (paged reports; cost figures under show_cost).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptPfSalesAnalyseByGoodsList(Request& r);
Reply RptPfSalesAnalyseByCustomerList(Request& r);
Reply RptPfSalesAnalyseBySupplierList(Request& r);
Reply RptPfSalesAnalyseBySalesmanList(Request& r);
Reply RptPfSalesAnalyseByBrandList(Request& r);
Reply RptPfSalesDetailByBrandList(Request& r);
Reply RptPfSalesDetailByGoodsList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report
