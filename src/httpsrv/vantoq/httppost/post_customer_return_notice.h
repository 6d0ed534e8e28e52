#pragma once

// The customer return notice (ERP Renotice, letter T): a customer announces the goods it will send
// back. The notice moves no stock and carries no money.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kNoticeModule = "customer_return_notice";
inline constexpr std::string_view kNoticeListModule = "customer_return_notice_list";

inline constexpr std::string_view kNoticeWarehouseEmptyText = "收货仓库不能为空";
inline constexpr std::string_view kNoticeCustomerEmptyText = "退货客户不能为空";
inline constexpr std::string_view kNoticeDetailEmptyText = "出货明细不能为空";

Reply CustomerReturnNoticeGet(Request& r);
Reply CustomerReturnNoticeAdd(Request& r);
Reply CustomerReturnNoticeSet(Request& r);
Reply CustomerReturnNoticeDel(Request& r);
Reply CustomerReturnNoticeState(Request& r);
Reply CustomerReturnNoticePrintData(Request& r);
Reply CustomerReturnNoticeList(Request& r);

}  // namespace httpsrv::vantoq::httppost
