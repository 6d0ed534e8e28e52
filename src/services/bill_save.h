#pragma once

// The size-matrix bill save: a bill's goods lines, each with colour x size quantities, go through
// two `##` work tables into the goods rows and size-detail rows of any ERP bill kind. The work
// tables place each quantity in the size column (S1..Sn) that the goods' size class gives its
// size. Everything runs on the caller's transaction; nothing here commits.
//
//   const int n = common::dbutil::GetSizeCount(db);
//   auto tx = db.Begin();
//   const auto work = services::LoadBillLines(*tx, lines, n);         // before the header
//   const std::string id = services::NewBillNumber(*tx, kind);
//   ... insert the header ...
//   services::WriteBillLines(*tx, kind, id, work, n, /*replace=*/false);
//   tx->Commit();
//
// SaveBill (below) runs that whole sequence for a kind, with the header left to the caller.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/transaction.h"
#include "services/bill_names.h"
#include "services/bill_sources.h"
#include "zucommon/util/json_fwd.h"

namespace services {

struct BillKind;
struct LineTables;

/// One colour x size entry of a goods line; a missing key is NULL.
struct SizeCell {
    std::optional<std::string> color_id;
    std::optional<std::string> size_id;
    std::optional<int64_t> quantity;
};

/// One goods line of a bill request; a missing key is NULL, except `salesman_id` (empty text).
struct GoodsLine {
    std::optional<std::string> goods_id;
    std::optional<common::dbutil::Decimal> price;
    std::optional<common::dbutil::Decimal> unit_price;
    std::optional<common::dbutil::Decimal> discount;
    std::optional<std::string> remark;
    std::optional<std::string> delivery_date;
    std::string salesman_id;
    std::vector<SizeCell> cells;
};

/// The range of the ERP's quantity columns (int): a quantity of a bill line, a goods row's sum
/// and a bill's total must each lie in it.
inline constexpr int64_t kMinBillQuantity = -2147483648LL;
inline constexpr int64_t kMaxBillQuantity = 2147483647LL;
bool IsBillQuantity(int64_t quantity);

/// "货品[<goods>]的数量无效".
std::string BillQuantityInvalidText(std::string_view goods);

/// A bill line's quantity from its request value: a whole number (or whole-number text) within
/// the quantity columns' range. Error BillQuantityInvalidText for a missing value, null, a
/// fraction, other text, a boolean or a number out of range.
int64_t BillQuantityOf(const zucommon::util::Json* value, std::string_view goods);

inline constexpr std::string_view kBillQuantityTotalText = "单据的数量合计超出范围";
inline constexpr std::string_view kBillAmountTotalText = "单据的金额合计超出范围";

/// Error "货品[<goods>]的数量合计超出范围" when a line's quantities add up (as magnitudes) beyond
/// the quantity columns' range, kBillQuantityTotalText when the whole bill's do; "货品[<goods>]的
/// 金额超出范围" when its price (or unit price) times that sum leaves the money columns' range,
/// kBillAmountTotalText when the bill's amounts together do.
void RequireBillQuantitiesInRange(const std::vector<GoodsLine>& lines);

/// The goods lines of a request's `detail` list. A line without cells (its `detail` absent, null
/// or empty) writes no row and is left out. Error "无效的detail参数" (400) for a line or an entry
/// that is not an object, a line's `detail` that is no list and a line with cells naming no goods;
/// when lines were sent and none has a cell, Error `no_lines_text` (the kind's own text for a bill
/// without lines), "无效的detail参数" (400) when it is empty. A price, unit price or discount of
/// null or "" is an absent one. Error naming the goods for a price, discount or money out of the
/// money columns' range, for a quantity that BillQuantityOf refuses (a missing one included) and
/// for a remark over 500 characters; then RequireBillQuantitiesInRange.
std::vector<GoodsLine> GoodsLinesFromJson(const zucommon::util::Json& detail,
                                          std::string_view no_lines_text = {});
/// GoodsLinesFromJson for a save of `kind`: where the kind skips entries without cells
/// (CelllessEntries::kSkipped), a list whose entries all lack cells gives no lines and no error.
std::vector<GoodsLine> GoodsLinesFromJson(const zucommon::util::Json& detail, const BillKind& kind,
                                          std::string_view no_lines_text);

/// What GoodsBillInsertGoodsDetailBase writes besides the goods table.
struct GoodsBillTables {
    std::string detail_table;
    std::string bill_id_column;
    std::string goods_key_column;
    std::string price_column;  // empty: not written
    int size_count = 0;
    std::string delivery_date_column;
    std::string unit_price_column;
    std::string discount_column;
    std::string salesman_column;
    std::string explain_column;  // empty: "Explain"
};

/// The table description of a kind's line tables.
GoodsBillTables TablesOf(const BillKind& kind, const LineTables& lines, int size_count);

/// The two work tables of one save.
struct BillWorkTables {
    std::string detail;  // one row per colour x size entry
    std::string goods;   // one row per goods row of the bill, numbered from 1
};

inline constexpr int kMaxGoodsRows = 99999;  // the goods-row key holds 5 digits

/// GoodsBillSaveFillTempData: creates and fills the work tables. Each detail row is linked to its
/// goods row by every grouping value (goods, price, delivery date, salesman, remark, unit price,
/// discount), so a goods on two lines of other prices keeps its own cells. Refuses, naming them, a
/// goods that does not exist, a size that the goods' size class lacks, a missing colour or one
/// DictColor lacks, and more goods rows than the goods-row key holds. Throws DbError or Error.
BillWorkTables GoodsBillSaveFillTempData(common::dbutil::Session& db, const std::vector<GoodsLine>& lines,
                                         int size_count);

/// GoodsBillSaveFillTempDetailData: the purchase-return work table (with `billid` and
/// `supplier_id`); no goods work table, the caller numbers the rows. Refuses unknown goods and
/// sizes as GoodsBillSaveFillTempData does.
std::string GoodsBillSaveFillTempDetailData(common::dbutil::Session& db, const std::vector<GoodsLine>& lines,
                                            int size_count);

/// GoodsBillInsertGoodsDetailBase: the bill's goods rows (key = bill id + 5-digit row number) and
/// detail rows (one per goods row and colour) from the work tables. Throws DbError.
void GoodsBillInsertGoodsDetailBase(common::dbutil::Session& db, const BillWorkTables& work,
                                    std::string_view bill_id, std::string_view goods_table,
                                    const GoodsBillTables& tables);

/// UpdateBillGoodsNewStatus: prefixes the explain text of the bill's goods rows with 补货 when the
/// customer already had the goods on a posted delivery (other than `excluded_delivery_id`), else 上新.
void UpdateBillGoodsNewStatus(common::dbutil::Session& db, std::string_view bill_id,
                              std::string_view header_table, std::string_view goods_table,
                              std::string_view bill_id_column, std::string_view customer_column,
                              std::string_view excluded_delivery_id);

/// UpdateBillColorNewStatus: NewOld of the bill's detail rows, 补货 or 上新 by the same rule per colour.
void UpdateBillColorNewStatus(common::dbutil::Session& db, std::string_view bill_id,
                              std::string_view header_table, std::string_view goods_table,
                              std::string_view detail_table, std::string_view bill_id_column,
                              std::string_view goods_key_column, std::string_view customer_column,
                              std::string_view excluded_delivery_id);

// Kind-level steps.

/// GoodsBillSaveFillTempData for a bill save (the caller refuses an empty bill with its own text).
BillWorkTables LoadBillLines(common::dbutil::Session& db, const std::vector<GoodsLine>& lines,
                             int size_count);

/// Writes the bill's goods and detail rows from the work tables into the kind's line tables (and
/// its staging tables where the generation uses them). With `replace` the bill's old rows go first.
void WriteBillLines(common::dbutil::Session& db, const BillKind& kind, std::string_view bill_id,
                    const BillWorkTables& work, int size_count, bool replace);

/// Deletes the bill's detail rows (through its goods-row keys) and goods rows, in every line table
/// of the kind.
void DeleteBillLines(common::dbutil::Session& db, const BillKind& kind, std::string_view bill_id);

/// Deletes an unposted bill of this kind with its lines, in the caller's transaction: a bill that
/// another names as its source is refused first (RequireSourceUnnamed), then the header goes first, only
/// while unposted (ChangeUnpostedBill), then the lines and the accounting rows that the kind's saves write
/// (DeleteAccountingData). Error with the kind's not-found text when no bill of the kind has that id, its
/// "cannot be deleted" text when the bill is audited; nothing is deleted then.
void DeleteBill(common::dbutil::Session& db, const BillKind& kind, std::string_view bill_id);

/// A whole bill save of one kind.
struct BillSave {
    std::string id;  // the bill to change; empty: a new bill is numbered
    std::vector<GoodsLine> lines;
    /// The master records the bill names: held shared and found first in the transaction, before
    /// the source holds (HoldNamedRecords).
    std::vector<NamedRecord> names;
    /// The source bills the header names (SourcesFromRequest): held after the named records and
    /// before `hold_sources` (HoldNamedSources).
    std::vector<NamedSource> sources;
    /// Takes the holds on the source bills the save names (HoldSourceBill) and the tests made under
    /// them, first in the transaction: before the claim on a stored bill and before any number.
    /// Every writer takes a source's hold before a number lock, so that two of them never wait on
    /// each other in a cycle.
    std::function<void(common::dbutil::Session& tx)> hold_sources;
    /// Writes (or rewrites) the header row of bill `id` inside the transaction.
    std::function<void(common::dbutil::Session& tx, const std::string& id)> write_header;
    /// Runs on the filled work tables before the number and the header (checks over the lines).
    std::function<void(common::dbutil::Session& tx, const BillWorkTables& work, int size_count)> check_lines;
    /// Runs after the lines are written, still inside the transaction (extension rows, logs …),
    /// with what the holds found of `names`: the codes the rows it writes store (pay rows …).
    std::function<void(common::dbutil::Session& tx, const std::string& id, const FoundNames& found)>
        after_lines;
    bool post = false;  // audit in the same transaction (PostBill)
    /// The request's user: the maker or changer the header stores (Operator, Modi_Operator) and
    /// PostUser when posting, held with the named records (RunBillWrite).
    std::string user_id;
};

/// Runs a bill save in one transaction, as `save.user_id` (RunBillWrite): size count, the named
/// records and the user, the named sources, source holds, work tables, claim (set), number (add),
/// header, old lines removed (set), new lines, `after_lines`, and with `post` the kind's audit
/// closings and the audit. A transaction chosen as a deadlock victim runs once more
/// (common::dbutil::RunTransaction), so the callbacks assign what they keep rather than add to it.
/// Returns the bill number. A set is refused for an id that no bill of the kind has and for an
/// audited bill, with the kind's texts (RequireUnpostedBill). Any failure
/// rolls everything back. Throws DbError or Error.
std::string SaveBill(common::dbutil::Db& db, const BillKind& kind, const BillSave& save);

/// The records a bill write of `user` holds: `names` and the user, who is the bill's maker, changer
/// or poster (Operator, Modi_Operator, PostUser), so that the user's delete or change of code waits
/// for the bill or goes first. std::logic_error for an empty user: every bill write has one.
std::vector<NamedRecord> WithWriter(std::string_view user, const std::vector<NamedRecord>& names);

/// The one transaction of a bill write that is no SaveBill (a delete, a state change, a money
/// bill, a derived bill), by the request's user `user`: common::dbutil::RunTransaction, with its
/// deadlock retry and busy text, holding `names` and the user first (HoldNamedRecords of
/// WithWriter: a user who is gone is refused with the user's not-found text), then the goods
/// dimension shared (HoldGoodsStructure: every bill write may write lines, size rows or stock
/// naming goods and colours), then `body`, which takes its sources, its bill and its numbers in
/// that order. `body` takes the transaction, or the transaction and what the hold found of `names`
/// (FoundNames: the codes its rows store, so that no record is looked up again). `body` assigns
/// what it keeps, as it may run twice.
template <class F>
auto RunBillWrite(common::dbutil::Db& db, std::string_view user, const std::vector<NamedRecord>& names,
                  F&& body) {
    const std::vector<NamedRecord> held = WithWriter(user, names);
    return common::dbutil::RunTransaction(db, [&](common::dbutil::Tx& tx) {
        const FoundNames found = HoldNamedRecords(tx, held);
        HoldGoodsStructure(tx);
        if constexpr (std::is_invocable_v<F&, common::dbutil::Tx&, const FoundNames&>)
            return body(tx, found);
        else
            return body(tx);
    });
}

/// Inside the caller's transaction, once the header and the lines of bill `id` are written: where
/// the code a request gave a record differs from the one its hold found (blanks, letter case the
/// lookup ignores), the header's and the goods lines' columns of the table of references that hold
/// the request's text get the record's own code, so that the bill stores the code it found.
/// SaveBill does it for every save.
void StoreFoundCodes(common::dbutil::Session& tx, const BillKind& kind, std::string_view id,
                     const FoundNames& found);

/// The audit inside the caller's transaction: holds the places whose stock it moves (HoldBillPlaces),
/// marks the bill posted only if it was not (the row count decides, so two audits never both
/// post), then writes its stock movement and accounting.
/// Error with the kind's not-found text when there is no such bill, its already-audited text when
/// another audit posted it first.
void PostBill(common::dbutil::Session& db, const BillKind& kind, std::string_view bill_id,
              std::string_view user_id, int size_count);

/// The audit route's step inside its transaction: the places (HoldBillPlaces), then the bill as a
/// source (HoldAsSource), so that a save naming it sees its state unchanged to its commit, then
/// PostBill.
void AuditBill(common::dbutil::Session& tx, const BillKind& kind, std::string_view bill_id,
               std::string_view user_id, int size_count);

/// The places whose stock an audit of bill `id` moves (the kind's place and counter-shop columns),
/// read from its header and held as the bill's named records; their not-found text when one is
/// gone. Nothing for a bill that is not there (the audit's own guard answers it).
void HoldBillPlaces(common::dbutil::Session& db, const BillKind& kind, std::string_view bill_id);

}  // namespace services
