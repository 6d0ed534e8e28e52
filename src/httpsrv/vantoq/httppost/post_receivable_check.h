#pragma once

// The customer account statement: the paged list of the customer's audited bills and money rows,
// with opening and closing balances for the app, and the statement as a PDF file.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kReceivableCheckNoCustomer = "缺少customer_id参数";

// The columns a customer statement offers, in default order (the company statement's too).
inline constexpr std::string_view kCustomerStatementColumns = R"([
    {"title":"单据编号","field":"code"},
    {"title":"客户名称","field":"customer_name"},
    {"title":"仓库名称","field":"warehouse_name"},
    {"title":"单据类型","field":"bill_type"},
    {"title":"业务日期","field":"bill_date"},
    {"title":"金额","field":"amount"}])";

Reply ReceivableCheckList(Request& r);
/// The statement as a PDF file under `files`: data_type 0 the summary statement, 1 the detail
/// statement (bill lines by size, then receipts and fees), 2 the size-across detail statement.
Reply ReceivableCheckCreateFile(Request& r);

}  // namespace httpsrv::vantoq::httppost
