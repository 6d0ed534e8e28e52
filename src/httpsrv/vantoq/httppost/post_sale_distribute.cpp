/*
 * Lists, saves, audits, deletes and reprices sale distribute bills, which live in the Sorting
 * tables plus an own row in the sale_distribute table. Add and set share Save, where an empty id
 * means add; it checks the values and then gives SaveBill two callbacks, one for the header and
 * one for what follows the goods lines. An audit happens either inside a save with state 1 or
 * later through SaleDistributeState, and both ways write pay rows and accounting data. The audit
 * and the price change first hold the bill as a source, which keeps them in order with outbound
 * bills naming it.
 */
#include "httpsrv/vantoq/httppost/post_sale_distribute.h"

#include "httpsrv/vantoq/httppost/post_sale_outbound.h"

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/background.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "common/dbutil/transaction.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "httpsrv/vantoq/httpbase/mp_message.h"
#include "httpsrv/vantoq/httppost/sql/sale_distribute_audit_header.h"
#include "httpsrv/vantoq/httppost/sql/sale_distribute_goods_price.h"
#include "httpsrv/vantoq/httppost/sql/sale_distribute_insert.h"
#include "httpsrv/vantoq/httppost/sql/sale_distribute_lock_posted.h"
#include "httpsrv/vantoq/httppost/sql/sale_distribute_own_row.h"
#include "httpsrv/vantoq/httppost/sql/sale_distribute_taken_by.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/print_times.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_discount.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/bill_save_log.h"
#include "services/closing.h"
#include "services/derived_bill.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/option_setting.h"
#include "services/pay_lines.h"
#include "services/permission.h"
#include "services/stock_writer.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = ::common::dbutil;
namespace rule = services::rule;
using ::common::dbutil::Session;
using ::common::dbutil::Value;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Passed to RequireAny, so a right in either module is enough for an action.
const std::vector<std::string> kModules = {"sale_distribute", "company_sale_distribute"};
constexpr std::string_view kListModule = "sale_distribute_list";
constexpr std::string_view kCompanyListModule = "company_sale_distribute_list";
// Stored as the outbound mode when a save gives an empty one.
constexpr std::string_view kDefaultMode = "补货";
// Warehouse option that makes an audit create the outbound bill too when its trimmed value is "1".
constexpr std::string_view kAutoOutboundOption = "Ware_SortingAutoBuildPostedwareOut";

const services::BillKind& Kind() {
    // The lookup runs once, and the static reference then serves every later call.
    static const services::BillKind& kind = services::GetBillKind("sale_distribute");
    return kind;
}

std::string NotFoundText(std::string_view id) {
    return services::BillNotFoundText(Kind(), id);
}

// Plain decimal notation with the fewest digits that read back to the same value (12.5, 100).
std::string PlainNumber(double v) {
    return zucommon::util::DecimalText(v).value_or("0");
}

// The four free fields mean different things per action: a save logs bill, customer and warehouse,
// an audit puts the outbound bill's number between the last two, and a price change logs bill,
// goods, old price and new price. Keep each order when adding a call.
void SysLog(Request& r, Session& db, std::string_view action, std::string f1, std::string f2 = {},
            std::string f3 = {}, std::string f4 = {}) {
    httpbase::MorvaySysLogAddBase(
        &r.Http(), db,
        httpbase::SysLogOf(r.UserID(), std::string(kSaleDistributeModuleName), std::string(action),
                           std::move(f1), std::move(f2), std::move(f3), std::move(f4)));
}

// The bill must exist; the id of another kind or of no bill is refused alike.
void RequireBill(Session& db, std::string_view id) {
    // An empty id is refused before any query runs.
    if (id.empty() || !services::BillExists(db, Kind(), id)) throw Error(NotFoundText(id));
}

// Pay rows of the bill from its pay lines, each receipt followed by its "收款单" entry and, when
// `log_fees`, each fee row by its "应收费用单" entry.
void WritePayRowsWithLog(Request& r, Session& tx, const services::PayRowValues& values,
                         const std::vector<services::PayLine>& lines, bool log_fees) {
    // The rows are written first and the log entries follow from what WritePayRows returns,
    // because each entry needs its row's number. Skipping a fee here leaves out only its log
    // entry; the fee row itself stays written.
    for (const auto& row : services::WritePayRows(tx, services::kSortingPayRows, values, lines)) {
        if (row.fee && !log_fees) continue;
        httpbase::MorvaySysLogAddBase(
            &r.Http(), tx,
            httpbase::SysLogOf(r.UserID(), row.fee ? "应收费用单" : "收款单", "新增", row.number,
                               zucommon::util::RandVCode(), values.bill_remark));
    }
}

// Tells the detail and price logs where a bill's goods lines are and which columns to record. Save
// uses it for both logs, each behind its own config switch.
const services::BillSaveLogSpec& SaveLogSpec() {
    static const services::BillSaveLogSpec spec{.stem = "saledistribute",
                                                .goods_table = "SortingGoods",
                                                .bill_id_column = "SortingID",
                                                .detail_columns = {"UnitPrice", "Quantity"},
                                                .price_columns = {"UnitPrice", "Quantity"}};
    return spec;
}

// --- list -------------------------------------------------------------------------------------

services::RptFieldDef Column(std::string_view field, std::string_view title, int width = 0) {
    services::RptFieldDef def;
    def["field"] = field;
    def["title"] = title;
    // A width of 0 leaves fixedWidth out altogether, which the remark column needs because it has
    // a minimum width instead.
    if (width > 0) def["fixedWidth"] = width;
    return def;
}
services::RptFieldDef Numeric(std::string_view field, std::string_view title, int width) {
    auto def = Column(field, title, width);
    def["numeric"] = true;
    return def;
}
services::RptFieldDef Check(std::string_view field, std::string_view title) {
    auto def = Column(field, title, 90);
    def["cellType"] = "check";
    return def;
}

// Builds the map from field name to column definition once. The name is the key, so a second
// definition with the same field would replace the first without notice.
const services::RptFieldMap& ListColumns() {
    static const services::RptFieldMap columns = [] {
        services::RptFieldMap m;
        for (auto def : {Column("code", "单据编号", 120),
                         Column("salesman_name", "销售员", 100),
                         Column("warehouse_code", "仓库编号", 100),
                         Column("warehouse_name", "仓库名称", 120),
                         Column("customer_code", "客户编号", 100),
                         Column("customer_name", "客户名称", 120),
                         Column("outbound_code", "出货单号", 100),
                         Column("order_code", "订货单号", 100),
                         Column("bill_date", "单据日期", 120),
                         Column("audit_time", "审核时间", 150),
                         Numeric("quantity", "数量", 80),
                         Numeric("amount", "金额", 100),
                         Numeric("total_amount", "总金额", 100),
                         Numeric("received_money", "回款", 100),
                         Numeric("express_money", "快递费", 100),
                         Numeric("change_money", "抹零", 100),
                         Check("nondebt", "无欠款"),
                         Check("state", "已配货"),
                         Check("finished", "已完成"),
                         Column("state_text", "单据状态", 100),
                         Column("outbound_mode", "出货方式", 100),
                         Column("cuser_code", "制单人编号", 110),
                         Column("cuser_name", "制单人姓名", 110)}) {
            // Copied into a string before the definition is moved away on the next line; a view
            // into def would not outlive the move reliably.
            const std::string field(def.at("field").as_string());
            m[field] = std::move(def);
        }
        // Built apart from the others because it has no fixed width: it takes a minimum of 150 and
        // fills what is left of the grid.
        auto remark = Column("remark", "备注");
        remark["minimumWidth"] = 150;
        remark["cwmode"] = "lastColumnFill";
        m["remark"] = std::move(remark);
        return m;
    }();
    return columns;
}

// A user held to its own bills sees only them, also when picking for an outbound bill; an
// administrator never is.
std::vector<services::RptProcArg> DistributeListArgs(const services::ListArgsFor& call) {
    const auto self = services::HasPermission(call.db, call.user_id, kListModule, rule::kOnlySelf);
    // Without the restriction no argument is passed at all, which leaves the procedure to its own
    // default for @only_self.
    if (self.granted && !self.admin) return {{"@only_self = 1", {}}};
    return {};
}

const services::ListDef& DistributeList() {
    // Built once and shared, so nothing in it may depend on the request; what differs per user
    // comes from DistributeListArgs, which is called with the user id. In the totals the money
    // sums carry true and the quantity sum false, and those marked true are the same five fields
    // as in money_fields. A new money column therefore belongs in both places, as well as in
    // ListColumns and page_columns.
    static const services::ListDef def{
        .api_name = "sale_distribute.list",
        .procedure = "p_sale_distribute_list",
        .perm_id = "",
        .columns = ListColumns(),
        .default_items = {"code", "warehouse_code", "warehouse_name", "customer_code", "customer_name",
                          "salesman_name", "outbound_code", "order_code", "bill_date", "audit_time",
                          "quantity", "cuser_code", "cuser_name", "remark"},
        .filters = services::SaleDistributeListFilters(),
        // The procedure's page.
        .page_columns = {"code",           "state",          "finished",       "order_code",
                         "warehouse_code", "warehouse_name", "customer_code",  "customer_name",
                         "salesman_name",  "bill_date",      "created_at",     "audit_time",
                         "quantity",       "amount",         "received_money", "change_money",
                         "nondebt",        "express_money",  "total_amount",   "state_code",
                         "state_text",     "print_times",    "outbound_code",  "outbound_state",
                         "outbound_mode",  "cuser_code",     "cuser_name",     "remark"},
        .bill_list = true,
        .client_bounds = services::ClientBounds::kReplaced,
        .customer_abbrev_arg = true,
        .args = DistributeListArgs,
        .amount = {.perm_ids = {std::string(kListModule), std::string(kCompanyListModule)},
                   .items = {"amount", "total_amount"},
                   .items_after = "quantity",
                   .money_fields = {"amount", "total_amount", "received_money", "change_money",
                                    "express_money"},
                   .payway_columns = true,
                   .tail = {"received_money", "change_money", "express_money", "nondebt"}},
        .totals = {{"quantity", "sum(quantity)", false},
                   {"amount", "sum(amount)", true},
                   {"received_money", "sum(received_money)", true},
                   {"change_money", "sum(change_money)", true},
                   {"express_money", "sum(express_money)", true},
                   {"total_amount", "sum(total_amount)", true}},
        .tail = {"state", "finished", "state_text", "outbound_mode", "remark"}};
    return def;
}

// --- save -------------------------------------------------------------------------------------

constexpr std::string_view kAcceptedKeys[] = {
    "warehouse_id",       "customer_id",   "bill_date", "salesman_id",   "received_money",
    "balance_account_id", "detail",        "remark",    "delivery_mode", "state",
    "freight_mode_id",    "outbound_mode", "pay_datas", "order_id",
};

// The accepted keys of a save: the fourteen keys, those of them `fields` names when it names any.
struct SaveKeys {
    std::set<std::string, std::less<>> accepted;
    JsonObject values;  // accepted key → value (null when absent)
};

SaveKeys AcceptedKeys(const JsonArray& fields, const JsonObject& data) {
    SaveKeys keys;
    for (const std::string_view key : kAcceptedKeys) {
        // An accepted key missing from the data is still entered, with null as its value. For
        // example, data holding only remark, with FieldsName taking both remark and bill_date,
        // gives two accepted keys, the second one null.
        const bool take = FieldsName(fields, key);
        if (!take) continue;
        keys.accepted.emplace(key);
        const auto it = data.find(key);
        keys.values[key] = it == data.end() ? Json(nullptr) : it->value();
    }
    return keys;
}

std::string KeyText(const SaveKeys& keys, std::string_view key) {
    // if_contains gives a null pointer for a key that was not accepted, so SaveText has to tell
    // that case from an accepted null by the pointer alone.
    return services::SaveText(Kind(), key, keys.values.if_contains(key));
}

// Whether a save writes the column of `key` (a set has been given the stored values of the keys
// the request left out, services::PrepareBillSet).
bool Writes(const SaveKeys& keys, std::string_view key) {
    return keys.accepted.contains(key);
}

std::string TodayText() {
    const auto d = zucommon::util::LocalToday();
    char buf[16];
    // Zero padding keeps the text at ten characters, as in 2024-03-07, so it fits the 16 byte
    // buffer with its terminator and has the same form as the day part of a stored date.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

std::string PostedColumnsSet() {
    // Both variants hold exactly one placeholder, for PostUser, so the caller must append the user
    // id as the next argument. The old ERP gets the date as ten characters of text and no
    // PostedTime; the other gets the full time in both columns.
    const bool old_erp = !dbutil::IsVersionMq();
    return old_erp ? "Posted=1,PostedDate=convert(char(10),getdate(),120),PostUser=?"
                   : "Posted=1,PostedDate=getdate(),PostedTime=getdate(),PostUser=?";
}

struct SaveInput {
    std::string id;  // empty for add
    SaveKeys keys;
    // 1 means the bill is audited by the save itself, which adds the posting columns to the header
    // and the pay rows after the lines.
    int state = 0;
    std::string warehouse;
    std::string customer;  // as stored: trimmed by set, as sent by add
    // Save falls back to today's date when the request gives none, so it is filled by the time the
    // header is written.
    std::string bill_date;
    std::vector<services::GoodsLine> lines;
};

// Writes the Sorting row, as an insert when in.id is empty and otherwise as an update. The
// parameter id is the bill's number in both cases, while in.id only tells the two apart.
void WriteHeader(Session& tx, Request& r, const SaveInput& in, const std::string& id) {
    const SaveKeys& k = in.keys;
    const std::string mode =
        KeyText(k, "outbound_mode").empty() ? std::string(kDefaultMode) : KeyText(k, "outbound_mode");
    const std::string order = KeyText(k, "order_id");
    // An empty order is stored as a database null and not as empty text.
    const Value order_value = order.empty() ? Value(nullptr) : Value(order);
    const bool old_erp = !dbutil::IsVersionMq();
    if (in.id.empty()) {
        // The order must match the placeholders of kSaleDistributeInsert. The user who posts comes
        // last and is added only when the template's Posted part is switched on, so both
        // conditions on in.state have to stay the same.
        std::vector<Value> args = {id,
                                   in.warehouse,
                                   in.customer,
                                   in.bill_date,
                                   r.UserID(),
                                   KeyText(k, "remark"),
                                   mode,
                                   KeyText(k, "freight_mode_id"),
                                   KeyText(k, "salesman_id"),
                                   order_value};
        if (in.state == 1) args.emplace_back(r.UserID());
        tx.Exec(dbutil::ParseTplSql(sql::kSaleDistributeInsert.raw,
                                    {{"OldErp", old_erp ? "1" : ""}, {"Posted", in.state == 1 ? "1" : ""}}),
                std::move(args));
        return;
    }
    std::string sets =
        "Warehouse_No=?,Customer_ID=?,Modi_Operator=?,Modi_OperatorTime=getdate(),Modi_Date=getdate()";
    // The set list and the arguments grow side by side: each added piece of SQL brings its one
    // value, and a mismatch would shift every later value to the wrong column. If only remark is
    // accepted besides warehouse and customer, the statement gets those two, the modifying user,
    // Remark and finally the id.
    std::vector<Value> args = {in.warehouse, in.customer, r.UserID()};
    auto add = [&](std::string_view key, std::string_view column, Value v) {
        // A key that was not accepted keeps its stored column, which differs from an accepted
        // empty value, since that one is written.
        if (!Writes(k, key)) return;
        sets += "," + std::string(column) + "=?";
        args.push_back(std::move(v));
    };
    add("bill_date", "Sorting_Date", in.bill_date);
    add("remark", "Remark", KeyText(k, "remark"));
    add("outbound_mode", "[Type]", mode);
    add("freight_mode_id", "FreightMode", KeyText(k, "freight_mode_id"));
    add("salesman_id", "Saleman", KeyText(k, "salesman_id"));
    add("order_id", "OrderID", order_value);
    if (in.state == 1) {
        sets += "," + PostedColumnsSet();
        args.emplace_back(r.UserID());
    }
    // Comes last because the bill number fills the placeholder in the where clause, after all
    // those of the set list.
    args.emplace_back(id);
    tx.Exec("update Sorting set " + sets + " where SortingID=?", std::move(args));
}

// The own row of the bill (salesman, balance account, typed payments), replaced at every save.
void WriteOwnRow(Session& tx, const SaveInput& in, const std::string& id) {
    std::string salesman = KeyText(in.keys, "salesman_id");
    std::string account = KeyText(in.keys, "balance_account_id");
    const auto it = in.keys.values.find("pay_datas");
    // When pay_datas was not accepted, an empty text is stored.
    const std::string pay_datas =
        it == in.keys.values.end() ? std::string() : services::PayDatasText(tx, it->value());
    // Deleting first makes the same code serve add and set: on an add there is normally nothing to
    // delete, and on a set the old row gives way to the new one.
    tx.Exec("delete from " + dbutil::FullTableName("sale_distribute") + " where id = ?", id);
    // The account is passed twice because the statement takes it at two places.
    tx.Exec(sql::kSaleDistributeOwnRow, id, salesman, account, account, pay_datas);
}

void MarkNewGoods(Session& tx, std::string_view id) {
    const auto& custom = ::common::config::ReadConfig().custom;
    // The two config switches are independent, one for goods and one for colours. Both updates
    // work on the bill's stored lines, so this has to run after the lines are written.
    if (custom.save_bill_goods_new_status)
        services::UpdateBillGoodsNewStatus(tx, id, "Sorting", "SortingGoods", "SortingID", "Customer_ID", "");
    if (custom.save_bill_color_new_status)
        services::UpdateBillColorNewStatus(tx, id, "Sorting", "SortingGoods", "SortingDetail", "SortingID",
                                           "SortingGoodsID", "Customer_ID", "");
}

// Shared path of add and set. Order matters: values are checked first, then the named records, and
// only then does SaveBill start writing, so a refused request changes nothing.
Reply Save(Request& r, SaveInput in, const JsonArray& fields, JsonObject data) {
    const bool add = in.id.empty();
    in.keys = AcceptedKeys(fields, data);
    // With no accepted key there is nothing to save, and the request succeeds without a permission
    // check or a query.
    if (in.keys.accepted.empty()) return Reply::Ok();
    if (!add) {
        r.RequireAny(kModules, rule::kSet);
        services::PrepareBillSet(r.Db(), Kind(), in.id, fields, data);
        // Taken a second time because PrepareBillSet has filled in stored values for what the
        // request left out; the checks below then judge the bill as it will be, not just the part
        // that was sent.
        in.keys = AcceptedKeys(fields, data);
    }

    // Required values, before the database is opened.
    in.warehouse = KeyText(in.keys, "warehouse_id");
    if (in.warehouse.empty()) throw Error(std::string(kOutboundWarehouseRequired));
    // A customer is looked up by its trimmed code on add and set alike: a code sent with a blank
    // before it names the same customer on both.
    const std::string customer = zucommon::util::TrimSpace(KeyText(in.keys, "customer_id"));
    if (customer.empty()) throw Error(std::string(kOutboundCustomerRequired));
    if (!zucommon::util::IsNonEmptyList(in.keys.values.if_contains("detail")))
        throw Error(std::string(kOutboundDetailRequired));
    in.customer = customer;
    in.state = static_cast<int>(services::SaveState(Kind(), in.keys.values.if_contains("state")));
    in.bill_date = services::SaveBillDay(Kind(), in.keys.values.if_contains("bill_date"));
    if (in.bill_date.empty()) in.bill_date = TodayText();

    auto& db = r.Db();
    // Asked only after the value checks, so an add without a warehouse gets the warehouse message
    // even if the user may not add bills. A set has already been through its permission check
    // above.
    if (add) r.RequireAny(kModules, rule::kAdd);
    const std::vector<services::NamedRecord> parties{{services::NamedKind::kWarehouse, in.warehouse},
                                                     {services::NamedKind::kCustomer, in.customer}};
    // Warehouse and customer are checked together here, and the same list goes to SaveBill as its
    // names, so both steps work from identical codes.
    services::RequireNamedRecords(db, parties);
    // The company is needed only for pay rows written at an audited save; it becomes empty when
    // the query gives no value.
    const std::string company = zucommon::util::TrimSpace(
        db.QueryScalar("select Company_ID from Warehouse where Warehouse_No = ?", in.warehouse).value_or(""));
    // at() cannot throw here, because the non-empty list check above has already shown that detail
    // is present.
    in.lines = services::GoodsLinesFromJson(in.keys.values.at("detail"), kOutboundDetailRequired);

    services::BillSave save;
    save.id = in.id;
    save.lines = in.lines;
    save.names = parties;
    save.sources =
        services::SourcesFromRequest(Kind(), [&](std::string_view key) { return KeyText(in.keys, key); });
    save.user_id = r.UserID();
    // The callbacks capture locals by reference, which holds because SaveBill is called before
    // this method returns; they must not be kept for later. The id they receive is the bill's
    // number, which on an add is not known before SaveBill runs.
    save.write_header = [&](Session& tx, const std::string& id) { WriteHeader(tx, r, in, id); };
    save.after_lines = [&](Session& tx, const std::string& id, const services::FoundNames& found) {
        WriteOwnRow(tx, in, id);
        services::WriteAccountingData(tx, "Sorting", id);
        if (in.state == 1) {
            // Audited at save: the request's pay lines become posted rows dated the bill day.
            services::PayRowValues v;
            v.bill_id = id;
            // Uses the code of the customer record that was found, not the text from the request,
            // so pay rows carry the code as the customer record has it.
            v.customer_id = found.CodeOf(services::NamedKind::kCustomer, in.customer);
            v.salesman = KeyText(in.keys, "salesman_id");
            v.bill_remark = KeyText(in.keys, "remark");
            v.company_id = company;
            v.user_id = r.UserID();
            // Cuts off a time part if there is one: 2024-03-07 10:20:00 becomes 2024-03-07. The
            // later audit leaves this field empty and so posts on the database's current date.
            v.posting_day = in.bill_date.substr(0, 10);
            const auto it = in.keys.values.find("pay_datas");
            const Json none;
            WritePayRowsWithLog(
                r, tx, v, services::PayLinesFromRequest(tx, it == in.keys.values.end() ? none : it->value()),
                false);
        }
        // Comes after the goods lines, whose discounts it updates. The logs further down run later
        // still, so they read the lines in their final state.
        services::SaleDistributeUpdateDiscount(tx, id, customer);
        MarkNewGoods(tx, id);
        const auto& custom = ::common::config::ReadConfig().custom;
        if (custom.sale_distribute_log_detail) services::WriteBillDetailLog(tx, SaveLogSpec(), id, customer);
        if (custom.sale_distribute_log_price_after_save)
            services::WriteBillPriceLog(tx, SaveLogSpec(), id, customer);
        SysLog(r, tx, add ? "新增" : "修改", id, in.customer, in.warehouse);
    };
    return Reply::Saved(services::SaveBill(db, Kind(), save));
}

// --- finish, cancel, price change -------------------------------------------------------------

struct FinishData {
    std::string ID;
    bool Finish = false;
};
struct CancelData {
    std::string ID;
    bool Cancel = false;
};
struct ChangePriceData {
    std::string ID;
    std::string GoodsID;
    double Price = 0;
};

void SetFlag(Request& r, std::string_view id, int flag) {
    auto& db = r.Db();
    // Checked first because an update that matches no row would still succeed, and the client
    // would take a mistyped id for a change made.
    RequireBill(db, id);
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        tx.Exec("update Sorting set Flag = ? where SortingID = ?", flag, id);
        SysLog(r, tx, "完成", std::string(id));
    });
}

void BindRecord(const Json& value, FinishData& out) {
    zucommon::model::RecordReader r(value, "FinishData");
    r.Text("ID", "id", out.ID, zucommon::model::Need::kRequired);
    // Not marked as required, so a body without finish keeps the default false, which
    // SaleDistributeFinish treats as taking the finished mark off again.
    r.Bool("Finish", "finish", out.Finish);
    r.Finish();
}
void BindRecord(const Json& value, CancelData& out) {
    zucommon::model::RecordReader r(value, "CancelData");
    r.Text("ID", "id", out.ID, zucommon::model::Need::kRequired);
    r.Bool("Cancel", "cancel", out.Cancel);
    r.Finish();
}
void BindRecord(const Json& value, ChangePriceData& out) {
    zucommon::model::RecordReader r(value, "ChangePriceData");
    r.Text("ID", "id", out.ID, zucommon::model::Need::kRequired);
    r.Text("GoodsID", "goods_id", out.GoodsID, zucommon::model::Need::kRequired);
    r.Double("Price", "price", out.Price);
    r.Finish();
}

}  // namespace

Reply SaleDistributeList(Request& r) {
    return ListReply(r, DistributeList());
}

Reply SaleDistributeAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    // The default SaveInput has an empty id, and that alone makes Save treat the request as an
    // add.
    return Save(r, SaveInput{}, in.Fields, in.Data);
}

Reply SaleDistributeSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    SaveInput save;
    save.id = in.ID;
    // Save would take an empty id for an add and create a new bill, so it has to be stopped here.
    // A request without accepted keys still gets the same plain Ok that Save gives.
    if (save.id.empty()) {
        // A set names the bill it changes.
        const SaveKeys keys = AcceptedKeys(in.Fields, in.Data);
        if (keys.accepted.empty()) return Reply::Ok();
        throw Error(NotFoundText(in.ID));
    }
    return Save(r, std::move(save), in.Fields, in.Data);
}

Reply SaleDistributeDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    r.RequireAny(kModules, rule::kDel);
    // An early check that gives a clear refusal before any writing starts; the bill's state can
    // still change until the transaction below.
    services::RequireUnpostedBill(db, Kind(), in.ID, services::BillOp::kDel);
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // The conditional delete decides: an audit that got in first keeps its bill.
        services::DeleteBill(tx, Kind(), in.ID);
        // The own row is removed on the same transaction as the bill, so neither is left behind
        // without the other.
        tx.Exec("delete from " + dbutil::FullTableName("sale_distribute") + " where id = ?", in.ID);
        SysLog(r, tx, "删除", in.ID);
    });
    return Reply::Ok();
}

Reply SaleDistributeState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    auto& db = r.Db();
    services::CheckAuditState(in.State);
    r.RequireAny(kModules, rule::kState1, "审核");
    services::RequireUnpostedBill(db, Kind(), in.ID, services::BillOp::kState);
    // Read before the transaction begins, as PostBill needs the number of size columns.
    const int n = dbutil::GetSizeCount(db);
    const bool old_erp = !dbutil::IsVersionMq();

    // Declared outside the block but filled inside it; customer and warehouse come from the bill
    // as read after posting, not from the request.
    std::string outbound_id, customer, warehouse;
    services::RunBillWrite(db, r.UserID(), {}, [&](dbutil::Tx& tx) {
        // The bill is the source of the outbound bills that name it (and of the one this audit may
        // make): its hold comes first, before the posting update and every number.
        services::HoldSourceBill(tx, "Sorting", {in.ID});
        // If the block is run again, an outbound number from an earlier run must not reach the log
        // entry below.
        outbound_id.clear();
        // The date moves before posting and before the closing check reads it back, so with this
        // option on, the outbound bill's closings are tested against today and not the date the
        // bill was saved with.
        if (services::GetOptionSettingContentBool(tx, "sale_distribute_change_to_today_when_save"))
            tx.Exec("update Sorting set Sorting_Date = convert(char(10),getdate(),120) where SortingID = ?",
                    in.ID);
        // Conditional posting: of two audits at once only one posts, and a set or delete beside it
        // either ends first or finds the bill audited.
        services::PostBill(tx, Kind(), in.ID, r.UserID(), n);
        // What the audit posts is read after the posting update, as the bill now stands.
        const auto bill = tx.Query(sql::kSaleDistributeAuditHeader, in.ID);
        customer = bill.empty() ? "" : bill[0].Text("customer_id");
        warehouse = bill.empty() ? "" : bill[0].Text("warehouse_id");
        // The payments typed at save time were kept as text in the own row; here they are turned
        // back into pay lines. A missing row or an empty text goes through the same parser as any
        // other.
        const std::string pay_text =
            tx.QueryScalar(
                  "select pay_datas from " + dbutil::FullTableName("sale_distribute") + " where id = ?",
                  in.ID)
                .value_or("");
        const auto pay_lines = services::PayLinesFromJson(
            tx, services::ParseStoredPayDatas(zucommon::util::TrimSpace(pay_text)));
        services::PayRowValues v;
        v.bill_id = in.ID;
        v.customer_id = customer;
        v.salesman = bill.empty() ? "" : bill[0].Text("salesman");
        v.bill_remark = bill.empty() ? "" : bill[0].Text("remark");
        v.company_id = bill.empty() ? "" : bill[0].Text("company_id");
        v.user_id = r.UserID();  // posting_day empty: the database's date, today
        // On the old ERP the option is not even read and no outbound bill is made. Otherwise the
        // value is trimmed, so "1" with blanks around it counts, while an empty value does not.
        if (!old_erp && zucommon::util::TrimSpace(dbutil::GetChannelOption(tx, "Warehouse", warehouse,
                                                                           kAutoOutboundOption)) == "1") {
            // The posted outbound bill meets the outbound bill's closings before it is made.
            const auto day = tx.QueryScalar(
                "select convert(varchar(10),Sorting_Date,120) from Sorting where SortingID = ?", in.ID);
            services::ClosingParties parties;
            parties.warehouse = warehouse;
            parties.customer = customer;
            // A closing that refuses the outbound bill throws from here and ends the audit as
            // well, since both run on the same transaction.
            services::CheckBillClosings(tx, services::GetBillKind("sale_outbound"), day.value_or(""), parties,
                                        true);
            outbound_id = services::CreateDeliveryFromSorting(tx, in.ID, customer,
                                                              services::kDeliveryFromSortingRemark, true);
        }
        // The pay rows' numbers come after the outbound bill's, as an outbound bill's save takes
        // its own number before those of its pay rows: two writers never wait on each other's.
        WritePayRowsWithLog(r, tx, v, pay_lines, true);
        MarkNewGoods(tx, in.ID);
        services::WriteAccountingData(tx, "Sorting", in.ID);
        // The outbound number stays empty in the log when no outbound bill was made.
        SysLog(r, tx, "审核", in.ID, customer, outbound_id, warehouse);
    });

    // Placed after RunBillWrite, so a message goes out only for an audit that went through, and a
    // slow or failing send cannot hold up or undo it.
    if (::common::config::ReadConfig().custom.send_mpmessage_when_audit_sale_distribute) {
        httpbase::MpSendMessageStruct msg;
        msg.MsgType = std::string(httpbase::kMsgTypeDistributeBill);
        msg.BillID = in.ID;
        auto* log = r.Http().HttpLogger();
        // User and message are captured by value because the locals here are gone once the handler
        // returns, which may be before the background job runs.
        dbutil::RunDbBackground([user = r.UserID(), msg, log] {
            try {
                httpbase::MpSendMessage(user, msg, log);
            } catch (const std::exception&) {
                // The audit is committed; the failure is in the log.
            }
        });
    }
    return Reply::Ok();
}

Reply SaleDistributeFinish(Request& r) {
    const auto in = r.Bind<FinishData>();
    // Setting the finished mark and taking it off are separate rights, chosen by the value sent.
    r.RequireAny(kModules, in.Finish ? rule::kFinish1 : rule::kFinish0);
    SetFlag(r, in.ID, in.Finish ? 1 : 0);
    return Reply::Ok();
}

Reply SaleDistributeCancel(Request& r) {
    const auto in = r.Bind<CancelData>();
    r.RequireAny(kModules, rule::kCancel);
    SetFlag(r, in.ID, 1);
    return Reply::Ok();
}

Reply SaleDistributeChangePrice(Request& r) {
    const auto in = r.Bind<ChangePriceData>();
    auto& db = r.Db();
    r.RequireAny(kModules, rule::kSuperCheck);
    RequireBill(db, in.ID);
    // A quick refusal before the transaction; the same question is asked again inside it, where
    // the answer can no longer change.
    const auto ref = db.QueryScalar(sql::kSaleDistributeTakenBy, in.ID);
    if (ref) throw Error("此配货单已经被出货单[" + *ref + "]引用，不能修改价格");
    const auto old = db.Query(sql::kSaleDistributeGoodsPrice, in.ID, in.GoodsID);
    // Read only for the log entry; 0 stands in when the bill has no line for these goods.
    const double old_price = old.empty() ? 0 : old[0].Double("price");
    // One text serves both the update and the log, so the price recorded is digit for digit the
    // price stored. For example, 12.50 becomes 12.5 and 100.0 becomes 100.
    const std::string new_price = PlainNumber(in.Price);

    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // Re-checked under the bill's hold as a source, which every outbound bill naming it takes
        // first: an outbound bill made meanwhile keeps its prices.
        services::HoldSourceBill(tx, "Sorting", {in.ID});
        const auto locked = tx.Query(sql::kSaleDistributeLockPosted, in.ID);
        // The bill was there at the first check but may have been deleted before the hold was
        // taken.
        if (locked.empty()) throw Error(NotFoundText(in.ID));
        if (const auto again = tx.QueryScalar(sql::kSaleDistributeTakenBy, in.ID))
            throw Error("此配货单已经被出货单[" + *again + "]引用，不能修改价格");
        // The line keeps its discount: the change sets the price alone. The accounting rows of an
        // audited bill are money booked at the line's price, so they follow the new one.
        tx.Exec("update SortingGoods set UnitPrice = ? where SortingID = ? and Goods_No = ?",
                dbutil::Decimal{new_price}, in.ID, in.GoodsID);
        // A bill that is not posted gets its accounting data when it is saved or audited, so only
        // a posted one needs it rewritten here.
        if (locked[0].Int("posted") == 1) services::WriteAccountingData(tx, "Sorting", in.ID);
        SysLog(r, tx, "审核后修改价格", in.ID, in.GoodsID, PlainNumber(old_price), new_price);
    });
    return Reply::Ok();
}

Reply SaleDistributePrint(Request& r) {
    return HandlerUpdatePrintTimes(r, Kind());
}

}  // namespace httpsrv::vantoq::httppost
