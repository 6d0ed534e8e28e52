/*
 * Declares the handlers for single warehouse records, with the id of the warehouse right and the
 * texts that refuse a request.
 */
#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

inline constexpr std::string_view kPermWarehouse = "warehouse";
inline constexpr std::string_view kWarehouseNotFoundText = "仓库信息不存在";
// Refuses a delete; the next text refuses a change of code.
inline constexpr std::string_view kWarehouseInUseText = "仓库已经被使用，不能被删除";
inline constexpr std::string_view kWarehouseRenamedInUseText = "仓库已经被使用，不能修改仓库编号";

Reply WarehouseGet(Request& r);
Reply WarehouseAdd(Request& r);
Reply WarehouseSet(Request& r);
Reply WarehouseDel(Request& r);
Reply WarehouseState(Request& r);
Reply WarehouseSome(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
