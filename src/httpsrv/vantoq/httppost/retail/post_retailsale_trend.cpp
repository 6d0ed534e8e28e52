#include "httpsrv/vantoq/httppost/retail/post_retailsale_trend.h"

#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::retail {

std::vector<zucommon::model::FilterWidget> TrendSelectors() {
    auto selectors = ShopSelectors();
    selectors[1].Name = "店铺组";
    for (auto& s : GoodsSelectors())
        selectors.push_back(std::move(s));
    return selectors;
}

const services::ReportDef& RetailsaleTrendFilterDef() {
    static const services::ReportDef def = [] {
        services::ReportDef d;
        auto period = services::DateRangeItem();
        for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
            zucommon::util::JsonObject o;
            o["id"] = id;
            period.Items.push_back(std::move(o));
        }
        zucommon::model::WidgetItem kind;
        kind.ID = "data_type";
        kind.Type = "menu";
        kind.Label = "类型";
        kind.Clearable = true;
        kind.HideWhenSelect = true;
        for (const auto& [id, name] : {std::pair{"0", "日"}, std::pair{"1", "月"}}) {
            zucommon::util::JsonObject o;
            o["id"] = id;
            o["name"] = name;
            kind.Items.push_back(std::move(o));
        }
        kind.Value = "0";
        d.base_items = {period, kind};
        d.selectors = TrendSelectors();
        return d;
    }();
    return def;
}

Reply RetailsaleTrendFilterGet(Request& r) {
    return ReportFilterOpen(r, RetailsaleTrendFilterDef());
}

}  // namespace httpsrv::vantoq::httppost::retail
