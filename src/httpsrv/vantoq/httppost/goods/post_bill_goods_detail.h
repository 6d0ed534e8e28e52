#pragma once

#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq::httppost::goods {

inline constexpr std::string_view kSizeGroupMissing = "尺码组不存在，请检查货品数据是否完整";
inline constexpr std::string_view kNotImplemented = "未实现";

/// Body of /bill_goods_detail.get (all required).
struct BillGoodsDetailRequest {
    std::string BillCode;
    std::string BillType;  // "pureceipt" or "pureturn"
    std::string GoodsID;
};
void BindRecord(const zucommon::util::Json& value, BillGoodsDetailRequest& out);

/// /vantoq/bill_goods_detail.get: one goods of a receipt or purchase return bill with its sizes and
/// its quantities per colour and size.
Reply BillGoodsDetailGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::goods
