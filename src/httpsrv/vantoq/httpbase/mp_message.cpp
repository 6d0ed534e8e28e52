/*
 * Turns one bill message into a POST to the SaaS API. MpSendMessage wraps Send for logging; Send
 * picks the bill source by message type and has ReadBill query the bill and build the request
 * object. Only when that object exists is it enciphered by SaasSrvReqBodyBts and posted to the
 * address from MpSendMessageUrl, so a missing bill fails before anything is sent. Nothing is kept
 * between calls; the configuration is asked for again for each body and address.
 */
#include "httpsrv/vantoq/httpbase/mp_message.h"

#include <chrono>

#include "common/config/config.h"
#include "common/dbutil/orm.h"
#include "httpsrv/httputil/http_log.h"
#include "httpsrv/httputil/http_request.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httpbase {

namespace {

using zucommon::util::Json;
using zucommon::util::JsonObject;

// One row per bill reader: the ERP table, its number and date columns and the message title.
struct BillSource {
    // Takes one `?`, the bill number, and must name its columns customer_id, bill_date and remark,
    // because ReadBill fetches them by those names.
    std::string_view sql;
    // Shown to the customer as `thing1` and reused by Send in its error text for a missing bill.
    std::string_view title;
};

// Style 120 cut to ten characters leaves the date alone: 2024-03-05 14:30:00 becomes 2024-03-05.
// The rtrim drops the padding a fixed-width id column would add.
constexpr BillSource kOutbound{
    "select rtrim(Customer_ID) customer_id, convert(varchar(10), Delivery_Date, 120) bill_date, remark "
    "from Delivery where DeliveryID = ?",
    "出货单"};
constexpr BillSource kDistribute{
    "select rtrim(Customer_ID) customer_id, convert(varchar(10), Sorting_Date, 120) bill_date, remark "
    "from Sorting where SortingID = ?",
    "配货单"};

// Wraps a template field in its own object, so "A1" becomes {"value":"A1"}.
JsonObject Value(std::string text) {
    JsonObject o;
    o["value"] = std::move(text);
    return o;
}

// An empty result means the query found no row; an empty bill number throws before the database is
// touched.
std::optional<JsonObject> ReadBill(const BillSource& source, std::string_view msg_type,
                                   const MpSendMessageStruct& msg) {
    if (msg.BillID.empty()) throw zucommon::util::Error(std::string(kMissingBillIDText));
    const auto rows = common::dbutil::OpenOrmDBBase().Query(source.sql, msg.BillID);
    if (rows.empty()) return std::nullopt;
    const auto row = rows[0];
    std::string remark = row.Text("remark");
    if (remark.empty()) remark = " ";  // the template refuses an empty value

    // Keys in byte order, as the SaaS side has always received them.
    JsonObject data;
    data["character_string2"] = Value(msg.BillID);
    data["thing1"] = Value(std::string(source.title));
    data["thing5"] = Value(std::move(remark));
    data["time4"] = Value(row.Text("bill_date"));
    JsonObject request;
    request["item_id"] = row.Text("customer_id");
    request["item_type"] = 0;
    request["msg_data"] = std::move(data);
    request["msg_type"] = msg_type;
    // Bill B7 of type outbound_bill gives "/pages/bill/detail?id=B7&type=outbound_bill".
    request["page"] = "/pages/bill/detail?id=" + msg.BillID + "&type=" + std::string(msg_type);
    return request;
}

void Send(std::string_view user_id, const MpSendMessageStruct& msg) {
    // Set in the same branch as `request`, so the error text below can dereference it: a type
    // matching neither branch has returned by then.
    const BillSource* source = nullptr;
    std::optional<JsonObject> request;
    if (msg.MsgType == kMsgTypeOutboundBill) {
        source = &kOutbound;
        request = MpSendMessageRequestGetOutboundBill(msg.MsgType, user_id, msg);
    } else if (msg.MsgType == kMsgTypeDistributeBill) {
        source = &kDistribute;
        request = MpSendMessageRequestGetDistributeBill(msg.MsgType, user_id, msg);
    } else {
        return;
    }
    // A message about a bill that is not there would reach the customer empty.
    if (!request) throw zucommon::util::Error(std::string(source->title) + "[" + zucommon::util::ShownValue(msg.BillID) +
                                                   "]不存在");
    httputil::HttpJsonPost(MpSendMessageUrl(), SaasSrvReqBodyBts(Json(std::move(*request))));
}

}  // namespace

// Only msg_type is marked as required here; ReadBill does its own check for an empty bill number.
void BindRecord(const Json& value, MpSendMessageStruct& out) {
    zucommon::model::RecordReader r(value, "MpSendMessageStruct");
    r.Text("MsgType", "msg_type", out.MsgType, zucommon::model::Need::kRequired);
    r.Text("Provider", "provider", out.Provider);
    r.Text("BillID", "bill_id", out.BillID);
    r.Text("OpenID", "openid", out.OpenID);
    r.Text("MpUserID", "mpuser_id", out.MpUserID);
    r.Finish();
}

std::string SaasSrvReqBodyBts(const Json& request) {
    const auto& server = common::config::ReadConfig().httpServer;
    // Read once, so that the number inside the ticket and the text beside it are the same second.
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    JsonObject inner;
    inner["appkey"] = kSaasAppKey;
    inner["request"] = request;
    inner["timestamp"] = now;

    zucommon::model::OpenApiRequest body;
    body.Ticket =
        zucommon::util::AesBase64EncodeForAccount(zucommon::util::ToJson(inner), server.appid, server.token);
    body.Timestamp = std::to_string(now);
    body.Appkey = kSaasAppKey;
    // The appid also goes into the enciphering of the ticket, so both must come from the same
    // configuration.
    body.AccountID = server.appid;
    return zucommon::util::ToJson(zucommon::model::ToJson(body));
}

std::string MpSendMessageUrl() {
    std::string base = common::config::ReadConfig().httpServer.sysserverapiurl;
    if (base.empty()) base = kDefaultSaasApiUrl;
    // The default address ends in a slash too. A base ending in "api//" loses both, and the empty
    // check keeps back() off an empty string.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/" + std::string(kSendMessagePath);
}

std::optional<JsonObject> MpSendMessageRequestGetOutboundBill(std::string_view msg_type, std::string_view,
                                                              const MpSendMessageStruct& msg) {
    return ReadBill(kOutbound, msg_type, msg);
}

std::optional<JsonObject> MpSendMessageRequestGetDistributeBill(std::string_view msg_type, std::string_view,
                                                                const MpSendMessageStruct& msg) {
    return ReadBill(kDistribute, msg_type, msg);
}

void MpSendMessage(std::string_view user_id, const MpSendMessageStruct& msg, httputil::HttpLog* log) {
    try {
        Send(user_id, msg);
    } catch (const zucommon::util::Error& e) {
        // Only this error type is logged; the bare rethrow passes the original exception on
        // unchanged.
        if (log != nullptr) log->Error(500, "POST", "/mpsendmessage", e.what());
        throw;
    }
}

}  // namespace httpsrv::vantoq::httpbase
