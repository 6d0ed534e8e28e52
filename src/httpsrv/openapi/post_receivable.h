#pragma once

// The open API's view of one customer's receivable account over a period: the summary (opening
// debt, the period's movements by bill type with a link to the mini-program's bill list, the
// period's total and the closing debt) and the paged list of the period's bills, built by
// p_customer_receivable_detail_list through the report cache under the open API's own report
// user "dorvelmp".

#include <string_view>

#include "httpsrv/openapi/ticket.h"

namespace httpsrv::openapi {

inline constexpr std::string_view kOpenCustomerMissingText = "客户或店铺不存在";
inline constexpr std::string_view kOpenCustomerShutText = "客户或店铺已停用";
/// The user the open API files its report runs under.
inline constexpr std::string_view kOpenApiReportUser = "dorvelmp";

inline constexpr TicketKeys kReceivableSumTicket{.required = {"item_id"}};
// The detail's own key sits inside the page request (request.filter.customer_id): its handler
// checks it.
inline constexpr TicketKeys kReceivableDetailTicket{};

/// /openapi/customer_receivable_sum.get: {note, datas} for the ticket's item_id, begin_date and
/// end_date; a self-run shop or counter gets no rows.
vantoq::Reply CustomerReceivableSumGet(vantoq::Request& r, const TicketData& ticket);

/// /openapi/customer_receivable_detail.list: one page of the customer's bills of the period, with
/// {reset, offset, rpttag, limit[, rptcount]} in extra. A tag continues only a run of this list
/// made for the same customer; any other starts a new run.
vantoq::Reply CustomerReceivableDetailList(vantoq::Request& r, const TicketData& ticket);

/// The word of the mini-program's bill list page that lists bills of an account's bill type
/// ("出货", "批发" and "配货出货" outbound, "退货" return, "回款" receipt, "费用" fee); "" for others.
std::string_view BillListWord(std::string_view bill_type);

}  // namespace httpsrv::openapi
