/*
 * Declares the request handlers for customer address records, each turning a Request into a Reply,
 * together with the text for an address that does not exist.
 */
#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::basic {

inline constexpr std::string_view kAddressNotFoundText = "客户地址信息不存在";

Reply CustomerAddressList(Request& r);
Reply CustomerAddressUIGet(Request& r);
Reply CustomerAddressDetailUIGet(Request& r);
Reply CustomerAddressGet(Request& r);
Reply CustomerAddressAdd(Request& r);
Reply CustomerAddressSet(Request& r);
Reply CustomerAddressDel(Request& r);

}  // namespace httpsrv::vantoq::httppost::basic
