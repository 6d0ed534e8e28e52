#pragma once

// The frame the warehouse transfer and stocktaking bills share: one save, delete, audit guard
// and read, each driven by the bill's entry of the bill-kind table and a small form of what the
// bill's request holds. A bill file declares its form and routes one-line handlers to it.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/bill_save.h"
#include "services/list_def.h"
#include "zucommon/util/json.h"

namespace services {
struct BillKind;
}
namespace zucommon::model {
struct GetData;
}

namespace httpsrv::vantoq::httppost {

/// What a save of a stock bill took from its request.
struct StockBillInput {
    zucommon::util::JsonObject keys;  // the selected keys; one that `data` lacks is null
    std::string id;                   // the bill to change; empty on add
    std::string day;                  // the bill date to store
    int64_t state = 0;                // 1: audit at save
    std::vector<services::GoodsLine> lines;
    std::string user;
    /// The key's value as text; "" when null or absent.
    std::string Text(std::string_view key) const;
};

/// How a place key of a save is checked to exist.
enum class PlaceKind { kWarehouse, kShop, kSupplier, kSalesman };

/// The bill a save names as its source and marks taken: the source row's `Flag` is 1 while a bill
/// of the saving kind's header table names it and 0 again once none does. A source is received
/// once: a save naming a source that another bill of that table names is refused with
/// "此<source title>已经被<kind title>[<other>]引用，不能被重复引用". Fixed names of code.
struct BillSource {
    std::string_view key;          // "moveout_id": the request key naming the source
    std::string_view column;       // "ShopToutID": the header column that keeps it
    std::string_view table;        // "ShopTout": the source's header table
    std::string_view id_column;    // "ShopToutID": its key
    std::string_view source_kind;  // "shop_moveout": the source's bill kind, for its title
};

/// One stock bill's save as data.
struct StockBillForm {
    std::string_view kind;     // its bill-kind entry
    std::string_view perm_id;  // the permission module of its rules
    std::vector<std::string_view> add_keys;
    std::vector<std::string_view> set_keys;
    // In their order: an empty key (for "detail": not a non-empty list) is refused with the text.
    std::vector<std::pair<std::string_view, std::string_view>> required;
    // The places a save names, which must exist (a blank salesman names none).
    std::vector<std::pair<std::string_view, PlaceKind>> places;
    // Whether each goods line names its own salesman (then held and required as the header's);
    // nullptr: the lines name none of their own.
    bool (*lines_name_salesmen)() = nullptr;
    // A shop the save holds without requiring it (a retail sale's: one that is not there saves into
    // the other family), so that its rename or delete is ordered with the save; empty: none.
    std::string_view held_shop_key;
    std::string_view closing_key;  // the warehouse whose stock closing guards the save; empty: none
    bool closing_on_set = true;
    // The set's own texts for required values where they differ from the add's; empty: `required`.
    std::vector<std::pair<std::string_view, std::string_view>> set_required;
    std::string_view supplier_key;      // the supplier whose payable closing guards the save; empty: none
    std::string_view shop_closing_key;  // the shop whose stock closing (HCStock) guards the save; empty: none
    bool closings_when_posting = false;  // the closings guard only a save that posts the bill
    bool audit_right_on_save = true;  // a save with state 1 needs the audit right (kinds that have an audit)
    // Money members, read by the money reader before anything is written: a selected one holds
    // its plain decimal text afterwards.
    std::vector<std::string_view> money_keys;
    // After the closing and audited tests, inside the save's transaction before the header is
    // written (a reference the bill may not take twice, held with services::HoldSourceBill …).
    void (*check)(common::dbutil::Session& tx, const StockBillInput& in) = nullptr;
    /// Inserts (add) or updates (set) the header of bill `id` inside the save's transaction.
    void (*write_header)(common::dbutil::Session& tx, const std::string& id, const StockBillInput& in,
                         bool add) = nullptr;
    const BillSource* source = nullptr;  // flagged by saves and released by sets and deletes
    /// Runs inside the save's transaction once the header, the lines and the source flag are written,
    /// before the audit (own row, payment, line prices …), with what the save's holds found of
    /// its places (the codes the rows it writes store).
    void (*after_save)(common::dbutil::Session& tx, const std::string& id, const StockBillInput& in,
                       const services::FoundNames& found) = nullptr;
};

/// `.add`: keys, required values, rights (`state1` too with state 1), places, closing, then the
/// bill, its lines and with state 1 its audit in one transaction. Success without data when no
/// key is selected.
Reply StockBillAdd(Request& r, const StockBillForm& form);
/// `.set`: as `.add`, for a stored bill of the kind that is not audited; its lines are replaced.
/// Without `fields`, a header key `data` lacks keeps its stored value.
Reply StockBillSet(Request& r, const StockBillForm& form);
/// The save of `.add` (empty `set_id`) and `.set` on a request already bound, for bills whose
/// form follows from what the request names (a retail sale's family from its shop).
Reply StockBillSave(Request& r, const StockBillForm& form, const zucommon::util::JsonArray& fields,
                    zucommon::util::JsonObject data, const std::string& set_id);
/// `.del`: a stored, unaudited bill of the kind with all its lines.
/// The kind's own row (`own_table`) and the bill's attachments (the kind's attachment_type) go with it.
Reply StockBillDel(Request& r, std::string_view kind, std::string_view perm_id);
/// `.del` of the form's kind; its source goes back to `Flag` 0 unless another bill still names it.
Reply StockBillDel(Request& r, const StockBillForm& form);

/// The `.state` guards in their order: the state asked for, the right `state1`, the bill of the
/// kind, its closings (kinds whose audit meets them), its audited flag. Returns the bill id.
std::string StockBillAuditGuards(Request& r, const services::BillKind& kind, std::string_view perm_id,
                                 const std::string& id, int64_t state);
/// `.state` of a bill whose audit only marks it posted (and writes the stock its kind moves).
Reply StockBillState(Request& r, std::string_view kind, std::string_view perm_id);

/// `.get`: the header of `header_sql` for a bill of the kind (the number, without its surrounding
/// spaces, bound once; "单据信息不存在" without a row), `resolve` run on it, then the goods lines
/// with their cells and size groups; `price_column` empty: the goods' list price. With `out_all`
/// a request whose `extra.out_all` is set (zucommon::model::ExtraFlag) also gets bill_quantity,
/// bill_amount and extra_infos [].
Reply StockBillGet(Request& r, const zucommon::model::GetData& in, std::string_view header_sql,
                   const services::BillKind& kind, std::string_view price_column,
                   void (*resolve)(zucommon::util::JsonObject&) = nullptr, bool out_all = false);
/// The object StockBillGet answers with.
zucommon::util::JsonObject StockBillRead(Request& r, const zucommon::model::GetData& in,
                                         std::string_view header_sql, const services::BillKind& kind,
                                         std::string_view price_column,
                                         void (*resolve)(zucommon::util::JsonObject&) = nullptr,
                                         bool out_all = false);

/// `.print_data` of a transfer bill of `kind`: the header of `header_sql` (the number bound once;
/// "单据信息不存在" unless a bill of the kind has exactly that number), its lines in the form of
/// the print type (1 goods lines, 2 colour lines, any other size lines) at their transfer price,
/// the totals (with `with_debt` also bill_debt), rendered through the print kind `print_kind`.
Reply TransferPrintData(Request& r, std::string_view print_kind, std::string_view header_sql,
                        const services::BillKind& kind, bool with_debt);

/// How a stocktaking print writes its total value.
enum class PdStockAmount { kNumber, kText };

/// `.print_data` of a stocktaking bill of `kind`: as a transfer print, with the printer command of
/// the request, the size-column and size-group forms (refused on the label printer), the lines and
/// totals valued at the goods' list price, and `state_text`.
Reply PdStockPrintData(Request& r, std::string_view print_kind, std::string_view header_sql,
                       const services::BillKind& kind, PdStockAmount amount,
                       void (*resolve)(zucommon::util::JsonObject&) = nullptr);

/// `.print_data` of a shop goods bill of `kind`: as a stocktaking print, the lines of the kind's
/// read pair at the kind's line price beside the goods' list price, `bill_amount` as text.
Reply GoodsBillPrintData(Request& r, std::string_view print_kind, std::string_view header_sql,
                         const services::BillKind& kind,
                         void (*resolve)(zucommon::util::JsonObject&) = nullptr);

/// The transfer line price a read shows when the client prepares `wanted` from the bill:
/// LoadInPrice when `target` is `wanted` outside "635" and "820", else BalancePrice.
std::string_view TransferReadPrice(std::string_view target, std::string_view wanted);

/// One column descriptor of a bill list; `width` 0: no fixed width.
struct ListColumnSpec {
    std::string_view field;
    std::string_view title;
    int width = 0;
    bool numeric = false;
};
/// A bill list's column descriptors; "state" is the audited check cell and "remark" fills the
/// last column, as on every bill list.
services::RptFieldMap BillListColumns(std::initializer_list<ListColumnSpec> specs);

/// The column descriptors of the transfer lists, less `leave_out`.
services::RptFieldMap TransferListColumns(const std::vector<std::string_view>& leave_out);
/// The column descriptors of a stocktaking list, its place shown as `code` and `name` columns.
services::RptFieldMap PdStockListColumns(std::string_view code, std::string_view code_title,
                                         std::string_view name, std::string_view name_title);
/// The list of a transfer bill: the transfer lists' shared settings with its own.
services::ListDef TransferList(services::ListDef def);
/// The list of a stocktaking bill: the stocktaking lists' shared settings with its own.
services::ListDef PdStockList(services::ListDef def);
/// A stocktaking list's reply: the described column without data (`pdtype_name`) never sent to
/// the procedure.
Reply PdStockListReply(Request& r, const services::ListDef& def);

/// The header of stocktaking bill `id` of `type`, its place `place_key` of the request stored in
/// `place_column`.
void WritePdStockHeader(common::dbutil::Session& tx, const std::string& id, const StockBillInput& in,
                        bool add, std::string_view place_key, std::string_view place_column, int type);

/// The database's current moment as a statement writes it for entry and audit times: the date
/// alone on "635" and "820".
std::string_view EntryTimeSql();

}  // namespace httpsrv::vantoq::httppost
