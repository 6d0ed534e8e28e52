#pragma once

// The ERP goods-bill families as data. Each entry names the ERP tables and columns of one bill
// kind: the header, goods-row and size-detail tables, the key columns, the number letter, the
// header `Type` the kind is stored with, where its stock moves and which accounting module its
// audit rewrites. The save, delete, posting and guard services read nothing else, so a new bill
// kind is one more entry in kBillKinds (bill_kind.cpp) plus its endpoint code.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dbutil/db.h"
#include "zucommon/util/json_fwd.h"

namespace services {

/// A goods table, its size-detail table and the key column they share.
struct LineTables {
    std::string_view goods_table{};       // "DeliveryGoods"
    std::string_view detail_table{};      // "DeliveryDetail"
    std::string_view goods_key_column{};  // "DeliveryGoodsID": goods-row key, also in the detail table
    bool empty() const { return goods_table.empty(); }
};

/// Which way an audit moves the goods of a bill.
enum class StockMove {
    kNone,  // the bill moves no stock (orders, notices, distribution)
    kOut,   // goods leave the place: audit writes negated rows, un-audit positive ones
    kIn,    // goods enter the place: audit writes positive rows, un-audit negated ones
};

/// How a header column reads back into a request value.
enum class KeyForm {
    kText,      // as stored
    kDate,      // yyyy-mm-dd
    kDateTime,  // yyyy-mm-dd hh:mi:ss.mmm
    kJson,      // JSON text of the own row, decoded (a text that does not decode reads as null)
};

/// A word the bills store that a request names by its number.
using NumberedWord = std::pair<std::string_view, std::string_view>;
/// The counting passes of a stocktaking, by the number a request names each by.
inline constexpr NumberedWord kCountingPasses[] = {{"1", "一盘"}, {"2", "二盘"}, {"3", "三盘"}};

/// One settable key of a bill's `data` and where the bill keeps it: a header column, or a column
/// of the kind's own row (`own_table`, keyed `id`).
struct SetKey {
    std::string_view key{};
    std::string_view column{};
    KeyForm form = KeyForm::kText;
    bool own_row = false;
    // How the stored value reads back as the request sends it, "%c" standing for the column;
    // empty: by `form`. Fixed text of the table entry.
    std::string_view read{};
    // The key stores one of these words, named by its number (a whole number or a text of one);
    // any other value, or none, stores the first.
    std::span<const NumberedWord> words{};
};

/// The texts a kind answers with. Empty members read as "<title>[<id>]不存在" and
/// "<title>已经审核过了，不能被修改" / "…不能被删除" / "…不能重复审核".
struct BillTexts {
    std::string_view not_found{};  // "%s", when present, is the id
    std::string_view audited_set{};
    std::string_view audited_del{};
    std::string_view audited_state{};
};

/// How a save reads the `state` it is sent: whether the bill is audited as it is saved.
enum class SaveStateReading {
    kInteger,        // an integer, read loosely: 1 audits; any other value, or none, saves unaudited
    kIntegerOrTrue,  // kInteger, and a boolean converts too: true audits
    kNotUsed,        // taken and never used: a save never audits
};

/// What a save keeps of the `bill_date` it is sent (read as a date either way).
enum class BillDayForm {
    kDay,     // the day alone: a time sent with it is not kept
    kAsSent,  // the whole date, a time of day included
};

/// How a save reads the text keys of the `data` it is sent (its codes, remarks, modes, ids).
enum class SaveTextReading {
    kStrict,  // a list or an object is refused: "无效的<key>参数" (ClientText)
    kLoose,   // a list or an object has no text and counts as empty (ClientLooseText)
};

/// What a save makes of goods entries that hold no cell.
enum class CelllessEntries {
    kRefused,  // when every entry lacks cells the save is refused with the kind's no-lines text
    kSkipped,  // each adds no goods line; a bill whose entries all lack cells is saved without lines
};

struct BillKind {
    std::string_view name{};            // "sale_outbound": how services and tests name the kind
    std::string_view title{};           // "出货单": the kind in messages
    std::string_view header_table{};    // "Delivery"
    std::string_view bill_id_column{};  // "DeliveryID": header key, also the bill column of the goods table
    std::string_view letter{};   // "D": number letter of GetNewBillID; empty: the kind numbers no bills here
    std::array<int, 2> types{};  // header `Type` values of the kind; all 0: the kind does not use Type
    std::string_view date_column{};  // "Delivery_Date": the bill day
    // BillPrint.BillType under which the kind's prints are counted: the print counter writes it
    // and the kind's list reads it, so both go through this one entry. Empty: no print counter.
    std::string_view print_type{};
    std::string_view log_module{};  // SysLog.ModuleName of the kind's saves, audits and prints
    // The id of unaudit_bill_type whose name an un-audit application of the kind's bills stores in
    // UnPostApply.BillType. Empty: no application names the kind's bills.
    std::string_view unaudit_type{};
    // BillAttachment.BillType of the kind's attachments, and the permission module whose edit_att
    // rule guards them. Empty: its bills have none.
    std::string_view attachment_type{};
    std::string_view attachment_module{};
    bool posted_time = true;  // the header has PostedTime beside PostedDate (outside "635"/"820")
    SaveStateReading save_state = SaveStateReading::kInteger;
    BillDayForm bill_day = BillDayForm::kDay;
    SaveTextReading save_text = SaveTextReading::kStrict;
    // The bill day is the first 10 characters of `bill_date` (year-month-day): a non-empty one of
    // fewer (such as "2024-4-1" or the number 20240401) names no day of that form and is refused.
    bool short_day_refused = false;
    CelllessEntries cellless = CelllessEntries::kRefused;

    LineTables lines{};  // goods and size rows
    LineTables
        staging{};  // tables written beside `lines` on ERP generations other than "635"; read there instead

    // Goods-row columns that receive the line values; empty: not written.
    std::string_view price_column{};          // `price`
    std::string_view delivery_date_column{};  // `delivery_date`
    std::string_view unit_price_column{};     // `unit_price`
    std::string_view discount_column{};       // `discount`
    std::string_view salesman_column{};       // `salesman_id`
    std::string_view explain_column{};        // `remark`; empty means "Explain"

    StockMove stock = StockMove::kNone;
    bool shop_stock = false;          // CStock (shops) instead of Stock (warehouses)
    std::string_view place_column{};  // header column of the warehouse or shop whose stock moves
    // Header column of a shop whose shop stock moves the other way (a customer's return leaves
    // the customer's shop as it enters the warehouse); empty: none.
    std::string_view counter_shop_column{};

    std::string_view accounting_module{};  // "Delivery", "Sorting", "Pureceipt"; empty: none

    // Header columns whose closings guard the bill; empty: not guarded by that closing.
    std::string_view warehouse_column{};  // warehouse stock closing (HStock)
    std::string_view shop_column{};       // shop stock closing (HCStock)
    bool stock_closing_on_audit = false;  // the stock closing guards the audit only, with the audit text
    std::string_view customer_column{};   // receivable closing (HReceivable)
    std::string_view supplier_column{};   // payable closing (HPayable)
    bool audit_checks_closings = false;   // the audit meets the closings again (and a save that audits)

    BillTexts texts{};
    // The keys a set keeps from the stored bill when the request does not send them (a set never
    // wipes what it was not given); the own row of the kind in the application schema.
    std::span<const SetKey> set_keys{};
    std::string_view own_table{};  // "sale_outbound": FullTableName of the own row; empty: none
};

/// Every kind the server knows.
std::span<const BillKind> BillKinds();

/// The kind of that name; Error "未知的单据类型: <name>" for any other name.
const BillKind& GetBillKind(std::string_view name);

/// The goods and size tables a save writes first and stock, accounting and reads use: the
/// staging tables when the kind has them and the ERP generation is not "635", else `lines`.
const LineTables& PrimaryLines(const BillKind& kind);

/// " and <alias>[Type] in (…)" selecting the kind's rows (alias "a." or empty); empty when the
/// kind does not use Type. Fixed text built from the table entry, never from a request.
std::string KindCondition(const BillKind& kind, std::string_view alias = {});

/// Whether the header table holds bill `id` of this kind (key and Type). Throws DbError.
bool BillExists(common::dbutil::Session& db, const BillKind& kind, std::string_view id);

/// The number of bill `id` of this kind as its header has it (blanks trimmed, its letter case),
/// found as the database compares numbers; nothing when no bill of the kind has it. Throws DbError.
std::optional<std::string> FoundBillNumber(common::dbutil::Session& db, const BillKind& kind,
                                           std::string_view id);

/// The bill's day, read from its header as yyyy-mm-dd; empty when the bill does not exist.
std::string BillDate(common::dbutil::Session& db, const BillKind& kind, std::string_view id);

/// What a bill operation is refused for when the bill is audited.
enum class BillOp { kSet, kDel, kState };

/// The kind's not-found text for bill `id`.
std::string BillNotFoundText(const BillKind& kind, std::string_view id);
/// The kind's "already audited" text for `op`.
std::string BillAuditedText(const BillKind& kind, BillOp op);

/// The posted flag of bill `id` of this kind (key and Type); nullopt when there is none. A read
/// guards nothing against a concurrent change: a change to the bill decides by ChangeUnpostedBill.
std::optional<bool> BillPosted(common::dbutil::Session& db, const BillKind& kind, std::string_view id);

/// The guard every set, delete and audit of a stored bill starts with, before any closing or
/// other check: Error with the kind's not-found text when no bill of the kind has `id` (an id of
/// another kind included), with its already-audited text for `op` when the bill is posted. This
/// early answer holds nothing: the change itself decides again (ChangeUnpostedBill).
void RequireUnpostedBill(common::dbutil::Session& db, const BillKind& kind, std::string_view id, BillOp op);

/// The one guard of a change to a stored bill, inside the caller's transaction: `head` ("update
/// [<header table>] set …" or "delete from [<header table>]", fixed text; `values` its bound
/// values) runs on bill `id` of the kind only while the bill is unposted, and its row count
/// decides. A change that finds nothing throws Error with the kind's not-found text when no bill
/// of the kind has `id` (deleted meanwhile included), else its already-audited text for `op`.
/// Whatever the change depends on is read after it: the written row stays locked to the commit,
/// so a concurrent audit, set or delete of the bill waits and then finds it changed.
void ChangeUnpostedBill(common::dbutil::Session& db, const BillKind& kind, std::string_view head,
                        std::vector<common::dbutil::Value> values, std::string_view id, BillOp op);

/// ChangeUnpostedBill writing nothing but the claim on the header row: the first step of a set
/// (and of any change that writes the header later), so that an audit or delete beside it
/// either ends before it (the set is refused) or waits for its commit.
void ClaimUnpostedBill(common::dbutil::Session& db, const BillKind& kind, std::string_view id, BillOp op);

/// Holds the source bills `source_ids` (rows of `source_table`, "Sorting", "Delivery" …) until the
/// transaction `tx` ends, several in one order. Every save, delete or audit that links a bill to a source
/// bill, or sets or clears the source's flag, takes it before it reads which bills name the source and before
/// it writes its own link: two of them at once take turns, and the later one reads what the earlier
/// committed. Nothing is held for an empty id; outside a transaction it is a programming error.
void HoldSourceBill(common::dbutil::Session& tx, std::string_view source_table, std::vector<std::string> source_ids);

/// The number of the bill of `kind`'s header table, other than `except_id`, whose `source_column`
/// names the source bill `source_id` (of any Type: whichever bill of the table names a source takes
/// it); nullopt when none does. Read under the source's hold (HoldSourceBill), it decides whether
/// the source is still free. Fixed names of the kind's entry and of code; only the numbers are
/// bound. Throws DbError.
std::optional<std::string> BillNamingSource(common::dbutil::Session& db, const BillKind& kind,
                                            std::string_view source_column, std::string_view source_id,
                                            std::string_view except_id = {});

/// The `.state` guard: Error kNoUnaudit for 0, kInvalidState for anything but 1.
void CheckAuditState(int64_t state);

/// The `state` of a save of `kind`, as the kind reads it (SaveStateReading): 1 when the save
/// audits the bill, else 0. A value of any other kind is no refusal: it saves the bill unaudited.
int64_t SaveState(const BillKind& kind, const zucommon::util::Json* value);

/// The bill date of a save of `kind` as its BillDayForm keeps it (ClientDay or ClientDayTime);
/// empty when the request sends none. Throws Error "无效的日期格式: bill_date" (400) for a date
/// that does not read, and for a short one where the kind refuses it (`short_day_refused`).
std::string SaveBillDay(const BillKind& kind, const zucommon::util::Json* value);

/// A text key `key` of a save of `kind` as the kind reads it (SaveTextReading): a number as its
/// decimal text, "" when absent or null. Throws Error (400) for a value the reading refuses and
/// for a NUL in the text.
std::string SaveText(const BillKind& kind, std::string_view key, const zucommon::util::Json* value);

/// The text keys of a save of `kind` among `keys`, each as SaveText reads it: where the kind reads
/// its texts loosely, a list or an object under any key but those of `not_texts` (its lists, day,
/// state and money) is replaced by the text it reads as (""), so that every later look at the key
/// finds a text. Throws as SaveText.
void ReadSaveTexts(const BillKind& kind, zucommon::util::JsonObject& keys,
                   std::span<const std::string_view> not_texts);

/// Each key of `kind` that stores a word (SetKey::words) replaced in `keys` by the word it names;
/// the key is set when `keys` lacks it. Never refuses.
void ReadSaveWords(const BillKind& kind, zucommon::util::JsonObject& keys);

/// A set with no `fields` writes only what `data` holds: every settable key of the kind that
/// `data` lacks is filled from the stored bill `id`, so that it is written back as it was. Nothing
/// is filled when `fields` names keys or when no bill of the kind has `id`. Throws DbError.
void KeepUnsentBillKeys(common::dbutil::Session& db, const BillKind& kind, std::string_view id,
                        const zucommon::util::JsonArray& fields, zucommon::util::JsonObject& data);

/// The start of every set of a stored bill, after its right: RequireUnpostedBill (kSet), then
/// KeepUnsentBillKeys.
void PrepareBillSet(common::dbutil::Session& db, const BillKind& kind, std::string_view id,
                    const zucommon::util::JsonArray& fields, zucommon::util::JsonObject& data);

/// GetNewBillID with the kind's letter, header table and key column. Run inside the save's
/// transaction. Error when the kind has no letter.
std::string NewBillNumber(common::dbutil::Session& db, const BillKind& kind);

}  // namespace services
