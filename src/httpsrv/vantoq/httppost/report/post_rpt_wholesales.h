#pragma once

// The wholesale customer analysis, the sale and return bill lists (paged reports with a goods
// preview per bill), the colour x size detail of one listed bill, and the goods track across the
// wholesale bills with the colour x size lines of one goods on one bill.

#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

inline constexpr std::string_view kInvalidBillTypeText = "无效单据类型";

/// Body of the goods track's detail: one goods of one bill of a kind ("出货" or "退货").
struct GoodsTrackDetailRequest {
    std::string GoodsID;
    std::string BillID;
    std::string BillType;
};
void BindRecord(const zucommon::util::Json& value, GoodsTrackDetailRequest& out);

Reply RptWholesalesAnalyseList(Request& r);
Reply RptWholesalesBillList(Request& r);
Reply RptWholesalesReturnBillList(Request& r);
Reply RptWholesalesBillDetailGet(Request& r);
Reply RptWholesalesReturnBillDetailGet(Request& r);
Reply RptWholesalesBillGoodsTrackList(Request& r);
Reply RptWholesalesBillGoodsTrackDetail(Request& r);

}  // namespace httpsrv::vantoq::httppost::report
