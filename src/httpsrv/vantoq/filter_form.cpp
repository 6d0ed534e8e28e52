#include "httpsrv/vantoq/filter_form.h"

#include <string>
#include <string_view>

#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/url_escape.h"

namespace httpsrv::vantoq {

using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

Reply FilterFormReply(Request& r, const std::vector<zucommon::model::WidgetItem>& base,
                      const std::vector<zucommon::model::FilterWidget>& pickers) {
    const std::string param = r.Http().Query("extra");
    const std::string text = zucommon::util::QueryUnescape(param).value_or("");
    JsonObject held;
    if (!text.empty()) {
        boost::system::error_code ec;
        auto parsed = boost::json::parse(text, ec);
        if (ec || !parsed.is_object())
            throw zucommon::util::BindError(ec ? ec.message() : std::string("无效的请求"));
        held = std::move(parsed.as_object());
    }
    (void)r.UserID();  // a session is needed, no right
    const auto holds = [&](std::string_view id) {
        const auto* v = held.if_contains(id);
        return v != nullptr && !v->is_null();
    };
    JsonArray datas;
    zucommon::model::FilterWidget group;
    group.ID = "base";
    group.Name = "常用";
    group.WidgetName = "FilterCustomWidget";
    for (const auto& item : base)
        if (!(item.HideWhenSelect && holds(item.ID))) group.WidgetItems.push_back(item);
    if (!group.WidgetItems.empty()) datas.push_back(zucommon::model::ToJson(group));
    for (const auto& p : pickers)
        if (!holds(p.ID)) datas.push_back(zucommon::model::ToJson(p));
    JsonObject data;
    data["datas"] = std::move(datas);
    data["cache"] = true;
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq
