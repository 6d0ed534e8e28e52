#pragma once

// The return-cycle check that guards every save of a customer return notice. (The re-pricing of a
// notice's lines is services/bill_discount.h.)

#include <string>
#include <string_view>

namespace common::dbutil {
class Session;
}

namespace services {

/// Option setting that switches the return-cycle check on.
inline constexpr std::string_view kNoticeCheckReturnCycleOption = "customer_return_notice_check_return_cycle";
inline constexpr std::string_view kNoticeDeliveredTwiceText = "出货大于1次，不能退货。";
/// Filled with the price type, the cycle in days and the offending rows.
inline constexpr std::string_view kNoticeCycleExceededFormat = "超出%s退货周期，不能退货。退货周期为%d天。%s";

/// CustomerReturnNoticeCheckReturnCycle, inside the save's transaction. `detail_table` is the size
/// work table of the lines being saved (goods_id, color_id, size_id, size_field). With the option
/// on, a goods x colour x size that the customer got on more than one audited sale outbound bill is
/// refused, and so is one first delivered longer ago than the customer's cycle for `price_type`
/// (补货, 铺货, 期货, any other: the sorting cycle), counted as the customer return checks count. Throws
/// Error with the refusal, or DbError.
void CustomerReturnNoticeCheckReturnCycle(common::dbutil::Session& tx, std::string_view customer_id,
                                          std::string_view detail_table, std::string_view price_type,
                                          int size_count);

}  // namespace services
