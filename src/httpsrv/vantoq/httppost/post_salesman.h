#pragma once

// The shop assistants: the ERP's BuisnessMan rows with their own rows of salesman.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kPermSalesman = "salesman";
inline constexpr std::string_view kSalesmanNotFoundText = "导购员信息不存在";
inline constexpr std::string_view kSalesmanInUseText = "导购已经被使用，不能被删除";
inline constexpr std::string_view kSalesmanRenamedInUseText = "导购已经被使用，不能修改导购编号";

Reply SalesmanList(Request& r);
Reply SalesmanGet(Request& r);
Reply SalesmanAdd(Request& r);
Reply SalesmanSet(Request& r);
Reply SalesmanDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
