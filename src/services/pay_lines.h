#pragma once

// Payments typed on a goods bill (`pay_datas`: [{"id": pay way | "-change-" | "-express-",
// "amount": n}]) and the ERP rows they become: a receipt (Payment, letter M) per pay way line, a
// fee (Charges, letter F) per reserved line: "-change-" is money let off ("抹零", stored negated),
// "-express-" an express fee ("快递费"). The rows carry the bill number in the bill kind's column
// of Payment and Charges (DeliveryID, SortingID, PureceiptID), which is how lists, reads, prints
// and un-audits find them again.
//
//   const auto lines = services::PayLinesFromJson(keys["pay_datas"]);
//   services::PayRowValues v{.bill_id = id, .customer_id = customer, ..., .posting_day = day};
//   services::WritePayRows(tx, services::kDeliveryPayRows, v, lines);
//
// Lists show one column per pay way ("_m_<pay way>_m_"): PaywayColumnDefs and PaywayTotals.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "services/rpt_runner.h"
#include "zucommon/util/json.h"

namespace services {

inline constexpr std::string_view kPayLineChange = "-change-";
inline constexpr std::string_view kPayLineExpress = "-express-";
inline constexpr std::string_view kFeeItemChange = "抹零";
inline constexpr std::string_view kFeeItemExpress = "快递费";

/// One pay line that writes a row: a non-empty id and a non-zero amount (decimal text).
struct PayLine {
    std::string id;
    common::dbutil::Decimal amount;
    bool IsFee() const { return id == kPayLineChange || id == kPayLineExpress; }
};

/// The amount of the pay line `id` as decimal text: a JSON number, or a decimal text (blanks
/// around it allowed), that the money columns (decimal(18,2)) hold; nullopt when the line has no
/// amount (absent, null, or a blank text). Anything else (true, "abc", [100], {}, 1e300) is
/// refused with Error "付款方式[<id>]的金额无效" (errcode 400).
std::optional<common::dbutil::Decimal> PayAmountOf(const zucommon::util::Json* amount, std::string_view id);

/// The lines of a `pay_datas` value that write rows, in order: lines with an empty id, without
/// an amount or with an amount of 0 are left out; a value that is not a list has none. An amount
/// PayAmountOf refuses, or a pay way wider than Payment.Payment (the catalogue's width), refuses
/// the whole value. Throws Error (DbError while the catalogue is read).
std::vector<PayLine> PayLinesFromJson(common::dbutil::Session& db, const zucommon::util::Json& pay_datas);

/// PayLinesFromJson for the `pay_datas` a client sends: a line that is no object is refused with
/// Error "无效的pay_datas参数" instead of being left out, so that a save never answers success
/// for a payment it did not write. Stored lines are read by PayLinesFromJson as they were saved.
std::vector<PayLine> PayLinesFromRequest(common::dbutil::Session& db, const zucommon::util::Json& pay_datas);

/// The text a save keeps of its `pay_datas` value (in the bill's own row) once PayLinesFromRequest
/// has read it: the value as JSON text, empty for null. Throws as PayLinesFromRequest.
std::string PayDatasText(common::dbutil::Session& db, const zucommon::util::Json& pay_datas);

/// The stored JSON text of a bill's pay lines as a value: null for an empty text. Throws
/// zucommon::util::Error with the decoder's text for a text that is not JSON or not a list.
zucommon::util::Json ParseStoredPayDatas(std::string_view text);

/// Where a bill kind's pay rows go and how their amounts are signed.
struct PayRowsTarget {
    std::string_view bill_column;   // column of Payment and Charges holding the bill number
    std::string_view remark_title;  // remark "由" + title + bill number + "自动产生." + bill remark
    int receipt_sign = 1;           // -1: the kind's receipts are refunds (negative receipts)
};

inline constexpr PayRowsTarget kDeliveryPayRows{"DeliveryID", "仓库出货单"};
inline constexpr PayRowsTarget kSortingPayRows{"SortingID", "配货单"};
inline constexpr PayRowsTarget kPureceiptPayRows{"PureceiptID", "仓库收退货单", -1};

/// The remark of the pay rows of a bill.
std::string PayRowRemark(const PayRowsTarget& target, std::string_view bill_id, std::string_view bill_remark);

/// The values every pay row of one bill carries.
struct PayRowValues {
    std::string bill_id;
    // The customer as the bill names it: the code the save's hold found (FoundNames), or the one
    // the stored bill holds, never the client's text around it.
    std::string customer_id;
    std::string salesman;
    std::string bill_remark;  // the bill's remark; the row remark is PayRowRemark of it
    std::string company_id;
    std::string user_id;      // Operator (and PostUser of posted rows)
    std::string posting_day;  // Received_Date / Charge_Date as yyyy-mm-dd; empty: the database's date
    // false: unposted receipts with Manual_ID = the bill number (posted later by PostBillPayRows).
    bool posted = true;
};

/// A row WritePayRows wrote.
struct WrittenPayRow {
    bool fee = false;    // Charges (else Payment)
    std::string number;  // Charge_No or Payment_No
};

/// One Payment row per pay way line and one Charges row per reserved line, each under a new
/// number taken in the caller's transaction, in line order; amounts bound as decimal text.
/// Unposted values write unposted rows (a kind that refuses fee lines then tests HasFeeLines
/// first). Throws DbError or Error (numbering).
std::vector<WrittenPayRow> WritePayRows(common::dbutil::Session& tx, const PayRowsTarget& target,
                                        const PayRowValues& values, const std::vector<PayLine>& lines);

/// Whether any line is "-change-" or "-express-".
bool HasFeeLines(const std::vector<PayLine>& lines);

/// Posts every Payment row of the bill, then every Charges row, one update per row by its number
/// (Posted 1, PostUser, PostedDate = the database's time).
void PostBillPayRows(common::dbutil::Session& tx, const PayRowsTarget& target, std::string_view bill_id,
                     std::string_view user_id);

/// Deletes every Payment row of the bill, then every Charges row.
void DeleteBillPayRows(common::dbutil::Session& tx, const PayRowsTarget& target, std::string_view bill_id);

/// The numbers of the bill's posted Payment rows and posted Charges rows.
struct PostedPayRows {
    std::vector<std::string> receipts;
    std::vector<std::string> fees;
};
PostedPayRows GetPostedPayRows(common::dbutil::Session& db, const PayRowsTarget& target,
                               std::string_view bill_id);

/// The bill's pay rows in pay-line form, grouped by id with the amounts summed, in the order the
/// database returns them: one entry per pay way (receipts times receipt_sign), "-change-" (minus
/// the 抹零 fees) and "-express-" (the 快递费 fees). `posted_only`: only rows with Posted 1.
zucommon::util::JsonArray BillPayDatas(common::dbutil::Session& db, const PayRowsTarget& target,
                                       std::string_view bill_id, bool posted_only);

/// The column definition of each pay way of a list: id "_m_<pay way>_m_" in lower case, title
/// the pay way, fixedWidth 100, numeric.
std::vector<RptFieldDef> PaywayColumnDefs(const std::vector<std::string>& payways);

/// The sums of the pay way columns `columns` (lower-cased names) of the report table, keyed by
/// column name; an empty object without columns. Throws DbError.
zucommon::util::JsonObject PaywayTotals(common::dbutil::Session& db, std::string_view table,
                                        const std::vector<std::string>& columns);

}  // namespace services
