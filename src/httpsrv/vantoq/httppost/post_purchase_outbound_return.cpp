/*
 * Reads, saves and deletes purchase returns to a supplier through the shared stock bill code. Form
 * describes the bill and supplies WriteHeader for its own row and SaveExtra for the money received
 * back. The flow matches that of a purchase receipt, but the money changes sign, there is no
 * separate audit handler, and the reader removes the size layout from its result before replying.
 */
#include "httpsrv/vantoq/httppost/post_purchase_outbound_return.h"

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/sql/purchase_outbound_return_get.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "services/bill_attachment.h"
#include "services/bill_kind.h"
#include "services/supplier_payment.h"
#include "zucommon/model/request.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;

constexpr std::string_view kPerm = "purchase_outbound_return";

// Writes the PuReturn row for both saves. Unlike the receipt it sets and tests no Type, so the id
// alone picks the row to update. An update keeps Operator and Input_Date and fills the Modi
// columns instead.
void WriteHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    const std::string warehouse = in.Text("warehouse_id"), supplier = in.Text("supplier_id");
    const std::string remark = in.Text("remark");
    if (add) {
        // The six bound values follow the column order; Input_Date comes last because its value is
        // SQL text joined in, not a placeholder.
        tx.Exec(
            "insert into PuReturn(PuReturnID,Warehouse_No,Supply_No,Receipt_Date,Operator,Remark,Input_Date) "
            "values(?,?,?,?,?,?," +
                std::string(EntryTimeSql()) + ")",
            id, warehouse, supplier, in.day, in.user, remark);
    } else {
        tx.Exec(
            "update PuReturn set Warehouse_No=?,Supply_No=?,Receipt_Date=?,Remark=?,Modi_Operator=?,"
            "Modi_OperatorTime=getdate(),Modi_Date=getdate() where PuReturnID=?",
            warehouse, supplier, in.day, remark, in.user, id);
    }
}

// The money received back is a payment against the supplier, so it is stored negated.
void SaveExtra(dbutil::Session& tx, const std::string& id, const StockBillInput& in,
               const services::FoundNames& found) {
    // With negate set, 200 received back is kept as -200. The body therefore carries the amount as
    // a positive number, and a caller must not turn the sign itself. State 1 marks the save that
    // also audits.
    services::WritePurchaseBillExtra(
        tx, {.own_table = "purchase_outbound_return", .link_column = "PureturnID", .negate = true}, id,
        found.CodeOf(services::NamedKind::kSupplier, in.Text("supplier_id")), in.Text("balance_account_id"),
        in.Text("received_money"), in.state == 1, in.user);
}

// Built once and shared by later requests. Besides the money key it differs from the receipt's
// form in two ways: a change has its own list of required fields, whose message for missing lines
// is worded differently from that of an add, and a save with state 1 asks for no audit right.
const StockBillForm& Form() {
    static const std::vector<std::string_view> keys = {
        "warehouse_id", "supplier_id", "bill_date", "received_money", "balance_account_id",
        "detail",       "remark",      "state",     "attachments"};
    static const StockBillForm form{
        .kind = "purchase_return",
        .perm_id = kPerm,
        .add_keys = keys,
        .set_keys = keys,
        .required = {{"warehouse_id", "退货仓库不能为空"},
                     {"supplier_id", "供应商不能为空"},
                     {"detail", "退货明细不能为空"}},
        .places = {{"warehouse_id", PlaceKind::kWarehouse}, {"supplier_id", PlaceKind::kSupplier}},
        .closing_key = "warehouse_id",
        .set_required = {{"warehouse_id", "退货仓库不能为空"},
                         {"supplier_id", "供应商不能为空"},
                         {"detail", "出货明细不能为空"}},
        .supplier_key = "supplier_id",
        // no audit endpoint, so no audit right to ask for
        .audit_right_on_save = false,
        .money_keys = {"received_money"},
        .write_header = WriteHeader,
        .after_save = SaveExtra};
    return form;
}

}  // namespace

Reply PurchaseOutboundReturnGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    auto bill = StockBillRead(r, in, sql::kPurchaseOutboundReturnGet, services::GetBillKind(Form().kind),
                              "UnitPrice");
    // The return's view shows no size columns: its lines carry no size class or column position.
    bill.erase("size_count");
    bill.erase("sizes");
    // The removal goes two levels down: each line loses its size class, then each cell in the
    // line's own detail array loses its column position. The loops take references, so the bill
    // itself is changed and not a copy.
    for (auto& line : bill["detail"].as_array()) {
        line.as_object().erase("size_group_id");
        for (auto& cell : line.as_object()["detail"].as_array())
            cell.as_object().erase("size_ordidx");
    }
    // Taken from the bill that was read and copied before the attachments key is added.
    const std::string id(bill.at("id").as_string());
    bill["attachments"] =
        services::GetBillAttachments(r.Db(), services::GetBillKind(Form().kind).attachment_type, id);
    return Reply::Ok(zucommon::util::Json(std::move(bill)));
}

Reply PurchaseOutboundReturnAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply PurchaseOutboundReturnSet(Request& r) {
    return StockBillSet(r, Form());
}

// Needs only the kind and the permission, since a delete checks no body fields and writes no
// header.
Reply PurchaseOutboundReturnDel(Request& r) {
    return StockBillDel(r, Form().kind, kPerm);
}

}  // namespace httpsrv::vantoq::httppost
