/*
 * Adapts the shared stock bill code to the bill that books gains and losses of a shop. Each
 * handler passes on the request with this bill's permission, kind, SQL text or form, and the
 * shared functions do the work. Adding and changing use the same form, which calls back
 * WriteHeader to store the header.
 */
#include "httpsrv/vantoq/httppost/stock/post_shop_balance.h"

#include "httpsrv/vantoq/httppost/stock/balance_bill.h"
#include "httpsrv/vantoq/httppost/stock/sql/shop_balance_get.h"
#include "httpsrv/vantoq/httppost/stock/sql/shop_balance_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "zucommon/model/request.h"

namespace httpsrv::vantoq::httppost::stock {
namespace {

// One text serves as permission id and as bill kind, so changing it affects both lookups.
constexpr std::string_view kPerm = "shop_balance";

// The client's shop_id is stored in Customer_ID, and 2 is the balance type of shop bills.
void WriteHeader(common::dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
    WriteBalanceHeader(tx, id, in, add, "shop_id", "Customer_ID", 2);
}

const StockBillForm& Form() {
    // Adding and changing accept the same five keys; shop_id and detail must also be filled, each
    // with its own message when missing.
    static const std::vector<std::string_view> keys = {"shop_id", "bill_date", "detail", "remark", "state"};
    static const StockBillForm form{
        .kind = kPerm,
        .perm_id = kPerm,
        .add_keys = keys,
        .set_keys = keys,
        .required = {{"shop_id", kShopBalanceShopRequired}, {"detail", kBalanceLinesRequired}},
        .places = {{"shop_id", PlaceKind::kShop}},
        .write_header = WriteHeader};
    return form;
}

const services::ListDef& List() {
    static const services::ListDef def =
        BalanceList("shop_balance.list", "p_shop_balance_list", "shop_code", "店铺编号", "shop_name",
                    "店铺名称", services::ShopBalanceListFilters());
    return def;
}

}  // namespace

Reply ShopBalanceList(Request& r) {
    return ListReply(r, List());
}

Reply ShopBalanceGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    return StockBillGet(r, in, sql::kShopBalanceGet, services::GetBillKind(kPerm), "");
}

Reply ShopBalanceAdd(Request& r) {
    return StockBillAdd(r, Form());
}

Reply ShopBalanceSet(Request& r) {
    return StockBillSet(r, Form());
}

Reply ShopBalanceDel(Request& r) {
    return StockBillDel(r, kPerm, kPerm);
}

Reply ShopBalanceState(Request& r) {
    return StockBillState(r, kPerm, kPerm);
}

Reply ShopBalancePrintData(Request& r) {
    return PdStockPrintData(r, kPerm, sql::kShopBalancePrintHeader, services::GetBillKind(kPerm),
                            PdStockAmount::kText);
}

}  // namespace httpsrv::vantoq::httppost::stock
