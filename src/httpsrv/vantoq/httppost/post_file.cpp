/*
 * Handles uploads, the client's settings, template views and mini-program messages. An upload is
 * saved to disk first and registered second, and the saved file is removed again when registering
 * fails. The settings reply is put together from the configuration on each call, with empty lists
 * sent as null. A view renders a template with the caller's own data plus a print time, and a
 * message is sent on under the session's user id.
 */
#include "httpsrv/vantoq/httppost/post_file.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/config/config.h"
#include "httpsrv/srvbase/tpl_file.h"
#include "httpsrv/vantoq/httpbase/mp_message.h"
#include "httpsrv/vantoq/httppost/upload_file.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq::httppost {

namespace {

using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

struct CustomViewRequest {
    std::string TplFileName;
    JsonObject Data;
};

// An empty list becomes null and not [], while a list holding a and b becomes ["a","b"]; a client
// has to accept both shapes.
Json ListOrNull(const std::vector<std::string>& list) {
    if (list.empty()) return nullptr;
    JsonArray a;
    for (const auto& s : list)
        a.emplace_back(s);
    return a;
}

void BindRecord(const Json& value, CustomViewRequest& out) {
    zucommon::model::RecordReader r(value, "CustomViewRequest");
    r.Text("TplFileName", "tpl_file_name", out.TplFileName);
    r.Object("Data", "data", out.Data);
    r.Finish();
}

}  // namespace

// The path from SaveUpload is registered, returned as web_url and used for the removal on failure,
// so it has to work both as a file name and behind baseuri.
Reply UploadFile(Request& r) {
    const std::string& user_id = r.UserID();
    const UploadQuery query = UploadQueryFrom(r.Http());
    const std::string path = SaveUpload(query, r.Http().Header("Content-Type"), r.Body());
    const std::string file_id = zucommon::util::NewUUID(true);
    // The row is written before the reply: a client never holds an id that names no file.
    try {
        RegisterStaticFile(r.Http(), user_id, file_id, query, path);
    } catch (...) {
        // The result of the removal is ignored, so the registration error is what reaches the
        // caller.
        std::remove(path.c_str());
        throw;
    }
    JsonObject data;
    data["file_id"] = file_id;
    data["web_url"] = path;
    // The slash is added here, so baseuri is expected without a closing one.
    data["http_web_url"] = common::config::ReadConfig().httpServer.baseuri + "/" + path;
    return Reply::Ok(data);
}

// The keys mix snake_case and camelCase and some differ from the names of the settings, for
// example defaultDateRange from default_data_range. They are what the client reads, so renaming
// one changes the interface.
Reply ConfigGet(Request&) {
    const auto& c = common::config::ReadConfig();
    const auto& u = c.custom;
    JsonObject d;
    d["appid"] = c.httpServer.appid;
    // Same rule as ListOrNull, for a map: no names gives null and not an empty object.
    if (u.price_names.empty()) {
        d["price_names"] = nullptr;
    } else {
        JsonObject names;
        for (const auto& [k, v] : u.price_names)
            names[k] = v;
        d["price_names"] = std::move(names);
    }
    d["sale_outbound_menu_prices"] = ListOrNull(u.sale_outbound_menu_prices);
    d["sale_inbound_return_menu_prices"] = ListOrNull(u.sale_inbound_return_menu_prices);
    d["purchase_inbound_menu_prices"] = ListOrNull(u.purchase_inbound_menu_prices);
    d["purchase_outbound_return_menu_prices"] = ListOrNull(u.purchase_outbound_return_menu_prices);
    d["sale_outbound_default_price"] = u.sale_outbound_default_price;
    d["sale_inbound_return_default_price"] = u.sale_inbound_return_default_price;
    // A width of 0 or below is sent as 414, while 500 stays 500. The horizontal width below has no
    // such default: -5 is sent as 0.
    d["bill_preview_vertical_width"] = u.bill_preview_vertical_width <= 0 ? 414 : u.bill_preview_vertical_width;
    d["bill_preview_horizontal_width"] = u.bill_preview_horizontal_width <= 0 ? 0 : u.bill_preview_horizontal_width;
    d["customer_abbrev_as_name"] = u.customer_abbrev_as_name;
    d["wxvip_qrcodejumpurl"] = c.wxvip.qrcodejumpurl;
    d["not_balance_price_get_from_goods"] = u.not_balance_price_get_from_goods;
    d["input0NumTextFieldBkColor"] = u.input0NumTextFieldBkColor;
    d["input0NumTextFieldColor"] = u.input0NumTextFieldColor;
    d["inputU0NumTextFieldBkColor"] = u.inputU0NumTextFieldBkColor;
    d["inputU0NumTextFieldColor"] = u.inputU0NumTextFieldColor;
    d["inputL0NumTextFieldBkColor"] = u.inputL0NumTextFieldBkColor;
    d["inputL0NumTextFieldColor"] = u.inputL0NumTextFieldColor;
    d["enablePrintPerm"] = u.enable_print_perm;
    d["defaultDateRange"] = u.default_data_range;
    d["httpReceiveTimeout"] = c.extra.app_http_receive_timeout;
    d["saleInboundReturnCheckPeriod"] = u.sale_inbound_return_check_period;
    d["purchaseInboundHidePay"] = u.purchase_inbound_hide_pay;
    d["purchaseOutboundReturnHidePay"] = u.purchase_outbound_return_hide_pay;
    d["copyGoodsExcludeFields"] = ListOrNull(u.copy_goods_exclude_fields);
    d["retailsaleSalesmanInDetail"] = u.retailsale_salesman_in_detail;
    d["requiredLabelColor"] = u.required_label_color;
    d["goodsPreviewAll"] = u.goods_preview_all;
    // Written out because ListOrNull takes strings and these are doubles; the null for an empty
    // list is the same.
    if (u.goods_input_maolilvs.empty()) {
        d["goodsInputMaolilvs"] = nullptr;
    } else {
        JsonArray a;
        for (const double v : u.goods_input_maolilvs)
            a.emplace_back(v);
        d["goodsInputMaolilvs"] = std::move(a);
    }
    d["goodsInputMaolilvsPriceDigit"] = u.goods_input_maolilvs_digit;
    d["useLastOutprice"] = u.use_last_outprice;
    d["useGoodsOverviewPerm"] = u.use_goods_overview_perm;
    d["imagePreviewCanDownload"] = u.image_preview_can_download;
    return Reply::Ok(d);
}

Reply CustomViewGet(Request& r) {
    auto in = r.Bind<CustomViewRequest>();
    const std::time_t t = std::chrono::system_clock::to_time_t(r.Now());
    std::tm tm{};
    // localtime_r fills the local tm, so concurrent requests share no buffer; the time is in the
    // server's time zone.
    localtime_r(&t, &tm);
    char now[32];
    std::strftime(now, sizeof now, "%Y-%m-%d %H:%M:%S", &tm);
    // Set after binding, so it replaces a print_time sent by the client.
    in.Data["print_time"] = now;
    return Reply::Ok(srvbase::ExecuteTpl(in.TplFileName, Json(std::move(in.Data))));
}

Reply MpSendMessage(Request& r) {
    const auto in = r.Bind<httpbase::MpSendMessageStruct>();
    httpbase::MpSendMessage(r.UserID(), in);
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq::httppost
