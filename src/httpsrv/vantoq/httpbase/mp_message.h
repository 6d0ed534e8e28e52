#pragma once

// Mini-program messages about bills, sent through the SaaS API in its signed and enciphered
// request body.

#include <optional>
#include <string>
#include <string_view>

#include "zucommon/util/json.h"

namespace httpsrv::httputil {
class HttpLog;
}

namespace httpsrv::vantoq::httpbase {

inline constexpr std::string_view kSaasAppKey = "vantoq";
inline constexpr std::string_view kMsgTypeOutboundBill = "outbound_bill";
inline constexpr std::string_view kMsgTypeDistributeBill = "distribute_bill";
inline constexpr std::string_view kSendMessagePath = "vantoq/mpdorvel.send_message.s";
/// The SaaS API used when httpserver.sysserverapiurl is empty.
inline constexpr std::string_view kDefaultSaasApiUrl = "https://saas.vantoq.com/api/";
inline constexpr std::string_view kMissingBillIDText = "缺少单号参数";

/// The body of /vantoq/mpsendmessage.
struct MpSendMessageStruct {
    std::string MsgType;  // "outbound_bill" or "distribute_bill"; required
    std::string Provider;
    std::string BillID;
    std::string OpenID;
    std::string MpUserID;
};
void BindRecord(const zucommon::util::Json& value, MpSendMessageStruct& out);

/// SaasSrvReqBodyBts: the body the SaaS API takes for `request`: the ticket (the inner object
/// {appkey, request, timestamp} enciphered for httpserver.appid and httpserver.token), the
/// timestamp as text, the app key, the account id and a null request. Throws the configuration's
/// or the cipher's failure.
std::string SaasSrvReqBodyBts(const zucommon::util::Json& request);

/// The address messages are posted to: httpserver.sysserverapiurl (or kDefaultSaasApiUrl) and
/// kSendMessagePath with exactly one slash between them.
std::string MpSendMessageUrl();

/// The message request about a sale outbound bill (Delivery) or a distribution bill (Sorting), or
/// nothing when the bill does not exist. Throws kMissingBillIDText without `BillID`, and database
/// failures.
std::optional<zucommon::util::JsonObject> MpSendMessageRequestGetOutboundBill(std::string_view msg_type,
                                                                              std::string_view user_id,
                                                                              const MpSendMessageStruct& msg);
std::optional<zucommon::util::JsonObject> MpSendMessageRequestGetDistributeBill(
    std::string_view msg_type, std::string_view user_id, const MpSendMessageStruct& msg);

/// MpSendMessage: reads the bill of an "outbound_bill" or "distribute_bill" message and posts
/// its message to the SaaS API; any other type sends nothing. A bill that does not exist sends
/// nothing and fails with "出货单[<id>]不存在" or "配货单[<id>]不存在". With `log` set, a failure
/// is also written to that HTTP log as an error entry of POST /mpsendmessage. Throws the failure.
void MpSendMessage(std::string_view user_id, const MpSendMessageStruct& msg, httputil::HttpLog* log = nullptr);

}  // namespace httpsrv::vantoq::httpbase
