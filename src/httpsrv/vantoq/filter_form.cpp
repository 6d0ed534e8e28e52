/*
 * Builds a filter form from fixed widgets and pickers, leaving out what the client has already
 * chosen. QueryExtra turns the `extra` parameter into an object, and FilterFormReply tests widget
 * and picker ids against its keys while it assembles the answer.
 */
#include "httpsrv/vantoq/filter_form.h"

#include <optional>
#include <string>
#include <string_view>

#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {

using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

JsonObject QueryExtra(Request& r, bool bad_escape_refused) {
    const std::optional<std::string> unescaped = r.Http().TryQuery("extra");
    // An empty optional means the escape could not be undone; when that is tolerated, it goes on
    // as empty text and ends as an empty object.
    if (!unescaped && bad_escape_refused) throw zucommon::util::BindError("无效的extra参数");
    const std::string text = unescaped.value_or("");
    JsonObject held;
    if (!text.empty()) {
        boost::system::error_code ec;
        // This overload reports bad JSON through `ec` instead of throwing, so the client gets the
        // BindError below.
        auto parsed = boost::json::parse(text, ec);
        // A JSON null holds nothing, like an empty object; the parser's own words go to the log.
        if (ec || !(parsed.is_object() || parsed.is_null()))
            throw zucommon::util::BindError("无效的extra参数", ec ? ec.message() : std::string());
        if (parsed.is_object()) held = std::move(parsed.as_object());
    }
    return held;
}

Reply FilterFormReply(Request& r, const std::vector<zucommon::model::WidgetItem>& base,
                      const std::vector<zucommon::model::FilterWidget>& pickers) {
    // Read before the session, so a bad `extra` is the first error reported.
    const JsonObject held = QueryExtra(r);
    (void)r.UserID();  // a session is needed, no right
    // A null value does not count as held: {"brand": null} keeps the brand picker, {"brand": "X"}
    // drops it.
    const auto holds = [&](std::string_view id) {
        const auto* v = held.if_contains(id);
        return v != nullptr && !v->is_null();
    };
    JsonArray datas;
    zucommon::model::FilterWidget group;
    group.ID = "base";
    group.Name = "常用";
    group.WidgetName = "FilterCustomWidget";
    // A base item disappears only if it is marked HideWhenSelect and its id is held; pickers below
    // need no such mark.
    for (const auto& item : base)
        if (!(item.HideWhenSelect && holds(item.ID))) group.WidgetItems.push_back(item);
    // With each base item hidden the group is left out, so the form shows no empty "常用" heading.
    if (!group.WidgetItems.empty()) datas.push_back(zucommon::model::ToJson(group));
    for (const auto& p : pickers)
        if (!holds(p.ID)) datas.push_back(zucommon::model::ToJson(p));
    JsonObject data;
    data["datas"] = std::move(datas);
    data["cache"] = true;
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq
