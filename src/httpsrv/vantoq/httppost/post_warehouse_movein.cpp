/*
 * Handles the warehouse transfer-in bills, stored in PuReceipt, by describing them to the shared
 * stock bill, list and print routines. Form supplies the keys, the required fields and two
 * callbacks: CheckMoveOut, which keeps a transfer-out from being received twice, and WriteHeader,
 * which stores the header row. Auditing is the one request with its own steps here: guards first,
 * then a bill write that audits the bill and, if goods labels are in use, moves the labels to the
 * receiving warehouse.
 */
#include "httpsrv/vantoq/httppost/post_warehouse_movein.h"

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/transaction.h"
#include "httpsrv/vantoq/httppost/post_warehouse_moveout.h"
#include "httpsrv/vantoq/httppost/sql/warehouse_movein_get.h"
#include "httpsrv/vantoq/httppost/sql/warehouse_movein_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "services/warehouse_transfer.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;

// The permission module of these bills. It has the same text as the bill kind but is passed
// separately, and the list's amounts use another one, warehouse_movein_list.
constexpr std::string_view kPerm = "warehouse_movein";

const services::BillKind& Kind() {
    return services::GetBillKind("warehouse_movein");
}

// Stores the header for both add and set. Two pairs are easy to swap: the receiving warehouse is
// Warehouse_No and the sending one FmWarehouse_No, while outbound_mode goes to PriceType and
// freight_mode_id to ReceiptMode. An empty outbound_mode is stored as 补货.
void WriteHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    std::string mode = in.Text("outbound_mode");
    if (mode.empty()) mode = "补货";
    const std::string out = in.Text("out_warehouse_id"), to = in.Text("in_warehouse_id");
    const std::string freight = in.Text("freight_mode_id"), salesman = in.Text("salesman_id");
    const std::string moveout = in.Text("moveout_id"), remark = in.Text("remark");
    if (add) {
        // Twelve columns take ten parameters, since [Type] is a literal and Input_Date an SQL
        // expression. The receiving warehouse is bound before the sending one here, the other way
        // round from the update.
        tx.Exec(
            "insert into "
            "PuReceipt(PuReceiptID,Warehouse_No,FmWarehouse_No,Receipt_Date,Operator,Remark,[Type],"
            "PriceType,Input_Date,ReceiptMode,Saleman,DeliveryID) values(?,?,?,?,?,?,2,?," +
                std::string(EntryTimeSql()) + ",?,?,?)",
            id, to, out, in.day, in.user, remark, mode, freight, salesman, moveout);
    } else {
        // Operator and Input_Date stay as the add wrote them; the user of a set goes to
        // Modi_Operator. The bill number is bound last, for the where clause.
        tx.Exec(
            "update PuReceipt set FmWarehouse_No=?,Warehouse_No=?,Receipt_Date=?,Modi_Operator=?,"
            "Modi_OperatorTime=getdate(),Remark=?,[Type]=2,PriceType=?,Modi_Date=getdate(),ReceiptMode=?,"
            "Saleman=?,DeliveryID=? where PuReceiptID=?",
            out, to, in.day, in.user, remark, mode, freight, salesman, moveout, id);
    }
}

// A transfer-out is received once: tested under its hold (the bill writer holds the sources a
// save names and finds them first), so that of two transfer-ins naming it at once the later one
// finds the earlier.
void CheckMoveOut(dbutil::Session& tx, const StockBillInput& in) {
    // A transfer-in need not come from a transfer-out, so an empty moveout_id passes.
    const std::string moveout = in.Text("moveout_id");
    if (moveout.empty()) return;
    // The bill's own number goes along to tell it from other transfer-ins when it is saved again.
    // The error text names the bill that already took the transfer-out.
    if (const auto other = services::MoveInOfMoveOut(tx, moveout, in.id))
        throw zucommon::util::Error(std::string(kMoveOutTakenPrefix) + *other +
                                    std::string(kMoveOutTakenSuffix));
}

// Add and set accept the same keys, so one list serves both. moveout_id is accepted but not
// required, which is why CheckMoveOut has to cope with an empty one.
const StockBillForm& Form() {
    static const std::vector<std::string_view> keys = {
        "out_warehouse_id", "in_warehouse_id", "bill_date",       "salesman_id",   "detail",
        "remark",           "state",           "freight_mode_id", "outbound_mode", "moveout_id"};
    static const StockBillForm form{
        .kind = "warehouse_movein",
        .perm_id = kPerm,
        .add_keys = keys,
        .set_keys = keys,
        .required = {{"out_warehouse_id", kTransferOutRequired},
                     {"in_warehouse_id", kTransferInRequired},
                     {"detail", kTransferLinesRequired}},
        .places = {{"out_warehouse_id", PlaceKind::kWarehouse}, {"in_warehouse_id", PlaceKind::kWarehouse}},
        .closing_key = "in_warehouse_id",
        .check = CheckMoveOut,
        .write_header = WriteHeader};
    return form;
}

// Built once on first use. The amount column in page_columns is tied to its own permission through
// .amount.
const services::ListDef& List() {
    static const services::ListDef def = TransferList(
        {.api_name = "warehouse_movein.list",
         .procedure = "p_warehouse_movein_list",
         .columns = TransferListColumns({"moveout_cmd_code"}),
         .default_items = {"code", "out_warehouse_code", "out_warehouse_name", "in_warehouse_code",
                           "in_warehouse_name", "salesman_name", "bill_date", "audit_time", "quantity",
                           "state_text", "outbound_mode", "cuser_code", "cuser_name"},
         .filters = services::WarehouseMoveinListFilters(),
         .page_columns = {"code", "state", "out_warehouse_code", "out_warehouse_name", "in_warehouse_code",
                          "in_warehouse_name", "salesman_name", "bill_date", "created_at", "audit_time",
                          "quantity", "amount", "state_code", "state_text", "moveout_code", "outbound_mode",
                          "remark", "cuser_code", "cuser_name"},
         .amount = {.perm_ids = {"warehouse_movein_list"}}});
    return def;
}

}  // namespace

Reply WarehouseMoveInList(Request& r) {
    return ListReply(r, List());
}

Reply WarehouseMoveInGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    return StockBillGet(r, in, sql::kWarehouseMoveinGet, Kind(), "BalancePrice");
}

Reply WarehouseMoveInAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply WarehouseMoveInSet(Request& r) {
    return StockBillSet(r, Form());
}

// A delete needs only the kind and the permission, so the rest of the form plays no part.
Reply WarehouseMoveInDel(Request& r) {
    return StockBillDel(r, Form().kind, kPerm);
}

// The guards and the size count come before the write begins, so a bill the guards refuse with an
// error never reaches AuditBill. The label update shares the `tx` of the audit, which keeps both
// in one bill write.
Reply WarehouseMoveInState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    StockBillAuditGuards(r, Kind(), kPerm, in.ID, in.State);
    auto& db = r.Db();
    const int n = dbutil::GetSizeCount(db);
    services::RunBillWrite(db, r.UserID(), {}, [&](dbutil::Tx& tx) {
        services::AuditBill(tx, Kind(), in.ID, r.UserID(), n);
        // Read after the posting update: the warehouse the audit moved the goods into.
        const std::string warehouse =
            tx.QueryScalar("select rtrim(Warehouse_No) text1 from PuReceipt where PuReceiptID = ?", in.ID)
                .value_or("");
        // Labels are found through GoodsLabelBill by bill number and the type text 仓库调入, so a
        // label tied to another type of bill with the same number is not moved.
        if (common::config::ReadConfig().custom.use_goods_label)
            tx.Exec(
                "update l set l.LabelStatus=2,l.Warehouse_No=? from GoodsLabel l inner join GoodsLabelBill b "
                "on b.LabelNo=l.LabelNo where b.AccBillNo=? and b.AccBillType=?",
                warehouse, in.ID, "仓库调入");
    });
    return Reply::Ok();
}

Reply WarehouseMoveInPrintData(Request& r) {
    return TransferPrintData(r, "warehouse_movein", sql::kWarehouseMoveinPrintHeader,
                             services::GetBillKind("warehouse_movein"), false);
}

}  // namespace httpsrv::vantoq::httppost
