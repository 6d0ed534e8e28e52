/*
 * Saves, deletes, audits, reads and prints stock bills of many kinds, steered by a StockBillForm
 * or a BillKind instead of code per kind. A save turns the client's keys into a StockBillInput,
 * makes the checks that can answer early, then gives SaveBill callbacks to run inside its write.
 * Those callbacks share local variables, so they need hold_sources to run before write_header, and
 * write_header before after_lines. Delete and audit likewise check first and then work under
 * RunBillWrite. Reads and prints narrow the caller's header SQL to the kind, and the last
 * functions build list columns and definitions.
 */
#include "httpsrv/vantoq/httppost/stock_bill.h"

#include <algorithm>
#include <optional>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/transaction.h"
#include "httpsrv/vantoq/httppost/sql/pdstock_insert.h"
#include "httpsrv/vantoq/httppost/sql/pdstock_update.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_attachment.h"
#include "services/bill_kind.h"
#include "services/bill_names.h"
#include "services/bill_print_lines.h"
#include "services/bill_read.h"
#include "services/bill_sources.h"
#include "services/bill_texts.h"
#include "services/closing.h"
#include "services/local_time.h"
#include "services/permission.h"
#include "services/print_data.h"
#include "services/print_setting.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The allowed keys that `fields` names (all of them when `fields` is empty), valued from `data`.
JsonObject SelectKeys(const std::vector<std::string_view>& allowed, const JsonArray& fields,
                      const JsonObject& data) {
    // The loop runs over the allowed keys, so a client field outside them is dropped. A key that
    // is named but not sent is kept as null: allowed {a, b}, fields [b] and empty data give {b:
    // null}. An empty result therefore means nothing was selected.
    JsonObject keys;
    for (std::string_view key : allowed) {
        if (!FieldsName(fields, key)) continue;
        const Json* v = data.if_contains(key);
        keys[key] = v ? *v : Json(nullptr);
    }
    return keys;
}

// The read pair of the kind with `price_column` as the line price.
services::BillLineTables PrintTables(const services::BillKind& kind, std::string_view price_column) {
    const services::LineTables& lines = services::PrimaryLines(kind);
    return {.goods_table = lines.goods_table,
            .detail_table = lines.detail_table,
            .bill_id_column = kind.bill_id_column,
            .key_column = lines.goods_key_column,
            .price_column = price_column};
}

// Turns the selected keys into checked input. Texts are normalised in place first, because the
// required checks and the later callbacks read them through in.Text. A non-empty id marks a set.
StockBillInput ReadInput(Request& r, const StockBillForm& form, const services::BillKind& kind,
                         JsonObject keys, std::string id) {
    StockBillInput in;
    in.keys = std::move(keys);
    in.id = std::move(id);
    // Every text member is read as its kind reads a text key: all but the lists (goods lines,
    // attachments, a retail sale's pay entries), the day, the state and the money members.
    std::vector<std::string_view> not_texts = {"detail", "attachments", "pay_datas", "state", "bill_date"};
    // Money keys are kept out of the text reading because they get their own conversion further
    // down.
    not_texts.insert(not_texts.end(), form.money_keys.begin(), form.money_keys.end());
    services::ReadSaveTexts(kind, in.keys, not_texts);
    services::ReadSaveWords(kind, in.keys);
    // A set uses its own required list only when the form gives one; otherwise adds and sets share
    // the same list.
    const auto& required = !in.id.empty() && !form.set_required.empty() ? form.set_required : form.required;
    std::string_view no_lines;
    for (const auto& [key, text] : required) {
        // The lines are a list, so they are tested for being non-empty, while the other keys are
        // tested as text. The text for missing lines is kept for the line reader below and stays
        // empty when the form does not require lines.
        if (key == "detail") {
            no_lines = text;
            if (!zucommon::util::IsNonEmptyList(in.keys.if_contains(key))) throw Error(std::string(text));
        } else if (in.Text(key).empty()) {
            throw Error(std::string(text));
        }
    }
    in.state = services::SaveState(kind, in.keys.if_contains("state"));
    in.day = services::SaveBillDay(kind, in.keys.if_contains("bill_date"));
    // Converted in place, so that the header writer finds the cleaned value under the same key; an
    // absent amount is left as it is.
    for (const std::string_view key : form.money_keys)
        if (Json* money = in.keys.if_contains(key); !zucommon::util::IsAbsent(money))
            *money = zucommon::util::ClientMoneyOrBlank(key, money);
    // A bill sent without a day gets the local date of the request's own clock.
    if (in.day.empty()) in.day = services::LocalDateText(r.Now());
    in.lines = services::GoodsLinesFromJson(in.keys.at("detail"), kind, no_lines);
    in.user = r.UserID();
    return in;
}

// The places a save names, as the bill writer holds them.
std::vector<services::NamedRecord> Places(const StockBillForm& form, const StockBillInput& in) {
    // Lists the records the save must find, and is called twice: for the early check and for the
    // bill writer. Any place kind other than warehouse, supplier or salesman is taken as a shop.
    std::vector<services::NamedRecord> places;
    for (const auto& [key, place] : form.places)
        places.push_back({place == PlaceKind::kWarehouse  ? services::NamedKind::kWarehouse
                          : place == PlaceKind::kSupplier ? services::NamedKind::kSupplier
                          : place == PlaceKind::kSalesman ? services::NamedKind::kSalesman
                                                          : services::NamedKind::kShop,
                          in.Text(key)});
    // Salesmen named on lines are added once each, and not again if the form's own places already
    // hold them: lines with A, B, A add two records.
    if (form.lines_name_salesmen != nullptr && form.lines_name_salesmen())
        for (const services::GoodsLine& line : in.lines)
            if (std::none_of(places.begin(), places.end(), [&](const services::NamedRecord& p) {
                    return p.kind == services::NamedKind::kSalesman && p.code == line.salesman_id;
                }))
                places.push_back({services::NamedKind::kSalesman, line.salesman_id});
    // This shop is added with its third member false, unlike the places above, which leave it at
    // its default.
    if (!form.held_shop_key.empty())
        places.push_back({services::NamedKind::kShop, in.Text(form.held_shop_key), false});
    return places;
}

// What a save names must exist: answered before the closings, and found again by the bill writer
// under its holds.
void CheckPlaces(dbutil::Session& db, const StockBillForm& form, const StockBillInput& in) {
    services::RequireNamedRecords(db, Places(form, in));
}

// Fixed names of the form's entry; only the numbers are bound.
std::string StoredSource(dbutil::Session& db, const services::BillKind& kind, const BillSource& source,
                         const std::string& id) {
    // A null column, an empty one and a missing bill all come back as "", which the callers treat
    // as no source. The kind condition keeps a bill of another kind in the same table from
    // answering.
    return db
        .QueryScalar("select rtrim(isnull(" + std::string(source.column) + ",'')) text1 from [" +
                         std::string(kind.header_table) + "] where " + std::string(kind.bill_id_column) +
                         " = ?" + services::KindCondition(kind),
                     id)
        .value_or("");
}

// Flag is 1 while a bill names the source and 0 once it is free. The caller must hold the source,
// or a save running beside it could leave the flag out of step with the bills.
void FlagSource(dbutil::Session& db, const BillSource& source, const std::string& source_id, int flag) {
    db.Exec("update [" + std::string(source.table) + "] set Flag=? where " + std::string(source.id_column) +
                " = ?",
            flag, source_id);
}

// A source is received once: under its hold, another bill of the header table that names it
// refuses the save.
void RequireFreeSource(dbutil::Session& tx, const services::BillKind& kind, const BillSource& source,
                       const std::string& source_id, const std::string& id) {
    // The saved bill's own number is passed along so that a set keeping its source is not refused
    // because of itself; for an add it is empty.
    if (source_id.empty()) return;
    if (const auto other = services::BillNamingSource(tx, kind, source.column, source_id, id))
        throw Error("此" + std::string(services::GetBillKind(source.source_kind).title) + "已经被" +
                    std::string(kind.title) + "[" + *other + "]引用，不能被重复引用");
}

// A source no bill names any longer is free to be taken again.
void ReleaseSource(dbutil::Session& db, const services::BillKind& kind, const BillSource& source,
                   const std::string& source_id) {
    // Call this only after the bill's header has been rewritten or deleted; before that, the bill
    // itself would still name the source and the flag would stay at 1.
    if (source_id.empty() || services::BillNamingSource(db, kind, source.column, source_id)) return;
    FlagSource(db, source, source_id, 0);
}

// The one path for adds and sets; an empty set_id means an add. The order of the checks decides
// which refusal the client sees: bad input, then rights, an unknown bill, missing places,
// closings, and last an audited bill.
Reply Save(Request& r, const StockBillForm& form, const JsonArray& fields, JsonObject data,
           const std::string& set_id) {
    const bool add = set_id.empty();
    const services::BillKind& kind = services::GetBillKind(form.kind);
    // A set without `fields` writes back what it was not sent as the bill holds it.
    if (!add && fields.empty()) services::KeepUnsentBillKeys(r.Db(), kind, set_id, fields, data);
    JsonObject keys = SelectKeys(add ? form.add_keys : form.set_keys, fields, data);
    // With nothing selected the save ends as a success, before any right is checked or anything is
    // written.
    if (keys.empty()) return Reply::Ok();
    StockBillInput in = ReadInput(r, form, kind, std::move(keys), set_id);
    auto& db = r.Db();
    r.Require(form.perm_id, add ? services::rule::kAdd : services::rule::kSet);
    // State 1 posts the bill within this same save, so a form can demand the audit right on top of
    // the add or set right.
    if (in.state == 1 && form.audit_right_on_save) r.Require(form.perm_id, services::rule::kState1, "审核");
    // Stays empty for an add. Past the block below, a set has a value here, since an unknown bill
    // has thrown.
    std::optional<bool> posted;
    if (!add) {
        // An unknown number (or one of another kind) is refused before anything else is looked at.
        posted = set_id.empty() ? std::nullopt : services::BillPosted(db, kind, set_id);
        if (!posted) throw Error(services::BillNotFoundText(kind, set_id));
    }
    CheckPlaces(db, form, in);
    const bool guarded =
        !form.closing_key.empty() || !form.supplier_key.empty() || !form.shop_closing_key.empty();
    // A form with no closing key is not guarded at all. Sets are checked only if the form says so,
    // and with closings_when_posting a draft passes unchecked: state 0 skips the closings, state 1
    // faces them. A place the form has no key for is passed as an empty string.
    if (guarded && (add || form.closing_on_set) && (!form.closings_when_posting || in.state == 1))
        services::CheckBillClosings(
            db, kind, in.day,
            {.warehouse = form.closing_key.empty() ? std::string() : in.Text(form.closing_key),
             .shop = form.shop_closing_key.empty() ? std::string() : in.Text(form.shop_closing_key),
             .supplier = form.supplier_key.empty() ? std::string() : in.Text(form.supplier_key)},
            false);
    // Tested after the closings, so a set of an audited bill in a closed period is answered with
    // the closing.
    if (posted && *posted) throw Error(services::BillAuditedText(kind, services::BillOp::kSet));

    services::BillSave save;
    save.id = set_id;
    save.lines = in.lines;
    save.names = Places(form, in);
    // The source list comes from the request's keys; the source this bill receives is then
    // removed, because it has its own hold and flag handling in the callbacks.
    save.sources = services::SourcesFromRequest(kind, [&](std::string_view key) { return in.Text(key); });
    // The source the bill receives is held below with the one a set replaces, both in one call.
    if (form.source)
        std::erase_if(save.sources, [&](const services::NamedSource& s) { return s.column == form.source->column; });
    save.post = in.state == 1;
    save.user_id = in.user;
    // Shared by the callbacks through references: held_source is the source read before the claim,
    // replaced_source the one read under it, and named_source the number found for the new one.
    // They live in this frame, which is fine because SaveBill runs the callbacks before it
    // returns.
    std::string held_source, replaced_source, named_source;
    std::vector<services::NamedSource> named;
    // The callbacks index named[0], so this entry must exist whenever the form has a source.
    if (form.source) named.push_back({form.source->column, in.Text(form.source->key)});
    save.hold_sources = [&](dbutil::Session& tx) {
        if (form.source) {
            // The source bills' flags follow the bills that name them: held before this header
            // names one, in one order, so that a delete or set beside it that clears a flag reads
            // this bill once it is committed. Held before the claim of a set, so the source a set
            // replaces is read here first and again under the claim. The bill names the source by
            // the number found.
            held_source = add ? std::string() : StoredSource(tx, kind, *form.source, set_id);
            // The new source stands first in the list, so element 0 of the result is its number as
            // found; the source being replaced is only held.
            named_source = services::HoldNamedSources(
                tx, kind, {named[0], {form.source->column, held_source, false}})[0];
            // Tested under the hold: two saves naming the same source take turns here, and the
            // second sees the first one's bill.
            RequireFreeSource(tx, kind, *form.source, named_source, set_id);
        }
        // The form's own check also runs for kinds without a source; where there is one, it is
        // already held.
        if (form.check) form.check(tx, in);
    };
    save.write_header = [&](dbutil::Session& tx, const std::string& id) {
        if (form.source && !add) {
            // The old source has to be read before write_header runs, since that may overwrite the
            // column. For an add it stays empty.
            replaced_source = StoredSource(tx, kind, *form.source, id);
            // A set that changed the bill's source between the two reads has committed: its
            // source is held late, the one case out of order.
            if (replaced_source != held_source)
                services::HoldSourceBill(tx, form.source->table, {replaced_source});
        }
        form.write_header(tx, id, in, add);
        // Stores the number as it was found in place of the client's spelling, so later
        // comparisons by source number match.
        if (form.source) services::StoreFoundSources(tx, kind, id, named, {named_source});
    };
    std::vector<services::AttachmentItem> attachments;
    // A selected `attachments` list becomes the bill's whole attachment list, for a kind that has them.
    const Json* att = kind.attachment_type.empty() ? nullptr : in.keys.if_contains("attachments");
    // att points into in.keys, so those keys must stay unchanged until the save is done. It is
    // null when the kind has no attachments or the client selected none.
    attachments = services::AttachmentItemsOf(att);
    services::AttachmentFileMoves moves;
    // Runs once the header names the new source, as the release test below needs.
    save.after_lines = [&](dbutil::Session& tx, const std::string& id, const services::FoundNames& found) {
        if (form.source) {
            if (!named_source.empty()) FlagSource(tx, *form.source, named_source, 1);
            // Moving a bill from source A to B sets B to 1 and frees A unless another bill still
            // names it. When the source is unchanged, the flag is simply set to 1 again. An add
            // has an empty old source, which ReleaseSource ignores.
            if (replaced_source != named_source) ReleaseSource(tx, kind, *form.source, replaced_source);
        }
        if (form.after_save) form.after_save(tx, id, in, found);
        // Without a selected attachment list the stored attachments are left alone.
        if (att)
            moves = services::BillAttachmentUpdateImages(tx, kind.attachment_type, id, in.user, true, false,
                                                         attachments);
    };
    const std::string id = services::SaveBill(db, kind, save);
    // File moves cannot be rolled back with the database, so they are collected during the write
    // and applied only after SaveBill has returned. If the save throws, no file is moved.
    moves.Apply();
    return Reply::Saved(id);
}

}  // namespace

// Reads the stored keys, so after ReadInput it gives the normalised text and not the client's raw
// value.
std::string StockBillInput::Text(std::string_view key) const {
    return DataText(keys, key);
}

// Entry for callers that have prepared the fields and data themselves; an empty set_id adds a
// bill, any other changes that one.
Reply StockBillSave(Request& r, const StockBillForm& form, const JsonArray& fields, JsonObject data,
                    const std::string& set_id) {
    return Save(r, form, fields, std::move(data), set_id);
}

Reply StockBillAdd(Request& r, const StockBillForm& form) {
    const auto in = r.Bind<zucommon::model::AddData>();
    return Save(r, form, in.Fields, in.Data, "");
}

Reply StockBillSet(Request& r, const StockBillForm& form) {
    const auto in = r.Bind<zucommon::model::SetData>();
    // Save takes an empty id as an add, so a set without a number must be answered here or it
    // would create a new bill.
    if (in.ID.empty()) {
        // No number names no bill; with no key selected there is nothing to refuse either.
        if (SelectKeys(form.set_keys, in.Fields, in.Data).empty()) return Reply::Ok();
        throw Error(services::BillNotFoundText(services::GetBillKind(form.kind), in.ID));
    }
    return Save(r, form, in.Fields, in.Data, in.ID);
}

namespace {

// The source is null for kinds whose bills receive no other bill. The unposted check before the
// write gives the early answer; the claim inside repeats it, because the bill may be audited in
// between.
Reply DeleteStockBill(Request& r, std::string_view kind_name, std::string_view perm_id,
                      const BillSource* source) {
    const auto in = r.Bind<zucommon::model::IDData>();
    const services::BillKind& kind = services::GetBillKind(kind_name);
    auto& db = r.Db();
    r.Require(perm_id, services::rule::kDel);
    services::RequireUnpostedBill(db, kind, in.ID, services::BillOp::kDel);
    services::RunBillWrite(db, r.UserID(), {}, [&](dbutil::Tx& tx) {
        // The source's hold comes first (before the claim, as every writer takes it); the source is
        // read again under the claim, so that no set or audit changes the bill between the two.
        const std::string held = source ? StoredSource(tx, kind, *source, in.ID) : std::string();
        // The hold is taken even though the bill may still change before the claim; the second
        // read below settles which source counts.
        if (source) services::HoldSourceBill(tx, source->table, {held});
        // The bill as the source of others is held before its claim too; DeleteBill tests it.
        services::HoldAsSource(tx, kind, in.ID);
        // The header goes with its goods and size rows; a bill audited meanwhile stays.
        services::ClaimUnpostedBill(tx, kind, in.ID, services::BillOp::kDel);
        const std::string named = source ? StoredSource(tx, kind, *source, in.ID) : std::string();
        // If a set moved the bill from A to B between the two reads, B is held now, later than
        // usual. Only B is released afterwards, because that set has already dealt with A.
        if (source && named != held) services::HoldSourceBill(tx, source->table, {named});
        services::DeleteBill(tx, kind, in.ID);
        // Has to follow DeleteBill: while the header exists, it still names the source.
        if (source) ReleaseSource(tx, kind, *source, named);
        // Kinds with a table of their own keep extra rows there under the bill's number, and these
        // go in the same transaction.
        if (!kind.own_table.empty())
            tx.Exec("delete from " + dbutil::FullTableName(kind.own_table) + " where id = ?", in.ID);
        if (!kind.attachment_type.empty()) services::DelBillAttachments(tx, kind.attachment_type, in.ID);
    });
    return Reply::Ok();
}

}  // namespace

// Leaves source flags untouched. A kind whose bills receive a source must use the overload that
// takes the form, or the source stays marked as taken.
Reply StockBillDel(Request& r, std::string_view kind_name, std::string_view perm_id) {
    return DeleteStockBill(r, kind_name, perm_id, nullptr);
}

Reply StockBillDel(Request& r, const StockBillForm& form) {
    return DeleteStockBill(r, form.kind, form.perm_id, form.source);
}

// Makes the checks of an audit without auditing, and returns the id unchanged. The order fixes the
// answer: state value, right, unknown bill, closings, then already audited.
std::string StockBillAuditGuards(Request& r, const services::BillKind& kind, std::string_view perm_id,
                                 const std::string& id, int64_t state) {
    services::CheckAuditState(state);
    auto& db = r.Db();
    r.Require(perm_id, services::rule::kState1, "审核");
    // An empty number is not looked up; it gets the same answer as an unknown bill.
    const auto posted = id.empty() ? std::nullopt : services::BillPosted(db, kind, id);
    if (!posted) throw Error(services::BillNotFoundText(kind, id));
    // Comes before the audited test, so for a kind that checks closings a closed period is
    // reported first.
    if (kind.audit_checks_closings) services::CheckAuditClosings(db, kind, id);
    if (*posted) throw Error(services::BillAuditedText(kind, services::BillOp::kState));
    return id;
}

Reply StockBillState(Request& r, std::string_view kind_name, std::string_view perm_id) {
    const auto in = r.Bind<zucommon::model::SetState>();
    const services::BillKind& kind = services::GetBillKind(kind_name);
    // These checks run outside the write and serve the early answer; the posting itself happens in
    // AuditBill within the transaction below.
    StockBillAuditGuards(r, kind, perm_id, in.ID, in.State);
    auto& db = r.Db();
    const int n = dbutil::GetSizeCount(db);
    services::RunBillWrite(db, r.UserID(), {},
                           [&](dbutil::Tx& tx) { services::AuditBill(tx, kind, in.ID, r.UserID(), n); });
    return Reply::Ok();
}

Reply StockBillGet(Request& r, const zucommon::model::GetData& in, std::string_view header_sql,
                   const services::BillKind& kind, std::string_view price_column,
                   void (*resolve)(JsonObject&), bool out_all) {
    return Reply::Ok(Json(StockBillRead(r, in, header_sql, kind, price_column, resolve, out_all)));
}

// Gives the bill as an object so that a caller can add members before replying; StockBillGet wraps
// it unchanged.
JsonObject StockBillRead(Request& r, const zucommon::model::GetData& in, std::string_view header_sql,
                         const services::BillKind& kind, std::string_view price_column,
                         void (*resolve)(JsonObject&), bool out_all) {
    // Spaces only: a number with a tab around it names no bill.
    const std::string id = TrimSpaces(in.ID);
    auto& db = r.Db();
    // The kind condition is appended as text, so header_sql must end inside its where clause, take
    // the number as its only parameter and name the header table a.
    const auto rows = db.Query(std::string(header_sql) + services::KindCondition(kind, "a."), id);
    if (id.empty() || rows.empty()) throw Error(std::string(services::kBillNotFound));
    JsonObject bill = dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    // Runs on the header's fields alone; sizes and lines are not in the object yet.
    if (resolve) resolve(bill);
    const services::LineTables& lines = services::PrimaryLines(kind);
    // An empty price column switches to master_price, as the warehouse gain/loss bill does.
    services::BillReadTables tables{.goods_table = lines.goods_table,
                                    .detail_table = lines.detail_table,
                                    .bill_id_column = kind.bill_id_column,
                                    .goods_key_column = lines.goods_key_column,
                                    .price_column = price_column,
                                    .master_price = price_column.empty()};
    if (!kind.explain_column.empty()) tables.remark_column = kind.explain_column;
    // A kind with an expected delivery date gives each line its day (yyyy-mm-dd, "" when none).
    std::string delivery_select;
    if (!kind.delivery_date_column.empty()) {
        // The fragment refers to the alias g of the line query and the column list below to c, so
        // both depend on the aliases ReadBillGoods uses. The string is declared outside the if and
        // so lives until that call.
        delivery_select = ",isnull(convert(char(10),g." + std::string(kind.delivery_date_column) +
                          ",120),'') delivery_date";
        tables.line_select = delivery_select;
        tables.line_columns = ",c.delivery_date";
    }
    auto goods = services::ReadBillGoods(db, tables, id, "unit_price");
    bill["size_count"] = goods.size_count;
    // A bill without sizes answers null here, not an empty list.
    bill["sizes"] = goods.sizes.empty() ? Json(nullptr) : Json(std::move(goods.sizes));
    bill["detail"] = std::move(goods.detail);
    // Totals need both the caller's consent through out_all and the client's own flag. They come
    // from a separate query with the print tables, not from adding up the lines above.
    if (out_all && zucommon::model::ExtraFlag(in.Extra, "out_all")) {
        const auto totals =
            services::ReadBillPrintTotals(db, PrintTables(kind, price_column), id, "UnitPrice");
        bill["bill_quantity"] = totals.quantity;
        bill["bill_amount"] = totals.amount;
        bill["extra_infos"] = JsonArray();
    }
    return bill;
}

// Prints a bill valued at its BalancePrice. header_sql follows the same rules as in StockBillRead.
Reply TransferPrintData(Request& r, std::string_view print_kind, std::string_view header_sql,
                        const services::BillKind& kind, bool with_debt) {
    const auto in = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const JsonObject setting = services::PrintSettingObject(db, print_kind);
    int64_t print_type = 0;
    if (const Json* t = setting.if_contains("print_type")) print_type = zucommon::util::CastInt64(*t);
    // The request's print type wins over the stored setting: stored 2 and sent 1 print as 1, and
    // with neither it is 0.
    if (in.PrintType) print_type = *in.PrintType;

    // A number of another kind in the same table is no bill of this kind to print.
    const auto header = db.Query(std::string(header_sql) + services::KindCondition(kind, "a."), in.ID);
    // The database can match a number despite different case or trailing blanks; comparing the
    // text again accepts only the exact number.
    if (header.empty() || header[0].Text("id") != in.ID) throw Error(std::string(services::kBillNotFound));
    JsonObject data = dbutil::BaseSQLRows2JsonArray(header)[0].as_object();

    const services::LineTables& lines = services::PrimaryLines(kind);
    const services::BillLineTables tables{.goods_table = lines.goods_table,
                                          .detail_table = lines.detail_table,
                                          .bill_id_column = kind.bill_id_column,
                                          .key_column = lines.goods_key_column,
                                          .price_column = "BalancePrice",
                                          .trim_line_id = false,
                                          .count_line_rows = false,
                                          .size_rows_then_by = "color_name",
                                          .size_column_forms = false,
                                          .tag_prices = false};
    // No list price name is given here, unlike the prints below, which pass "UnitPrice" to value
    // the goods as well.
    services::FillBillPrintLines(db, tables, in.ID, {}, print_type, in.NonGroup, data);
    const auto totals = services::ReadBillPrintTotals(db, tables, in.ID, {});
    data["bill_quantity"] = totals.quantity;
    std::string amount;
    // The amount goes out as text in JSON number form, while bill_debt further down stays a
    // number.
    zucommon::util::AppendJsonDouble(amount, totals.amount);
    data["bill_amount"] = amount;
    // A transfer takes no money: what it is worth is what it owes.
    if (with_debt) data["bill_debt"] = totals.amount;
    return Reply::Ok(services::CommonPrintData(db, print_kind, data, in));
}

namespace {

// The print data of a goods bill whose lines `tables` name, valued beside the goods' list price.
Reply ListPricedPrintData(Request& r, std::string_view print_kind, std::string_view header_sql,
                          const services::BillKind& kind, const services::BillLineTables& tables,
                          PdStockAmount amount, void (*resolve)(JsonObject&)) {
    const auto in = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const auto setting = services::ReadBillPrintSetting(db, print_kind, in);
    const auto header = db.Query(std::string(header_sql) + services::KindCondition(kind, "a."), in.ID);
    if (header.empty() || header[0].Text("id") != in.ID) throw Error(std::string(services::kBillNotFound));
    JsonObject data = dbutil::BaseSQLRows2JsonArray(header)[0].as_object();
    // Runs before the lines and totals are added, so it can change only header fields.
    if (resolve) resolve(data);
    services::FillBillPrintLines(db, tables, in.ID, "UnitPrice", setting.print_type, in.NonGroup, data);
    const auto totals = services::ReadBillPrintTotals(db, tables, in.ID, "UnitPrice");
    data["bill_quantity"] = totals.quantity;
    // Some print forms take the amount as text and others as a number; the caller picks which.
    if (amount == PdStockAmount::kText) {
        std::string text;
        zucommon::util::AppendJsonDouble(text, totals.amount);
        data["bill_amount"] = text;
    } else {
        data["bill_amount"] = totals.amount;
    }
    data["bill_unit_amount"] = totals.unit_amount;
    const Json* state = data.if_contains("state");
    // Only a state that reads as 1 counts as audited. A missing, null or unreadable state is
    // treated like 0 and prints the unaudited mark.
    const bool audited = state && !state->is_null() && zucommon::util::TryCastInt64(*state).value_or(0) == 1;
    data["state_text"] = audited ? "" : "未审核";
    return Reply::Ok(services::CommonPrintData(db, print_kind, data, in));
}

}  // namespace

// Takes kind.lines directly, where the other reads here go through PrimaryLines, and turns line
// prices off.
Reply PdStockPrintData(Request& r, std::string_view print_kind, std::string_view header_sql,
                       const services::BillKind& kind, PdStockAmount amount, void (*resolve)(JsonObject&)) {
    // Counts carry no price: the goods' list price values them.
    const services::LineTables& lines = kind.lines;
    services::BillLineTables tables{.goods_table = lines.goods_table,
                                    .detail_table = lines.detail_table,
                                    .bill_id_column = kind.bill_id_column,
                                    .key_column = lines.goods_key_column,
                                    .category_and_remark = true,
                                    .line_prices = false};
    if (!kind.explain_column.empty()) tables.remark_column = kind.explain_column;
    return ListPricedPrintData(r, print_kind, header_sql, kind, tables, amount, resolve);
}

// Differs from PdStockPrintData in reading each line's price from the kind's own price column; the
// amount is always text.
Reply GoodsBillPrintData(Request& r, std::string_view print_kind, std::string_view header_sql,
                         const services::BillKind& kind, void (*resolve)(JsonObject&)) {
    return ListPricedPrintData(r, print_kind, header_sql, kind, PrintTables(kind, kind.price_column),
                               PdStockAmount::kText, resolve);
}

// LoadInPrice is chosen only when the Mq version is running and target equals wanted; each other
// case gives BalancePrice. Both results are literals, so the returned view stays valid.
std::string_view TransferReadPrice(std::string_view target, std::string_view wanted) {
    if (dbutil::IsVersionMq() && target == wanted) return "LoadInPrice";
    return "BalancePrice";
}

namespace {

// Width 0 leaves fixedWidth out, for a column that is to stretch, and numeric is written only when
// true.
JsonObject Column(std::string_view field, std::string_view title, int width, bool numeric = false) {
    JsonObject d;
    d["field"] = field;
    d["title"] = title;
    if (width > 0) d["fixedWidth"] = width;
    if (numeric) d["numeric"] = true;
    return d;
}

void Put(services::RptFieldMap& map, JsonObject d) {
    // The name is copied out first because d is moved into the map in the next step.
    const std::string id(d.at("field").as_string());
    map.emplace(id, std::move(d));
}

// The stocktaking bills keep no type; the column is described, never filled.
constexpr std::string_view kPdTypeColumn = "pdtype_name";

}  // namespace

// Two field names get special treatment by exact match: state becomes a check cell and remark
// fills the remaining width. Under any other name a column stays plain.
services::RptFieldMap BillListColumns(std::initializer_list<ListColumnSpec> specs) {
    services::RptFieldMap map;
    for (const ListColumnSpec& spec : specs) {
        JsonObject d = Column(spec.field, spec.title, spec.width, spec.numeric);
        if (spec.field == "state") d["cellType"] = "check";
        if (spec.field == "remark") {
            d["minimumWidth"] = 150;
            d["cwmode"] = "lastColumnFill";
        }
        Put(map, std::move(d));
    }
    return map;
}

// Names in leave_out must equal the field names exactly; one that matches nothing has no effect.
services::RptFieldMap TransferListColumns(const std::vector<std::string_view>& leave_out) {
    services::RptFieldMap map;
    for (JsonObject d :
         {Column("code", "单据编号", 120), Column("moveout_cmd_code", "通知单号", 120),
          Column("salesman_name", "销售员", 100), Column("out_warehouse_code", "调出仓库编号", 120),
          Column("out_warehouse_name", "调出仓库名称", 120), Column("in_warehouse_code", "调入仓库编号", 120),
          Column("in_warehouse_name", "调入仓库名称", 120), Column("bill_date", "单据日期", 120),
          Column("audit_time", "审核时间", 150), Column("quantity", "数量", 80, true),
          Column("amount", "金额", 100, true), Column("state_text", "单据状态", 100),
          Column("outbound_mode", "出货方式", 100), Column("cuser_code", "制单人编号", 110),
          Column("cuser_name", "制单人姓名", 110)}) {
        if (std::find(leave_out.begin(), leave_out.end(), d.at("field").as_string()) != leave_out.end())
            continue;
        Put(map, std::move(d));
    }
    return map;
}

// The place's code and name columns come from the caller, so warehouse and shop bills can share
// the rest. The remark starts with width 0 and gets a minimum width and the fill mode instead.
services::RptFieldMap PdStockListColumns(std::string_view code, std::string_view code_title,
                                         std::string_view name, std::string_view name_title) {
    services::RptFieldMap map;
    JsonObject state = Column("state", "已审核", 90);
    state["cellType"] = "check";
    JsonObject remark = Column("remark", "备注", 0);
    remark["minimumWidth"] = 150;
    remark["cwmode"] = "lastColumnFill";
    for (JsonObject d :
         {Column("code", "单据编号", 120), Column(code, code_title, 100), Column(name, name_title, 120),
          Column(kPdTypeColumn, "盘点类型", 100), Column("pdtimes_name", "盘次", 100),
          Column("bill_date", "单据日期", 120), Column("audit_time", "审核时间", 150),
          Column("quantity", "数量", 90, true), Column("amount", "金额", 100, true), state,
          Column("state_text", "单据状态", 100), remark})
        Put(map, std::move(d));
    return map;
}

// Takes the caller's definition by value and overwrites the settings all transfer lists share;
// what the caller set elsewhere, such as its procedure, is kept.
services::ListDef TransferList(services::ListDef def) {
    def.bill_list = true;
    // The procedures take no `extra`: such requests still list.
    def.no_extra_json = true;
    def.totals = {{"quantity", "sum(quantity)", false}, {"amount", "sum(amount)", true}};
    def.totals_zero_when_empty = true;
    def.grid = services::ListGrid{};
    // These names must match columns the list returns: amount is placed after quantity and handled
    // as money.
    def.amount.items = {"amount"};
    def.amount.items_after = "quantity";
    def.amount.money_fields = {"amount"};
    return def;
}

// Unlike transfers, these lists may be sorted by any column, and their amount total is not flagged
// as the transfer amount is.
services::ListDef PdStockList(services::ListDef def) {
    def.bill_list = true;
    def.no_extra_json = true;
    def.sort_by_any_column = true;
    def.totals = {{"quantity", "sum(quantity)", false}, {"amount", "sum(amount)", false}};
    def.totals_zero_when_empty = true;
    return def;
}

Reply PdStockListReply(Request& r, const services::ListDef& def) {
    auto in = r.Bind<zucommon::model::RptQueryInput>();
    // The type column is described to the client but never filled, so it is taken out of both the
    // wanted columns and the sorting before the list runs.
    std::erase(in.OutFields, std::string(kPdTypeColumn));
    std::erase_if(in.Orderby, [](const auto& o) { return o.Field == kPdTypeColumn; });
    return ListReply(r, in, def);
}

// Writes the header for an add or a set. The place column and type are put into the SQL text, so
// they must come from code and never from the request.
void WritePdStockHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add,
                        std::string_view place_key, std::string_view place_column, int type) {
    // Fixed names of the caller's kind; only values are bound.
    const std::string place(place_column), kind_type = std::to_string(type);
    const std::string pdtimes = in.Text("pdtimes");
    if (add) {
        tx.Exec(dbutil::ParseTplSql(
                    sql::kPdstockInsert.raw,
                    {{"Place", place}, {"Type", kind_type}, {"EntryTime", std::string(EntryTimeSql())}}),
                id, in.Text(place_key), pdtimes, in.day, in.user, in.Text("remark"));
    } else {
        // The values follow the order of the placeholders: the bill number comes first in the
        // insert and last in the update.
        tx.Exec(dbutil::ParseTplSql(sql::kPdstockUpdate.raw, {{"Place", place}, {"Type", kind_type}}),
                in.Text(place_key), pdtimes, in.day, in.user, in.Text("remark"), id);
    }
}

// Returns a piece of SQL, not a value: it is pasted into the insert and evaluated by the
// database's clock. The Mq version keeps the time of day, the other only the date.
std::string_view EntryTimeSql() {
    return dbutil::IsVersionMq() ? "getdate()" : "cast(getdate() as date)";
}

}  // namespace httpsrv::vantoq::httppost
