/*
 * Builds the small filter items and check columns that the purchase reports place in their
 * definitions. StateMenuItem starts from FilterItem, so its menus are clearable too.
 */
#include "httpsrv/vantoq/httppost/purchase/report_items.h"

#include <utility>

#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::purchase {

zucommon::model::WidgetItem FilterItem(std::string_view id, std::string_view type, std::string_view label) {
    zucommon::model::WidgetItem item;
    item.ID = id;
    item.Type = type;
    item.Label = label;
    item.Clearable = true;
    return item;
}

zucommon::model::WidgetItem StateMenuItem(std::string_view id, std::string_view label, std::string_view no,
                                          std::string_view yes) {
    zucommon::model::WidgetItem item = FilterItem(id, "menu", label);
    item.HideWhenSelect = true;
    // The ids are strings, with "-1" for all ahead of "0" and "1". An audit menu thus reads 全部,
    // 未审核, 已审核.
    for (const auto& [key, name] : {std::pair{"-1", std::string_view("全部")}, {"0", no}, {"1", yes}}) {
        zucommon::util::JsonObject o;
        o["id"] = key;
        o["name"] = name;
        item.Items.push_back(std::move(o));
    }
    return item;
}

// The title heads the column, while the label is a separate text: 已审核 against 审核状态, for example.
services::RptFieldDef CheckColumn(std::string_view id, std::string_view title, std::string_view label) {
    services::RptFieldDef c = services::ReportColumn(id, title, 90);
    c["cellType"] = "check";
    c["label"] = label;
    return c;
}

}  // namespace httpsrv::vantoq::httppost::purchase
