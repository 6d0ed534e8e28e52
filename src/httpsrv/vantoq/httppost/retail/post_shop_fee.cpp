/*
 * Keeps the shop fee bills stored in ChargesEx: reading, adding, changing, deleting, auditing and
 * printing them, plus their list report and the descriptors of their screens. A save first goes
 * through ReadFeeInput, which settles which keys count and normalises them, then through the
 * rights and shop checks, and is written inside RunBillWrite. Deleting and changing the state go
 * to the shared stock bill handlers under the same kind and permission name. List, filter and
 * output all run from the one definition in ShopFeeDef, whose columns also feed the list's UI
 * descriptor.
 */
#include "httpsrv/vantoq/httppost/retail/post_shop_fee.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_bill.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_fee_get.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_fee_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/report_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/bill_texts.h"
#include "services/dpprice_rules.h"
#include "services/list_filters.h"
#include "services/list_ui.h"
#include "services/local_time.h"
#include "services/permission.h"
#include "services/print_data.h"
#include "services/report_def.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"
#include "zucommon/util/url_escape.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr std::string_view kPermId = "shop_fee";

const services::BillKind& FeeKind() {
    return services::GetBillKind("shop_fee");
}

// What a save was given: with `fields` the keys it names (a missing value reads as empty), without
// it only the keys `data` holds, so that a set never wipes what it was not sent.
struct FeeInput {
    // Presence carries meaning: a key that is here gets written even when its value is null, a key
    // that is absent leaves its column alone.
    JsonObject keys;
    // True only when the state sent reads as 1; the save then audits the bill in the same
    // statement that writes it.
    bool audit = false;

    bool Has(std::string_view key) const { return keys.contains(key); }
    std::string Text(std::string_view key) const { return DataText(keys, key); }
};

// Picks the keys that count, then validates and normalises them, so bad input throws before a
// transaction starts. For a set with data {remark: "x"} and no fields, only remark is kept; with
// fields remark and amount, amount is kept too, as null. An add without fields keeps all seven
// keys, the missing ones as null.
FeeInput ReadFeeInput(Request& r, const JsonArray& fields, const JsonObject& data, bool add) {
    FeeInput in;
    for (std::string_view key :
         {"shop_id", "bill_date", "amount", "remark", "fee_item_id", "state", "manual_id"}) {
        if (!FieldsName(fields, key)) continue;
        const Json* v = data.if_contains(key);
        if (fields.empty() && !v && !add) continue;
        in.keys[key] = v ? *v : Json(nullptr);
    }
    // With no key there is nothing to validate; both callers test for this and answer Ok without
    // writing.
    if (in.keys.empty()) return in;
    // These three are left out of the text reading because each has its own reader below.
    constexpr std::string_view kNotTexts[] = {"bill_date", "amount", "state"};
    services::ReadSaveTexts(FeeKind(), in.keys, kNotTexts);
    // Trimmed before the test, so a shop of blanks is refused like an empty one. A set that
    // doesn't hold the key passes, and its bill keeps its shop.
    if (in.Has("shop_id")) {
        in.keys["shop_id"] = TrimSpaces(in.Text("shop_id"));
        if (in.Text("shop_id").empty()) throw Error(std::string(kFeeShopRequired));
    }
    // A blank day turns into today's local date, also on a set: naming bill_date without a value
    // moves the bill to today rather than clearing the date.
    if (in.Has("bill_date")) {
        const std::string day =
            services::SaveBillDay(services::GetBillKind("shop_fee"), in.keys.if_contains("bill_date"));
        in.keys["bill_date"] = day.empty() ? services::LocalDateText(r.Now()) : day;
    }
    in.audit = services::SaveState(services::GetBillKind("shop_fee"), in.keys.if_contains("state")) == 1;
    // The amount is read before anything is written.
    zucommon::util::ClientMoneyOrBlank("amount", in.keys.if_contains("amount"));
    return in;
}

// Reads the raw value again, this time for binding; ReadFeeInput has already run the same
// conversion, so a bad amount fails there first.
dbutil::Decimal Amount(const FeeInput& in) {
    return dbutil::Decimal{zucommon::util::ClientMoneyOrBlank("amount", in.keys.if_contains("amount"))};
}

// The rights of a save, then the shop it names, which must exist.
void RequireSaveRights(Request& r, const FeeInput& in, std::string_view rule) {
    r.Require(kPermId, rule);
    // Saving and auditing in one call takes the audit right on top of the add or set right.
    if (in.audit) r.Require(kPermId, services::rule::kState1, "审核");
    // A set that doesn't touch the shop has no name to look up.
    if (!in.Has("shop_id")) return;
    services::RequireNamedRecords(r.Db(), {{services::NamedKind::kShop, in.Text("shop_id")}});
}

}  // namespace

Reply ShopFeeGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = TrimSpaces(in.ID);
    const auto rows = r.Db().Query(std::string(sql::kShopFeeGet), id);
    if (rows.empty()) throw Error(std::string(services::kBillNotFound));
    JsonObject bill = dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    // Must run on the row as queried, because it chooses the shop name from the candidates the
    // header query gives.
    ResolveShopHeader(bill);
    return Reply::Ok(Json(std::move(bill)));
}

Reply ShopFeeAdd(Request& r) {
    const auto req = r.Bind<zucommon::model::AddData>();
    FeeInput in = ReadFeeInput(r, req.Fields, req.Data, true);
    if (in.keys.empty()) return Reply::Ok();
    // Reached when fields is given but leaves out shop_id; a blank shop was already refused while
    // reading.
    if (!in.Has("shop_id")) throw Error(std::string(kFeeShopRequired));
    // Covers an add whose fields don't name bill_date: ReadFeeInput fills in today only when the
    // key is present.
    std::string day = in.Text("bill_date");
    if (day.empty()) day = services::LocalDateText(r.Now());
    auto& db = r.Db();
    RequireSaveRights(r, in, services::rule::kAdd);
    const std::string user = r.UserID();
    const std::string id = services::RunBillWrite(
        db, user, {{services::NamedKind::kShop, in.Text("shop_id")}},
        [&](common::dbutil::Tx& tx, const services::FoundNames& found) {
            // The number is drawn inside the transaction, so a second run of this callback draws
            // its own. The callback returns it, and it becomes the id of the reply.
            const std::string number = services::NewBillNumber(tx, FeeKind());
            // PostedDate is spliced in as SQL because getdate() can't be bound as a value; the
            // choice is between two literals, never client text. Posted, PostedDate and PostUser
            // follow the same flag: an unaudited bill gets 0, null and an empty user.
            tx.Exec(
                "insert into "
                "ChargesEx(Charge_No,manual_id,Customer_ID,Charge_Date,Amount,Item,Operator,Posted,"
                "PostedDate,PostUser,Input_Date,Remarks) values(?,?,?,?,?,?,?,?," +
                    std::string(in.audit ? "getdate()" : "null") + ",?,getdate(),?)",
                number, in.Text("manual_id"), in.Text("shop_id"), day, Amount(in), in.Text("fee_item_id"),
                user, in.audit, in.audit ? user : std::string(), in.Text("remark"));
            services::StoreFoundCodes(tx, FeeKind(), number, found);
            return number;
        });
    return Reply::Saved(id);
}

Reply ShopFeeSet(Request& r) {
    const auto req = r.Bind<zucommon::model::SetData>();
    FeeInput in = ReadFeeInput(r, req.Fields, req.Data, false);
    if (in.keys.empty()) return Reply::Ok();
    auto& db = r.Db();
    RequireSaveRights(r, in, services::rule::kSet);
    const services::BillKind& kind = FeeKind();
    // An early refusal outside the transaction. It doesn't settle the matter, since the bill can
    // be audited before the write starts; the claim inside the transaction repeats the test.
    services::RequireUnpostedBill(db, kind, req.ID, services::BillOp::kSet);
    std::string set;
    std::vector<dbutil::Value> args;
    // Adds one assignment and its value together, so the order of the placeholders and of args
    // stays the same. Keys amount and remark, for example, give "Amount=?,Remarks=?" with two
    // values. Column names are literals from the calls below and never come from the request.
    const auto column = [&](std::string_view key, std::string_view name) {
        if (!in.Has(key)) return;
        set += (set.empty() ? "" : ",") + std::string(name) + "=?";
        args.emplace_back(in.Text(key));
    };
    column("shop_id", "Customer_ID");
    column("bill_date", "Charge_Date");
    // Kept apart from the lambda because it binds a Decimal instead of text.
    if (in.Has("amount")) {
        set += std::string(set.empty() ? "" : ",") + "Amount=?";
        args.emplace_back(Amount(in));
    }
    column("manual_id", "manual_id");
    column("remark", "Remarks");
    column("fee_item_id", "Item");
    // Only state 1 adds anything. State 0 writes nothing, so a set can't take an audit back.
    if (in.audit) {
        set += std::string(set.empty() ? "" : ",") + "Posted=1,PostedDate=getdate(),PostUser=?";
        args.emplace_back(r.UserID());
    }
    // Stays empty when the shop isn't being changed, so no shop is handed over for lookup.
    std::vector<services::NamedRecord> names;
    if (in.Has("shop_id")) names.push_back({services::NamedKind::kShop, in.Text("shop_id")});
    services::RunBillWrite(
        db, r.UserID(), names, [&](common::dbutil::Tx& tx, const services::FoundNames& found) {
            // Audited meanwhile: refused, not overwritten.
            services::ClaimUnpostedBill(tx, kind, req.ID, services::BillOp::kSet);
            // Empty when the only key sent was a state other than 1. The bill is then claimed but
            // not updated, and the reply still carries its id.
            if (!set.empty()) {
                // A copy: the transaction may run twice.
                std::vector<dbutil::Value> values = args;
                // The id goes last because its placeholder stands in the where clause, after all
                // the assignments.
                values.emplace_back(req.ID);
                tx.Exec("update ChargesEx set " + set + " where Charge_No=?", std::move(values));
                services::StoreFoundCodes(tx, FeeKind(), req.ID, found);
            }
        });
    return Reply::Saved(req.ID);
}

Reply ShopFeeDel(Request& r) {
    return StockBillDel(r, "shop_fee", kPermId);
}

Reply ShopFeeState(Request& r) {
    return StockBillState(r, "shop_fee", kPermId);
}

Reply ShopFeePrintData(Request& r) {
    const auto in = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const auto rows = db.Query(std::string(sql::kShopFeePrintHeader), in.ID);
    // The id found must equal the one asked for exactly, so one the database matches more loosely,
    // such as in another letter case, counts as not found. Unlike ShopFeeGet, the id isn't trimmed
    // first.
    if (rows.empty() || rows[0].Text("id") != in.ID) throw Error(std::string(services::kBillNotFound));
    JsonObject data = dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    ResolveShopHeader(data);
    const Json* state = data.if_contains("state");
    // A state that is missing, null or not readable as a number counts as unaudited, so the print
    // is marked 未审核 in doubt. Only an audited bill gets an empty state_text.
    const bool audited = state && !state->is_null() && zucommon::util::TryCastInt64(*state).value_or(0) == 1;
    data["state_text"] = audited ? "" : "未审核";
    return Reply::Ok(services::CommonPrintData(db, kPermId, data, in));
}

}  // namespace httpsrv::vantoq::httppost::retail

namespace httpsrv::vantoq::httppost::retail {
namespace {

using services::ReportColumn;

// Built once, on first use. The ids here are the keys that ShopFeeColumns, the default items and
// the first page refer to, so renaming one means changing it there as well.
const std::vector<services::RptFieldDef>& FeeColumnDefs() {
    static const std::vector<services::RptFieldDef> defs = [] {
        auto amount = ReportColumn("amount", "金额", 100, {.numeric = true, .lt0 = true});
        auto state = ReportColumn("state", "已审核", 90);
        state["cellType"] = "check";
        state["label"] = "审核状态";
        auto remark = ReportColumn("remark", "备注", 0);
        // Remark has no width of its own, only a minimum of 150 and the lastColumnFill mode, which
        // fits its place as the last entry below.
        remark["minimumWidth"] = 150;
        remark["cwmode"] = "lastColumnFill";
        return std::vector<services::RptFieldDef>{ReportColumn("code", "单据编号", 120),
                                                  ReportColumn("manual_code", "手工单号", 120),
                                                  ReportColumn("shop_code", "店铺编号", 100),
                                                  ReportColumn("shop_name", "店铺名称", 120),
                                                  ReportColumn("bill_date", "单据日期", 120),
                                                  ReportColumn("created_at", "录入日期", 150),
                                                  ReportColumn("audited_at", "审核日期", 150),
                                                  ReportColumn("fee_item", "费用项目", 120),
                                                  amount,
                                                  state,
                                                  remark};
    }();
    return defs;
}

bool Shown(const std::vector<std::string>& items, std::string_view id) {
    return std::find(items.begin(), items.end(), id) != items.end();
}

// A new run: the picker's number column, one column per fee item the report holds, the sums.
void FeeFirstPage(services::ReportRunFor& run) {
    JsonObject& extra = *run.extra;
    // The reply may hold no columns; the pointer is then null, and only the sums are worked out.
    JsonArray* columns = extra.contains("columns") ? &extra["columns"].as_array() : nullptr;
    const auto& map = ShopFeeColumns();
    // Skipped when the number is already among the items, which would otherwise show the column
    // twice.
    if (columns && services::ReportSelectMode(run.in) && !Shown(run.items, "code"))
        columns->push_back(map.at("code"));
    std::string terms;
    // This assigns rather than appends, so it has to stay ahead of the fee item sums, which are
    // added to the same text. With only amount shown the query becomes "select sum(amount) amount
    // from" the report's table.
    if (Shown(run.items, "amount")) terms = "sum(amount) amount";
    if (Shown(run.items, "fee_item")) services::AddPaywaySums(run, terms, columns);
    // Without either column there is nothing to sum, and a select with an empty list wouldn't
    // parse; the reply then gets no total from here.
    if (terms.empty()) return;
    const auto rows = run.db.Query("select " + terms + " from " + run.table);
    if (!rows.empty()) extra["total"] = dbutil::BaseSQLRows2JsonArray(rows)[0];
}

// The same eleven ids as the column definitions, in another order: amount and fee_item come before
// the state and the two time columns. Both the list report and the UI descriptor take their
// default from here.
const std::vector<std::string>& FeeDefaultIds() {
    static const std::vector<std::string> ids = {"code",       "manual_code", "shop_code", "shop_name",
                                                 "bill_date",  "amount",      "fee_item",  "state",
                                                 "created_at", "audited_at",  "remark"};
    return ids;
}

zucommon::model::WidgetItem Item(std::string_view id, std::string_view type, std::string_view label) {
    zucommon::model::WidgetItem w;
    w.ID = id;
    w.Type = type;
    w.Label = label;
    w.Clearable = true;
    return w;
}

// Built once and shared by the list, filter and output endpoints, so the three can't drift apart
// in columns or filters. Callers get a reference to the static object.
const services::ReportDef& ShopFeeDef() {
    static const services::ReportDef def = [] {
        services::ReportDef d;
        d.list.api_name = "shop_fee.list";
        d.list.procedure = "p_shop_fee_list";
        d.list.columns = ShopFeeColumns();
        d.list.default_items = FeeDefaultIds();
        d.list.erp_version = true;
        d.list.filters = services::ShopFeeListFilters();
        d.module = "shop_fee";
        d.bare_columns = {"code", "state"};
        d.arg_builders = {services::ForSelectArg};
        d.layout = {.fixed_left = 2, .fixed_left_sm = 1, .allow_sorting = false};
        d.totals.kind = services::ReportTotalKind::kNone;
        d.first_page = FeeFirstPage;
        auto state = Item("state", "menu", "审核状态");
        state.HideWhenSelect = true;
        // The first entry spells out std::pair so that the element type of the list can be
        // deduced; the bare braces after it then convert to that type. The ids are text, with "-1"
        // standing for all states.
        for (const auto& [id, name] : {std::pair{"-1", "全部"}, {"0", "未审核"}, {"1", "已审核"}}) {
            JsonObject o;
            o["id"] = id;
            o["name"] = name;
            state.Items.push_back(std::move(o));
        }
        d.base_items = {Item("code", "", "单据编号"),
                        Item("manual_code", "", "手工单号"),
                        state,
                        Item("bill_begin", "date", "单据开始日期"),
                        Item("bill_end", "date", "单据截止日期"),
                        Item("created_begin", "date", "录入开始日期"),
                        Item("created_end", "date", "录入截止日期"),
                        Item("audited_begin", "date", "审核开始日期"),
                        Item("audited_end", "date", "审核截止日期")};
        // The shop selector doesn't query on its own and shows id and name; the fee item selector
        // asks only for items meant for this bill and offers an empty choice.
        d.selectors = {
            services::Selector("shops", "店铺", "shop.some",
                               {.auto_query = false, .display_fields = {"id", "name"}}),
            services::Selector("feeitems", "费用项目", "fee_item.some?for=shop_fee", {.empty_option = true})};
        return d;
    }();
    return def;
}

// Each action carries the condition state 0, tying it to unaudited bills. An empty id or type is
// left out of the object: slidables pass a type without an id, column actions an id without a
// type.
JsonObject Action(std::string_view id, std::string_view type, std::string_view label) {
    JsonObject a;
    if (!id.empty()) a["id"] = id;
    a["label"] = label;
    if (!type.empty()) a["type"] = type;
    JsonObject condition;
    condition["state"] = 0;
    a["condition"] = std::move(condition);
    return a;
}

JsonObject SaveField(std::string_view field, int type) {
    JsonObject o;
    o["field"] = field;
    o["type"] = type;
    return o;
}

}  // namespace

// The lookup by id over the definitions above, built once. FeeFirstPage reads "code" with at(),
// which throws if that column is ever dropped.
const services::RptFieldMap& ShopFeeColumns() {
    static const services::RptFieldMap map = services::ColumnMap(FeeColumnDefs());
    return map;
}

Reply ShopFeeList(Request& r) {
    return ReportList(r, ShopFeeDef());
}

Reply ShopFeeFilterGet(Request& r) {
    return ReportFilter(r, ShopFeeDef());
}

Reply ShopFeeUIGet(Request& r) {
    // The item list arrives URL-escaped in the query string; an escape that can't be decoded is
    // answered as an invalid request.
    const auto outitems = zucommon::util::QueryUnescape(r.Http().Query("outitems"));
    if (!outitems) throw zucommon::util::BindError("无效的请求");
    // These rights only decide which actions the screen offers.
    const bool del = r.Has(kPermId, services::rule::kDel), audit = r.Has(kPermId, services::rule::kState1);
    const auto built = services::DefaultCommonUIV2GetBase(*outitems, ShopFeeColumns(), FeeDefaultIds(), true,
                                                          true, true, true, false, false);
    JsonObject doc = built.descriptor;
    doc["replaceWhenDetailBack"] = false;
    doc["reloadWhenDetailBack"] = false;
    JsonArray slidables, actions;
    if (del) {
        slidables.push_back(Action("", "delete", "删除"));
        actions.push_back(Action("delete", "", "删除"));
    }
    if (audit) {
        slidables.push_back(Action("", "audit", "审核"));
        actions.push_back(Action("audit", "", "审核"));
    }
    // With neither right the key is still present, but as null instead of an empty array.
    doc["endSlidables"] = slidables.empty() ? Json(nullptr) : Json(std::move(slidables));
    doc["columnActions"] = actions.empty() ? Json(nullptr) : Json(std::move(actions));
    // The icon is dropped when the built layout has at most one row.
    doc["slidableHideIcon"] = built.rows.size() <= 1;
    doc["slidableHideLabel"] = false;
    doc["cache"] = true;
    return Reply::Ok(Json(std::move(doc)));
}

// Builds the same document for every caller; the user id is read and its value dropped.
Reply ShopFeeDetailUIGet(Request& r) {
    (void)r.UserID();
    JsonObject doc;
    // The field names match the keys ReadFeeInput accepts, so a new field has to be added in both
    // places. State is not among them.
    doc["saveFieldMaps"] =
        JsonArray{SaveField("manual_id", 1), SaveField("shop_id", 0),   SaveField("fee_item_id", 0),
                  SaveField("amount", 1),    SaveField("bill_date", 0), SaveField("remark", 1)};
    doc["fromGroupFieldsList"] = JsonArray{JsonArray{"shop_name", "fee_item_name", "amount"},
                                           JsonArray{"bill_date", "manual_id", "code", "state_text"},
                                           JsonArray{"remark", "created_at", "cuser_name"}};
    doc["formFieldsGrouped"] = true;
    doc["showStateWidget"] = false;
    doc["cache"] = true;
    // Starts a field entry from its label; the other settings are added one by one below.
    const auto field = [](std::string_view label) {
        JsonObject o;
        o["labelText"] = label;
        return o;
    };
    JsonObject config;
    auto code = field("单据编号");
    code["readOnly"] = true;
    // The number doesn't exist until the insert has drawn it, so the add form leaves the field
    // out.
    code["hideWhenAdd"] = true;
    config["code"] = code;
    auto manual = field("手工单号");
    manual["maxLength"] = 50;
    config["manual_id"] = manual;
    auto day = field("单据日期");
    day["required"] = true;
    day["type"] = "date";
    day["readOnly"] = true;
    config["bill_date"] = day;
    auto shop = field("店铺");
    shop["required"] = true;
    shop["readOnly"] = true;
    // The form shows the name while the save sends the id; fee_item_name is tied to fee_item_id in
    // the same way.
    shop["saveField"] = "shop_id";
    config["shop_name"] = shop;
    auto item = field("费用项目");
    item["required"] = true;
    item["readOnly"] = true;
    item["saveField"] = "fee_item_id";
    config["fee_item_name"] = item;
    auto amount = field("金额");
    amount["type"] = "number";
    amount["required"] = true;
    JsonObject limit;
    limit["type"] = "NumberInputLimit";
    // Limits typing to two decimals in the form; the server still reads the amount itself through
    // ClientMoneyOrBlank.
    limit["digit"] = 2;
    amount["inputFormatters"] = JsonArray{limit};
    config["amount"] = amount;
    auto remark = field("备注");
    remark["maxLines"] = 2;
    remark["maxLength"] = 200;
    config["remark"] = remark;
    auto created = field("创建时间");
    created["readOnly"] = true;
    created["type"] = "datetime";
    created["hideWhenAdd"] = true;
    config["created_at"] = created;
    auto state = field("审核状态");
    state["readOnly"] = true;
    state["hideWhenAdd"] = true;
    config["state_text"] = state;
    doc["fieldsConfig"] = std::move(config);
    return Reply::Ok(Json(std::move(doc)));
}

Reply ShopFeeOutput(Request& r) {
    return ReportOutput(r, ShopFeeDef());
}

}  // namespace httpsrv::vantoq::httppost::retail
