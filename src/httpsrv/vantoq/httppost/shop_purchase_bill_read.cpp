// The lists and reads of the shop purchase receipts and returns: two entries of the
// first-generation list, and the get through the shared stock bill read.

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/post_shop_purchase_inbound.h"
#include "httpsrv/vantoq/httppost/post_shop_purchase_outbound_return.h"
#include "httpsrv/vantoq/httppost/sql/shop_purchase_inbound_get.h"
#include "httpsrv/vantoq/httppost/sql/shop_purchase_outbound_return_get.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/bill_attachment.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"

namespace httpsrv::vantoq::httppost {
namespace {

using zucommon::util::Json;

// Both lists show the same eight fields; just the titles of the shop and of the state differ
// between receipt and return.
services::RptFieldMap Columns(std::string_view shop_title, std::string_view state_title) {
    services::RptFieldMap m;
    // The first pair spells out its type so that the braced pairs after it can convert to it.
    for (const auto& [field, title] : {std::pair<std::string_view, std::string_view>{"code", "单据编号"},
                                       {"shop_name", shop_title},
                                       {"supplier_name", "供应商名称"},
                                       {"bill_date", "业务日期"},
                                       {"quantity", "出货数量"},
                                       {"amount", "结算金额"},
                                       {"state", state_title},
                                       {"created_at", "创建日期"}}) {
        services::RptFieldDef d;
        d["title"] = title;
        d["field"] = field;
        m.emplace(std::string(field), std::move(d));
    }
    return m;
}

// Fills in what the two lists share on top of the caller's definition. `money` is the one column
// that differs, paid_money for receipts and received_money for returns; it is fetched with the
// page but has no title in Columns.
services::ListDef ShopPurchaseList(services::ListDef def, std::string_view money) {
    def.perm_id = "";
    def.mode = services::ListMode::kFirstGeneration;
    def.page_columns = {"rptid",     "id",         "ordidx", "code",     "shop_name", "supplier_name",
                        "bill_date", "created_at", "state",  "quantity", "amount",    std::string(money)};
    def.period = services::ListPeriod::kBill;
    def.customer_abbrev_arg = true;
    // The permission for amounts is derived from the API name by cutting at the dot:
    // shop_purchase_inbound.list gives shop_purchase_inbound_list. Renaming the API therefore
    // renames the permission too.
    def.amount.perm_ids = {def.api_name.substr(0, def.api_name.find('.')) + "_list"};
    // The callers' default items leave amount out; it is named here apart, with quantity as the
    // item it follows.
    def.amount.items = {"amount"};
    def.amount.items_after = "quantity";
    def.amount.money_fields = {"amount", std::string(money)};
    return def;
}

const services::ListDef& ReceiptList() {
    static const services::ListDef def =
        ShopPurchaseList({.api_name = "shop_purchase_inbound.list",
                          .procedure = "p_shop_purchase_inbound_list",
                          .columns = Columns("收货店铺", "审核状态"),
                          .default_items = {"code", "shop_name", "supplier_name", "state", "bill_date",
                                            "quantity", "created_at"},
                          .filters = services::ShopPurchaseInboundListFilters()},
                         "paid_money");
    return def;
}

// Unlike the receipts, the default items here do not include state, though Columns still defines
// it.
const services::ListDef& ReturnList() {
    static const services::ListDef def = ShopPurchaseList(
        {.api_name = "shop_purchase_outbound_return.list",
         .procedure = "p_shop_purchase_outbound_return_list",
         .columns = Columns("退货店铺", "退货状态"),
         .default_items = {"code", "shop_name", "supplier_name", "bill_date", "quantity", "created_at"},
         .filters = services::ShopPurchaseOutboundReturnListFilters()},
        "received_money");
    return def;
}

// The shop shows its short name where the site names customers so.
void ShopName(zucommon::util::JsonObject& bill) {
    // The copy must come before the erase. With the setting off the full name stays, and the
    // abbreviation is removed from the reply either way.
    if (common::config::ReadConfig().custom.customer_abbrev_as_name) bill["shop_name"] = bill["shop_abbrev"];
    bill.erase("shop_abbrev");
}

// Reads either kind of bill through the shared stock bill read, which gets ShopName as its hook,
// then cuts the result down and adds the attachments. `kind` has to be a registered bill kind and
// fit `header_sql`, as it also selects the attachment type.
Reply ShopPurchaseGet(Request& r, std::string_view kind, std::string_view header_sql) {
    const auto in = r.Bind<zucommon::model::GetData>();
    auto bill = StockBillRead(r, in, header_sql, services::GetBillKind(kind), "UnitPrice", ShopName);
    // The entry screen shows the cells alone: no size classes or column positions.
    bill.erase("size_count");
    bill.erase("sizes");
    // The detail is nested: each line carries its own detail array of cells, so the size fields
    // are removed at two levels.
    for (auto& line : bill["detail"].as_array()) {
        line.as_object().erase("size_group_id");
        for (auto& cell : line.as_object()["detail"].as_array())
            cell.as_object().erase("size_ordidx");
    }
    // The id is copied out as a string of its own, taken from the bill that was read and not from
    // the request.
    const std::string id(bill.at("id").as_string());
    bill["attachments"] =
        services::GetBillAttachments(r.Db(), services::GetBillKind(kind).attachment_type, id);
    return Reply::Ok(Json(std::move(bill)));
}

}  // namespace

Reply ShopPurchaseInboundList(Request& r) {
    return ListReply(r, ReceiptList());
}

Reply ShopPurchaseOutboundReturnList(Request& r) {
    return ListReply(r, ReturnList());
}

Reply ShopPurchaseInboundGet(Request& r) {
    return ShopPurchaseGet(r, "shop_purchase_receipt", sql::kShopPurchaseInboundGet);
}

Reply ShopPurchaseOutboundReturnGet(Request& r) {
    return ShopPurchaseGet(r, "shop_purchase_return", sql::kShopPurchaseOutboundReturnGet);
}

}  // namespace httpsrv::vantoq::httppost
