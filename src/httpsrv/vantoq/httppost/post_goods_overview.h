#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

/// Body of /goods.overview and /pfgoods.overview.
struct GoodsOverviewReq {
    std::string id;  // required
    std::string perm_id;
};
void BindRecord(const zucommon::util::Json& value, GoodsOverviewReq& out);

/// Body of /goods.overview and /pfgoods.overview.retail.
struct GoodsOverviewRetailReq {
    std::string goods_id;  // required
    std::vector<std::string> customers;
    std::optional<zucommon::util::JsonObject> date_range;  // empty when absent
};
void BindRecord(const zucommon::util::Json& value, GoodsOverviewRetailReq& out);

/// /vantoq/goods.overview.retail: the goods' retail sales of a period and of all time, their
/// trend and colour x size.
Reply GoodsOverviewRetail(Request& r);

/// Body of /goods_overview_pfsum.get.
struct GoodsOverviewPfsumReq {
    std::string goods_id;  // required
    std::string keywords;
};
void BindRecord(const zucommon::util::Json& value, GoodsOverviewPfsumReq& out);

/// /vantoq/goods.overview.retail.vip.detail: the members who bought the goods, paged on the report
/// runner.
Reply GoodsOverviewRetailVipDetail(Request& r);
/// /vantoq/goods_overview_pfsum.get: the wholesale customers of the goods with deliveries, repeat
/// deliveries, returns and the last price.
Reply GoodsOverviewPfsumGet(Request& r);

/// /vantoq/goods.overview: the goods card with its stock, retail, purchase and wholesale figures
/// over the places the user may see.
Reply GoodsOverview(Request& r);

}  // namespace httpsrv::vantoq::httppost
