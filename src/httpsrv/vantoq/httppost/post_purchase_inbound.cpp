/*
 * Reads, saves, deletes and audits warehouse purchase receipts by handing the shared stock bill
 * code a description of this kind of bill. Form holds that description, including two callbacks:
 * WriteHeader stores the bill's own row and SaveExtra stores the money that goes with it. Adding
 * and changing use the whole form, while deleting and auditing pass only its kind and the
 * permission. Reading goes through the shared reader and then adds the attachments.
 */
#include "httpsrv/vantoq/httppost/post_purchase_inbound.h"

#include "common/dbutil/db.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/sql/purchase_inbound_get.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "services/bill_attachment.h"
#include "services/bill_kind.h"
#include "services/supplier_payment.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;

constexpr std::string_view kPerm = "purchase_inbound";

// Writes the PuReceipt row for both saves. The insert fixes Type at 1 and the update repeats that
// in its condition, so a receipt of another type with the same id stays untouched. An update
// leaves Operator and Input_Date as they were and records the change in the Modi columns.
void WriteHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    const std::string warehouse = in.Text("warehouse_id"), supplier = in.Text("supplier_id");
    const std::string remark = in.Text("remark"), purchase = in.Text("purchase_id");
    if (add) {
        // The entry time is SQL text joined into the statement, not a bound value, so purchase
        // fills the seventh placeholder, after that text.
        tx.Exec(
            "insert into PuReceipt(PuReceiptID,Warehouse_No,Supply_No,Receipt_Date,Operator,Remark,[Type],"
            "Input_Date,Purchase_ID) values(?,?,?,?,?,?,1," +
                std::string(EntryTimeSql()) + ",?)",
            id, warehouse, supplier, in.day, in.user, remark, purchase);
    } else {
        tx.Exec(
            "update PuReceipt set Warehouse_No=?,Supply_No=?,Receipt_Date=?,Remark=?,Purchase_ID=?,"
            "Modi_Operator=?,Modi_OperatorTime=getdate(),Modi_Date=getdate() where PuReceiptID=? and "
            "[Type]=1",
            warehouse, supplier, in.day, remark, purchase, in.user, id);
    }
}

// The money paid with the receipt becomes a posted payment only when the save audits it.
void SaveExtra(dbutil::Session& tx, const std::string& id, const StockBillInput& in,
               const services::FoundNames& found) {
    // The supplier goes in as the code found for the submitted text. The state test is what tells
    // a save that audits from one that only stores the money.
    services::WritePurchaseBillExtra(tx, {.own_table = "purchase_inbound", .link_column = "PureceiptID"}, id,
                                     found.CodeOf(services::NamedKind::kSupplier, in.Text("supplier_id")),
                                     in.Text("balance_account_id"), in.Text("paid_money"), in.state == 1,
                                     in.user);
}

// Built once on first use and shared by later requests, so it must hold nothing that belongs to
// one request. Add and set accept the same keys; a new body field has to be added to keys and, if
// it is stored in the header, to both statements of WriteHeader.
const StockBillForm& Form() {
    static const std::vector<std::string_view> keys = {
        "warehouse_id", "supplier_id", "bill_date", "paid_money",  "balance_account_id",
        "detail",       "remark",      "state",     "purchase_id", "attachments"};
    static const StockBillForm form{
        .kind = "purchase_receipt",
        .perm_id = kPerm,
        .add_keys = keys,
        .set_keys = keys,
        .required = {{"warehouse_id", "收货仓库不能为空"},
                     {"supplier_id", "供应商不能为空"},
                     {"detail", "收货明细不能为空"}},
        .places = {{"warehouse_id", PlaceKind::kWarehouse}, {"supplier_id", PlaceKind::kSupplier}},
        .closing_key = "warehouse_id",
        .supplier_key = "supplier_id",
        .money_keys = {"paid_money"},
        .write_header = WriteHeader,
        .after_save = SaveExtra};
    return form;
}

}  // namespace

Reply PurchaseInboundGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    auto bill = StockBillRead(r, in, sql::kPurchaseInboundGet, services::GetBillKind(Form().kind),
                              "UnitPrice", nullptr, /*out_all=*/true);
    // The attachments are looked up by the id in the bill that was read, not by the one in the
    // request. It is copied to a string before the bill gets a new key.
    const std::string id(bill.at("id").as_string());
    bill["attachments"] =
        services::GetBillAttachments(r.Db(), services::GetBillKind(Form().kind).attachment_type, id);
    return Reply::Ok(zucommon::util::Json(std::move(bill)));
}

Reply PurchaseInboundAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply PurchaseInboundSet(Request& r) {
    return StockBillSet(r, Form());
}

Reply PurchaseInboundDel(Request& r) {
    return StockBillDel(r, Form().kind, kPerm);
}

// Receives no form, so SaveExtra is not handed over and this way of auditing writes no payment.
Reply PurchaseInboundState(Request& r) {
    return StockBillState(r, Form().kind, kPerm);
}

}  // namespace httpsrv::vantoq::httppost
