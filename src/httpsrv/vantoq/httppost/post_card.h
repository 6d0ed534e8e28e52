#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kInvalidClassNameText = "无效的class_name参数";

/// Body of /vip_total_data.card.
struct CardVipTotalRequest {
    std::string DateType;
    std::string BeginDate;
    std::string EndDate;
};
void BindRecord(const zucommon::util::Json& value, CardVipTotalRequest& out);

/// Body of /goods_class_sales_data.card.
struct CardGoodsClassSalesRequest {
    std::string ClassName;  // "brand" or "category"
    std::vector<std::string> ClassIDs;
    std::string AppID;
    std::string DateType;
    std::string SumType;
    int ShopMode = 0;
    std::string BeginDate;
    std::string EndDate;
};
void BindRecord(const zucommon::util::Json& value, CardGoodsClassSalesRequest& out);

/// Body of /goods_stock_data.card.
struct CardGoodsStockRequest {
    std::string ClassName;
    std::vector<std::string> ClassIDs;
    std::string AppID;
};
void BindRecord(const zucommon::util::Json& value, CardGoodsStockRequest& out);

/// /vantoq/sales_total_data.card: today's and this month's posted wholesale deliveries with the
/// card's layout.
Reply CardSalesTotalData(Request& r);
/// /vantoq/vip_total_data.card: the retail members of a period.
Reply CardVipTotalData(Request& r);
/// /vantoq/goods_class_sales_data.card: retail sales by brand or category against the previous
/// period and the same period a year earlier.
Reply CardGoodsClassSalesData(Request& r);
/// /vantoq/goods_stock_data.card: the stock of open warehouses and shops.
Reply CardGoodsStockData(Request& r);
/// /vantoq/goods_stock_warning.card: stock below and above the alert limits.
Reply CardGoodsStockWarning(Request& r);

}  // namespace httpsrv::vantoq::httppost
