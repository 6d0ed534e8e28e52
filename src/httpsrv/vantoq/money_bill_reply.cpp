/*
 * Carries out the list, get, add, set, delete and print requests of money bills, each steered by a
 * MoneyBill definition, and a payment split over several pay ways. A write first reads its request
 * into a MoneyInput or a list of entries, then checks the right, the party and the closing, and
 * only then opens its transaction through RunBillWrite. Inside it the named source bills are held
 * before any row is written, and the found codes, attachments and log row follow on the same
 * transaction. Attachment file moves are collected there and applied after it returns.
 */
#include "httpsrv/vantoq/money_bill_reply.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_attachment.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/bill_sources.h"
#include "services/bill_texts.h"
#include "services/closing.h"
#include "services/customer_account.h"
#include "services/local_time.h"
#include "services/money_bill.h"
#include "services/pay_lines.h"
#include "services/print_data.h"
#include "services/supplier_account.h"
#include "services/supplier_payment.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq {
namespace {

namespace dbutil = common::dbutil;
using services::MoneyBill;
using services::MoneyKey;
using services::MoneyValue;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

const services::BillKind& KindOf(const MoneyBill& bill) {
    return services::GetBillKind(bill.kind);
}

// The keys a write takes: those `fields` names among the bill's own (every key when it names
// none). A set without `fields` takes only what `data` holds, so a key it was not sent keeps its
// stored value.
std::vector<const MoneyKey*> TakenKeys(const MoneyBill& bill, const JsonArray& fields, const JsonObject& data,
                                       bool add) {
    std::vector<const MoneyKey*> keys;
    for (const MoneyKey& k : bill.keys) {
        // An add-only key is dropped from a set without an error, even when `fields` names it.
        if (!add && k.add_only) continue;
        if (!FieldsName(fields, k.key)) continue;
        // With no `fields`, a set whose `data` is {"remark": "x"} takes the remark alone. When
        // `fields` names a key that `data` lacks, the key is still taken and is read from a
        // missing value.
        if (!add && fields.empty() && !data.contains(k.key)) continue;
        keys.push_back(&k);
    }
    return keys;
}

// A null result means the write does not take the key, which differs from taking it with an empty
// value. The pointers lead into the bill's own key list, so the bill must outlive them.
const MoneyKey* Taken(const std::vector<const MoneyKey*>& keys, std::string_view key) {
    const auto it = std::find_if(keys.begin(), keys.end(), [&](const MoneyKey* k) { return k->key == key; });
    return it == keys.end() ? nullptr : *it;
}

// What a write request holds once its keys are read.
struct MoneyInput {
    std::vector<const MoneyKey*> keys;
    // The pairs to store, in the order of the bill's keys. The names are views of the column names
    // in the key definitions, not copies.
    std::vector<std::pair<std::string_view, dbutil::Value>> columns;
    std::string party;  // empty when not taken
    std::string company;  // empty when not taken
    std::string day;    // empty when not taken
    bool post = false;
    bool attachments = false;  // taken: the list (a value that is no list is an empty one)
    std::vector<services::AttachmentItem> attachment_list;
};

// Reads the taken keys in the bill's order and throws at the first one that is refused. It uses no
// database, so a bad value ends the request before the right, the party or the closing is looked
// at.
MoneyInput ReadInput(const MoneyBill& bill, const JsonArray& fields, const JsonObject& data, bool add,
                     std::string_view today) {
    MoneyInput in;
    in.keys = TakenKeys(bill, fields, data, add);
    for (const MoneyKey* k : in.keys) {
        // Null when `fields` names the key but `data` does not hold it; each reader below has to
        // cope with that.
        const Json* value = data.if_contains(k->key);
        switch (k->value) {
            case MoneyValue::kState:
                // The state goes into `post` and not into `columns`, because posting also records
                // the time and the user. Any state other than 1 leaves the bill unposted.
                in.post = services::SaveState(KindOf(bill), value) == 1;
                break;
            case MoneyValue::kAttachments:
                in.attachments = true;
                in.attachment_list = services::AttachmentItemsOf(value);
                break;
            case MoneyValue::kMoney: {
                // An empty text is no amount, as null is: 0. A text that is no number stays refused,
                // since a bill saved with 0 would stand for an amount the client never gave.
                const bool none =
                    value != nullptr && value->is_string() && zucommon::util::IsBlank(value->get_string());
                in.columns.emplace_back(
                    k->column, dbutil::Decimal{none ? "0" : zucommon::util::ClientMoney(k->key, value)});
                break;
            }
            case MoneyValue::kDay: {
                in.day = services::SaveBillDay(KindOf(bill), value);
                // A taken day that is empty becomes today, so an empty `in.day` later tells that
                // the day was not taken.
                if (in.day.empty()) in.day = std::string(today);
                in.columns.emplace_back(k->column, in.day);
                break;
            }
            case MoneyValue::kText: {
                std::string text = services::SaveText(KindOf(bill), k->key, value);
                // A taken party must not be empty. This lets the callers read an empty `in.party`
                // as "not taken": a set then keeps the stored party, and an add is refused.
                if (k->key == bill.party_key) {
                    if (text.empty()) throw Error(std::string(bill.party_empty_text));
                    in.party = text;
                }
                // An empty company is still written to its column, but PartyOf leaves it out of
                // the records to be found.
                if (k->key == "company_id") in.company = text;
                in.columns.emplace_back(k->column, std::move(text));
                break;
            }
        }
    }
    return in;
}

// The money closing of the bill's party: a day on or before it is refused. Only the day counts,
// so a time of day on the closing day is refused too.
void CheckClosing(dbutil::Session& db, const services::BillKind& kind, std::string_view day,
                  std::string_view party) {
    // The same id fills both sides, so the caller need not tell a customer from a supplier; the
    // kind goes along to the check.
    services::ClosingParties parties;
    parties.customer = std::string(party);
    parties.supplier = std::string(party);
    services::CheckBillClosings(db, kind, day, parties, false);
}

// The party and the company a money bill names, as the bill writer holds them. The company's list
// and get show its name, so a bill naming no company would pass to the next company of the code.
std::vector<services::NamedRecord> PartyOf(const services::BillKind& kind, std::string_view party,
                                           std::string_view company) {
    // A kind without a customer column is a supplier bill. The same test picks the side in
    // RequireParty, CheckSetClosing and the multi-way payment, so a kind must leave that column
    // empty to count as one.
    std::vector<services::NamedRecord> named{
        {kind.customer_column.empty() ? services::NamedKind::kSupplier : services::NamedKind::kCustomer,
         std::string(party)}};
    if (!company.empty()) named.push_back({services::NamedKind::kCompany, std::string(company)});
    return named;
}

// The party a save names must be one of the ERP's.

void RequireParty(dbutil::Session& db, const services::BillKind& kind, std::string_view party) {
    // The record that comes back is dropped; the lookup is made for its refusal of an unknown
    // party.
    if (!kind.customer_column.empty())
        services::GetCustomerInfo(db, party);
    else
        services::GetSupplierInfo(db, party);
}

// The set's closing: whenever the day, the party or the audit is taken, with what the bill keeps
// for whichever of the two the request does not send.
void CheckSetClosing(dbutil::Session& db, const services::BillKind& kind, const MoneyBill& bill,
                     const MoneyInput& in, std::string_view id) {
    const bool day_taken = Taken(in.keys, "bill_date") != nullptr;
    const bool party_taken = Taken(in.keys, bill.party_key) != nullptr;
    // A set that changes only a remark or an amount, say, stops here and needs no closing check.
    // Posting does need one, even when it changes neither the day nor the party.
    if (!day_taken && !party_taken && !in.post) return;
    const services::StoredBillDate stored = services::ReadBillClosingParties(db, kind, id);
    const std::string stored_party =
        kind.customer_column.empty() ? stored.parties.supplier : stored.parties.customer;
    const std::string day = day_taken ? in.day : stored.bill_date;
    // No day at all: the bill is not there, which its own check answers.
    if (day.empty()) return;
    // New values win over stored ones, each on its own: a set that moves only the party is checked
    // with the stored day and the new party, and one that moves only the day with the new day and
    // the stored party.
    CheckClosing(db, kind, day, party_taken ? in.party : stored_party);
}

constexpr std::string_view kWarehouseRetailText = "仓库零售方式下关联了销售出库单[";
constexpr std::string_view kWarehouseRetailTail = "],请在销售出库模块执行操作";

// In warehouse-retail mode a receipt tied to a sale outbound bill belongs to that bill.
void CheckWarehouseRetail(dbutil::Session& db, const MoneyBill& bill, std::string_view id) {
    // Both the bill's rule and the configured mode must be on; otherwise the bill is not even
    // read. The configuration is asked at each call.
    if (!bill.warehouse_retail_rule || !common::config::ReadConfig().custom.mq_warehouse_retail) return;
    const auto& kind = KindOf(bill);
    const auto outbound = db.QueryScalar("select DeliveryID text1 from [" + std::string(kind.header_table) +
                                             "] where " + std::string(kind.bill_id_column) + " = ?",
                                         id);
    // A missing bill and an empty outbound number both pass here; whether the bill exists is for
    // the other checks to answer.
    if (outbound && !outbound->empty())
        throw Error(std::string(kWarehouseRetailText) + *outbound + std::string(kWarehouseRetailTail));
}

// The bills a write's links name (a receipt's outbound …): each link key the write takes, as it
// reads it, so that the bill writer finds the bill under its hold.
std::vector<services::NamedSource> SourcesOf(const services::BillKind& kind, const MoneyInput& in,
                                             const JsonObject& data) {
    // A link key the write does not take counts as an empty number, whatever `data` holds for it.
    // A set whose `fields` leaves out the outbound bill therefore does not look for it, even if
    // the client sent one.
    return services::SourcesFromRequest(kind, [&](std::string_view key) {
        return Taken(in.keys, key) ? services::SaveText(kind, key, data.if_contains(key)) : std::string();
    });
}

// `tx` is the transaction of the write itself, so the log row belongs to the same unit of work as
// the bill. `f3` carries the party for bills that log it and is empty otherwise.
void WriteLog(Request& r, dbutil::Session& tx, const services::BillKind& kind, std::string_view action,
              std::string_view id, std::string_view f3) {
    httpbase::MorvaySysLogAddBase(
        &r.Http(), tx,
        httpbase::SysLogOf(r.UserID(), std::string(kind.log_module), std::string(action), std::string(id),
                           zucommon::util::RandVCode(), std::string(f3)));
}

services::AttachmentFileMoves SaveAttachments(Request& r, dbutil::Session& tx, const MoneyBill& bill,
                                              const MoneyInput& in, std::string_view id) {
    // Attachments that are not taken stay as they are and give no file moves. A taken key whose
    // value is no list goes on with an empty list instead, so the two cases must stay apart.
    if (!in.attachments) return {};
    // The money bills keep their pictures under their own save right.
    return services::BillAttachmentUpdateImages(tx, services::GetBillKind(bill.kind).attachment_type, id,
                                                r.UserID(), true, false, in.attachment_list);
}

// The arguments are bound by position: the SQL of a customer bill has the abbreviation flag (1 or
// 0) as its first parameter and the id as its second, while that of a supplier bill has the id
// alone. A bill that is not found gives an empty object.
JsonObject ReadRow(dbutil::Session& db, const MoneyBill& bill, std::string_view sql, std::string_view id) {
    std::vector<dbutil::Value> args;
    if (!KindOf(bill).customer_column.empty())
        args.emplace_back(int64_t{common::config::ReadConfig().custom.customer_abbrev_as_name ? 1 : 0});
    args.emplace_back(std::string(id));
    const auto rows = dbutil::BaseSQLRows2JsonArray(db.Query(sql, std::move(args)));
    if (rows.empty() || !rows[0].is_object()) return {};
    return rows[0].as_object();
}

// A missing key and a null both read as empty text, so callers can test one value for "no bill" or
// "no field".
std::string RowText(const JsonObject& row, std::string_view key) {
    const Json* v = row.if_contains(key);
    return v == nullptr || v->is_null() ? std::string() : zucommon::util::CastString(*v);
}

// A missing value, or one that does not convert to a number, counts as 0 instead of failing the
// print.
double RowNumber(const JsonObject& row, std::string_view key) {
    const Json* v = row.if_contains(key);
    return v == nullptr ? 0.0 : zucommon::util::TryCastFloat64(*v).value_or(0.0);
}

// Rounds to the nearest cent, halves away from zero. The double sum 0.1 + 0.2 is slightly above
// 0.3, and times 100 it still rounds to 30.
int64_t Cents(double v) {
    return std::llround(v * 100.0);
}

// The balances a customer bill prints with.
void PutCustomerBalances(dbutil::Session& db, const MoneyBill& bill, JsonObject& row,
                         const zucommon::model::PrintData& req) {
    const std::string customer = RowText(row, "customer_id");
    double balance = services::GetCustomerReceivableMoney(db, customer, "");
    row["receivable_money"] = balance;
    row["total_debt"] = balance;
    // The plain receivable set above is the default that these branches replace. The company flag
    // comes first, so a print for a company shows the end amount of that company's account and
    // skips the last-debt figures.
    if (zucommon::model::ExtraFlag(req.Extra, "isCompany")) {
        const JsonObject account =
            services::GetCompanyCustomerAccount(db, RowText(row, "company_id"), customer);
        balance = RowNumber(account, "end_amount");
        row["receivable_money"] = balance;
        row["total_debt"] = balance;
    } else if (bill.print_extras == services::MoneyPrintExtras::kCustomerBalance && dbutil::IsVersionMq()) {
        const double last = services::GetCustomerLastDebt(db, customer, RowText(row, "audit_time"),
                                                          static_cast<int64_t>(RowNumber(row, "state")));
        // Money in whole cents, so the balance after the receipt has no binary remainder.
        const double total = static_cast<double>(Cents(last) - Cents(RowNumber(row, "amount"))) / 100.0;
        // A last debt of 100.30 and a receipt of 20.10 give 10030 - 2010 = 8020 cents, so both
        // balances print as 80.2 while `last_debt` stays 100.3.
        row["last_debt"] = last;
        row["total_debt"] = total;
        row["receivable_money"] = total;
    }
    row["state_text"] = RowNumber(row, "state") == 1 ? "" : "未审核";
}

}  // namespace

services::ListDef MoneyListDef(const MoneyListSpec& spec) {
    services::ListDef def;
    def.api_name = spec.api_name;
    def.procedure = spec.procedure;
    def.perm_id = "";
    def.mode = services::ListMode::kFirstGeneration;
    std::string before_amount;
    // The declaration is parsed each time the definition is built. Broken JSON, or a column
    // without a text `field`, throws here, before any list runs.
    const Json columns = boost::json::parse(spec.columns_json);
    for (const Json& column : columns.as_array()) {
        const std::string field(column.at("field").as_string());
        def.columns.emplace(field, column.as_object());
        // The amount keeps its column but is no default item: it is declared under `def.amount`
        // with its own rights, to stand after the item that precedes it here. Columns id, amount,
        // remark give the default items id and remark, with the amount after id. An amount in
        // first place leaves `items_after` empty.
        if (field == "amount") {
            before_amount = def.default_items.empty() ? std::string() : def.default_items.back();
            continue;
        }
        def.default_items.push_back(field);
    }
    def.filters = spec.filters;
    def.page_columns = spec.page_columns;
    def.refuse_malformed_tag = true;
    def.orderby_json = spec.orderby_json;
    def.period = services::ListPeriod::kBill;
    def.customer_abbrev_arg = spec.customer_names;
    def.amount = {.perm_ids = spec.amount_perm_ids,
                  .items = {"amount"},
                  .items_after = before_amount,
                  .money_fields = {"amount"}};
    // The total is declared as money under the key "amount", the same name the rights entry above
    // lists among its money fields.
    def.totals = {{.key = "amount", .expr = "sum(amount)", .money = true}};
    if (spec.grid) {
        def.grid = services::ListGrid{};
        def.first_page_only = {"columns"};
    }
    return def;
}

// Looks at the raw body before the binder does, to learn whether a filter was sent; an absent
// filter and a null one count alike. With {"filter": null} the period and the filters without a
// default are dropped, while {"filter": {}} runs the definition unchanged.
Reply MoneyListReply(Request& r, const services::ListDef& def) {
    boost::system::error_code ec;
    const Json body = boost::json::parse(r.Body(), ec);
    const JsonObject* fields = ec ? nullptr : body.if_object();
    const Json* filter = fields ? fields->if_contains("filter") : nullptr;
    // A malformed body is the binder's to refuse.
    if (fields == nullptr || (filter != nullptr && !filter->is_null())) return ListReply(r, def);
    services::ListDef open = def;
    open.period = services::ListPeriod::kNone;
    // Filters with a default value stay, so what they limit by default still holds in the open
    // list. The work is done on a copy because the caller's definition is const.
    std::erase_if(open.filters, [](const services::FilterDecl& f) { return !f.default_value; });
    return ListReply(r, open);
}

Reply MoneyBillGet(Request& r, const MoneyBill& bill) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = TrimSpaces(in.ID);
    auto& db = r.Db();
    JsonObject row = ReadRow(db, bill, bill.get_sql, id);
    // ReadRow answers an unknown id with an empty object, whose `id` reads as empty text, so one
    // test covers both a missing row and a row without a number.
    if (RowText(row, "id").empty()) throw Error(std::string(services::kBillNotFound));
    row["attachments"] =
        services::GetBillAttachments(db, services::GetBillKind(bill.kind).attachment_type, id);
    return Reply::Ok(Json(std::move(row)));
}

Reply MoneyBillAdd(Request& r, const MoneyBill& bill) {
    const auto req = r.Bind<zucommon::model::AddData>();
    const MoneyInput in = ReadInput(bill, req.Fields, req.Data, true, services::LocalDateText(r.Now()));
    // When `fields` names none of the bill's keys there is nothing to write, and the reply is null
    // data without a check of the right.
    if (in.keys.empty()) return Reply::Ok();
    // ReadInput refuses a party that was sent empty; this refuses one that was not taken at all,
    // as when `fields` leaves the party key out.
    if (in.party.empty()) throw Error(std::string(bill.party_empty_text));
    const auto& kind = KindOf(bill);
    r.RequireAny(bill.perm_ids, services::rule::kAdd);
    auto& db = r.Db();
    RequireParty(db, kind, in.party);
    CheckClosing(db, kind, in.day, in.party);

    services::MoneyRow row{.columns = in.columns, .posted = in.post, .user_id = r.UserID()};
    services::AttachmentFileMoves moves;
    const auto party = PartyOf(kind, in.party, in.company);
    const auto sources = SourcesOf(kind, in, req.Data);
    const std::string id =
        services::RunBillWrite(db, r.UserID(), party, [&](dbutil::Tx& tx, const services::FoundNames& found) {
            // The sources are held before the insert, and the insert comes before everything else
            // because it yields the number under which the codes, sources, attachments and log row
            // are stored.
            const auto found_sources = services::HoldNamedSources(tx, kind, sources);
            const std::string number = services::InsertMoneyRow(tx, kind, row);
            services::StoreFoundCodes(tx, kind, number, found);
            services::StoreFoundSources(tx, kind, number, sources, found_sources);
            moves = SaveAttachments(r, tx, bill, in, number);
            if (bill.logged) WriteLog(r, tx, kind, "新增", number, bill.log_party ? in.party : "");
            return number;
        });
    // Files are moved only once the write has returned. If it throws, this line is not reached and
    // the files stay where they were.
    moves.Apply();
    return Reply::Saved(id);
}

Reply MoneyBillSet(Request& r, const MoneyBill& bill) {
    const auto req = r.Bind<zucommon::model::SetData>();
    const MoneyInput in = ReadInput(bill, req.Fields, req.Data, false, services::LocalDateText(r.Now()));
    if (in.keys.empty()) return Reply::Ok();
    const auto& kind = KindOf(bill);
    r.RequireAny(bill.perm_ids, services::rule::kSet);
    auto& db = r.Db();
    // An empty party means the set does not change it, so there is none to look up.
    if (!in.party.empty()) RequireParty(db, kind, in.party);
    // Both checks run either way; the order decides which refusal the client sees for a bill that
    // is already posted and also falls in a closed period.
    if (bill.set_audited_first) {
        services::RequireUnpostedBill(db, kind, req.ID, services::BillOp::kSet);
        CheckSetClosing(db, kind, bill, in, req.ID);
    } else {
        CheckSetClosing(db, kind, bill, in, req.ID);
        services::RequireUnpostedBill(db, kind, req.ID, services::BillOp::kSet);
    }
    CheckWarehouseRetail(db, bill, req.ID);

    std::string head;
    std::vector<dbutil::Value> values;
    // The text and the values grow in step, since the placeholders are matched by position.
    // Columns Amount and Remarks give "Amount=?,Remarks=?" with two values in that order. The
    // names come from the bill's definition, and the client's data travels only as bound values.
    for (const auto& [column, value] : in.columns) {
        head += (head.empty() ? "" : ",") + std::string(column) + "=?";
        values.push_back(value);
    }
    // The user id is appended last to match the last placeholder. A set that only posts has an
    // empty head at this point and so gets no leading comma.
    if (in.post) {
        head += std::string(head.empty() ? "" : ",") + "Posted=1,PostedDate=getdate(),PostUser=?";
        values.emplace_back(r.UserID());
    }
    services::AttachmentFileMoves moves;
    const auto party = PartyOf(kind, in.party, in.company);
    const auto sources = SourcesOf(kind, in, req.Data);
    services::RunBillWrite(db, r.UserID(), party, [&](dbutil::Tx& tx, const services::FoundNames& found) {
        const auto found_sources = services::HoldNamedSources(tx, kind, sources);
        // The head is empty when a set takes nothing but attachments, or a state that does not
        // post; an update without columns would be invalid SQL, so the header is left alone.
        if (!head.empty())
            services::ChangeUnpostedBill(tx, kind,
                                         "update [" + std::string(kind.header_table) + "] set " + head,
                                         values, req.ID, services::BillOp::kSet);
        services::StoreFoundCodes(tx, kind, req.ID, found);
        services::StoreFoundSources(tx, kind, req.ID, sources, found_sources);
        moves = SaveAttachments(r, tx, bill, in, req.ID);
        if (bill.logged) WriteLog(r, tx, kind, "修改", req.ID, bill.log_party ? in.party : "");
    });
    moves.Apply();
    return Reply::Saved(req.ID);
}

Reply MoneyBillDel(Request& r, const MoneyBill& bill) {
    const auto req = r.Bind<zucommon::model::IDData>();
    const auto& kind = KindOf(bill);
    r.RequireAny(bill.perm_ids, services::rule::kDel);
    auto& db = r.Db();
    // Both refusals come before the transaction is opened, so a posted bill or one tied to an
    // outbound bill is turned away before any row is touched.
    services::RequireUnpostedBill(db, kind, req.ID, services::BillOp::kDel);
    CheckWarehouseRetail(db, bill, req.ID);
    services::RunBillWrite(db, r.UserID(), {}, [&](dbutil::Tx& tx) {
        // Held as what names it holds it, refused while a pending application names it, and its
        // own rows with it.
        services::DeleteBill(tx, kind, req.ID);
        // Attachments and log row share the transaction of the delete, so a failure in one of them
        // does not leave the bill half removed.
        services::DelBillAttachments(tx, services::GetBillKind(bill.kind).attachment_type, req.ID);
        if (bill.logged) WriteLog(r, tx, kind, "删除", req.ID, "");
    });
    return Reply::Ok();
}

Reply MoneyBillPrintData(Request& r, const MoneyBill& bill) {
    const auto req = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    JsonObject row = ReadRow(db, bill, bill.print_sql, req.ID);
    // An empty row is passed over because the balances would add keys to it, and the test below
    // could no longer see that nothing was found.
    if (!row.empty() && bill.print_extras != services::MoneyPrintExtras::kNone)
        PutCustomerBalances(db, bill, row, req);
    // The number as sent: a padded or otherwise spelt number prints nothing.
    if (row.empty() || RowText(row, "id") != req.ID) throw Error(std::string(services::kBillNotFound));
    return Reply::Ok(services::CommonPrintData(db, bill.print_kind, row, req));
}

namespace {

// The entry ids that are no pay way.
constexpr std::string_view kChangeEntry = "-change-";
constexpr std::string_view kExpressEntry = "-express-";

// What differs between the customer and the supplier form of a multi-way payment. `keys` is the
// full list of request keys the form reads; others in the request are ignored.
struct MultipayForm {
    const char* party_key;
    const char* party_empty_text;
    const char* perm_id;
    std::vector<std::string_view> keys;
    const char* pay_kind;  // the bill kind of a pay-way row
    const char* fee_kind;  // the bill kind of a reserved entry's row
    const char* remark_column;
    const char* fee_remark_column;
};

// The two forms are built once and shared by reference, so they must not be changed. Whatever is
// not the customer party gets the supplier form.
const MultipayForm& FormOf(MultipayParty party) {
    static const MultipayForm customer{
        .party_key = "customer_id",
        .party_empty_text = "付款客户不能为空",
        .perm_id = "receipt",
        .keys = {"customer_id", "bill_date", "pay_datas", "remark", "sale_outbound_id", "sale_distribute_id",
                 "salesman_id", "company_id"},
        .pay_kind = "receipt",
        .fee_kind = "receivable_fee",
        .remark_column = "Remarks",
        .fee_remark_column = "Remarks"};
    static const MultipayForm supplier{
        .party_key = "supplier_id",
        .party_empty_text = "供应商不能为空",
        .perm_id = "payment",
        .keys = {"supplier_id", "bill_date", "pay_datas", "remark", "accounts", "bank", "accounts_name"},
        .pay_kind = "payment",
        .fee_kind = "payable_fee",
        .remark_column = "Remarks",
        .fee_remark_column = "Remark"};
    return party == MultipayParty::kCustomer ? customer : supplier;
}

// The remark every row of a multi-way receipt carries: the sale bill it came from first.
std::string MultipayRemark(const JsonObject& data, const services::BillKind& kind, std::string remark) {
    // The distribution bill wins when both are given, and the outbound bill is then not mentioned.
    // Distribution bill P1 with the remark "x" gives "由配货单P1自动产生.x".
    const std::string distribute =
        services::SaveText(kind, "sale_distribute_id", data.if_contains("sale_distribute_id"));
    if (!distribute.empty()) return "由配货单" + distribute + "自动产生." + remark;
    const std::string outbound =
        services::SaveText(kind, "sale_outbound_id", data.if_contains("sale_outbound_id"));
    if (!outbound.empty()) return "由仓库出货单" + outbound + "自动产生." + remark;
    return remark;
}

// One pay entry that writes a row: a pay way (or a reserved id) and an amount that is not 0.
struct MultipayEntry {
    std::string id;
    std::string amount;
};

// The entries that write rows, all read before anything is written: an entry without an id or
// with an empty or zero amount writes nothing; an amount that is no number is refused
// (services::PayAmountOf), since skipping it would answer success for a payment never recorded.
std::vector<MultipayEntry> MultipayEntries(const std::vector<const JsonObject*>& lines) {
    // Of the entries A1 with 50, A2 with 0 and one with no id, only A1 is kept. The id is tested
    // first, so an entry without one is skipped before its amount is read.
    std::vector<MultipayEntry> out;
    for (const JsonObject* line : lines) {
        std::string id = DataText(*line, "id");
        if (id.empty()) continue;
        const auto read = services::PayAmountOf(line->if_contains("amount"), id);
        if (!read || services::IsZeroMoney(read->text)) continue;
        out.push_back({std::move(id), read->text});
    }
    return out;
}

}  // namespace

Reply MoneyMultipayAdd(Request& r, MultipayParty party) {
    const auto req = r.Bind<zucommon::model::AddData>();
    const MultipayForm& form = FormOf(party);
    JsonObject data;
    // Keeps the form's keys that `fields` selects. A selected key the client did not send is
    // stored as null, so `data` ends up empty only when `fields` names none of the form's keys,
    // not when the client sent no values.
    for (std::string_view key : form.keys)
        if (FieldsName(req.Fields, key))
            if (const Json* v = req.Data.if_contains(key))
                data[key] = *v;
            else
                data[key] = nullptr;
    if (data.empty()) return Reply::Ok();
    const auto& pay_kind = services::GetBillKind(form.pay_kind);
    const auto& fee_kind = services::GetBillKind(form.fee_kind);
    const auto text = [&](std::string_view key) {
        return services::SaveText(pay_kind, key, data.if_contains(key));
    };
    const std::string party_id = text(form.party_key);
    if (party_id.empty()) throw Error(form.party_empty_text);
    const Json* entries = data.if_contains("pay_datas");
    if (entries == nullptr || !entries->is_array() || entries->as_array().empty())
        throw Error(std::string(kMoneyPayDatasEmpty));
    // The entries are read in full here, so one bad amount refuses the whole payment before the
    // database is used.
    const std::vector<MultipayEntry> lines =
        MultipayEntries(zucommon::util::ClientObjects("pay_datas", entries));
    std::string day = services::SaveBillDay(pay_kind, data.if_contains("bill_date"));
    if (day.empty()) day = services::LocalDateText(r.Now());
    auto& db = r.Db();
    const bool customer = party == MultipayParty::kCustomer;
    const std::string remark = customer ? MultipayRemark(data, pay_kind, text("remark")) : text("remark");
    // One right covers all rows, including those that become fee bills.
    r.Require(form.perm_id, services::rule::kAdd);
    RequireParty(db, pay_kind, party_id);
    CheckClosing(db, pay_kind, day, party_id);

    const auto named =
        PartyOf(pay_kind, party_id, party == MultipayParty::kCustomer ? text("company_id") : "");
    // The sale bills every row names, found once under their holds.
    const std::vector<services::NamedSource> sale_bills =
        customer ? std::vector<services::NamedSource>{{"SortingID", text("sale_distribute_id")},
                                                      {"DeliveryID", text("sale_outbound_id")}}
                 : std::vector<services::NamedSource>{};
    // All entries are written in one transaction, so a failure at the third leaves no trace of the
    // first two. `sale_found` follows the order of `sale_bills`: 0 is the distribution bill, 1 the
    // outbound bill. For a supplier that list is empty and must not be indexed.
    services::RunBillWrite(db, r.UserID(), named, [&](dbutil::Tx& tx, const services::FoundNames& found) {
        const std::vector<std::string> sale_found = services::HoldNamedSources(tx, pay_kind, sale_bills);
        for (const MultipayEntry& entry : lines) {
            const std::string& id = entry.id;
            const std::string& amount = entry.amount;
            // The change entry makes a fee row for both parties, the express entry only for a
            // customer; for a supplier "-express-" is taken as an ordinary pay way. A change entry
            // of 5 is stored as -5, an express entry of 5 as 5.
            const bool fee = id == kChangeEntry || (customer && id == kExpressEntry);
            const auto& kind = fee ? fee_kind : pay_kind;
            // These rows are inserted as posted; there is no later posting step.
            services::MoneyRow row{.posted = true, .user_id = r.UserID()};
            row.columns.emplace_back(
                kind.customer_column.empty() ? kind.supplier_column : kind.customer_column, party_id);
            row.columns.emplace_back(kind.date_column, day);
            // The rounded-off amount lowers what is owed, so it is stored with its sign turned.
            row.columns.emplace_back(
                "Amount", dbutil::Decimal{id == kChangeEntry ? services::NegatedMoney(amount) : amount});
            row.columns.emplace_back(fee ? form.fee_remark_column : form.remark_column, remark);
            if (fee)
                row.columns.emplace_back("Item", id == kChangeEntry ? "抹零" : "快递费");
            else
                row.columns.emplace_back("Payment", id);
            if (customer) {
                row.columns.emplace_back("Saleman", text("salesman_id"));
                row.columns.emplace_back("SortingID", sale_found[0]);
                row.columns.emplace_back("DeliveryID", sale_found[1]);
                row.columns.emplace_back("company_id", text("company_id"));
            } else {
                // Bank details belong to a real payment, so the fee row of a supplier gets the
                // three columns as empty texts.
                const bool bank = !fee;
                row.columns.emplace_back("accounts", bank ? text("accounts") : "");
                row.columns.emplace_back("bank", bank ? text("bank") : "");
                row.columns.emplace_back("accountsname", bank ? text("accounts_name") : "");
            }
            const std::string number = services::InsertMoneyRow(tx, kind, row);
            services::StoreFoundCodes(tx, kind, number, found);
            // The fee row of a supplier logs a fixed word where the other rows log a random code.
            const std::string code = !customer && fee ? std::string("抹零") : zucommon::util::RandVCode();
            httpbase::MorvaySysLogAddBase(
                &r.Http(), tx,
                httpbase::SysLogOf(r.UserID(), std::string(kind.log_module), "新增", number, code, remark));
        }
    });
    // Several bills may have been made, so the reply names no single number.
    return Reply::Saved("");
}

}  // namespace httpsrv::vantoq
