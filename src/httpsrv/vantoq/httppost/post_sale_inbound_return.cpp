#include "httpsrv/vantoq/httppost/post_sale_inbound_return.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/httputil/reply.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/print_times.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_attachment.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/closing.h"
#include "services/customer_account.h"
#include "services/customer_return.h"
#include "services/data_rights.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/local_time.h"
#include "services/pay_lines.h"
#include "services/permission.h"
#include "services/return_checks.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = common::dbutil;
using services::ReturnCycleOverrun;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

const std::vector<std::string> kModules = {"sale_inbound_return", "company_sale_inbound_return"};
constexpr std::string_view kListModule = "sale_inbound_return_list";
constexpr std::string_view kCompanyListModule = "company_sale_inbound_return_list";

// The keys a save reads from `data`, in their order.
const std::vector<std::string> kSaveKeys = {
    "warehouse_id",       "customer_id", "bill_date", "salesman_id", "paid_money",
    "balance_account_id", "detail",      "remark",    "state",       "return_mode_id",
    "outbound_mode",      "pay_datas",   "return_id", "manual_code", "attachments"};

std::string Trim(std::string_view s) {
    return std::string(zucommon::util::TrimBlanks(s));
}

const Json& Member(const JsonObject& o, std::string_view key) {
    static const Json null;
    const Json* v = o.if_contains(key);
    return v != nullptr ? *v : null;
}

// A text key of a save, as the kind reads it.
std::string KeyText(const services::BillKind& kind, const JsonObject& keys, std::string_view key) {
    return services::SaveText(kind, key, keys.if_contains(key));
}

// ---- list -----------------------------------------------------------------------------------

JsonObject Field(std::string_view id, std::string_view title, int width) {
    JsonObject f;
    f["field"] = id;
    f["title"] = title;
    if (width > 0) f["fixedWidth"] = width;
    return f;
}
JsonObject Numeric(JsonObject f) {
    f["numeric"] = true;
    return f;
}
JsonObject Check(JsonObject f) {
    f["cellType"] = "check";
    return f;
}

services::RptFieldMap ListColumns() {
    services::RptFieldMap m;
    const auto add = [&m](JsonObject f) {
        const std::string id = zucommon::util::CastString(f.at("field"));
        m.emplace(id, std::move(f));
    };
    add(Field("code", "单据编号", 120));
    add(Field("manual_code", "手工单号", 120));
    add(Field("salesman_name", "销售员", 100));
    add(Field("warehouse_code", "仓库编号", 100));
    add(Field("warehouse_name", "仓库名称", 120));
    add(Field("customer_code", "客户编号", 100));
    add(Field("customer_name", "客户名称", 120));
    add(Field("return_code", "退货单号", 120));
    add(Field("bill_date", "单据日期", 120));
    add(Field("audit_time", "审核时间", 150));
    add(Numeric(Field("quantity", "数量", 90)));
    add(Numeric(Field("amount", "金额", 100)));
    add(Numeric(Field("paid_money", "付款", 100)));
    add(Numeric(Field("express_money", "快递费", 100)));
    add(Numeric(Field("change_money", "抹零", 100)));
    add(Check(Field("nondebt", "无欠款", 90)));
    add(Check(Field("state", "已退货", 90)));
    add(Check(Field("finished", "已完成", 90)));
    add(Field("state_text", "单据状态", 100));
    add(Field("outbound_mode", "价格类型", 100));
    JsonObject remark = Field("remark", "备注", 0);
    remark["minimumWidth"] = 150;
    remark["cwmode"] = "lastColumnFill";
    add(std::move(remark));
    add(Field("cuser_code", "制单人编号", 110));
    add(Field("cuser_name", "制单人姓名", 110));
    return m;
}

const services::ListDef& ReturnList() {
    static const services::ListDef def{
        .api_name = "sale_inbound_return.list",
        .procedure = "p_sale_inbound_return_list",
        .columns = ListColumns(),
        .default_items = {"code", "manual_code", "warehouse_code", "warehouse_name", "customer_code",
                          "customer_name", "salesman_name", "bill_date", "audit_time", "quantity",
                          "return_code", "cuser_code", "cuser_name", "remark"},
        .filters = services::SaleInboundReturnListFilters(),
        // The procedure's page.
        .page_columns = {"code",           "manual_code",    "state",         "finished",
                         "warehouse_code", "warehouse_name", "customer_code", "customer_name",
                         "salesman_name",  "bill_date",      "created_at",    "audit_time",
                         "quantity",       "amount",         "paid_money",    "change_money",
                         "nondebt",        "express_money",  "total_amount",  "return_code",
                         "state_code",     "state_text",     "print_times",   "outbound_mode",
                         "cuser_code",     "cuser_name",     "remark"},
        .bill_list = true,
        .client_bounds = services::ClientBounds::kReplaced,
        .customer_abbrev_arg = true,
        .amount = {.perm_ids = {std::string(kListModule), std::string(kCompanyListModule)},
                   .items = {"amount"},
                   .items_after = "return_code",
                   .money_fields = {"amount", "total_amount", "paid_money", "change_money", "express_money"},
                   .payway_columns = true,
                   .tail = {"paid_money", "change_money", "express_money", "nondebt"}},
        .totals = {{"quantity", "sum(quantity)", false},
                   {"amount", "sum(amount)", true},
                   {"paid_money", "sum(paid_money)", true},
                   {"change_money", "sum(change_money)", true},
                   {"express_money", "sum(express_money)", true}},
        .tail = {"state", "finished", "state_text", "outbound_mode", "remark"}};
    return def;
}

}  // namespace

Reply SaleInboundReturnList(Request& r) {
    return ListReply(r, ReturnList());
}

// ---- add, set, del --------------------------------------------------------------------------

namespace {

// Whether the user may force a return-cycle overrun through: rule super_check on a return module,
// or the ERP's super rights.
bool MayForce(Request& r) {
    for (const std::string& m : kModules)
        if (r.Has(m, services::rule::kSuperCheck)) return true;
    return services::UserIsSuperPower(r.Db(), r.UserID());
}

bool Forced(Request& r, const JsonObject& extra) {
    return zucommon::util::ClientFlag("force", extra.if_contains("force")) && MayForce(r);
}

httpbase::SysLogEntry LogEntry(const std::string& user, std::string action, std::string f1,
                               std::string f2 = {}, std::string f3 = {}, std::string f4 = {}) {
    return httpbase::SysLogOf(user, std::string(services::kReturnModule), std::move(action), std::move(f1),
                              std::move(f2), std::move(f3), std::move(f4));
}

Json OverflowExtra(std::optional<bool> super) {
    JsonObject e;
    e["overflow"] = true;
    if (super) e["super"] = *super;
    return e;
}

// Only the listed keys that `fields` names count; a key left out reads as empty. Empty when
// `fields` names none of them.
JsonObject NamedKeys(const JsonArray& fields, const JsonObject& data, bool& with_attachments) {
    JsonObject keys;
    for (const std::string& k : kSaveKeys) {
        if (!FieldsName(fields, k)) continue;
        if (k == "attachments") with_attachments = true;
        keys[k] = Member(data, k);
    }
    return keys;
}

Reply Save(Request& r, bool add) {
    std::string id;
    JsonArray fields;
    JsonObject data, extra;
    if (add) {
        auto in = r.Bind<zucommon::model::AddData>();
        fields = std::move(in.Fields);
        data = std::move(in.Data);
        extra = std::move(in.Extra);
    } else {
        auto in = r.Bind<zucommon::model::SetData>();
        id = Trim(in.ID);
        fields = std::move(in.Fields);
        data = std::move(in.Data);
        extra = std::move(in.Extra);
    }
    const std::string& user = r.UserID();

    bool with_attachments = false;
    JsonObject keys = NamedKeys(fields, data, with_attachments);
    if (keys.empty()) return Reply::Ok();
    const services::BillKind& kind = services::GetBillKind("sale_inbound_return");
    if (!add) {
        r.RequireAny(kModules, services::rule::kSet);
        services::PrepareBillSet(r.Db(), kind, id, fields, data);
        keys = NamedKeys(fields, data, with_attachments);
    }

    const std::string warehouse = KeyText(kind, keys, "warehouse_id");
    std::string customer = KeyText(kind, keys, "customer_id");
    if (!add) customer = Trim(customer);
    const Json& detail = Member(keys, "detail");
    if (warehouse.empty()) throw Error("收货仓库不能为空");
    if (Trim(customer).empty()) throw Error("退货客户不能为空");
    if (!zucommon::util::IsNonEmptyList(&detail)) throw Error("出货明细不能为空");

    services::ReturnSave save;
    save.id = id;
    services::ReturnHeader& h = save.header;
    h.warehouse_id = warehouse;
    h.customer_id = customer;
    h.state = static_cast<int>(services::SaveState(kind, keys.if_contains("state")));
    const std::string day = services::SaveBillDay(kind, keys.if_contains("bill_date"));
    h.bill_date = day.empty() ? services::LocalDateText(r.Now()) : day;
    h.remark = KeyText(kind, keys, "remark");
    h.salesman_id = KeyText(kind, keys, "salesman_id");
    h.balance_account_id = KeyText(kind, keys, "balance_account_id");
    h.return_mode_id = KeyText(kind, keys, "return_mode_id");
    h.price_type = KeyText(kind, keys, "outbound_mode");
    if (h.price_type.empty()) h.price_type = services::kDefaultPriceType;
    h.manual_code = KeyText(kind, keys, "manual_code");
    h.return_id = KeyText(kind, keys, "return_id");

    auto& db = r.Db();
    if (add) r.RequireAny(kModules, services::rule::kAdd);
    h.pay_datas = services::PayDatasText(db, Member(keys, "pay_datas"));
    const std::string trimmed = Trim(customer);
    // A save that audits passes the audit's guards: the closings (here as at every save) and the
    // buy-out keywords of the lines it is about to write.
    services::ClosingParties parties;
    parties.warehouse = warehouse;
    parties.customer = trimmed;
    services::CheckBillClosings(db, kind, h.bill_date, parties, false);

    save.lines = services::GoodsLinesFromJson(detail, "出货明细不能为空");
    save.user_id = user;
    save.force = Forced(r, extra);
    std::vector<services::AttachmentItem> attachments;
    if (with_attachments) attachments = services::AttachmentItemsOf(keys.if_contains("attachments"));
    services::AttachmentFileMoves moves;
    const bool post = h.state == 1;
    const auto& keywords = common::config::ReadConfig().custom.sale_inbound_return_buyout_keyword;
    const bool check_buyout = post && !keywords.empty() && !services::UserIsSuperPower(db, user);
    save.after_save = [&](dbutil::Session& tx, const std::string& bill) {
        if (check_buyout) services::CheckBuyoutKeywords(tx, bill, keywords);
        const httpbase::SysLogEntry log = LogEntry(user, add ? "新增" : "修改", bill, trimmed, warehouse);
        if (!add && with_attachments)
            moves = services::BillAttachmentUpdateImages(
                tx, services::GetBillKind("sale_inbound_return").attachment_type, bill, user, true, false,
                attachments);
        httpbase::MorvaySysLogAddBase(&r.Http(), tx, log);
        if (add && with_attachments)
            moves = services::BillAttachmentUpdateImages(
                tx, services::GetBillKind("sale_inbound_return").attachment_type, bill, user, true, false,
                attachments);
    };
    std::string bill;
    try {
        bill = services::SaveCustomerReturn(db, save);
    } catch (const ReturnCycleOverrun& e) {
        throw httputil::ErrorWithExtra(e.what(), OverflowExtra(std::nullopt));
    }
    moves.Apply();
    return Reply::Saved(bill);
}

}  // namespace

Reply SaleInboundReturnAdd(Request& r) {
    return Save(r, true);
}
Reply SaleInboundReturnSet(Request& r) {
    return Save(r, false);
}

Reply SaleInboundReturnDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    const std::string id = Trim(in.ID);
    auto& db = r.Db();
    r.RequireAny(kModules, services::rule::kDel);
    services::RequireUnpostedBill(db, services::GetBillKind("sale_inbound_return"), id,
                                  services::BillOp::kDel);
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        services::DeleteCustomerReturn(tx, id);
        services::DelBillAttachments(tx, services::GetBillKind("sale_inbound_return").attachment_type, id);
        httpbase::MorvaySysLogAddBase(&r.Http(), tx, LogEntry(r.UserID(), "删除", id));
    });
    return Reply::Ok();
}

// ---- audit ----------------------------------------------------------------------------------

Reply SaleInboundReturnState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    const std::string id = Trim(in.ID);
    const std::string& user = r.UserID();
    services::CheckAuditState(in.State);
    auto& db = r.Db();
    r.RequireAny(kModules, services::rule::kState1, "审核");
    const services::BillKind& kind = services::GetBillKind("sale_inbound_return");
    // Before any other check: an unknown id, or one of another kind, is no return to audit.
    services::RequireUnpostedBill(db, kind, id, services::BillOp::kState);
    const bool super = services::UserIsSuperPower(db, user);
    const auto& keywords = common::config::ReadConfig().custom.sale_inbound_return_buyout_keyword;
    if (!keywords.empty() && !super) services::CheckBuyoutKeywords(db, id, keywords);

    const services::StoredReturn bill = services::ReadStoredReturn(db, id);
    services::CheckAuditClosings(db, kind, id);
    const int n = dbutil::GetSizeCount(db);

    if (!Forced(r, in.Extra)) {
        const services::LineTables& lines = services::PrimaryLines(kind);
        auto check = db.Begin();
        const std::string table = dbutil::WriteBillQtyDataToTmpDetail(
            *check, id, lines.goods_table, lines.detail_table, "PuReceiptID", lines.goods_key_column, n);
        try {
            services::SaleInboundReturnCheckReturnCycle(*check, id, bill.customer_id, table, bill.price_type,
                                                        n);
        } catch (const ReturnCycleOverrun& e) {
            throw httputil::ErrorWithExtra(e.what(), OverflowExtra(super));
        }
        check->Rollback();
    }

    const bool rebuild = !dbutil::IsVersion635() && !services::IsSelfCustomer(db, bill.customer_id) &&
                         (!bill.renotice_id.empty() || !bill.return_id.empty()) &&
                         Trim(dbutil::GetChannelOption(db, "Warehouse", bill.warehouse_id,
                                                       services::kWareReceiveReturnUpdateDifference)) != "1";
    services::ParseStoredPayDatas(bill.pay_datas);  // stored pay lines that are no list end the audit
    services::AuditCustomerReturn(
        db, id, user, rebuild, [&](dbutil::Session& tx, const std::string& return_id) {
            httpbase::MorvaySysLogAddBase(
                &r.Http(), tx, LogEntry(user, "审核", id, bill.customer_id, return_id, bill.warehouse_id));
        });
    return Reply::Ok();
}

Reply SaleInboundReturnPrint(Request& r) {
    return HandlerUpdatePrintTimes(r, services::GetBillKind("sale_inbound_return"));
}

}  // namespace httpsrv::vantoq::httppost
