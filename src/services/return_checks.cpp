/*
 * Refuses customer returns by running set-based SQL over the bill's work table. The cycle and
 * net-quantity checks add columns to that table, fill them one size column at a time from the
 * customer's posted bills, then select the offending rows and throw them as a list. The fill has
 * to run before the test, which reads the added columns, and a second run on the same table would
 * fail on the duplicate column. The blacklist check is a plain join and leaves the table as it
 * was. A refusal is an exception; the bool results just tell skipped (true) from passed (false).
 */
#include "services/return_checks.h"

#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "services/option_setting.h"

namespace services {

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;

// Goes into the statements as "top 10", so a refusal does not tell how many more rows offend. The
// blacklist check does not use it and names all its goods.
constexpr int kMaxListed = 10;

// The work tables are named by the bill services ("##" + hex digits); anything else never
// reaches the statements below.
const std::string& WorkTable(const std::string& name) {
    // A table name cannot be bound as a ? parameter and is concatenated instead, so this test must
    // come before the first statement built from the name.
    if (!dbutil::IsSafeObjectName(name)) throw Error("无效的临时表名: " + name);
    // Hands back the caller's own string by reference. The callers pass a temporary, so they must
    // copy the result into a std::string in the same expression, as they do; a kept reference
    // would dangle.
    return name;
}

// The same text serves as a quantity column of the detail tables and as the value matched with
// size_field: 3 gives "S3". Counting starts at 1.
std::string SizeField(int k) { return "S" + std::to_string(k); }

// In SQL Server a default on an added nullable column applies to later inserts, so rows already in
// the table hold NULL, not 0. That is why the readers wrap these columns in isnull.
void AddColumn(dbutil::Session& db, const std::string& table, std::string_view column, std::string_view type) {
    db.Exec("alter table " + table + " add " + std::string(column) + " " + std::string(type));
}

std::string JoinRows(const dbutil::Rows& rows, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) out.append(sep);
        out += rows[i].Text("goods_id") + "/" + rows[i].Text("color_id") + "/" + rows[i].Text("size_id");
    }
    return out;
}

// Each find takes the first placeholder left, so the order of the replacements matters: the price
// type must fill the first %s before the rows can reach the second. With 补货, 30 and "A/01/M" the
// text becomes "超出补货退货周期，退货周期为30天。" and "[A/01/M]" on the next line. A format lacking a
// placeholder would make replace throw std::out_of_range.
std::string FillFormat(std::string_view price_type, int cycle, const std::string& rows) {
    std::string text(kReturnCycleOverrunFormat);
    text.replace(text.find("%s"), 2, price_type);
    text.replace(text.find("%d"), 2, std::to_string(cycle));
    text.replace(text.find("%s"), 2, rows);
    return text;
}

}  // namespace

int CustomerReturnCycleDays(dbutil::Session& db, std::string_view customer_id, std::string_view price_type) {
    // The column comes from four literals, so the price type's own text never enters the
    // statement.
    const char* column = price_type == "补货"   ? "BuExchangeCyc"
                         : price_type == "铺货" ? "PuExchangeCyc"
                         : price_type == "期货" ? "QiExchangeCyc"
                                                : "SortCycDays";
    const auto days = db.QueryScalar(std::string("select cast(isnull(") + column +
                                         ",0) as int) from Customer where Customer_ID = ?",
                                     customer_id);
    return days ? static_cast<int>(dbutil::ParseInt(*days).value_or(0)) : 0;
}

void FillOutboundCounts(dbutil::Session& db, std::string_view detail_table, std::string_view customer_id,
                        int size_count) {
    const std::string table = WorkTable(std::string(detail_table));
    AddColumn(db, table, "outbound_count", "int default 0");
    AddColumn(db, table, "outbound_first_date", "datetime");
    // Deliveries keep sizes side by side in S1..Sn, while the work table has one row per size.
    // Pass 2 therefore looks at d.S2 and updates just the rows whose size_field is "S2".
    for (int k = 1; k <= size_count; ++k) {
        const std::string s = "d." + SizeField(k);
        // The joins repeat a bill for each of its lines, hence count(distinct): one bill with two
        // lines of the same goods and colour counts 1, two bills count 2.
        db.Exec("update a set a.outbound_count = b.bills, a.outbound_first_date = b.first_date from " + table +
                    " a inner join (select g.Goods_No, d.ColorID, count(distinct m.DeliveryID) bills, "
                    "min(m.Delivery_Date) first_date from Delivery m inner join DeliveryGoods g on "
                    "g.DeliveryID = m.DeliveryID inner join DeliveryDetail d on d.DeliveryGoodsID = "
                    "g.DeliveryGoodsID where m.Posted = 1 and m.[Type] in (1, 2) and m.Customer_ID = ? and " +
                    s + " > 0 group by g.Goods_No, d.ColorID) b on b.Goods_No = a.goods_id and b.ColorID = "
                        "a.color_id where a.size_field = ?",
                customer_id, SizeField(k));
    }
}

void CheckOutboundCycle(dbutil::Session& db, std::string_view detail_table, std::string_view price_type,
                        int cycle_days, bool ignore_delivery_count) {
    const std::string table = WorkTable(std::string(detail_table));
    const std::string top = "select top " + std::to_string(kMaxListed) + " goods_id, color_id, size_id from ";
    if (!ignore_delivery_count) {
        // A count of 1 passes and 2 is refused. This test precedes the cycle test, so it also
        // applies to a customer without a cycle, and a row failing both is reported here.
        const auto rows = db.Query(top + table + " where isnull(outbound_count, 0) > 1");
        if (!rows.empty()) throw Error(std::string(kDeliveredMoreThanOnce) + JoinRows(rows, ", ") + "]");
    }
    // Without this return a cycle of 0 would refuse everything first delivered before today.
    if (cycle_days <= 0) return;
    // datediff(day) counts date changes, not spans of 24 hours. With a cycle of 30, goods first
    // sent 30 dates ago pass and 31 dates ago are refused.
    const auto rows = db.Query(top + table +
                                   " where outbound_first_date is not null and "
                                   "datediff(day, outbound_first_date, getdate()) > ?",
                               cycle_days);
    if (!rows.empty()) throw ReturnCycleOverrun(FillFormat(price_type, cycle_days, JoinRows(rows, ", ")));
}

void SaleInboundReturnCheckRGBlacklist(dbutil::Session& db, std::string_view customer_id,
                                       std::string_view goods_table) {
    const std::string table = WorkTable(std::string(goods_table));
    // distinct names a goods once even when it stands on several rows.
    const auto rows = db.Query("select distinct a.goods_id from " + table +
                                   " a inner join RGBlacklist b on b.goods_no = a.goods_id and b.Customer_ID = ?",
                               customer_id);
    if (rows.empty()) return;
    std::string text(kBlacklistRefused);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text.push_back(',');
        text += rows[i].Text("goods_id");
    }
    throw Error(text);
}

bool SaleInboundReturnCheckReturnCycle(dbutil::Session& db, std::string_view /*bill_id*/,
                                       std::string_view customer_id, std::string_view detail_table,
                                       std::string_view price_type, int size_count) {
    if (!GetOptionSettingContentBool(db, kOptionCheckReturnCycle)) return true;
    FillOutboundCounts(db, detail_table, customer_id, size_count);
    const bool ignore_count = common::config::ReadConfig().custom.sale_inbound_return_ignore_delivery_count;
    CheckOutboundCycle(db, detail_table, price_type, CustomerReturnCycleDays(db, customer_id, price_type),
                       ignore_count);
    return false;
}

bool SaleInboundReturnCheckReturnqtyCannotGtNetrecvqty(dbutil::Session& db, std::string_view /*bill_id*/,
                                                       std::string_view customer_id,
                                                       std::string_view detail_table,
                                                       std::string_view /*price_type*/, int size_count) {
    // Tested before the column is added, so a switched-off check leaves the work table unaltered.
    if (!common::config::ReadConfig().custom.returnqty_cannot_gt_netrecvqty) return true;
    const std::string table = WorkTable(std::string(detail_table));
    AddColumn(db, table, "_netrecvqty", "int default 0");
    // The three names belong together: the key column links that goods table to that detail table,
    // so they must switch as a set.
    const bool main_lines = dbutil::IsVersion635();
    const std::string goods = main_lines ? "PuReceiptGoods" : "PuReceiptSSGoods";
    const std::string detail = main_lines ? "PuReceiptDetail" : "PuReceiptSSDetail";
    const std::string key = main_lines ? "PuReceiptGoodsID" : "PuReceiptSSGoodsID";
    for (int k = 1; k <= size_count; ++k) {
        const std::string s = "d." + SizeField(k);
        // Unlike the delivery count, which takes quantities above 0, this sum takes those other
        // than 0, so negative quantities lower it.
        db.Exec("update a set a._netrecvqty = b.qty from " + table + " a inner join (select g.Goods_No, d.ColorID, sum(" +
                    s +
                    ") qty from Delivery m inner join DeliveryGoods g on g.DeliveryID = m.DeliveryID inner join "
                    "DeliveryDetail d on d.DeliveryGoodsID = g.DeliveryGoodsID where m.Posted = 1 and m.[Type] in "
                    "(1, 2) and m.Customer_ID = ? and " +
                    s + " <> 0 group by g.Goods_No, d.ColorID) b on b.Goods_No = a.goods_id and b.ColorID = "
                        "a.color_id where a.size_field = ?",
                customer_id, SizeField(k));
        // Must follow the update above, whose result it reduces: 10 sent and 3 returned leaves 7.
        // A row with returns but no deliveries starts from NULL, read as 0, and goes negative.
        db.Exec("update a set a._netrecvqty = isnull(a._netrecvqty, 0) - b.qty from " + table +
                    " a inner join (select g.Goods_No, d.ColorID, sum(" + s + ") qty from Pureceipt m inner join " +
                    goods + " g on g.PureceiptID = m.PureceiptID inner join " + detail + " d on d." + key +
                    " = g." + key +
                    " where m.Posted = 1 and m.[Type] = 3 and m.Customer_ID = ? and " + s +
                    " <> 0 group by g.Goods_No, d.ColorID) b on b.Goods_No = a.goods_id and b.ColorID = "
                    "a.color_id where a.size_field = ?",
                customer_id, SizeField(k));
    }
    // A goods x colour x size on several lines of the bill returns their sum, not each alone.
    const auto rows = db.Query("select top " + std::to_string(kMaxListed) +
                               " goods_id, color_id, size_id, sum(isnull(quantity, 0)) quantity, "
                               "max(isnull(_netrecvqty, 0)) net from " +
                               table +
                               " group by goods_id, color_id, size_id having sum(isnull(quantity, 0)) > "
                               "max(isnull(_netrecvqty, 0))");
    // With a net of 7, lines of 4 and 3 pass because 7 is not above 7, while 4 and 4 are refused
    // as 8 against 7. Goods never sent out have a net of 0, so any positive quantity is refused.
    if (rows.empty()) return false;
    std::string text(kReturnAboveNetOutbound);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text.push_back(',');
        text += rows[i].Text("goods_id") + "/" + rows[i].Text("color_id") + "/" + rows[i].Text("size_id") +
                ":退货" + std::to_string(rows[i].Int("quantity")) + ",净出货" + std::to_string(rows[i].Int("net"));
    }
    throw Error(text);
}

}  // namespace services
