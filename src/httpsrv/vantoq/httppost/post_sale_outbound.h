#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kOutboundWarehouseRequired = "出货仓库不能为空";
inline constexpr std::string_view kOutboundCustomerRequired = "收货客户不能为空";
inline constexpr std::string_view kOutboundDetailRequired = "出货明细不能为空";
inline constexpr std::string_view kDistributeUsedPrefix = "此配货单已经被出货单[";
inline constexpr std::string_view kDistributeUsedSuffix = "]引用，不能被重复引用";
inline constexpr std::string_view kRetailPostedReceipts = "仓库零售方式下存在关联销售出库单的审核收款单[";
inline constexpr std::string_view kRetailPostedFees = "仓库零售方式下存在关联销售出库单的审核应收费用单[";
inline constexpr std::string_view kRetailNoFeeLines = "仓库零售方式不支持抹零和快递费";
inline constexpr std::string_view kRetailModeLog = "仓库零售方式";
inline constexpr std::string_view kNotAuditedText = "未审核";

/// /sale_outbound.list and /company_sale_outbound.list.
Reply SaleOutboundList(Request& r);
/// The .add, .set and .del paths of both families.
Reply SaleOutboundAdd(Request& r);
Reply SaleOutboundSet(Request& r);
Reply SaleOutboundDel(Request& r);
/// The .state paths: audit only.
Reply SaleOutboundState(Request& r);
/// The .get paths; signed bill viewers may read without a session.
Reply SaleOutboundGet(Request& r);
/// The .print_data paths and the print counter /sale_outbound.print.
Reply SaleOutboundPrintData(Request& r);
Reply SaleOutboundPrint(Request& r);
/// /goods_last_sale_outbound_info.get.
Reply GoodsLastSaleOutboundInfoGet(Request& r);

}  // namespace httpsrv::vantoq::httppost
