/*
 * Serves the stock card's rows through the shared paged report runner, and separately the layout
 * for showing them as cards. The layout is built as nested JSON objects by small helpers and then
 * serialised, so the reply carries each widget as a string of JSON inside JSON. The double-brace
 * names in it are sent as they stand; no row data is read here.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_warehouse_zk.h"

#include <string>

#include "httpsrv/context.h"
#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// A style is written only when it has keys, so plain texts carry no "style" entry.
Json Text(std::string_view text, JsonObject style = {}) {
    JsonObject o;
    o["type"] = "Text";
    o["data"] = text;
    if (!style.empty()) o["style"] = std::move(style);
    return o;
}

// An empty main_axis leaves the alignment key out altogether, which the footer rows use together
// with min_size.
Json Row(JsonArray children, std::string_view main_axis = "spaceBetween", bool min_size = false) {
    JsonObject o;
    o["type"] = "Row";
    if (!main_axis.empty()) o["mainAxisAlignment"] = main_axis;
    if (min_size) o["mainAxisSize"] = "min";
    o["children"] = std::move(children);
    return o;
}

JsonObject Style(std::string_view color, double size) {
    JsonObject s;
    s["color"] = color;
    s["fontSize"] = size;
    return s;
}

// Builds the card of one row for a summing mode: "0" shows colour and size, "1" colour only, "2"
// size only, and "3" neither.
std::string ItemWidget(std::string_view mode) {
    const bool colour = mode == "0" || mode == "1";
    const bool size = mode == "0" || mode == "2";
    JsonArray children = {
        Row({Text("{{ bill_date }}"), Text("{{ quantity }}", Style("#FF7F50", 20.0))}),
        Row({Text("单据类型: {{ bill_type }}"), Text("{{ otype }}")}),
        Text("{{item_label}}: {{ item_code }} {{ item_name }}"),
        Text("单号: {{ bill_code }} {{ manual_code }}"),
    };
    // Skipped when neither cell applies, so mode "3" gets no empty row between the bill number and
    // the maker.
    if (colour || size) {
        JsonArray cells;
        if (colour) cells.push_back(Text("颜色: {{ color_code }} {{ color_name }}"));
        if (size) cells.push_back(Text("尺码: {{ size }}"));
        children.push_back(Row(std::move(cells)));
    }
    children.push_back(Text("制单人: {{ cuser_name }}"));
    children.push_back(Text("备注: {{ remark }}"));
    JsonObject column;
    column["type"] = "Column";
    column["crossAxisAlignment"] = "start";
    column["children"] = std::move(children);
    JsonObject padding;
    padding["all"] = 10.0;
    JsonObject root;
    root["type"] = "Padding";
    root["padding"] = std::move(padding);
    root["child"] = std::move(column);
    return zucommon::util::ToJson(Json(std::move(root)));
}

std::string FooterWidget() {
    // The footer's two labelled values share this style; rptcount and quantity are the names of
    // the totals its placeholders refer to.
    const JsonObject value = Style("primary", 18.0);
    JsonObject wrap;
    wrap["type"] = "Wrap";
    wrap["spacing"] = 5.0;
    wrap["runSpacing"] = 0;
    wrap["children"] = JsonArray{Row({Text("记录数:"), Text("{{rptcount}}", value)}, "", true),
                                 Row({Text("总数量:"), Text("{{quantity}}", value)}, "", true)};
    JsonObject padding;
    padding["horizontal"] = 10.0;
    padding["vertical"] = 5.0;
    JsonObject root;
    root["type"] = "Padding";
    root["padding"] = std::move(padding);
    root["child"] = std::move(wrap);
    return zucommon::util::ToJson(Json(std::move(root)));
}

}  // namespace

Reply RptWarehouseZkList(Request& r) {
    return ReportList(r, PagedReport("rpt_warehouse_zk.list"));
}

Reply RptWarehouseZkUIGet(Request& r) {
    (void)r.UserID();
    // The mode comes from the query string here, whereas the list takes it from its filter.
    const std::string mode = r.Http().Query("sum_mode");
    JsonObject data;
    data["itemWidget"] = ItemWidget(mode);
    data["footerWidget"] = FooterWidget();
    data["cache"] = false;
    return Reply::Ok(Json(std::move(data)));
}

}  // namespace httpsrv::vantoq::httppost::report
