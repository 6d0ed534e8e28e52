/*
 * Serves the stocktaking bill of a warehouse, which records counts and moves no stock. The work is
 * done by the shared stock-bill and stocktaking functions; the code here supplies what is
 * particular to a warehouse: the key and column of the place, the list procedure, the SQL texts
 * and the permission name. The form and the list definition are built once and only read after
 * that.
 */
#include "httpsrv/vantoq/httppost/post_warehouse_pdstock.h"

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/post_shop_pdstock.h"
#include "httpsrv/vantoq/httppost/sql/warehouse_pdstock_get.h"
#include "httpsrv/vantoq/httppost/sql/warehouse_pdstock_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "zucommon/model/request.h"

namespace httpsrv::vantoq::httppost {
namespace {

constexpr std::string_view kPerm = "warehouse_pdstock";

// Fits the shared header writer to the signature the form expects, which has no room for the last
// three arguments: the client's key, the column it is stored in and the 1 that marks a warehouse
// bill, the Type of PdStock.
void WriteHeader(common::dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    WritePdStockHeader(tx, id, in, add, "warehouse_id", "Warehouse_No", 1);
}

// One key list serves add and set, so a field accepted at entry can also be changed later. Unlike
// the transfer bills, this form names no closing_key and leaves that member at its default.
const StockBillForm& Form() {
    static const std::vector<std::string_view> keys = {"warehouse_id", "pdtype", "pdtimes", "bill_date",
                                                       "detail",       "remark", "state"};
    static const StockBillForm form{
        .kind = "warehouse_pdstock",
        .perm_id = kPerm,
        .add_keys = keys,
        .set_keys = keys,
        .required = {{"warehouse_id", kPdStockWarehouseRequired}, {"detail", kPdStockLinesRequired}},
        .places = {{"warehouse_id", PlaceKind::kWarehouse}},
        .write_header = WriteHeader};
    return form;
}

// The place columns are passed in as names and titles, so the shared column set can be used for a
// warehouse. Their names must match those in default_items and page_columns.
const services::ListDef& List() {
    static const services::ListDef def = PdStockList({
        .api_name = "warehouse_pdstock.list",
        .procedure = "p_warehouse_pdstock_list",
        .columns = PdStockListColumns("warehouse_code", "仓库编号", "warehouse_name", "仓库名称"),
        .default_items = {"code", "warehouse_code", "warehouse_name", "pdtype_name", "pdtimes_name",
                          "bill_date", "audit_time", "quantity", "state", "state_text", "remark"},
        .filters = services::WarehousePdStockListFilters(),
        .page_columns = {"code", "state", "pdtimes_name", "warehouse_code", "warehouse_name", "bill_date",
                         "created_at", "audit_time", "quantity", "amount", "state_code", "state_text",
                         "print_times", "remark"},
    });
    return def;
}

}  // namespace

Reply WarehousePdStockList(Request& r) {
    return PdStockListReply(r, List());
}

Reply WarehousePdStockGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    return StockBillGet(r, in, sql::kWarehousePdstockGet, services::GetBillKind(Form().kind), "");
}

Reply WarehousePdStockAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply WarehousePdStockSet(Request& r) {
    return StockBillSet(r, Form());
}

Reply WarehousePdStockDel(Request& r) {
    return StockBillDel(r, Form().kind, kPerm);
}

// Auditing needs no step beyond the shared one, as there is no stock to book.
Reply WarehousePdStockState(Request& r) {
    return StockBillState(r, Form().kind, kPerm);
}

Reply WarehousePdStockPrintData(Request& r) {
    return PdStockPrintData(r, kPerm, sql::kWarehousePdstockPrintHeader, services::GetBillKind(Form().kind),
                            PdStockAmount::kText);
}

}  // namespace httpsrv::vantoq::httppost
