/*
 * Guards a return notice with the delivery count and cycle rules, borrowing the fill and the cycle
 * lookup from the customer return checks but running its own tests with its own texts. The fill
 * must come first, since both tests filter on the columns it adds. A normal return means passed or
 * switched off.
 */
#include "services/return_notice.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/option_setting.h"
#include "services/return_checks.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;

// Up to ten rows of the work table as goods/colour/size, joined by ",".
std::string ListRows(dbutil::Session& tx, std::string_view table, const std::string& where) {
    // Both table and condition are spliced in as text, so the caller must have checked the name
    // and must build the condition from fixed text and numbers.
    const auto rows =
        tx.Query("select top 10 goods_id, color_id, size_id from " + std::string(table) + " where " + where);
    std::string out;
    for (const auto& row : rows) {
        if (!out.empty()) out += ',';
        out += row.Text("goods_id") + "/" + row.Text("color_id") + "/" + row.Text("size_id");
    }
    // Empty exactly when no row matched, since each row adds at least its two slashes; the caller
    // relies on this.
    return out;
}

}  // namespace

void CustomerReturnNoticeCheckReturnCycle(dbutil::Session& tx, std::string_view customer_id,
                                          std::string_view detail_table, std::string_view price_type,
                                          int size_count) {
    if (!GetOptionSettingContentBool(tx, kNoticeCheckReturnCycleOption)) return;
    if (!dbutil::IsSafeObjectName(detail_table)) throw Error("invalid work table name: " + std::string(detail_table));
    FillOutboundCounts(tx, detail_table, customer_id, size_count);

    // No setting skips this test here, unlike in CheckOutboundCycle.
    const std::string twice = ListRows(tx, detail_table, "isnull(outbound_count, 0) > 1");
    if (!twice.empty()) throw Error(std::string(kNoticeDeliveredTwiceText) + twice);

    const int cycle = CustomerReturnCycleDays(tx, customer_id, price_type);
    if (cycle <= 0) return;
    const std::string late = ListRows(
        tx, detail_table,
        "outbound_first_date is not null and datediff(day, outbound_first_date, getdate()) > " + std::to_string(cycle));
    if (late.empty()) return;
    std::string text(kNoticeCycleExceededFormat);
    // Fills the placeholders from left to right; the rows must come last to land in the second %s.
    text.replace(text.find("%s"), 2, price_type);
    text.replace(text.find("%d"), 2, std::to_string(cycle));
    text.replace(text.find("%s"), 2, late);
    throw Error(text);
}

}  // namespace services
