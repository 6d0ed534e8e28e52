#pragma once

// The save logs of goods bills: after a save, optionally, one JSON line per save in
// <program folder>/logs/<stem>_<yyyy-mm-dd>.log (the bill's goods rows) and in
// <stem>_oprice_<yyyy-mm-dd>.log (the goods rows beside the customer's last posted outbound
// price of each goods). Sites read them to trace prices; the lines stay when the save is rolled
// back afterwards.
//
//   const services::BillSaveLogSpec spec{.stem = "saleoutbound", .goods_table = "DeliveryGoods",
//       .bill_id_column = "DeliveryID", .detail_columns = {"UnitPrice", "BalancePrice", "Quantity"},
//       .price_columns = {"UnitPrice", "Quantity"}};
//   if (cfg.sale_outbound_log_detail) services::WriteBillDetailLog(tx, spec, id, customer);
//   if (cfg.sale_outbound_log_price_after_save) services::WriteBillPriceLog(tx, spec, id, customer);

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

struct LastOutboundPrice;

/// What one bill kind logs.
struct BillSaveLogSpec {
    std::string_view stem;            // "saleoutbound": file names <stem>_<day>.log, <stem>_oprice_<day>.log
    std::string_view goods_table;     // "DeliveryGoods"
    std::string_view bill_id_column;  // "DeliveryID"
    // Goods-row columns beside the trimmed Goods_No, in this order.
    std::vector<std::string_view> detail_columns;
    std::vector<std::string_view> price_columns;
};

/// The folder of the save logs: <program folder>/logs.
std::string BillSaveLogFolder();
/// Tests: write the logs into `folder` instead (nullopt: the program's folder again).
void SetBillSaveLogFolderForTest(std::optional<std::string> folder);

/// The file of a log written today: <folder>/<stem>_<yyyy-mm-dd>.log (local date).
std::string BillSaveLogPath(std::string_view stem);

/// Appends {"time": RFC 3339 local time with fractional seconds, "id", "customer_id", "datas"}
/// and CR LF to the log `stem`, creating the folder and the file (mode 0640: the lines carry
/// prices and customers) when missing. Throws zucommon::util::Error with the file system's text
/// when the file cannot be opened; a failed write is not reported.
void AppendBillSaveLog(std::string_view stem, std::string_view bill_id, std::string_view customer_id,
                       const zucommon::util::JsonArray& rows);

/// Appends `line` as JSON and CR LF to <folder>/<stem>_<day>.log, as AppendBillSaveLog does.
void AppendJsonLogLine(std::string_view stem, const zucommon::util::JsonObject& line);

/// With custom.lastoutboundprice_log_goods: the line {time, goods_id, customer_id, outbound_date,
/// outbound_id, outbound_price, userid, accountCustomerID, useSameParentCustomerLastOutPrice,
/// lastOutCustomerID} in logs/goods_<day>.log. Its own failures go to the main log.
void WriteLastOutboundPriceLog(std::string_view customer_id, std::string_view goods_id, std::string_view user_id,
                               const LastOutboundPrice& last);

/// The detail log line of a bill: its goods rows with goods_no (trimmed) and the detail columns.
void WriteBillDetailLog(common::dbutil::Session& db, const BillSaveLogSpec& spec, std::string_view bill_id,
                        std::string_view customer_id);

/// The price log line of a bill: its goods rows with goods_no (trimmed), the price columns and,
/// per goods, the customer's last posted outbound line (MorvayLastOutboundPriceTable over a work
/// table of the bill's goods): bill_date, bill_id, customer_id, outbound_price,
/// accountCustomerID, useSameParentCustomerLastOutPrice (null without an earlier price). Both
/// work tables are dropped afterwards. Run on the save's transaction.
void WriteBillPriceLog(common::dbutil::Session& db, const BillSaveLogSpec& spec, std::string_view bill_id,
                       std::string_view customer_id);

}  // namespace services
