#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

/// Body of /pfboss.home.
struct pfBossHomeReqStruct {
    std::string BeginDate;  // required, year-month-day
    std::string EndDate;    // required
    std::string GoodsID;
    std::string RegionID;
    std::string WarehouseID;
    std::string CustomerID;
    std::string SupplierID;
    std::vector<std::string> DataNames;  // accepted, not used
};
void BindRecord(const zucommon::util::Json& value, pfBossHomeReqStruct& out);

/// One figure of a card.
struct BossCardItem {
    std::string label;
    zucommon::util::Json value;
    std::string url;
    std::optional<zucommon::util::JsonObject> v2params;
    bool ignore_date_filter = false;
};

/// One card of the boss home.
struct BossCard {
    std::string label;
    std::string icon;
    std::optional<std::string> url;
    std::optional<std::string> urlIcon;
    std::vector<BossCardItem> children;
};

zucommon::util::JsonObject ToJson(const BossCard& card);

/// The customers a sales card sums.
enum class SalesScope { kAll, kRetail, kWholesale };

/// What every card builder is given: the request and the signed-in user.
struct BossHomeArgs {
    const pfBossHomeReqStruct& in;
    std::string user_id;
};

BossCard pfBossHomeSalesInfo(::common::dbutil::Session& db, const BossHomeArgs& a, bool show_cost,
                             SalesScope scope);
BossCard pfBossHomeCustomerInfo(::common::dbutil::Session& db, const BossHomeArgs& a);
BossCard pfBossHomeOrderInfo(::common::dbutil::Session& db, const BossHomeArgs& a);
BossCard pfBossHomeGoodsInfo(::common::dbutil::Session& db, const BossHomeArgs& a);
BossCard pfBossHomePurchaseInfo(::common::dbutil::Session& db, const BossHomeArgs& a);
BossCard pfBossHomeSupplierInfo(::common::dbutil::Session& db, const BossHomeArgs& a);
BossCard pfBossHomeStockInfo(::common::dbutil::Session& db, const BossHomeArgs& a, bool show_cost);

/// /vantoq/pfboss.home: the cards of the wholesale boss home for a period.
Reply PfBossHome(Request& r);

}  // namespace httpsrv::vantoq::httppost
