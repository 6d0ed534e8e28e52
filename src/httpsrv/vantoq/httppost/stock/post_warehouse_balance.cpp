/*
 * Serves the warehouse's gain/loss bill by handing each request to the shared stock-bill handlers
 * together with this kind's settings. Saves run through Form(), whose WriteHeader is called back
 * inside the shared write; lists run List() and then put the described columns in the client's
 * order. The one name kPerm picks the bill kind, the permission and the print setting, so a change
 * to it moves all three together.
 */
#include "httpsrv/vantoq/httppost/stock/post_warehouse_balance.h"

#include <map>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/stock/balance_bill.h"
#include "httpsrv/vantoq/httppost/stock/sql/warehouse_balance_get.h"
#include "httpsrv/vantoq/httppost/stock/sql/warehouse_balance_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "services/price_payway.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::stock {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr std::string_view kPerm = "warehouse_balance";

// The shared save calls this through Form() for both adds and sets, with `add` telling them apart.
// The fixed warehouse column and type 1 keep these bills apart from the other bills in the same
// table.
void WriteHeader(common::dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    WriteBalanceHeader(tx, id, in, add, "warehouse_id", "Warehouse_No", 1);
}

// Built on the first call and kept for the life of the process, so the handlers can take it by
// reference. Add and set accept the same keys; a key outside this list is dropped before the save
// reads it.
const StockBillForm& Form() {
    static const std::vector<std::string_view> keys = {"warehouse_id", "bill_date", "detail", "remark",
                                                       "state"};
    static const StockBillForm form{
        .kind = kPerm,
        .perm_id = kPerm,
        .add_keys = keys,
        .set_keys = keys,
        .required = {{"warehouse_id", kWarehouseBalanceWarehouseRequired}, {"detail", kBalanceLinesRequired}},
        .places = {{"warehouse_id", PlaceKind::kWarehouse}},
        .write_header = WriteHeader};
    return form;
}

const services::ListDef& List() {
    static const services::ListDef def =
        BalanceList("warehouse_balance.list", "p_warehouse_balance_list", "warehouse_code", "仓库编号",
                    "warehouse_name", "仓库名称", services::WarehouseBalanceListFilters());
    return def;
}

// The pay ways are described for a client that asks for them; the report holds no such column.
// A new run's columns in the order the client asked for them, pay ways included.
void DescribeAsked(JsonObject& extra, const std::vector<std::string>& asked,
                   const std::vector<std::string>& payways) {
    Json* columns = extra.if_contains("columns");
    if (!columns || !columns->is_array() || asked.empty()) return;
    // emplace keeps the first entry for a name, so a column the report already describes wins over
    // a pay way of the same name.
    std::map<std::string, Json, std::less<>> described;
    for (const Json& c : columns->as_array())
        if (const Json* f = c.is_object() ? c.as_object().if_contains("field") : nullptr; f && f->is_string())
            described.emplace(std::string(f->as_string()), c);
    for (const std::string& payway : payways) {
        JsonObject d;
        d["field"] = payway;
        d["title"] = payway;
        d["numeric"] = true;
        d["fixedWidth"] = 100;
        described.emplace(payway, Json(std::move(d)));
    }
    JsonArray out;
    // With asked = {"b", "x", "a"} and only a and b described, the reply holds b, then a; a name
    // nobody describes is dropped.
    for (const std::string& field : asked)
        if (const auto it = described.find(field); it != described.end()) out.push_back(it->second);
    *columns = Json(std::move(out));
}

}  // namespace

Reply WarehouseBalanceList(Request& r) {
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    auto page = services::RunList(r.Db(), in, r.UserID(), List(), services::PageRows::kBody);
    // The pay ways are queried only when the reply has columns to describe.
    if (page.extra.contains("columns"))
        DescribeAsked(page.extra, in.OutFields, services::GetPaywayList(r.Db()));
    return PageReply(std::move(page));
}

Reply WarehouseBalanceGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    // The empty price column makes the shared read set master_price for the lines instead of
    // naming a price column of the bill.
    return StockBillGet(r, in, sql::kWarehouseBalanceGet, services::GetBillKind(kPerm), "");
}

Reply WarehouseBalanceAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply WarehouseBalanceSet(Request& r) {
    return StockBillSet(r, Form());
}

Reply WarehouseBalanceDel(Request& r) {
    return StockBillDel(r, kPerm, kPerm);
}

Reply WarehouseBalanceState(Request& r) {
    return StockBillState(r, kPerm, kPerm);
}

Reply WarehouseBalancePrintData(Request& r) {
    return PdStockPrintData(r, kPerm, sql::kWarehouseBalancePrintHeader, services::GetBillKind(kPerm),
                            PdStockAmount::kText);
}

}  // namespace httpsrv::vantoq::httppost::stock
