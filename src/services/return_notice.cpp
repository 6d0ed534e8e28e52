#include "services/return_notice.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "services/option_setting.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;

// Up to ten rows of the work table as goods/colour/size, joined by ",".
std::string ListRows(dbutil::Session& tx, const std::string& table, const std::string& where) {
    const auto rows = tx.Query("select top 10 goods_id, color_id, size_id from " + table + " where " + where);
    std::string out;
    for (const auto& row : rows) {
        if (!out.empty()) out += ',';
        out += row.Text("goods_id") + "/" + row.Text("color_id") + "/" + row.Text("size_id");
    }
    return out;
}

std::string Format(std::string_view price_type, int64_t cycle, const std::string& rows) {
    std::string out(kNoticeCycleExceededFormat);
    out.replace(out.find("%s"), 2, price_type);
    out.replace(out.find("%d"), 2, std::to_string(cycle));
    out.replace(out.find("%s"), 2, rows);
    return out;
}

}  // namespace

void CustomerReturnNoticeCheckReturnCycle(dbutil::Session& tx, std::string_view customer_id,
                                          std::string_view detail_table, std::string_view price_type,
                                          int size_count) {
    if (!GetOptionSettingContentBool(tx, kNoticeCheckReturnCycleOption)) return;
    const std::string table(detail_table);
    if (!dbutil::IsSafeObjectName(table)) throw Error("invalid work table name: " + table);

    tx.Exec("alter table " + table + " add outbound_count int default 0, outbound_first_date datetime");
    for (int k = 1; k <= size_count; ++k) {
        const std::string field = dbutil::SizeField(k);
        // Audited sale outbound bills of the customer that sent this goods, colour and size.
        const std::string bills =
            " from Delivery a with (nolock) inner join DeliveryGoods b with (nolock) on b.DeliveryID = a.DeliveryID"
            " inner join DeliveryDetail d with (nolock) on d.DeliveryGoodsID = b.DeliveryGoodsID"
            " where a.Posted = 1 and a.[Type] in (1, 2) and a.Customer_ID = ? and b.Goods_No = t.goods_id"
            " and d.ColorID = t.color_id and d." + field + " > 0";
        tx.Exec("update t set outbound_count = (select count(distinct a.DeliveryID)" + bills +
                    "), outbound_first_date = (select min(a.Delivery_Date)" + bills + ") from " + table +
                    " t where t.size_field = ?",
                customer_id, customer_id, field);
    }

    const std::string twice = ListRows(tx, table, "isnull(outbound_count, 0) > 1");
    if (!twice.empty()) throw Error(std::string(kNoticeDeliveredTwiceText) + twice);

    const std::string cycle_column = price_type == "补货"   ? "BuExchangeCyc"
                                     : price_type == "铺货" ? "PuExchangeCyc"
                                     : price_type == "期货" ? "QiExchangeCyc"
                                                            : "SortCycDays";
    const auto cycle_text = tx.QueryScalar(
        "select isnull(" + cycle_column + ", 0) as int1 from Customer where Customer_ID = ?", customer_id);
    const int64_t cycle = cycle_text ? dbutil::ParseInt(*cycle_text).value_or(0) : 0;
    if (cycle <= 0) return;
    const std::string late = ListRows(tx, table,
                                      "outbound_first_date is not null and datediff(day, outbound_first_date, "
                                      "getdate()) > " + std::to_string(cycle));
    if (!late.empty()) throw Error(Format(price_type, cycle, late));
}

}  // namespace services
