#pragma once

#include <string>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kPermOneGoodsStock = "rpt_one_goods_stock";

/// Body of the one-goods matrices; each route reads its own keys.
struct OneGoodsMatrixReq {
    std::string goods_id;  // required
    std::string keywords;
    std::string stock_item_id;
    int stock_type = 0;
    int item_type = 0;
    int bill_type = 0;
    int shop_type = 0;
    int data_type = 0;
    bool sum_quantity = false;
    bool out_total = false;
};
void BindRecord(const zucommon::util::Json& value, OneGoodsMatrixReq& out);

/// /vantoq/one_goods_stock_v2.get: the stock of one goods by place, colour and size, as one of the
/// ERP's three stock measures gives it for the warehouses and customers the user may see.
Reply OneGoodsStockV2Get(Request& r);
/// /vantoq/one_goods_wholesales.get: audited wholesale deliveries less customer returns, by customer.
Reply OneGoodsWholeSalesGet(Request& r);
/// /vantoq/one_goods_purchase.get: audited purchase receipts less purchase returns, by supplier.
Reply OneGoodsPurchaseGet(Request& r);
/// /vantoq/one_goods_sales.get: audited retail sales, by shop.
Reply OneGoodsSalesGet(Request& r);
/// /vantoq/one_goods_stock.get: the stored stock of warehouses and shops, the places chosen by the
/// user's rules of rpt_one_goods_stock.
Reply OneGoodsStockGet(Request& r);

}  // namespace httpsrv::vantoq::httppost
