/*
 * Handles the sale outbound bill from list and save to audit, reading and printing, and looks up
 * the last outbound price of a goods item for a customer. Add and set share one path: the accepted
 * keys are picked from the request, turned into checked values and handed to the bill writer,
 * whose callbacks write the header, pay rows and log in one transaction. An audit posts the stored
 * bill and then writes or posts its payments from what the bill holds at that moment. Warehouse
 * retail mode changes where payments live: they are unposted pay rows from the save on, instead of
 * text kept in the bill's own row until the audit. Attachment files are moved and messages sent
 * only after the write has succeeded.
 */
#include "httpsrv/vantoq/httppost/post_sale_outbound.h"

#include <algorithm>
#include <set>

#include "common/config/config.h"
#include "common/dbutil/background.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "common/dbutil/transaction.h"
#include "dbmodel/settings.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "httpsrv/vantoq/httpbase/mp_message.h"
#include "httpsrv/vantoq/httppost/sql/goods_last_sale_outbound_info.h"
#include "httpsrv/vantoq/httppost/sql/sale_outbound_audit_header.h"
#include "httpsrv/vantoq/httppost/sql/sale_outbound_get.h"
#include "httpsrv/vantoq/httppost/sql/sale_outbound_goods_label_status.h"
#include "httpsrv/vantoq/httppost/sql/sale_outbound_insert.h"
#include "httpsrv/vantoq/httppost/sql/sale_outbound_own_row.h"
#include "httpsrv/vantoq/httppost/sql/sale_outbound_print_header.h"
#include "httpsrv/vantoq/httppost/sql/sale_outbound_print_money.h"
#include "httpsrv/vantoq/httppost/sql/sale_outbound_update.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/print_times.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_attachment.h"
#include "services/bill_discount.h"
#include "services/bill_kind.h"
#include "services/bill_names.h"
#include "services/bill_print_lines.h"
#include "services/bill_read.h"
#include "services/bill_save.h"
#include "services/bill_save_log.h"
#include "services/bill_texts.h"
#include "services/closing.h"
#include "services/customer_account.h"
#include "services/derived_bill.h"
#include "services/last_price.h"
#include "services/list_filters.h"
#include "services/local_time.h"
#include "services/pay_lines.h"
#include "services/price_payway.h"
#include "services/print_data.h"
#include "services/print_setting.h"
#include "services/stock_writer.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/logger.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;
using dbutil::Session;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The shared services take this kind for preparing, closing tests, posting and deleting, so the
// handlers here must all pass the same one.
const services::BillKind& Kind() {
    return services::GetBillKind("sale_outbound");
}

// Rights are tested against both modules through RequireAny, as the bill is reached from either
// menu.
const std::vector<std::string> kModules = {"sale_outbound", "company_sale_outbound"};

// ReadConfig is asked on each call, so code that needs one answer through several steps keeps it
// in a local, as SaleOutboundDel does with `retail`.
const common::config::Custom& Custom() {
    return common::config::ReadConfig().custom;
}

// A missing key is passed on as a null pointer, so ClientText alone decides how absent values
// read.
std::string TextOf(const JsonObject& o, std::string_view key) {
    return zucommon::util::ClientText(key, o.if_contains(key));
}

// A text key of a save, as the kind reads it.
std::string KeyText(const JsonObject& keys, std::string_view key) {
    return services::SaveText(Kind(), key, keys.if_contains(key));
}

// Strips blanks from the end only, so that a blank-padded database value can be compared with a
// constant: "AB  " becomes "AB", and a text of blanks becomes empty.
std::string RTrim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// ---- list ----------------------------------------------------------------------------------

services::RptFieldDef Col(const char* id, const char* title, int width, std::string_view extra = {}) {
    // A width of 0 leaves fixedWidth out, which the "fill" column needs in order to stretch; it
    // gets a minimum of 150 instead. An unknown `extra` adds nothing.
    services::RptFieldDef d;
    d["field"] = id;
    d["title"] = title;
    if (width > 0) d["fixedWidth"] = width;
    if (extra == "numeric") d["numeric"] = true;
    if (extra == "check") d["cellType"] = "check";
    if (extra == "fill") {
        d["minimumWidth"] = 150;
        d["cwmode"] = "lastColumnFill";
    }
    return d;
}

services::RptFieldMap OutboundColumns() {
    services::RptFieldMap m;
    // Entries are keyed by field id, so a second entry with the same id would replace the first
    // one without any error.
    for (auto d : {Col("code", "单据编号", 120),
                   Col("manual_code", "手工单号", 120),
                   Col("salesman_name", "销售员", 100),
                   Col("warehouse_code", "仓库编号", 100),
                   Col("warehouse_name", "仓库名称", 120),
                   Col("customer_code", "客户编号", 100),
                   Col("customer_name", "客户名称", 120),
                   Col("distribute_code", "配货单号", 120),
                   Col("bill_date", "单据日期", 120),
                   Col("audit_time", "审核时间", 150),
                   Col("quantity", "数量", 90, "numeric"),
                   Col("amount", "金额", 100, "numeric"),
                   Col("total_amount", "总金额", 100, "numeric"),
                   Col("received_money", "回款", 100, "numeric"),
                   Col("express_money", "快递费", 100, "numeric"),
                   Col("change_money", "抹零", 100, "numeric"),
                   Col("recv_state_text", "收款状态", 100),
                   Col("nondebt", "无欠款", 90, "check"),
                   Col("state", "已出库", 90, "check"),
                   Col("finished", "已完成", 90, "check"),
                   Col("state_text", "单据状态", 100),
                   Col("outbound_mode", "出货方式", 100),
                   Col("remark", "备注", 0, "fill"),
                   Col("cuser_code", "制单人编号", 110),
                   Col("cuser_name", "制单人姓名", 110)})
        m[std::string(d.at("field").as_string())] = d;
    return m;
}

const services::ListDef& OutboundList() {
    // Built once on the first call and shared by later requests, so nothing that depends on a user
    // or a request may go in here. The default items need an entry in OutboundColumns; the page
    // itself also returns columns without one, such as recv_state and print_times. Money columns
    // are kept out of the default items and listed under `amount`, next to the permissions that
    // govern them.
    static const services::ListDef def{
        .api_name = "sale_outbound.list",
        .procedure = "p_sale_outbound_list",
        .perm_id = "",
        .columns = OutboundColumns(),
        .default_items = {"code", "manual_code", "warehouse_code", "warehouse_name", "customer_code",
                          "customer_name", "salesman_name", "distribute_code", "bill_date", "audit_time",
                          "quantity", "cuser_code", "cuser_name", "remark"},
        .filters = services::SaleOutboundListFilters(),
        // The procedure's page.
        .page_columns = {"code",
                         "manual_code",
                         "state",
                         "finished",
                         "recv_state",
                         "recv_state_text",
                         "warehouse_code",
                         "warehouse_name",
                         "customer_code",
                         "customer_name",
                         "salesman_name",
                         "bill_date",
                         "created_at",
                         "audit_time",
                         "quantity",
                         "amount",
                         "received_money",
                         "change_money",
                         "nondebt",
                         "express_money",
                         "total_amount",
                         "state_code",
                         "state_text",
                         "print_times",
                         "distribute_code",
                         "outbound_mode",
                         "cuser_code",
                         "cuser_name",
                         "remark"},
        .bill_list = true,
        .client_bounds = services::ClientBounds::kReplaced,
        .customer_abbrev_arg = true,
        .amount = {.perm_ids = {"sale_outbound_list", "company_sale_outbound_list"},
                   .items = {"amount", "total_amount"},
                   .items_after = "quantity",
                   .money_fields = {"amount", "total_amount", "received_money", "change_money",
                                    "express_money"},
                   .payway_columns = true,
                   .tail = {"received_money", "change_money", "express_money", "recv_state_text", "nondebt"}},
        .totals = {{"quantity", "sum(quantity)", false},
                   {"amount", "sum(amount)", true},
                   {"received_money", "sum(received_money)", true},
                   {"change_money", "sum(change_money)", true},
                   {"express_money", "sum(express_money)", true},
                   {"total_amount", "sum(total_amount)", true}},
        .tail = {"state", "finished", "state_text", "outbound_mode", "remark"}};
    return def;
}

// ---- save ----------------------------------------------------------------------------------

constexpr std::string_view kAcceptedKeys[] = {
    "warehouse_id",  "customer_id",   "bill_date",     "salesman_id", "received_money",  "balance_account_id",
    "detail",        "remark",        "delivery_mode", "state",       "freight_mode_id", "pay_datas",
    "distribute_id", "outbound_mode", "manual_code",   "attachments"};

struct SaveKeys {
    JsonObject keys;  // accepted keys but attachments; null when absent
    // Tells "attachments named but empty" from "not named at all": the first runs the attachment
    // update with an empty list, the second leaves the stored attachments alone.
    bool attachments = false;
    std::vector<services::AttachmentItem> attachment_items;
};

// A key counts only if `fields` names it and the save knows it. With fields remark and foo, and
// data holding remark and state, the result has remark alone: foo is unknown and state was not
// named. A named key without data becomes null, so naming it is still noticed.
SaveKeys AcceptedKeys(const JsonArray& fields, const JsonObject& data) {
    SaveKeys out;
    for (std::string_view key : kAcceptedKeys) {
        if (!FieldsName(fields, key)) continue;
        const Json* v = data.if_contains(key);
        if (key == "attachments") {
            out.attachments = true;
            out.attachment_items = services::AttachmentItemsOf(v);
            // Attachments do not enter `keys`, so a request naming nothing else has empty keys;
            // SaveOutbound therefore tests the flag as well.
            continue;
        }
        out.keys[key] = v ? *v : Json(nullptr);
    }
    return out;
}

// The checked form of a request, made once by ReadSaveValues and then only read by the header, the
// pay rows and the log, so that they all work from the same values.
struct SaveValues {
    std::string warehouse, customer, day, remark, salesman, freight_mode, distribute, mode, manual_code;
    int64_t state = 0;
    std::vector<services::GoodsLine> lines;
};

// A5 and A6: the required values in their order, before the database is opened.
SaveValues ReadSaveValues(const SaveKeys& in, std::chrono::system_clock::time_point now) {
    const JsonObject& k = in.keys;
    SaveValues v;
    v.warehouse = KeyText(k, "warehouse_id");
    if (v.warehouse.empty()) throw Error(std::string(kOutboundWarehouseRequired));
    // Trimmed before the test, so a customer id of blanks alone counts as missing.
    v.customer = zucommon::util::TrimSpace(KeyText(k, "customer_id"));
    if (v.customer.empty()) throw Error(std::string(kOutboundCustomerRequired));
    const Json* detail = k.if_contains("detail");
    if (!zucommon::util::IsNonEmptyList(detail)) throw Error(std::string(kOutboundDetailRequired));
    // The lines are converted only once the list is known to have entries; the same message is
    // handed on for a list that yields no usable detail.
    v.lines = services::GoodsLinesFromJson(*detail, kOutboundDetailRequired);
    v.state = services::SaveState(Kind(), k.if_contains("state"));
    v.day = services::SaveBillDay(Kind(), k.if_contains("bill_date"));
    // A bill without a day gets today's local date, taken from the request's clock.
    if (v.day.empty()) v.day = services::LocalDateText(now);
    v.remark = KeyText(k, "remark");
    v.salesman = KeyText(k, "salesman_id");
    v.freight_mode = KeyText(k, "freight_mode_id");
    v.distribute = KeyText(k, "distribute_id");
    v.mode = KeyText(k, "outbound_mode");
    // An empty mode is saved as the restocking mode, so the header does not get an empty outbound
    // mode.
    if (v.mode.empty()) v.mode = "补货";
    v.manual_code = KeyText(k, "manual_code");
    return v;
}

// What a save names must exist: a missing warehouse or customer is named, not left to fail
// somewhere in the statements.
// The bill writer finds them again under its holds.
std::vector<services::NamedRecord> SaveParties(const SaveValues& v) {
    // Used for the early test and again for the save itself, so both look for the same two
    // records.
    return {{services::NamedKind::kWarehouse, v.warehouse}, {services::NamedKind::kCustomer, v.customer}};
}

void CheckSaveParties(Session& db, const SaveValues& v) {
    // This early test answers before the closing checks and before a transaction is open.
    services::RequireNamedRecords(db, SaveParties(v));
}

// Only the closing bracket is added here, so the prefix must bring the opening one. The numbers A1
// and A2 end the text with "A1,A2]".
std::string RetailGuardText(std::string_view prefix, const std::vector<std::string>& numbers) {
    std::string joined;
    for (const std::string& n : numbers)
        joined += (joined.empty() ? "" : ",") + n;
    return std::string(prefix) + joined + "]";
}

// saleOutboundCheckAuditPayDatas: in warehouse retail mode a bill whose receipts or fees are
// posted can no longer be saved, deleted or audited.
void CheckAuditPayDatas(Session& db, std::string_view id) {
    // Outside retail mode it returns without a query. Receipts are tested before fees, so a bill
    // with both posted is refused for its receipts.
    if (!Custom().mq_warehouse_retail) return;
    const auto posted = services::GetPostedPayRows(db, services::kDeliveryPayRows, id);
    if (!posted.receipts.empty()) throw Error(RetailGuardText(kRetailPostedReceipts, posted.receipts));
    if (!posted.fees.empty()) throw Error(RetailGuardText(kRetailPostedFees, posted.fees));
}

const services::BillSaveLogSpec& LogSpec() {
    // One description serves both the detail log and the price log, each with its own column list;
    // it is built on first use and kept.
    static const services::BillSaveLogSpec spec{.stem = "saleoutbound",
                                                .goods_table = "DeliveryGoods",
                                                .bill_id_column = "DeliveryID",
                                                .detail_columns = {"UnitPrice", "BalancePrice", "Quantity"},
                                                .price_columns = {"UnitPrice", "Quantity"}};
    return spec;
}

// New-goods marks of the bill, leaving the bill itself out of the comparison.
void MarkNewGoods(Session& tx, std::string_view id) {
    // Each mark has its own switch, and with both off nothing is written. The call has to come
    // after the goods lines are in place, because it works on the DeliveryGoods rows of this same
    // transaction.
    if (Custom().save_bill_goods_new_status)
        services::UpdateBillGoodsNewStatus(tx, id, "Delivery", "DeliveryGoods", "DeliveryID", "Customer_ID",
                                           id);
    if (Custom().save_bill_color_new_status)
        services::UpdateBillColorNewStatus(tx, id, "Delivery", "DeliveryGoods", "DeliveryDetail",
                                           "DeliveryID", "DeliveryGoodsID", "Customer_ID", id);
}

// saleOutboundSaveExtra and saleOutboundAfterSave's payment posting, inside the save.
// The pay rows name the customer by the code the save's hold found.
void SaveExtra(Session& tx, const std::string& id, const SaveValues& v, const SaveKeys& in,
               const std::string& user, const std::string& company, const services::FoundNames& found) {
    // Runs after the lines are written and inside the saving transaction, so an exception thrown
    // here undoes the header and lines too. The payments take one of two ways. In retail mode they
    // become unposted pay rows right away; otherwise they are kept as text, and posted pay rows
    // are written only if the bill is saved as audited.
    const bool retail = Custom().mq_warehouse_retail;
    // Null when the request did not name the payments, which is different from an empty list: only
    // null leaves the stored text empty in the branch below.
    const Json pay_datas = in.keys.contains("pay_datas") ? in.keys.at("pay_datas") : Json(nullptr);
    const auto lines = services::PayLinesFromRequest(tx, pay_datas);
    services::PayRowValues values{.bill_id = id,
                                  .customer_id = found.CodeOf(services::NamedKind::kCustomer, v.customer),
                                  .salesman = v.salesman,
                                  .bill_remark = v.remark,
                                  .company_id = company,
                                  .user_id = user,
                                  .posting_day = v.day};
    // The bill's own row is replaced as a whole: deleted here and inserted again further down, so
    // an add and a set can use the same statements.
    tx.Exec("delete from " + dbutil::FullTableName("sale_outbound") + " where id = ?", id);
    std::string stored;
    if (retail) {
        // Must come before the deletion below: a bill with posted receipts or fees is refused
        // here, while its pay rows are still untouched.
        CheckAuditPayDatas(tx, id);
        // The earlier rows go first, so saving the same bill twice does not double its payments.
        services::DeleteBillPayRows(tx, services::kDeliveryPayRows, id);
        if (services::HasFeeLines(lines)) throw Error(std::string(kRetailNoFeeLines));
        // The rows wait unposted; an audited save posts them at the end of this method, and
        // otherwise SaleOutboundState does so later.
        values.posted = false;
        services::WritePayRows(tx, services::kDeliveryPayRows, values, lines);
    } else if (!pay_datas.is_null()) {
        // The text kept here is what SaleOutboundState decodes later to write the pay rows. In
        // retail mode it stays empty, since the pay rows already hold the payments.
        stored = zucommon::util::ToJson(pay_datas);
    }
    const std::string balance = KeyText(in.keys, "balance_account_id");
    // The balance account is passed twice because the statement uses it in two places.
    tx.Exec(sql::kSaleOutboundOwnRow, id, v.salesman, balance, balance, stored);
    services::WriteAccountingData(tx, "Delivery", id);
    // A bill saved as audited does not pass through SaleOutboundState, so its posted pay rows are
    // written here.
    if (v.state == 1 && !retail) {
        values.posted = true;
        services::WritePayRows(tx, services::kDeliveryPayRows, values, lines);
    }
    services::SaleOutboundUpdateDiscount(tx, id, v.customer);
    MarkNewGoods(tx, id);
    if (Custom().sale_outbound_log_detail) services::WriteBillDetailLog(tx, LogSpec(), id, v.customer);
    if (Custom().sale_outbound_log_price_after_save)
        services::WriteBillPriceLog(tx, LogSpec(), id, v.customer);
    // Turns the unposted rows written above into posted ones, and so has to run after
    // WritePayRows.
    if (v.state == 1 && retail) services::PostBillPayRows(tx, services::kDeliveryPayRows, id, user);
}

// The bill number, or nothing when no key was accepted (nothing is tested or written then).
std::optional<std::string> SaveOutbound(Request& r, const zucommon::util::JsonArray& fields, JsonObject data,
                                        const std::string& set_id, bool add) {
    if (const SaveKeys named = AcceptedKeys(fields, data); named.keys.empty() && !named.attachments)
        return std::nullopt;
    // A set is tested for its right before anything of the stored bill is read. An add is tested
    // further down, after its values, so an incomplete new bill is told what is missing first.
    if (!add) {
        r.RequireAny(kModules, services::rule::kSet);
        services::PrepareBillSet(r.Db(), Kind(), set_id, fields, data);
    }
    // Picked a second time because PrepareBillSet may have changed `data`; the first pick served
    // only to see whether there is anything to do.
    const SaveKeys in = AcceptedKeys(fields, data);
    const SaveValues v = ReadSaveValues(in, r.Now());
    const std::string& user = r.UserID();
    auto& db = r.Db();
    if (add) r.RequireAny(kModules, services::rule::kAdd);
    // Read once the right is granted: a user without it reads nothing of what the bill names.
    const std::string company =
        db.QueryScalar("select Company_ID text1 from Warehouse where warehouse_no = ?", v.warehouse)
            .value_or("");
    CheckSaveParties(db, v);
    services::CheckBillClosings(db, Kind(), v.day, {.warehouse = v.warehouse, .customer = v.customer}, false);
    // A distribution bill serves one outbound bill: the test runs inside the saving transaction,
    // under the distribution bill's hold (the bill writer holds the sources a save names and finds
    // them first), so that of two saves naming it at once the later one finds the earlier.
    std::string order_id;
    // Fills `order_id` through the captured reference, so it has to run before write_header, which
    // saves that value. Without a distribution it does nothing and the order stays empty.
    const auto take_distribution = [&](Session& tx) {
        if (v.distribute.empty()) return;
        // The bill's own id goes along, so that a set which keeps its distribution is not refused
        // because of itself.
        const auto used = services::BillNamingSource(tx, Kind(), "SortingID", v.distribute, set_id);
        if (used)
            throw Error(std::string(kDistributeUsedPrefix) + *used + std::string(kDistributeUsedSuffix));
        // Read under the hold, which a set, audit or delete of the distribution takes first: its
        // order is the one this bill copies until the commit.
        const auto order =
            tx.Query("select isnull(OrderID,'') text1 from Sorting where SortingID = ?", v.distribute);
        if (order.empty())
            throw Error(services::BillNotFoundText(services::GetBillKind("sale_distribute"), v.distribute));
        order_id = order[0].Text("text1");
    };
    // Type 2 marks a bill to one of the company's own customers, type 1 any other; it is worked
    // out anew on each save, since a set may change the customer.
    const int type = services::IsSelfCustomer(db, v.customer) ? 2 : 1;
    // The older ERP generations keep the day only.
    const int day_only = dbutil::IsVersionMq() ? 0 : 1;
    // Without a distribution NULL is bound instead of an empty text, so such bills do not all name
    // the same empty source.
    const dbutil::Value sorting = v.distribute.empty() ? dbutil::Value(nullptr) : dbutil::Value(v.distribute);

    // Filled inside the transaction but applied only after SaveBill has returned. If the save
    // throws, Apply is not reached and the files stay where they are.
    services::AttachmentFileMoves moves;
    services::BillSave save;
    save.id = set_id;
    save.lines = v.lines;
    save.names = SaveParties(v);
    // Each key other than distribute_id answers with an empty text, so the distribution is the
    // only source this bill can name.
    save.sources = services::SourcesFromRequest(Kind(), [&](std::string_view key) {
        return key == "distribute_id" ? v.distribute : std::string();
    });
    save.user_id = user;
    save.post = v.state == 1;
    // Before the number and the claim of a set, as every writer takes a source's hold.
    save.hold_sources = take_distribution;
    // Values are bound by position, so their order must match the statement's placeholders. The
    // insert takes the id first and the update takes it last; only the insert gets `day_only`.
    save.write_header = [&](Session& tx, const std::string& id) {
        if (add) {
            tx.Exec(sql::kSaleOutboundInsert, id, v.warehouse, v.customer, v.day, user, v.remark, type,
                    v.mode, day_only, v.freight_mode, v.salesman, v.manual_code, order_id, sorting);
        } else {
            tx.Exec(sql::kSaleOutboundUpdate, v.warehouse, v.customer, v.day, user, v.remark, type, v.mode,
                    v.freight_mode, v.salesman, v.manual_code, order_id, sorting, id);
        }
    };
    // The attachments and the log line are written with the same `tx` as the bill, so a failed
    // save leaves no log entry that claims it happened.
    save.after_lines = [&](Session& tx, const std::string& id, const services::FoundNames& found) {
        SaveExtra(tx, id, v, in, user, company, found);
        if (in.attachments)
            moves = services::BillAttachmentUpdateImages(tx, Kind().attachment_type, id, user, true, false,
                                                         in.attachment_items);
        httpbase::MorvaySysLogAddBase(
            &r.Http(), tx,
            {.UserNo = user,
             .ModuleName = std::string(Kind().log_module),
             .Action = add ? "新增" : "修改",
             .F1 = id,
             .F2 = v.customer,
             .F3 = v.warehouse,
             .F4 = Custom().mq_warehouse_retail ? std::string(kRetailModeLog) : ""});
    };
    const std::string id = services::SaveBill(db, Kind(), save);
    // Reached only when SaveBill did not throw.
    moves.Apply();
    return id;
}

// No number means that no accepted key was named; the reply is then a plain success without an id.
Reply IdReply(const std::optional<std::string>& id) {
    return id ? Reply::Saved(*id) : Reply::Ok();
}

struct LastSaleOutboundRequest {
    std::string customer_id;
    std::string goods_id;
    std::string exclude_bill_id;
};

// Customer and goods are required, while the bill to leave out is optional and stays empty if not
// sent. Finish comes last, after the fields have been declared.
void BindRecord(const Json& value, LastSaleOutboundRequest& out) {
    zucommon::model::RecordReader r(value, "GoodsLastSaleOutboundInfoRequest");
    r.Text("CustomerID", "customer_id", out.customer_id, zucommon::model::Need::kRequired);
    r.Text("GoodsID", "goods_id", out.goods_id, zucommon::model::Need::kRequired);
    r.Text("ExcludeBillID", "exclude_bill_id", out.exclude_bill_id);
    r.Finish();
}

// ---- read ----------------------------------------------------------------------------------

// The header row's helper columns resolved: the customer name source and the audit time column
// of the ERP generation (635 and 820 keep no PostedTime).
void ResolveHeader(JsonObject& h) {
    const bool abbrev = Custom().customer_abbrev_as_name;
    h["customer_name"] = h.at(abbrev ? "_customer_abbrev" : "_customer_na");
    h["audit_time"] = h.at(dbutil::IsVersionMq() ? "_posted_time" : "_posted_date");
    for (const char* key : {"_customer_abbrev", "_customer_na", "_posted_date", "_posted_time"})
        h.erase(key);
}

// Lets a bill with damaged payment text still be opened. The audit parses the same text without
// this guard and stops instead.
Json StoredPayDatas(const JsonObject& h) {
    try {
        return services::ParseStoredPayDatas(TextOf(h, "pay_datas"));
    } catch (const Error&) {
        return nullptr;  // a text that does not decode reads as none
    }
}

// Missing, null and unreadable values all count as 0, so a debt can be summed without testing each
// member.
double Num(const JsonObject& o, std::string_view key) {
    const Json* v = o.if_contains(key);
    if (!v || v->is_null()) return 0;
    return zucommon::util::TryCastFloat64(*v).value_or(0);
}

// Debts are summed in whole cents. Rounding is needed because 0.29 * 100 comes out just below 29,
// and a cast alone would lose a cent.
int64_t Cents(double v) {
    return std::llround(v * 100);
}

}  // namespace

Reply SaleOutboundList(Request& r) {
    return ListReply(r, OutboundList());
}

// The empty id and the final `true` choose the add path of SaveOutbound.
Reply SaleOutboundAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    return IdReply(SaveOutbound(r, in.Fields, in.Data, "", true));
}

Reply SaleOutboundSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    const auto id = SaveOutbound(r, in.Fields, in.Data, in.ID, false);
    // The reply carries the id as the client sent it, and only if something was saved.
    return IdReply(id ? std::optional<std::string>(in.ID) : std::nullopt);
}

// Tests the right, the bill's state and its posted payments before a transaction is opened, then
// removes the bill and what hangs on it in one go. A failure at any step keeps the bill whole.
Reply SaleOutboundDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    const std::string& user = r.UserID();
    auto& db = r.Db();
    r.RequireAny(kModules, services::rule::kDel);
    services::RequireUnpostedBill(db, Kind(), in.ID, services::BillOp::kDel);
    CheckAuditPayDatas(db, in.ID);
    const bool retail = Custom().mq_warehouse_retail;
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // The header goes first, only while unposted, then its goods and size rows.
        services::DeleteBill(tx, Kind(), in.ID);
        // The bill's own extra row lies outside the ERP tables and is not one of the goods and
        // size rows, so it is deleted separately.
        tx.Exec("delete from " + dbutil::FullTableName("sale_outbound") + " where id = ?", in.ID);
        // Pay rows exist before the audit only in retail mode, so an unposted bill has none to
        // delete otherwise.
        if (retail) services::DeleteBillPayRows(tx, services::kDeliveryPayRows, in.ID);
        services::DelBillAttachments(tx, Kind().attachment_type, in.ID);
        httpbase::MorvaySysLogAddBase(&r.Http(), tx,
                                      {.UserNo = user,
                                       .ModuleName = std::string(Kind().log_module),
                                       .Action = "删除",
                                       .F1 = in.ID,
                                       .F2 = retail ? std::string(kRetailModeLog) : ""});
    });
    return Reply::Ok();
}

// The tests before the transaction give a quick answer; the decision itself falls inside it. The
// order there matters: holds, posting update, a fresh read of the bill, payments, then the marks,
// the shop receipt and the log, which depend on the posted bill.
Reply SaleOutboundState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    const std::string& user = r.UserID();
    auto& db = r.Db();
    // The requested state is tested before the right, so a bad value is answered without asking
    // for permissions.
    services::CheckAuditState(in.State);
    r.RequireAny(kModules, services::rule::kState1, "审核");
    services::RequireUnpostedBill(db, Kind(), in.ID, services::BillOp::kState);
    services::CheckAuditClosings(db, Kind(), in.ID);
    const bool retail = Custom().mq_warehouse_retail;
    CheckAuditPayDatas(db, in.ID);
    const int n = dbutil::GetSizeCount(db);

    // Stays empty unless the audit makes a shop receipt; the log line then carries its number.
    std::string shop_receipt;
    services::RunBillWrite(db, r.UserID(), {}, [&](dbutil::Tx& tx) {
        // The bill is the source of the shop receipts that name it (and of the one this audit may
        // make): its hold comes after the warehouse the audit moves stock at, which every bill
        // writer holds first, and before the posting update and every number.
        services::HoldBillPlaces(tx, Kind(), in.ID);
        services::HoldSourceBill(tx, "Delivery", {in.ID});
        // Posted once: the conditional update decides between two audits of one bill, and a set or
        // delete beside it either ends first or finds the bill audited.
        services::PostBill(tx, Kind(), in.ID, user, n);
        // What the audit posts is read after the posting update, as the bill now stands (a set that
        // came first may have changed its customer or day: the closings are met again).
        const services::StoredBillDate stored = services::CheckAuditClosings(tx, Kind(), in.ID);
        const std::string& customer = stored.parties.customer;
        // The bill's own day is used only with this switch on; otherwise an empty day is handed to
        // the pay rows.
        const std::string posting_day = Custom().audit_newcwbill_use_billdate ? stored.bill_date : "";
        const auto bill = tx.Query(sql::kSaleOutboundAuditHeader, in.ID);
        std::vector<services::PayLine> lines;
        if (!retail) {
            // This is the text SaveExtra stored. Nothing is caught here, so payments that cannot
            // be decoded stop the audit instead of being dropped without a word.
            const std::string text =
                tx.QueryScalar("select pay_datas text1 from " + dbutil::FullTableName("sale_outbound") +
                                   " where id = ?",
                               in.ID)
                    .value_or("");
            lines = services::PayLinesFromJson(tx, services::ParseStoredPayDatas(text));
        }
        // If the header query finds no row, each of the texts is empty.
        const auto field = [&](const char* c) { return bill.empty() ? std::string() : bill[0].Text(c); };
        // Retail rows were written by the save and only need posting; otherwise the rows are made
        // now from the decoded lines. Doing both would count the payments twice.
        if (retail) {
            services::PostBillPayRows(tx, services::kDeliveryPayRows, in.ID, user);
        } else {
            services::WritePayRows(tx, services::kDeliveryPayRows,
                                   {.bill_id = in.ID,
                                    .customer_id = customer,
                                    .salesman = field("salesman"),
                                    .bill_remark = field("remark"),
                                    .company_id = field("company"),
                                    .user_id = user,
                                    .posting_day = posting_day},
                                   lines);
        }
        if (Custom().use_goods_label) {
            // A wholesale customer gives the labels status 6, any other mode status 3. The mode is
            // trimmed first, because trailing blanks would make the comparison fail and choose 3.
            const int status =
                RTrim(services::GetCustomerOpnMode(tx, customer)) == services::kModeWholesale ? 6 : 3;
            tx.Exec(sql::kSaleOutboundGoodsLabelStatus, status, in.ID, "出货单");
        }
        // The generation is tested first, so the customer's option is not read on the older ones.
        if (dbutil::IsVersionMq() &&
            dbutil::GetChannelOption(tx, "Customer", customer, "Cust_WareOutPostBuildShopReceive") == "1")
            shop_receipt =
                services::CreateShopTinFromDelivery(tx, in.ID, customer, services::kShopTinRemark, true);
        // Done again at the audit, because other bills may have been saved since this one was.
        MarkNewGoods(tx, in.ID);
        httpbase::MorvaySysLogAddBase(&r.Http(), tx,
                                      {.UserNo = user,
                                       .ModuleName = std::string(Kind().log_module),
                                       .Action = "审核",
                                       .F1 = in.ID,
                                       .F2 = customer,
                                       .F3 = shop_receipt,
                                       .F4 = retail ? std::string(kRetailModeLog) : ""});
    });
    // Started only after the transaction is over, so a message does not announce an audit that
    // failed.
    if (Custom().send_mpmessage_when_audit_sale_outbound) {
        // User and id are copied into the task, which may run after the request has ended.
        // Exceptions are caught there because no caller is left to receive them; the audit stands
        // even if the message fails.
        dbutil::RunDbBackground([user = user, id = in.ID] {
            try {
                httpbase::MpSendMessage(user, {.MsgType = "outbound_bill", .BillID = id});
            } catch (const std::exception& e) {
                zucommon::util::MainLog().Error(std::string("/mpsendmessage: ") + e.what());
            }
        });
    }
    return Reply::Ok();
}

// Starts from the header row, resolves its helper columns and adds payments, goods, sizes and
// attachments to the same object. The debts are worked out only when out_all is asked for.
Reply SaleOutboundGet(Request& r) {
    auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = zucommon::util::TrimSpace(in.ID);
    auto& db = r.Db();
    const auto rows = db.Query(sql::kSaleOutboundGet, id);
    // A row with an empty id is treated as no bill.
    if (rows.empty() || rows[0].Text("id").empty()) throw Error(std::string(services::kBillNotFound));
    JsonObject h = dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    ResolveHeader(h);
    const int64_t state = static_cast<int64_t>(Num(h, "state"));
    const std::string customer = TextOf(h, "customer_id");
    const std::string price_field = services::GetGoodsUnitPriceFieldByBatchForV(db, customer);
    // The payments come from where the save or audit put them: pay rows in retail mode whatever
    // the state, posted rows for an audited bill, and the stored text for one still open.
    if (Custom().mq_warehouse_retail)
        h["pay_datas"] = services::BillPayDatas(db, services::kDeliveryPayRows, id, false);
    else if (state == 1)
        h["pay_datas"] = services::BillPayDatas(db, services::kDeliveryPayRows, id, true);
    else
        h["pay_datas"] = StoredPayDatas(h);
    const services::BillReadTables tables{"DeliveryGoods", "DeliveryDetail", "DeliveryID", "DeliveryGoodsID",
                                          "UnitPrice"};
    // The price field depends on the customer, so the header must be read before the goods.
    auto goods = services::ReadBillGoods(db, tables, id, price_field);
    h["detail"] = std::move(goods.detail);
    h["size_count"] = goods.size_count;
    h["sizes"] = std::move(goods.sizes);
    if (zucommon::model::ExtraFlag(in.Extra, "out_all"))
        services::PutBillDebts(db, tables, id, zucommon::model::ExtraFlag(in.Extra, "isCompany"), h);
    h["attachments"] = services::GetBillAttachments(db, Kind().attachment_type, id);
    return Reply::Ok(Json(std::move(h)));
}

// Gathers header, lines, totals and debts in one object for CommonPrintData. Amounts are summed in
// cents and turned into decimals only when stored.
Reply SaleOutboundPrintData(Request& r) {
    const auto req = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const auto setting = services::ReadBillPrintSetting(db, "sale_outbound", req);

    const auto rows = db.Query(sql::kSaleOutboundPrintHeader, req.ID);
    JsonObject data;
    if (!rows.empty()) data = dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    // Compared again as exact text, since the database may match an id that differs in trailing
    // blanks or case.
    if (rows.empty() || TextOf(data, "id") != req.ID) throw Error(std::string(services::kBillNotFound));
    ResolveHeader(data);
    const bool self_shop = static_cast<int64_t>(Num(data, "is_self_shop")) == 1;
    const std::string customer = TextOf(data, "customer_id");
    // Set before the debts, because the branch for older generations further down starts from this
    // value. A self shop shows 0.
    data["receivable_money"] = self_shop ? 0.0 : services::GetCustomerReceivableMoney(db, customer, "");
    const std::string f = services::GetGoodsUnitPriceFieldBase(db, customer, "BalancePriceType");
    // An empty field name is taken as an unknown customer and stops the print; the bill's own
    // price is not used in its place.
    if (f.empty()) throw Error("客户[" + zucommon::util::ShownValue(customer) + "]不存在");

    const services::BillLineTables lines{"DeliveryGoods", "DeliveryDetail", "DeliveryID", "DeliveryGoodsID",
                                         true};
    services::FillBillPrintLines(db, lines, req.ID, f, setting.print_type, req.NonGroup, data);

    const auto totals = services::ReadBillPrintTotals(db, lines, req.ID, f);
    const double amount = totals.amount;
    data["bill_quantity"] = totals.quantity;
    // Stored as text, unlike the other totals, which stay numbers.
    data["bill_amount"] = zucommon::util::ToJson(Json(amount));
    data["bill_unit_amount"] = totals.unit_amount;

    // An amount of 100.00 with 60.00 received and 0.50 rounded off gives 10000 - 6000 - 50 = 3950
    // cents, printed as 39.5.
    const int64_t debt =
        self_shop ? 0 : Cents(amount) - Cents(Num(data, "received_money")) - Cents(Num(data, "change_money"));
    data["bill_debt"] = static_cast<double>(debt) / 100;
    // Set beforehand so that a self shop, which skips the next block, still prints both fields as
    // 0.
    data["total_debt"] = 0;
    data["last_debt"] = 0;
    if (!self_shop) {
        if (zucommon::model::ExtraFlag(req.Extra, "isCompany")) {
            // The company account has the final say here and replaces the receivable set above;
            // last_debt keeps its 0.
            const double end = Num(
                services::GetCompanyCustomerAccount(db, TextOf(data, "company_id"), customer), "end_amount");
            data["total_debt"] = end;
            data["receivable_money"] = end;
        } else if (dbutil::IsVersionMq()) {
            // A sale adds to what the customer owes: 500.00 before and 39.50 for this bill make
            // 539.50, shown both as the total and as the receivable.
            const int64_t last = Cents(services::GetCustomerLastDebt(
                db, customer, TextOf(data, "audit_time"), static_cast<int64_t>(Num(data, "state"))));
            data["last_debt"] = static_cast<double>(last) / 100;
            data["total_debt"] = static_cast<double>(last + debt) / 100;
            data["receivable_money"] = static_cast<double>(last + debt) / 100;
        } else {
            // The reverse way: the current receivable is the total, and the bill's debt is taken
            // off to find the earlier one, so 539.50 - 39.50 gives 500.00.
            const int64_t total = Cents(Num(data, "receivable_money"));
            data["total_debt"] = static_cast<double>(total) / 100;
            data["last_debt"] = static_cast<double>(total - debt) / 100;
        }
        // Runs for each customer that is not a self shop, whatever the generation; the id is bound
        // twice, once for each sum.
        const auto sums = db.Query(sql::kSaleOutboundPrintMoney, req.ID, req.ID);
        data["receipt_amount"] = sums.empty() ? 0.0 : sums[0].Double("receipt_amount");
        data["fee_amount"] = sums.empty() ? 0.0 : sums[0].Double("fee_amount");
    }
    data["state_text"] = static_cast<int64_t>(Num(data, "state")) == 1 ? "" : std::string(kNotAuditedText);
    return Reply::Ok(services::CommonPrintData(db, "sale_outbound", data, req));
}

Reply SaleOutboundPrint(Request& r) {
    return HandlerUpdatePrintTimes(r, Kind());
}

// Finds the last outbound price first, then reads the details of the bill it came from for the
// same goods. The optional excluded bill lets a client leave out the one being edited.
Reply GoodsLastSaleOutboundInfoGet(Request& r) {
    const auto in = r.Bind<LastSaleOutboundRequest>();
    const std::string& user = r.UserID();
    auto& db = r.Db();
    const services::LastOutboundPrice last =
        services::MorvayGetLastOutboundPrice(db, in.customer_id, in.goods_id, in.exclude_bill_id);
    const auto rows = db.Query(sql::kGoodsLastSaleOutboundInfo, last.bill_id, in.goods_id);
    // The log line is written beside the reply; what it says never changes the reply.
    if (Custom().lastoutboundprice_log_goods)
        dbutil::RunDbBackground([in, user = user, last] {
            services::WriteLastOutboundPriceLog(in.customer_id, in.goods_id, user, last);
        });
    // No matching row is an ordinary answer, sent as a plain success without data.
    if (rows.empty()) return Reply::Ok();
    JsonObject data = dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    // The freight mode has to be copied before it is erased below; with the switch off it is
    // simply dropped.
    if (Custom().sale_outbound_freight_mode_as_salesman_name) data["salesman_name"] = data.at("freight_mode");
    data.erase("freight_mode");
    return Reply::Ok(Json(std::move(data)));
}

}  // namespace httpsrv::vantoq::httppost
