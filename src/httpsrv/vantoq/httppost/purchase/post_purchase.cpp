/*
 * Serves the read, save, delete, audit, finish and print requests of the purchase order. Saving
 * and deleting go to the shared stock bill functions, driven by one static form that names the
 * accepted keys, the required ones and two hooks: one writes the header row, the other updates the
 * order's discount. Reading and printing pass their own SQL to shared functions, and reading then
 * adds attachments to the bill. Finishing is handled here in full: it checks a right, looks the
 * order up and sets a flag.
 */
#include "httpsrv/vantoq/httppost/purchase/post_purchase.h"

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/purchase/sql/purchase_get.h"
#include "httpsrv/vantoq/httppost/purchase/sql/purchase_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_attachment.h"
#include "services/bill_discount.h"
#include "services/bill_kind.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::purchase {
namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonObject;

constexpr std::string_view kKind = "purchase_order";

const services::BillKind& OrderKind() {
    return services::GetBillKind(kKind);
}

// A taken key that `data` does not hold keeps what the order stores.
bool Sent(const StockBillInput& in, std::string_view key) {
    return !zucommon::util::IsAbsent(in.keys.if_contains(key));
}

// An add inserts every column. A change builds its SET list from the keys that were sent, but
// writes the supplier without a Sent test. A change that sends only a supplier and a remark runs
// "update Purchase set Supply_No=?,Remark=?,Modi_Operator=?,..." with supplier, remark, user and
// id bound in that order.
void WriteHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    const std::string supplier = in.Text("supplier_id");
    if (add) {
        tx.Exec(
            "insert into Purchase(Purchase_ID,Supply_No,Purch_Date,Operator,Remark,Input_Date,Manual_ID) "
            "values(?,?,?,?,?," +
                std::string(EntryTimeSql()) + ",?)",
            id, supplier, in.day, in.user, in.Text("remark"), in.Text("manual_code"));
        return;
    }
    // Fixed column names only; every value is bound.
    std::string sql = "update Purchase set Supply_No=?";
    // Values bind by position, so each branch below must append its column text and its value
    // together and in the same order.
    std::vector<dbutil::Value> args{dbutil::Value(supplier)};
    if (Sent(in, "bill_date")) {
        sql += ",Purch_Date=?";
        args.emplace_back(in.day);
    }
    if (Sent(in, "remark")) {
        sql += ",Remark=?";
        args.emplace_back(in.Text("remark"));
    }
    if (Sent(in, "manual_code")) {
        sql += ",Manual_ID=?";
        args.emplace_back(in.Text("manual_code"));
    }
    // The user and the id are the last two placeholders and must be appended last; the two
    // getdate() columns take no value.
    sql += ",Modi_Operator=?,Modi_OperatorTime=getdate(),Modi_Date=getdate() where Purchase_ID=?";
    args.emplace_back(in.user);
    args.emplace_back(id);
    tx.Exec(sql, std::move(args));
}

void AfterSave(dbutil::Session& tx, const std::string& id, const StockBillInput& /*in*/,
               const services::FoundNames& /*found*/) {
    services::PurchaseOrderUpdateDiscount(tx, id);
}

// Add and change accept the same key list. A new header key needs an entry in it and handling in
// both paths of WriteHeader, or its value is not written to Purchase.
const StockBillForm& Form() {
    static const std::vector<std::string_view> keys = {"supplier_id", "bill_date",   "detail",
                                                       "remark",      "manual_code", "attachments"};
    static const StockBillForm form{
        .kind = kKind,
        .perm_id = kPurchaseModule,
        .add_keys = keys,
        .set_keys = keys,
        .required = {{"supplier_id", "供应商不能为空"}, {"detail", "明细不能为空"}},
        .places = {{"supplier_id", PlaceKind::kSupplier}},
        .audit_right_on_save = false,
        .write_header = WriteHeader,
        .after_save = AfterSave};
    return form;
}

// The binder names the record in its refusals as clients know it.
struct FinishReq {
    std::string ID;
    bool Finish = false;
};

// Only id is marked required. Finish starts as false, which is the value that takes the cancel
// path in PurchaseFinish.
void BindRecord(const Json& value, FinishReq& out) {
    zucommon::model::RecordReader r(value, "reqStruct");
    r.Text("ID", "id", out.ID, zucommon::model::Need::kRequired);
    r.Bool("Finish", "finish", out.Finish);
    r.Finish();
}

}  // namespace

Reply PurchaseGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    JsonObject bill =
        StockBillRead(r, in, sql::kPurchaseGet, OrderKind(), "Price", nullptr, /*out_all=*/true);
    // A receipt made from the order starts without the order's line remarks.
    if (DataText(in.Extra, "for") == "purchase_inbound")
        for (Json& line : bill["detail"].as_array())
            line.as_object()["remark"] = "";
    // The id is taken from the bill that was read, and copied out here because the bill is moved
    // into the reply below.
    const std::string id(bill.at("id").as_string());
    bill["attachments"] =
        services::GetBillAttachments(r.Db(), services::GetBillKind(Form().kind).attachment_type, id);
    return Reply::Ok(Json(std::move(bill)));
}

Reply PurchaseAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply PurchaseSet(Request& r) {
    return StockBillSet(r, Form());
}

Reply PurchaseDel(Request& r) {
    return StockBillDel(r, Form());
}

Reply PurchaseState(Request& r) {
    return StockBillState(r, kKind, kPurchaseModule);
}

Reply PurchaseFinish(Request& r) {
    const auto in = r.Bind<FinishReq>();
    auto& db = r.Db();
    // Finishing and cancelling are separate rights, so the one to demand depends on the flag in
    // the request. It is demanded before the order is looked up.
    r.Require(kPurchaseModule, in.Finish ? services::rule::kFinish1 : services::rule::kFinish0,
              in.Finish ? "完成" : "取消完成");
    // Finishing is open to audited and unaudited orders alike, never to an unknown one.
    if (!services::BillPosted(db, OrderKind(), in.ID))
        throw Error(services::BillNotFoundText(OrderKind(), in.ID));
    // The flag is set to a fixed 1 or 0 and not toggled, so repeating a request leaves the order
    // in the same state.
    db.Exec("update Purchase set Flag=? where Purchase_ID=?", in.Finish ? 1 : 0, in.ID);
    return Reply::Ok();
}

Reply PurchasePrintData(Request& r) {
    return GoodsBillPrintData(r, kPurchasePrintKind, sql::kPurchasePrintHeader, OrderKind());
}

}  // namespace httpsrv::vantoq::httppost::purchase
