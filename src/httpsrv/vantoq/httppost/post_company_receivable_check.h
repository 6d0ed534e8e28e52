#pragma once

// The statement of one customer within one company, from the ERP's account rows, with the ERP's
// balances for the app.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kCompanyCheckNoCompany = "缺少company_id参数";
inline constexpr std::string_view kCompanyCheckNoCustomer = "缺少customer_id参数";

Reply CompanyReceivableCheckList(Request& r);

}  // namespace httpsrv::vantoq::httppost
