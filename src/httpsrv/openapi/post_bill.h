#pragma once

// /openapi/mpbilldetail.get: one bill as a page document for the bill-viewing mini-program.
// The ticket's `bill_type` chooses one of ten page kinds (PageSpecFor); each kind is a row of
// one table: its bill tables, its price expressions, its money and debt rule and its sheets.

#include <string_view>

#include "httpsrv/openapi/ticket.h"
#include "zucommon/util/json_fwd.h"

namespace common::dbutil {
class Db;
}

namespace httpsrv::openapi {

inline constexpr std::string_view kBillTypeUnknownText = "未发布此功能";
inline constexpr std::string_view kBillNotFoundText = "单据不存在";

inline constexpr TicketKeys kBillTicket{.required = {"bill_id", "bill_type"}, .debug_log = true};

/// The handler: the page of the ticket's bill_id and bill_type.
vantoq::Reply MpBillDetailGet(vantoq::Request& r, const TicketData& ticket);

struct PageSpec;

/// The page kind of a bill-type word (exact, with case); nullptr for any other word.
const PageSpec* PageSpecFor(std::string_view bill_type);

/// The page document of bill `bill_id` of that kind. Throws Error "单据不存在" when there is no
/// such bill, or the database's error.
zucommon::util::JsonObject BuildBillPage(common::dbutil::Db& db, const PageSpec& spec,
                                         std::string_view bill_id);

/// The Chinese bill-kind word of a short English word ("outbound" 出货, "return" 退货, "receipt"
/// 回款, "fee" 费用), for the receivable detail filter; "" for any other word.
std::string_view ShortBillTypeWord(std::string_view word);

/// A cell's value text: texts as they are, numbers in their shortest decimal form (1200, 99.5,
/// -12.3), null and missing as "".
std::string CellText(const zucommon::util::Json* value);

}  // namespace httpsrv::openapi
