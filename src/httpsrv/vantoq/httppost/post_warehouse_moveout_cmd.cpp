/*
 * Serves the transfer notice, an Applyout row that asks one warehouse to send goods to another and
 * that a transfer-out can name as its source. It is built like the transfer-out: a static form
 * drives the shared add and set functions, a static definition drives the list, and WriteHeader
 * supplies the SQL for the header. Auditing needs no code of its own, because no transfer-in and
 * no labels depend on it.
 */
#include "httpsrv/vantoq/httppost/post_warehouse_moveout_cmd.h"

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/post_warehouse_moveout.h"
#include "httpsrv/vantoq/httppost/sql/warehouse_moveout_cmd_get.h"
#include "httpsrv/vantoq/httppost/sql/warehouse_moveout_cmd_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "zucommon/model/request.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;

constexpr std::string_view kPerm = "warehouse_moveout_cmd";

// Writes the Applyout header in the caller's session, with one statement out of four: insert or
// update, each with or without LoadInMode. The lines are not written here. Arguments follow the
// order of the placeholders, so columns and values have to be changed together.
void WriteHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    const bool load_in_mode = dbutil::IsVersionMq();
    std::string mode = in.Text("outbound_mode");
    // The same fallback as in the transfer-out, so a notice and the bill made from it agree when
    // the client names no mode.
    if (mode.empty()) mode = "补货";
    const std::string out = in.Text("out_warehouse_id"), to = in.Text("in_warehouse_id"),
                      remark = in.Text("remark");
    if (add && load_in_mode) {
        // Nine columns take eight bound values, since Input_Date comes from the EntryTimeSql
        // expression. The mode goes in twice, for [Mode] and for LoadInMode.
        tx.Exec(
            "insert into "
            "Applyout(ApplyoutID,ToutWarehouse_No,TinWarehouse_No,Esti_Date,Operator,Remark,[Mode],"
            "Input_Date,LoadInMode) values(?,?,?,?,?,?,?," +
                std::string(EntryTimeSql()) + ",?)",
            id, out, to, in.day, in.user, remark, mode, mode);
    } else if (add) {
        // Leaves LoadInMode out for databases that lack the column; seven values are bound.
        tx.Exec(
            "insert into "
            "Applyout(ApplyoutID,ToutWarehouse_No,TinWarehouse_No,Esti_Date,Operator,Remark,[Mode],"
            "Input_Date) values(?,?,?,?,?,?,?," +
                std::string(EntryTimeSql()) + ")",
            id, out, to, in.day, in.user, remark, mode);
    } else if (load_in_mode) {
        // Only the Modi_ columns record the change; Operator and Input_Date keep what the insert
        // wrote. The two mode arguments are followed by the number for the where clause.
        tx.Exec(
            "update Applyout set ToutWarehouse_No=?,TinWarehouse_No=?,Esti_Date=?,Modi_Operator=?,"
            "Modi_OperatorTime=getdate(),Remark=?,[Mode]=?,Modi_Date=getdate(),LoadInMode=? where "
            "ApplyoutID=?",
            out, to, in.day, in.user, remark, mode, mode, id);
    } else {
        // The audit state is not tested in the statement, here or in the one above, so whether the
        // notice may still be changed must be decided before WriteHeader is called.
        tx.Exec(
            "update Applyout set ToutWarehouse_No=?,TinWarehouse_No=?,Esti_Date=?,Modi_Operator=?,"
            "Modi_OperatorTime=getdate(),Remark=?,[Mode]=?,Modi_Date=getdate() where ApplyoutID=?",
            out, to, in.day, in.user, remark, mode, id);
    }
}

// Add and set share one list of seven keys, because a notice takes no payment fields that would be
// valid at entry only. The messages for the two warehouses are those of the transfer-out; only the
// one for missing lines is the notice's own.
const StockBillForm& Form() {
    static const std::vector<std::string_view> keys = {
        "out_warehouse_id", "in_warehouse_id", "bill_date", "detail", "remark", "state", "outbound_mode"};
    static const StockBillForm form{
        .kind = "warehouse_moveout_cmd",
        .perm_id = kPerm,
        .add_keys = keys,
        .set_keys = keys,
        .required = {{"out_warehouse_id", kTransferOutRequired},
                     {"in_warehouse_id", kTransferInRequired},
                     {"detail", kNoticeLinesRequired}},
        .places = {{"out_warehouse_id", PlaceKind::kWarehouse}, {"in_warehouse_id", PlaceKind::kWarehouse}},
        // A notice moves nothing: its sending warehouse's closing guards only new notices.
        .closing_key = "out_warehouse_id",
        .closing_on_set = false,
        .write_header = WriteHeader};
    return form;
}

// TransferListColumns is given moveout_cmd_code and salesman_name, two columns of the transfer-out
// list that this list neither shows by default nor returns in its page. The page has moveout_code
// and moveout_state instead, which tie a notice to the transfer-out that follows it.
const services::ListDef& List() {
    static const services::ListDef def = TransferList(
        {.api_name = "warehouse_moveout_cmd.list",
         .procedure = "p_warehouse_moveout_cmd_list",
         .columns = TransferListColumns({"moveout_cmd_code", "salesman_name"}),
         .default_items = {"code", "out_warehouse_code", "out_warehouse_name", "in_warehouse_code",
                           "in_warehouse_name", "bill_date", "audit_time", "quantity", "state_text",
                           "outbound_mode", "cuser_code", "cuser_name"},
         .filters = services::WarehouseMoveoutCmdListFilters(),
         .page_columns = {"code", "state", "out_warehouse_code", "out_warehouse_name", "in_warehouse_code",
                          "in_warehouse_name", "bill_date", "created_at", "audit_time", "quantity", "amount",
                          "state_code", "state_text", "moveout_code", "moveout_state", "outbound_mode",
                          "remark", "cuser_code", "cuser_name"},
         .amount = {.perm_ids = {"warehouse_moveout_cmd_list"}}});
    return def;
}

}  // namespace

Reply WarehouseMoveOutCmdList(Request& r) {
    return ListReply(r, List());
}

Reply WarehouseMoveOutCmdGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    // Passes warehouse_moveout, the next bill in the chain, along with the target the client reads
    // the notice for.
    return StockBillGet(r, in, sql::kWarehouseMoveoutCmdGet, services::GetBillKind(Form().kind),
                        TransferReadPrice(in.Target, "warehouse_moveout"));
}

Reply WarehouseMoveOutCmdAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply WarehouseMoveOutCmdSet(Request& r) {
    return StockBillSet(r, Form());
}

Reply WarehouseMoveOutCmdDel(Request& r) {
    return StockBillDel(r, Form().kind, kPerm);
}

// The shared audit is enough here, while the transfer-out has its own because of the steps it adds
// to the same transaction.
Reply WarehouseMoveOutCmdState(Request& r) {
    return StockBillState(r, Form().kind, kPerm);
}

Reply WarehouseMoveOutCmdPrintData(Request& r) {
    return TransferPrintData(r, "warehouse_moveout_cmd", sql::kWarehouseMoveoutCmdPrintHeader,
                             services::GetBillKind("warehouse_moveout_cmd"), false);
}

}  // namespace httpsrv::vantoq::httppost
