/*
 * Declares the customer handlers, the right and the texts they use, and the body of a credit
 * request with its binder.
 */
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

inline constexpr std::string_view kPermCustomer = "customer";
inline constexpr std::string_view kCustomerNotFoundText = "客户信息不存在";
inline constexpr std::string_view kCustomerInUseText = "客户已经被使用，不能被删除";
inline constexpr std::string_view kCustomerRenamedInUseText = "客户已经被使用，不能修改客户编号";

/// customerFieldErpColumns: API field → lower-case ERP column of its required-field rule.
const std::map<std::string, std::string, std::less<>>& CustomerFieldErpColumns();

Reply CustomerAdd(Request& r);
Reply CustomerSet(Request& r);
Reply CustomerGet(Request& r);
Reply CustomerDel(Request& r);
Reply CustomerCredit(Request& r);

/// The body of /customer.credit.
struct CustomerCreditRequest {
    std::string CustomerID;
    std::string CompanyID;
    // Used only when IsCompany is true and CompanyID is empty, to find the company that owns the
    // warehouse.
    std::string WarehouseID;
    // True reads the company's credit view; false runs the credit procedure, for which CustomerID
    // alone counts.
    bool IsCompany = false;
};
void BindRecord(const zucommon::util::Json& value, CustomerCreditRequest& out);

}  // namespace httpsrv::vantoq::httppost::basic
