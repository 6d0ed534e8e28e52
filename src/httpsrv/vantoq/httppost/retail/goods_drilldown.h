#pragma once

// What the two drill-downs of the goods retail-sales detail report share: their request, the
// check that the run is the caller's, the goods' head row and the bill-level table's name.

#include <optional>
#include <string>
#include <string_view>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::retail {

struct RptGoodsRetailsalesDetailsReq {
    std::string ID;
    std::string RptTag;
};
void BindRecord(const zucommon::util::Json& value, RptGoodsRetailsalesDetailsReq& out);

/// The head row of the goods of `in` (v_goods), nullopt when the view lacks it. Before that: the
/// tag must pass CheckRptTag ("Rpttag不能包含特殊字符") and name a run of the caller's
/// ("报表数据不存在或已过期，请重新查询").
std::optional<zucommon::util::JsonObject> DrilldownHead(Request& r, const RptGoodsRetailsalesDetailsReq& in);

/// One drill-down: binds the request, reads the head row (no data when the goods is unknown), then
/// in one transaction turns the colour rows of the goods' lines in the run's bill-level table
/// (`columns` of `from`, which joins vn_CheckGoods b) into cells (services::SizePivot) and puts
/// the rows of `cells_select` (with "{cells}" for the cell table) under `detail`.
Reply DrilldownReply(Request& r, std::string_view columns, std::string_view from,
                     std::string_view cells_select);

}  // namespace httpsrv::vantoq::httppost::retail
