/*
 * Adds, changes, reads, deletes, audits and finishes sales orders. A save picks the header keys
 * named in the request, checks them, and hands shared bill code a set of callbacks that write the
 * header and adjust the lines. The Base functions take a module id, used for permission checks,
 * and the plain handlers at the end pass the order module's. Writes other than finishing go
 * through the shared bill services, while finishing updates a flag on an audited order directly.
 */
#include "httpsrv/vantoq/httppost/order/post_order.h"

#include <map>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/httppost/order/order_util.h"
#include "httpsrv/vantoq/httppost/order/sql/order_get_header.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_discount.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/bill_texts.h"
#include "services/permission.h"
#include "services/price_payway.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::order {

namespace {

namespace dbutil = ::common::dbutil;
using dbutil::Session;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

const services::BillKind& OrderKind() {
    return services::GetBillKind("sale_order");
}

// ValidateSetting.ModuleID of the sales order's required fields.
constexpr std::string_view kValidateModuleOrder = "ReNewOrder";

// The header keys of an order save, read from `data`.
constexpr std::string_view kOrderKeys[] = {"customer_id", "bill_date",  "salesman_id", "detail",
                                           "remark",      "order_type", "order_mode"};

// An empty text stands for both "not chosen" and "sent empty"; `detail` stays an empty Json value
// unless a non-empty list was sent.
struct OrderHeader {
    std::string customer_id, bill_date, salesman_id, remark, order_type, order_mode;
    Json detail;
};

// A value read as text: numbers as their decimal text, anything else that is not text as empty.
std::string KeyText(const JsonObject& data, std::string_view key) {
    return services::SaveText(OrderKind(), key, data.if_contains(key));
}

// The chosen keys copied from `data`; nullopt when no key is chosen.
std::optional<OrderHeader> ReadHeader(const JsonArray& fields, const JsonObject& data) {
    // Only keys known to kOrderKeys count, so a request naming just other fields gives nullopt,
    // and SaveOrder then writes nothing.
    std::vector<std::string_view> chosen;
    for (std::string_view key : kOrderKeys) {
        const bool named = FieldsName(fields, key);
        if (named) chosen.push_back(key);
    }
    if (chosen.empty()) return std::nullopt;
    const auto has = [&](std::string_view key) {
        for (std::string_view c : chosen)
            if (c == key) return true;
        return false;
    };
    // A key present in `data` but not chosen reads as empty, so its value has no effect.
    const auto text = [&](std::string_view key) { return has(key) ? KeyText(data, key) : std::string(); };
    OrderHeader h;
    h.customer_id = text("customer_id");
    if (has("detail"))
        if (const Json* d = data.if_contains("detail"); zucommon::util::IsNonEmptyList(d)) h.detail = *d;
    // A null pointer stands for a date that was not chosen; CheckHeader fills in today if the
    // result is empty.
    h.bill_date =
        services::SaveBillDay(OrderKind(), has("bill_date") ? data.if_contains("bill_date") : nullptr);
    h.remark = text("remark");
    h.salesman_id = text("salesman_id");
    h.order_type = text("order_type");
    h.order_mode = text("order_mode");
    return h;
}

// Refuses a missing customer first, then missing lines, and fills an empty date with today and an
// empty type with the default. It changes `h`, so it has to run before the header is written.
void CheckHeader(OrderHeader& h) {
    if (h.customer_id.empty()) throw Error(std::string(kOrderCustomerEmptyText));
    if (!zucommon::util::IsNonEmptyList(&h.detail)) throw Error(std::string(kOrderDetailEmptyText));
    if (h.bill_date.empty())
        h.bill_date = zucommon::util::FormatDate(zucommon::util::LocalDayStart(zucommon::util::LocalToday()),
                                                 zucommon::util::kDateLayout);
    if (h.order_type.empty()) h.order_type = std::string(kOrderDefaultType);
}

// The ERP's required-field rules of the order: the first violated rule refuses with its message.
void CheckRequiredFields(Session& db, const OrderHeader& h) {
    // The module name holds no wildcard, so "like" matches just that name. Rules on fields other
    // than the three below are passed over.
    const auto rows =
        db.Query("select FieldName, Message from ValidateSetting where ModuleID like ? and IsValidate = 1",
                 kValidateModuleOrder);
    for (const auto& row : rows) {
        const std::string field = row.Text("FieldName");
        const bool violated = (field == "Mode" && h.order_mode.empty()) ||
                              (field == "Remark" && h.remark.empty()) ||
                              (field == "SaleMan" && h.salesman_id.empty());
        if (violated) throw Error(row.Text("Message"));
    }
}

// The database's now, or its date alone on the generations that keep no time in the column.
std::string InputDateSql() {
    // Returned as an SQL expression to be spliced in, so the database's clock is used. The first
    // form cuts the text to yyyy-mm-dd and casts it back, which leaves midnight of the current
    // day.
    return !dbutil::IsVersionMq() ? "cast(convert(char(10), getdate(), 120) as datetime)" : "getdate()";
}

// Both steps work on stored order lines, so this runs after the lines are written and on the same
// session as the save.
void AfterLines(Session& tx, const std::string& id, const std::string& customer_id) {
    OrderUpdateDiscount(tx, id, customer_id);
    MarkOrderNewStatus(tx, id);
}

// Returns the id given by SaveBill, or an empty one when the request chose no header key. Both
// callers pass an empty `id`: an add sends it on as it is, a set replaces it with the id from the
// request.
std::string SaveOrder(Request& r, std::string_view module_id, bool add, std::string id) {
    JsonArray fields;
    JsonObject data;
    if (add) {
        auto in = r.Bind<zucommon::model::AddData>();
        fields = std::move(in.Fields);
        data = std::move(in.Data);
    } else {
        auto in = r.Bind<zucommon::model::SetData>();
        id = in.ID;
        fields = std::move(in.Fields);
        data = std::move(in.Data);
    }
    const std::string& user = r.UserID();
    // This first read only tests whether anything was chosen; its header is thrown away.
    if (!ReadHeader(fields, data)) return {};
    if (!add) {
        // A set names an existing, unaudited order; what it leaves out stays as stored.
        r.Require(module_id, services::rule::kSet, "修改");
        services::PrepareBillSet(r.Db(), OrderKind(), id, fields, data);
    }
    // Read again because PrepareBillSet gets `fields` and `data` to work on, so for a set the
    // header must be built from their state after that call.
    OrderHeader h = *ReadHeader(fields, data);
    CheckHeader(h);
    auto& db = r.Db();
    // On an add the right is asked for after CheckHeader, so a missing customer or missing lines
    // is reported first.
    if (add) r.Require(module_id, services::rule::kAdd, "新增");
    CheckRequiredFields(db, h);

    services::BillSave save;
    save.id = id;
    save.lines = services::GoodsLinesFromJson(h.detail, kOrderDetailEmptyText);
    save.names = {{services::NamedKind::kCustomer, h.customer_id}};
    save.user_id = user;
    if (add) {
        // The callbacks hold `h` and `user` by reference, so both have to stay alive until
        // SaveBill returns.
        save.write_header = [&](Session& tx, const std::string& bill) {
            // Nine columns but eight bound values: Input_Date is filled by the spliced expression,
            // so the salesman follows directly after the type.
            tx.Exec(
                "insert into Orders (OrderID, Customer_ID, Order_Date, Operator, Remark, [Type], Input_Date, "
                "Saleman, [Mode]) values (?, ?, ?, ?, ?, ?, " +
                    InputDateSql() + ", ?, ?)",
                bill, h.customer_id, h.bill_date, user, h.remark, h.order_type, h.salesman_id, h.order_mode);
        };
    } else {
        save.write_header = [&](Session& tx, const std::string& bill) {
            // Operator and Input_Date are left alone, so the creator and entry day survive a
            // change; the editor goes into the Modi columns. The order id is bound last, for the
            // "where".
            tx.Exec(
                "update Orders set Customer_ID = ?, Order_Date = ?, Modi_Operator = ?, Modi_OperatorTime = "
                "getdate(), Remark = ?, [Type] = ?, Modi_Date = getdate(), Saleman = ?, [Mode] = ? where "
                "OrderID = ?",
                h.customer_id, h.bill_date, user, h.remark, h.order_type, h.salesman_id, h.order_mode, bill);
        };
    }
    // The customer id comes from the checked header, so the names found during the save are not
    // needed here.
    save.after_lines = [&](Session& tx, const std::string& bill, const services::FoundNames&) {
        AfterLines(tx, bill, h.customer_id);
    };
    return services::SaveBill(db, OrderKind(), save);
}

// An empty id means that nothing was chosen to save, which is answered as a plain success without
// an id.
Reply SavedReply(const std::string& id) {
    return id.empty() ? Reply::Ok() : Reply::Saved(id);
}

// The result is spliced into the header statement, which must therefore give the customer table
// the alias c. It is one of two fixed texts and holds no request data.
std::string CustomerNameColumn() {
    return common::config::ReadConfig().custom.customer_abbrev_as_name ? "c.abbrev" : "c.Customer_Na";
}

struct FinishReq {
    std::string ID;
    bool Finish = false;
};

// The id is marked as required, `finish` is not; its member starts as false, the value that stands
// for cancelling.
void BindRecord(const Json& value, FinishReq& out) {
    zucommon::model::RecordReader r(value, "OrderFinishReq");
    r.Text("ID", "id", out.ID, zucommon::model::Need::kRequired);
    r.Bool("Finish", "finish", out.Finish);
    r.Finish();
}

}  // namespace

// The three names tell the shared service which line table, bill key column and price column to
// work on.
void OrderUpdateDiscount(Session& db, std::string_view order_id, std::string_view customer_id) {
    services::UpdateBillDiscount(db, {"OrderGoods", "OrderID", "UnitPrice"}, order_id, customer_id);
}

Reply OrderAddBase(Request& r, std::string_view module_id) {
    return SavedReply(SaveOrder(r, module_id, true, {}));
}

Reply OrderSetBase(Request& r, std::string_view module_id) {
    return SavedReply(SaveOrder(r, module_id, false, {}));
}

// Reads the header, finds the price column that applies to its customer, then reads the lines with
// that column. The module id is unused here, so this function itself asks for no right.
Reply OrderGetBase(Request& r, std::string_view /*module_id*/) {
    auto in = r.Bind<zucommon::model::GetData>();
    const std::string id(zucommon::util::TrimBlanks(in.ID));
    const bool out_all = zucommon::model::ExtraFlag(in.Extra, "out_all");
    auto& db = r.Db();
    const auto head =
        db.Query(dbutil::ParseTplSql(sql::kOrderGetHeader.raw, {{"CustomerName", CustomerNameColumn()}}), id);
    // A row with a blank id is treated like no row at all.
    if (head.empty() || head[0].Text("id").empty()) throw Error(std::string(services::kBillNotFound));
    JsonObject header = dbutil::BaseSQLRows2JsonArray(head)[0].as_object();
    const std::string price_column =
        services::GetGoodsUnitPriceFieldByBatchForV(db, head[0].Text("customer_id"));
    const int n = dbutil::GetSizeCount(db);

    OrderLines lines = ReadOrderLines(db, id, price_column, n);
    header["detail"] = std::move(lines.goods);
    header["size_count"] = n;
    header["sizes"] = std::move(lines.sizes);
    // The totals cost one more query, so they are added only when the request's extra flag asks
    // for them.
    if (out_all) {
        // A sum without "group by" always gives one row, so element 0 exists, and isnull turns the
        // sums of an order without lines into 0. Two pieces at 100 and three at 50 give quantity 5
        // and amount 350.
        const auto sums = db.Query(
            "select cast(isnull(sum(Quantity), 0) as int) bill_quantity, isnull(sum(UnitPrice * Quantity), "
            "0) "
            "bill_amount from OrderGoods where OrderID = ?",
            id);
        const JsonObject s = dbutil::BaseSQLRows2JsonArray(sums)[0].as_object();
        header["bill_quantity"] = s.at("bill_quantity");
        header["bill_amount"] = s.at("bill_amount");
        header["extra_infos"] = JsonArray();
    }
    return Reply::Ok(header);
}

Reply OrderDelBase(Request& r, std::string_view module_id) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    // The right is asked for before the order is looked up, so a user without it is refused
    // whatever the order's state.
    r.Require(module_id, services::rule::kDel, "删除");
    services::RequireUnpostedBill(db, OrderKind(), in.ID, services::BillOp::kDel);
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // The lines go with the header; an order audited meanwhile stays.
        services::DeleteBill(tx, OrderKind(), in.ID);
    });
    return Reply::Ok();
}

// Checks the requested state, then the right, then that the order is still unposted; only then
// does the write begin.
Reply OrderStateBase(Request& r, std::string_view module_id) {
    const auto in = r.Bind<zucommon::model::SetState>();
    auto& db = r.Db();
    services::CheckAuditState(in.State);
    r.Require(module_id, services::rule::kState1, "审核");
    services::RequireUnpostedBill(db, OrderKind(), in.ID, services::BillOp::kState);
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        // Posted once: of two audits at once only one posts. An order moves no stock.
        services::AuditBill(tx, OrderKind(), in.ID, r.UserID(), 0);
        // Runs in the same transaction as the posting, and repeats what a save does after its
        // lines, so the marks are worked out anew at audit.
        MarkOrderNewStatus(tx, in.ID);
    });
    return Reply::Ok();
}

Reply OrderFinishBase(Request& r, std::string_view module_id) {
    const auto in = r.Bind<FinishReq>();
    auto& db = r.Db();
    // Finishing and taking it back are two separate rights; the flag in the request decides which
    // one is needed.
    r.Require(module_id, in.Finish ? services::rule::kFinish1 : services::rule::kFinish0,
              in.Finish ? "完成" : "取消完成");
    // An empty result means there is no such order, a false one that it is not audited yet; each
    // has its own message.
    const auto posted = services::BillPosted(db, OrderKind(), in.ID);
    if (!posted) throw Error(services::BillNotFoundText(OrderKind(), in.ID));
    if (!*posted) throw Error(std::string(kOrderNotAuditedText));
    // Sets a fixed value and does not toggle, so sending the same request twice leaves the order
    // as it was after the first.
    db.Exec("update Orders set Flag = ? where OrderID = ?", in.Finish ? 1 : 0, in.ID);
    return Reply::Ok();
}

// This handler and the ones below only bind kOrderModule; another module can reuse the Base
// functions with its own id and rights.
Reply OrderAdd(Request& r) {
    return OrderAddBase(r, kOrderModule);
}
Reply OrderSet(Request& r) {
    return OrderSetBase(r, kOrderModule);
}
Reply OrderGet(Request& r) {
    return OrderGetBase(r, kOrderModule);
}
Reply OrderDel(Request& r) {
    return OrderDelBase(r, kOrderModule);
}
Reply OrderState(Request& r) {
    return OrderStateBase(r, kOrderModule);
}
Reply OrderFinish(Request& r) {
    return OrderFinishBase(r, kOrderModule);
}

}  // namespace httpsrv::vantoq::httppost::order
