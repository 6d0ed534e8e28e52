/*
 * Serves the transfer-out bill, a Delivery row of Type 3 that sends goods from one warehouse to
 * another. Add, change and delete go through the shared stock-bill functions, which take the
 * accepted fields, the required ones and the header writer from one static form; the list works
 * from a static definition in the same way. Auditing is spelled out here instead, because one
 * audit may also create the receiving transfer-in or update goods labels in the same transaction.
 * The form and the list definition are built on first use and only read afterwards, so requests
 * share no changing state.
 */
#include "httpsrv/vantoq/httppost/post_warehouse_moveout.h"

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/transaction.h"
#include "httpsrv/vantoq/httppost/sql/warehouse_moveout_get.h"
#include "httpsrv/vantoq/httppost/sql/warehouse_moveout_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "services/option_setting.h"
#include "services/warehouse_transfer.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;

constexpr std::string_view kPerm = "warehouse_moveout";

// Looks the kind up by the same text as the form's kind, so reading and auditing work on the kind
// of bill that a save writes.
const services::BillKind& Kind() {
    return services::GetBillKind("warehouse_moveout");
}

// An empty outbound_mode becomes 补货, so neither [Mode] nor LoadInMode is written blank; other text
// is kept as the input gives it.
std::string Mode(const StockBillInput& in) {
    const std::string mode = in.Text("outbound_mode");
    return mode.empty() ? "补货" : mode;
}

// Writes the Delivery header alone, inside the session it is handed; the lines are not touched
// here. One of four statements is picked by add and by whether the database has LoadInMode. Values
// are bound by position, so a column added to a statement needs its argument at the matching place
// in the list.
void WriteHeader(dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    // LoadInMode exists outside "635" and "820" only.
    const bool load_in_mode = dbutil::IsVersionMq();
    const std::string out = in.Text("out_warehouse_id"), to = in.Text("in_warehouse_id");
    const std::string freight = in.Text("freight_mode_id"), salesman = in.Text("salesman_id");
    const std::string cmd = in.Text("moveout_cmd_id"), remark = in.Text("remark"), mode = Mode(in);
    if (add && load_in_mode) {
        // Thirteen columns take eleven bound values: [Type] is the literal 3 and Input_Date is the
        // SQL expression from EntryTimeSql. The mode is bound twice, once for [Mode] and once more
        // at the end for LoadInMode.
        tx.Exec(
            "insert into "
            "Delivery(DeliveryID,Warehouse_No,ToWarehouse_No,Delivery_Date,Operator,Remark,[Type],"
            "[Mode],Input_Date,FreightMode,Saleman,ApplyOutId,LoadInMode) values(?,?,?,?,?,?,3,?," +
                std::string(EntryTimeSql()) + ",?,?,?,?)",
            id, out, to, in.day, in.user, remark, mode, freight, salesman, cmd, mode);
    } else if (add) {
        // The same insert for a database without LoadInMode, where naming that column would make
        // the statement fail. It binds ten values, the mode once.
        tx.Exec(
            "insert into "
            "Delivery(DeliveryID,Warehouse_No,ToWarehouse_No,Delivery_Date,Operator,Remark,[Type],"
            "[Mode],Input_Date,FreightMode,Saleman,ApplyOutId) values(?,?,?,?,?,?,3,?," +
                std::string(EntryTimeSql()) + ",?,?,?)",
            id, out, to, in.day, in.user, remark, mode, freight, salesman, cmd);
    } else if (load_in_mode) {
        // A change records the user in Modi_Operator and leaves Operator and Input_Date alone, so
        // who entered the bill and when stays known. The where clause tests the number only, not
        // the audit state, so the caller must have settled that the bill may still be changed.
        tx.Exec(
            "update Delivery set Warehouse_No=?,ToWarehouse_No=?,Delivery_Date=?,Modi_Operator=?,"
            "Modi_OperatorTime=getdate(),Remark=?,[Type]=3,[Mode]=?,Modi_Date=getdate(),FreightMode=?,"
            "Saleman=?,ApplyOutId=?,LoadInMode=? where DeliveryID=?",
            out, to, in.day, in.user, remark, mode, freight, salesman, cmd, mode, id);
    } else {
        // Same update without LoadInMode: ten values, with the bill number last because its
        // placeholder stands in the where clause.
        tx.Exec(
            "update Delivery set Warehouse_No=?,ToWarehouse_No=?,Delivery_Date=?,Modi_Operator=?,"
            "Modi_OperatorTime=getdate(),Remark=?,[Type]=3,[Mode]=?,Modi_Date=getdate(),FreightMode=?,"
            "Saleman=?,ApplyOutId=? where DeliveryID=?",
            out, to, in.day, in.user, remark, mode, freight, salesman, cmd, id);
    }
}

// The rules that the shared add and set functions follow for this bill. A new bill accepts
// thirteen keys, a change only ten: paid_money, balance_account_id and pay_datas are taken at
// entry alone, and WriteHeader stores none of them. A header field added later must go into the
// key lists as well as into the statements of WriteHeader.
const StockBillForm& Form() {
    static const StockBillForm form{
        .kind = "warehouse_moveout",
        .perm_id = kPerm,
        .add_keys = {"out_warehouse_id", "in_warehouse_id", "bill_date", "salesman_id", "detail", "remark",
                     "state", "freight_mode_id", "outbound_mode", "moveout_cmd_id", "paid_money",
                     "balance_account_id", "pay_datas"},
        .set_keys = {"out_warehouse_id", "in_warehouse_id", "bill_date", "salesman_id", "detail", "remark",
                     "state", "freight_mode_id", "outbound_mode", "moveout_cmd_id"},
        .required = {{"out_warehouse_id", kTransferOutRequired},
                     {"in_warehouse_id", kTransferInRequired},
                     {"detail", kTransferLinesRequired}},
        .places = {{"out_warehouse_id", PlaceKind::kWarehouse}, {"in_warehouse_id", PlaceKind::kWarehouse}},
        .closing_key = "out_warehouse_id",
        .write_header = WriteHeader};
    return form;
}

// The amount right is looked up under warehouse_moveout_list, not under kPerm, so the two names
// must not be merged. The amount is a page column but not a default item. The page also carries
// movein_code and movein_state, which tie a row to its transfer-in.
const services::ListDef& List() {
    static const services::ListDef def =
        TransferList({.api_name = "warehouse_moveout.list",
                      .procedure = "p_warehouse_moveout_list",
                      .columns = TransferListColumns({}),
                      .default_items = {"code", "out_warehouse_code", "out_warehouse_name",
                                        "in_warehouse_code", "in_warehouse_name", "moveout_cmd_code",
                                        "salesman_name", "bill_date", "audit_time", "quantity", "state_text",
                                        "outbound_mode", "cuser_code", "cuser_name"},
                      .filters = services::WarehouseMoveoutListFilters(),
                      .page_columns = {"code",
                                       "state",
                                       "out_warehouse_code",
                                       "out_warehouse_name",
                                       "in_warehouse_code",
                                       "in_warehouse_name",
                                       "salesman_name",
                                       "bill_date",
                                       "created_at",
                                       "audit_time",
                                       "quantity",
                                       "amount",
                                       "state_code",
                                       "state_text",
                                       "movein_code",
                                       "movein_state",
                                       "outbound_mode",
                                       "remark",
                                       "moveout_cmd_code",
                                       "cuser_code",
                                       "cuser_name"},
                      .amount = {.perm_ids = {"warehouse_moveout_list"}}});
    return def;
}

}  // namespace

Reply WarehouseMoveOutList(Request& r) {
    return ListReply(r, List());
}

Reply WarehouseMoveOutGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    // The name given with the target is that of the bill that follows this one, the transfer-in,
    // just as the notice's read names warehouse_moveout.
    return StockBillGet(r, in, sql::kWarehouseMoveoutGet, Kind(),
                        TransferReadPrice(in.Target, "warehouse_movein"));
}

Reply WarehouseMoveOutAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply WarehouseMoveOutSet(Request& r) {
    return StockBillSet(r, Form());
}

Reply WarehouseMoveOutDel(Request& r) {
    return StockBillDel(r, Form().kind, kPerm);
}

// Does all its checks before RunBillWrite starts, so a refused audit has written nothing. The
// posting, the transfer-in and the label update then use the same tx and belong to one
// transaction.
Reply WarehouseMoveOutState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    const std::string& user = r.UserID();
    // The requested state is looked at only here. The code below audits whatever in.State holds,
    // so a state that must not lead to an audit has to be stopped by this call.
    StockBillAuditGuards(r, Kind(), kPerm, in.ID, in.State);
    auto& db = r.Db();
    // Read once, so that the posting and the transfer-in made from it work with the same size
    // count.
    const int n = dbutil::GetSizeCount(db);
    const bool auto_movein = services::GetOptionSettingContentBool(db, "warehouse_moveout_auto_movein");
    const bool labels = common::config::ReadConfig().custom.use_goods_label;
    // Labels and the automatic transfer-in exclude each other. With both on the audit is refused
    // here, so at most one of the two steps after AuditBill runs.
    if (labels && auto_movein) throw zucommon::util::Error(std::string(kNoAutoMoveInWithLabels));
    services::RunBillWrite(db, r.UserID(), {}, [&](dbutil::Tx& tx) {
        // The warehouse the audit moves stock at first, as every bill writer holds it; then the
        // transfer-out as the source of the transfer-in this audit makes, before the posting
        // update and the transfer-in's number, as a transfer-in's save naming it takes it.
        // Posted once: the conditional update decides between two audits, and only the winner
        // creates the transfer-in.
        services::AuditBill(tx, Kind(), in.ID, user, n);
        if (auto_movein) services::CreateMoveInFromMoveOut(tx, in.ID, user, n);
        // Reaches the labels through GoodsLabelBill by bill number and bill type. Both are needed:
        // labels tied to another kind of bill under the same number keep their status.
        if (labels)
            tx.Exec(
                "update l set l.LabelStatus=3 from GoodsLabel l inner join GoodsLabelBill b on "
                "b.LabelNo=l.LabelNo "
                "where b.AccBillNo=? and b.AccBillType=?",
                in.ID, "仓库调出");
    });
    return Reply::Ok();
}

Reply WarehouseMoveOutPrintData(Request& r) {
    return TransferPrintData(r, "warehouse_moveout", sql::kWarehouseMoveoutPrintHeader,
                             services::GetBillKind("warehouse_moveout"), true);
}

}  // namespace httpsrv::vantoq::httppost
