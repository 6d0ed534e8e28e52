/*
 * Serves the shop stocktaking bill by handing shop-specific settings to the shared stock-bill and
 * stocktaking routines. Add and set pass Form(), which names the accepted keys, the required ones
 * and the header writer, while the list passes List(). Get and print each bring their own SQL and
 * hand over ResolveShopName, which settles the shop's shown name and removes the helper field the
 * queries supply for it.
 */
#include "httpsrv/vantoq/httppost/post_shop_pdstock.h"

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/sql/shop_pdstock_get.h"
#include "httpsrv/vantoq/httppost/sql/shop_pdstock_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "zucommon/model/request.h"

namespace httpsrv::vantoq::httppost {
namespace {

constexpr std::string_view kPerm = "shop_pdstock";

void WriteHeader(common::dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    WritePdStockHeader(tx, id, in, add, "shop_id", "Customer_ID", 2);
}

// The shop shows its abbreviation where the site names customers so; read on every request.
void ResolveShopName(zucommon::util::JsonObject& bill) {
    // The lookup of _shop_abbrev throws when the key is absent, so each query whose bills come
    // through here has to select it.
    if (common::config::ReadConfig().custom.customer_abbrev_as_name)
        bill["shop_name"] = bill.at("_shop_abbrev");
    // The helper field goes whether or not the setting is on, so the two answers differ in the
    // value of shop_name and not in their keys.
    bill.erase("_shop_abbrev");
}

// Built on the first call and kept for the life of the process. The key list is static as well, so
// it lives as long as the form made from it, and add and set accept the same keys.
const StockBillForm& Form() {
    static const std::vector<std::string_view> keys = {"shop_id", "pdtype", "pdtimes", "bill_date",
                                                       "detail",  "remark", "state"};
    static const StockBillForm form{
        .kind = "shop_pdstock",
        .perm_id = kPerm,
        .add_keys = keys,
        .set_keys = keys,
        .required = {{"shop_id", kPdStockShopRequired}, {"detail", kPdStockLinesRequired}},
        .places = {{"shop_id", PlaceKind::kShop}},
        .write_header = WriteHeader};
    return form;
}

// Also built once. A column that is to be shown has to agree by name across the columns, the
// default items and the page columns.
const services::ListDef& List() {
    static const services::ListDef def = PdStockList({
        .api_name = "shop_pdstock.list",
        .procedure = "p_shop_pdstock_list",
        .columns = PdStockListColumns("shop_code", "店铺编号", "shop_name", "店铺名称"),
        .default_items = {"code", "shop_code", "shop_name", "pdtype_name", "pdtimes_name", "bill_date",
                          "audit_time", "quantity", "state", "state_text", "remark"},
        .filters = services::ShopPdStockListFilters(),
        .page_columns = {"code", "state", "pdtimes_name", "shop_code", "shop_name", "bill_date", "created_at",
                         "audit_time", "quantity", "amount", "state_code", "state_text", "print_times",
                         "remark"},
        .customer_abbrev_arg = true,
    });
    return def;
}

}  // namespace

Reply ShopPdStockList(Request& r) {
    return PdStockListReply(r, List());
}

Reply ShopPdStockGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    return StockBillGet(r, in, sql::kShopPdstockGet, services::GetBillKind(Form().kind), "", ResolveShopName);
}

Reply ShopPdStockAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply ShopPdStockSet(Request& r) {
    return StockBillSet(r, Form());
}

Reply ShopPdStockDel(Request& r) {
    return StockBillDel(r, Form().kind, kPerm);
}

Reply ShopPdStockState(Request& r) {
    return StockBillState(r, Form().kind, kPerm);
}

Reply ShopPdStockPrintData(Request& r) {
    // The same name hook as in the get, so a printed bill and a displayed one name the shop alike.
    return PdStockPrintData(r, kPerm, sql::kShopPdstockPrintHeader, services::GetBillKind(Form().kind),
                            PdStockAmount::kNumber, ResolveShopName);
}

}  // namespace httpsrv::vantoq::httppost
