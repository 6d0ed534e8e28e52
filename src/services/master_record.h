#pragma once

// A master record kept in two places: the ERP's own row (customers, warehouses, shops, brands …)
// and the application's extension row with the same key, plus tag rows and attachments. A record
// kind is one MasterDef with its field table; add, set, get and delete are the functions below,
// so a handler is its checks, one engine call and the reply:
//
//   Reply CustomerAdd(Request& r) {
//       const auto in = r.Bind<zucommon::model::AddData>();
//       const auto code = services::MasterAdd(r.Db(), kCustomer, in.Fields, in.Data, r.UserID(),
//                                             [&] { r.Require("customer", services::rule::kAdd); });
//       ...
//   }

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "services/bill_names.h"
#include "zucommon/util/json.h"

namespace services {

/// How one operation turns a field's request value into the stored value.
enum class MasterConv {
    kNone,              // the operation does not write the field
    kText,              // text as ClientText reads it (null gives ""; a list or an object is refused)
    kAsSent,            // the JSON value unchanged: text, number, boolean, null (NULL); no list or object
    kNumber,            // money as ReadMoneyText reads it (null or blanks give 0)
    kBool,              // a yes or no as ClientFlag reads it
    kInteger,           // a whole number as ClientInt reads it (null or blanks give 0)
    kOneUnlessOther,    // 1 when null; otherwise 1 when its integer (ClientInt) is 1, else 0
    kOffUnlessNonZero,  // a disabled flag: 1 when its integer is 0, else 0
    kOffUnlessOne,      // a disabled flag: 0 when its integer is 1, else 1
    kOneIfOne,          // 1 when its integer is 1, else 0 (null included)
    kNullWhenEmpty,     // a day, read by the date reader as yyyy-mm-dd; an empty text is NULL
};

/// How a record kind reads the texts, flags and whole numbers its fields are sent.
enum class MasterReading {
    kStrict,  // a value of another kind is refused: "无效的<key>参数"
    // Read loosely: a list or an object sent for a text has none and counts as the empty text
    // (ClientLooseText), a value that is no flag is no (ClientLooseFlag), one that is no whole
    // number is 0 (ClientLooseInt). Money (kNumber), days and the record's code keep their
    // refusal: a price or a limit that is no number is no 0 the client meant, and a code that was
    // sent is never read as none (an add would make a serial code the client never named).
    kLoose,
};

struct MasterWrite {
    MasterConv conv = MasterConv::kNone;
    // Used instead of an empty text (kText; kAsSent: also null), or of 0 (kNumber).
    std::string_view fallback = {};
    // Another field's text used instead of an empty text.
    std::string_view fallback_field = {};
    // The refusal of an empty text.
    std::string_view empty_text = {};
};

enum class MasterFieldKind {
    kColumn,  // an ERP and/or own column
    kCode,    // the record's key: ERP key column and own id
    kTags,    // the tag ids: replaces the record's tag rows
    kImages,  // the attachment list: replaces the record's attachments
    // Written by the caller's own hook inside the write's transaction (rows of the record's own,
    // such as memberships); selected like any field, never written by the engine.
    kByCaller,
};

/// One writable API field.
struct MasterField {
    std::string_view field;
    std::string_view erp = {};  // the ERP column, as SQL writes it ("[Group]")
    std::string_view own = {};  // the own column
    MasterWrite add = {};
    MasterWrite set = {};
    bool own_on_set = true;  // false: set writes the ERP column only
    // A second ERP column that gets the same value, except on ERP "635" (the mobile copy).
    std::string_view erp_copy = {};
    MasterFieldKind kind = MasterFieldKind::kColumn;
    // Set leaves the stored value when `data` lacks the field, even when `fields` names it (a
    // NOT NULL column or a flag that a missing value would flip).
    bool set_keeps_missing = false;
};

/// An ERP column that add fills with a fixed SQL expression.
struct MasterFixedColumn {
    std::string_view column;
    std::string_view expr;
};

struct MasterDef {
    std::string_view perm_id;    // permission module of add, set, get and del
    std::string_view erp_table;  // "dbo.Customer"
    std::string_view erp_key;    // "Customer_ID"
    std::string_view erp_name;   // the name column, unique among the records
    // The ERP rows that are records of this kind, when the table holds others too ("Mathod in
    // (...)"): set of another row answers not_found_text, delete leaves it. Empty: every row.
    std::string_view erp_condition;
    // The extension table, unqualified; empty: a record kept in its one table alone (no own row is
    // read, made, moved or deleted).
    std::string_view own_table;
    // The one table is the application's: `erp_table` is unqualified and takes the configured
    // schema; add writes cuserid, uuserid (empty) and updated_at, set uuserid and updated_at.
    bool app_table = false;
    // The database makes the key on insert (a default of the key column): add takes no code and
    // returns the key the insert made.
    bool key_by_database = false;
    std::string_view view;             // the view of one record (columns id and code), unqualified
    std::string_view validate_module;  // ValidateSetting module of the required-field rules
    // API field → lower-case ERP column of its required-field rule.
    const std::map<std::string, std::string, std::less<>>* validate_columns = nullptr;
    std::span<const MasterField> fields;
    std::span<const MasterFixedColumn> add_fixed;
    // Days that add dates itself (in add_fixed) and that clients still send: a sent text that names
    // no day is refused ("无效的日期格式: <key>"), one that does changes nothing.
    std::span<const std::string_view> add_own_days;
    // Audit columns written on ERP generations other than "635" and "820".
    std::string_view add_user_column, add_time_column;
    std::string_view set_user_column, set_time_column;
    // Tag rows: table, its owner column, and the dictionary of the tags (id, name, colours); none
    // when the table is empty, nor attachments when attachment_type is.
    std::string_view tag_table, tag_owner, tag_dict;
    std::string_view attachment_type;  // BillAttachment.BillType
    // Options of the serial code: switch, prefix, digit count; no serial code when empty.
    std::string_view auto_code_option, code_prefix_option, code_width_option;
    // No name_exists_text: names may repeat.
    std::string_view code_empty_text, name_empty_text, code_exists_text, name_exists_text;
    std::string_view not_found_text;
    std::string_view renamed_in_use_text;  // a new code while bills name the old one
    // The kind of the table of references the record is (services/references.h): a rename moves
    // the rows that are its own and the fields of other records naming it. Nothing: none name it.
    std::optional<NamedKind> named_kind = std::nullopt;
    // Whether bills name the record; nullptr: never.
    bool (*in_use)(common::dbutil::Session& db, std::string_view code) = nullptr;
    // Runs last inside the add's transaction.
    void (*after_add)(common::dbutil::Session& tx, std::string_view code, std::string_view user_id) = nullptr;
    // The reply of get from the view's rows (not empty); nullptr: the first row as the row set gives it.
    zucommon::util::JsonObject (*get_json)(const common::dbutil::Rows& rows) = nullptr;
    // The select of get over the view under the alias a (with joins), without its condition;
    // nullptr: every column of the view.
    std::string (*get_sql)() = nullptr;
    // The tag rows' id column, and whether they carry cuserid and created_at (link rows that are
    // only the pair do not).
    std::string_view tag_id_column = "tag_id";
    bool tag_rows_audited = true;
    // Run last inside the transaction of a set that changed the code, and of a delete: rows of
    // the record's own that the engine does not know follow the code or go with the record.
    void (*after_rename)(common::dbutil::Session& tx, std::string_view old_code,
                         std::string_view new_code) = nullptr;
    void (*after_delete)(common::dbutil::Session& tx, std::string_view code) = nullptr;
    // Writes the fields of kind kByCaller that an add or set selected, last inside its
    // transaction, under the record's code after the write.
    void (*write_by_caller)(common::dbutil::Session& tx, std::string_view code,
                            const std::vector<std::string_view>& fields,
                            const zucommon::util::JsonObject& data) = nullptr;
    MasterReading reading = MasterReading::kStrict;
};

/// One test of a keyed record before its write: a condition ("exists (select 1 from … where … =
/// ?)") with its values, and the refusal when it holds.
struct KeyTest {
    std::string condition;
    std::vector<common::dbutil::Value> args;
    std::string_view text;
};

/// Throws Error with the text of the first of `tests` that holds; nothing when none does. The
/// tests are one statement: of two writes at once, the loser meets them all before or all after
/// the winner's commit, as a write before or after it in a row does, never one before and the
/// next after it.
void RefuseFirstKeyTest(common::dbutil::Session& db, const std::vector<KeyTest>& tests);

/// MasterAdd: adds the record from the fields `fields` selects (all writable ones when empty).
/// nullopt when it selects none: then nothing is read, checked or written. Otherwise, in the
/// order: the code (or the serial code), the name, `require_right`, the codes of the records the
/// row names as those records have them (read only once the right is granted), code and name
/// uniqueness, the field defaults, the required-field rules; then one transaction writes the ERP row, the own
/// row, the attachments, the tags and `after_add`; files move after the commit. Returns the code.
/// Throws Error with the def's texts, the refusals of `require_right` and of the rules, and the
/// database's errors (nothing is kept then).
std::optional<std::string> MasterAdd(common::dbutil::Session& db, const MasterDef& def,
                                     const zucommon::util::JsonArray& fields,
                                     const zucommon::util::JsonObject& data, std::string_view user_id,
                                     const std::function<void()>& require_right);

/// MasterSet: changes record `id`: the fields `fields` names, or with an empty `fields` only those
/// `data` holds (a set never wipes what it was not given). nullopt when none is selected. Empty
/// required texts are refused before anything is read; then `require_right`, the codes of the
/// records the row names as those records have them, the required-field
/// rules, the record's existence (not_found_text), code and name uniqueness, and a new code while
/// bills name the old one. One transaction, under the key locks of the record's code and of a new
/// one, writes the ERP row on its code (not_found_text when another request renamed or deleted
/// the record meanwhile: then nothing moves), tests again under those locks that no bill names
/// the old code of a rename (bills hold the codes they name, HoldNamedRecords), moves the own row, tags and
/// attachments to a new code, makes the own row when missing and writes it, the tags and the attachments.
/// Returns the code after the change.
std::optional<std::string> MasterSet(common::dbutil::Session& db, const MasterDef& def, std::string_view id,
                                     const zucommon::util::JsonArray& fields,
                                     const zucommon::util::JsonObject& data, std::string_view user_id,
                                     const std::function<void()>& require_right);

/// MasterGet: the view's row of `code` when it is not empty, else of `id`, as an object; Error
/// not_found_text when none. Queues in the background the own row of a record that lacks one
/// (one statement; its failure is only logged).
zucommon::util::JsonObject MasterGet(common::dbutil::Session& db, const MasterDef& def, std::string_view id,
                                     std::string_view code);

/// The record's tags as [{id, name, background_color, foreground_color, filled}] by name.
zucommon::util::JsonArray MasterTags(common::dbutil::Session& db, const MasterDef& def, std::string_view id);

/// What refuses a delete while bills name the record: the test and its text.
struct MasterInUse {
    bool (*test)(common::dbutil::Session& db, std::string_view code) = nullptr;
    std::string_view text;
};

/// MasterDelete: Error `in_use.text` while `in_use.test` finds bills naming the record; otherwise
/// deletes in one transaction, under the exclusive key lock of its code, the ERP row, the own row, the tag
/// rows and the attachment rows. The in-use test runs again under that lock, which every bill
/// naming the record holds shared while it is written (HoldNamedRecords): a bill beside the delete
/// either commits first and the delete is refused, or finds the record gone. A code that names no
/// record of the kind deletes nothing and succeeds.
void MasterDelete(common::dbutil::Session& db, const MasterDef& def, std::string_view id,
                  const MasterInUse& in_use = {});

}  // namespace services
