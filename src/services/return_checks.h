#pragma once

// What a wholesale customer may send back. Three checks run on a customer return's goods lines
// inside its save transaction, before the bill is numbered or rewritten: goods the ERP lists as not
// returnable by the customer (RGBlacklist), the return cycle (a goods x colour x size that went out
// in more than one audited outbound bill, or longer ago than the customer's cycle for the price
// type), and the net quantity (no more back than went out less what came back already). The audit
// runs the return-cycle check again. A refusal is thrown as zucommon::util::Error (a
// ReturnCycleOverrun for a cycle overrun, which the caller may offer to force); database errors
// are thrown unchanged. Everything runs on the caller's transaction.
//
// The detail table is a bill work table with one row per line x colour x size: goods_id,
// color_id, size_id, size_field (S1..Sn of the size in its size class) and, at save, quantity
// (services::BillWorkTables::detail, or common::dbutil::WriteBillQtyDataToTmpDetail at audit).
// The checks add their own columns to it (outbound_count, outbound_first_date, _netrecvqty).

#include <string>
#include <string_view>

#include "zucommon/util/error.h"

namespace common::dbutil {
class Session;
}

namespace services {

inline constexpr std::string_view kBlacklistRefused = "黑名单货品不能退货。";
inline constexpr std::string_view kDeliveredMoreThanOnce = "出货大于1次。\n[";
inline constexpr std::string_view kReturnCycleOverrunFormat = "超出%s退货周期，退货周期为%d天。\n[%s]";
inline constexpr std::string_view kReturnAboveNetOutbound = "退货数大于净出货(总发货数-总退货数)，不能退货。\n";

/// The option that switches the return-cycle check on (option_setting content, a boolean).
inline constexpr std::string_view kOptionCheckReturnCycle = "sale_inbound_return_check_return_cycle";

/// The return-cycle refusal for goods sent out longer ago than the customer's cycle: the client
/// may offer to force the bill through.
class ReturnCycleOverrun : public zucommon::util::Error {
public:
    explicit ReturnCycleOverrun(const std::string& text) : zucommon::util::Error(text) {}
};

/// The customer's return cycle in days for a price type, compared as a whole text: "补货"
/// BuExchangeCyc, "铺货" PuExchangeCyc, "期货" QiExchangeCyc, any other SortCycDays. A missing
/// customer or a NULL cycle reads as 0 (no limit).
int CustomerReturnCycleDays(common::dbutil::Session& db, std::string_view customer_id,
                            std::string_view price_type);

/// Sets outbound_count (distinct audited outbound bills of Type 1 or 2 of the customer that sent
/// out that goods x colour in the row's size column) and outbound_first_date (the earliest of their
/// days) on every row of `detail_table`; one update per size column. Rows never sent out keep NULL.
void FillOutboundCounts(common::dbutil::Session& db, std::string_view detail_table,
                        std::string_view customer_id, int size_count);

/// The cycle test on a table FillOutboundCounts filled: unless `ignore_delivery_count`, refuses
/// (plain Error) rows sent out more than once; then, when the cycle is above 0, throws
/// ReturnCycleOverrun for rows first sent out more than `cycle_days` days ago. Lists at most 10.
void CheckOutboundCycle(common::dbutil::Session& db, std::string_view detail_table,
                        std::string_view price_type, int cycle_days, bool ignore_delivery_count);

/// SaleInboundReturnCheckRGBlacklist: refuses "黑名单货品不能退货。" + the blacklisted goods of
/// `goods_table` (column goods_id) joined by ",".
void SaleInboundReturnCheckRGBlacklist(common::dbutil::Session& db, std::string_view customer_id,
                                       std::string_view goods_table);

/// SaleInboundReturnCheckReturnCycle: returns true when the option is off (nothing checked).
/// Otherwise FillOutboundCounts and CheckOutboundCycle with the customer's cycle for the price
/// type and custom.sale_inbound_return_ignore_delivery_count. `bill_id` is not used.
bool SaleInboundReturnCheckReturnCycle(common::dbutil::Session& db, std::string_view bill_id,
                                       std::string_view customer_id, std::string_view detail_table,
                                       std::string_view price_type, int size_count);

/// SaleInboundReturnCheckReturnqtyCannotGtNetrecvqty: returns true when
/// custom.returnqty_cannot_gt_netrecvqty is off. Otherwise the net quantity of each goods x colour
/// x size (audited outbound bills of Type 1 or 2 less audited returns of Type 3, both of the
/// customer; the returns' lines from the staging tables outside ERP "635") is compared with the sum
/// of the quantities of every row of the bill with that key. `bill_id` and `price_type` are not used.
bool SaleInboundReturnCheckReturnqtyCannotGtNetrecvqty(common::dbutil::Session& db, std::string_view bill_id,
                                                       std::string_view customer_id,
                                                       std::string_view detail_table,
                                                       std::string_view price_type, int size_count);

}  // namespace services
