/*
 * Defines the report of customers with no delivery in a period and serves its list, filter form
 * and UI from that one definition. The columns are built once and give both the column map and the
 * default items, while the goods filters are borrowed from the sell-through report's definition. A
 * first-page hook switches sorting off in the reply.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_nonout_customer.h"

#include "httpsrv/vantoq/httppost/retail/post_rpt_skc_shouqing.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

// allowSorting is sent with nocolumns too.
void NoSorting(services::ReportRunFor& run) {
    (*run.extra)["allowSorting"] = false;
}

}  // namespace

// The argument is ignored, since no part of the card depends on a permission. The names in double
// braces are column ids of the definition below.
std::string RptNonoutCustomerUI(const std::vector<std::string>&) {
    return R"({"widget":"Padding","padding":{"all":10.0},"child":{"widget":"Column","crossAxisAlignment":"start","children":[)"
           R"({"widget":"Row","children":[{"widget":"AvatarImage","width":60.0,"height":60.0,"imgUrl":"{{ avatar_url }}"},)"
           R"({"widget":"SizedBox","width":8.0},{"widget":"Expanded","child":{"widget":"Column","crossAxisAlignment":"start",)"
           R"("children":[{"widget":"Text","text":"编号: {{ code }}","style":{"fontWeight":"bold","fontSize":13}},)"
           R"({"widget":"Text","text":"简称: {{ abbrev }}","style":{"fontWeight":"bold","fontSize":13}},)"
           R"({"widget":"Text","text":"区域: {{ region_name }}","style":{"fontWeight":"bold","fontSize":12.5}}]}}]}]}})";
}

const services::ReportDef& RptNonoutCustomerDef() {
    static const services::ReportDef def = [] {
        using services::ReportColumn;
        // The cell type is set on the column before it is copied into the list below; a change
        // made to avatar after that would not reach the report.
        auto avatar = ReportColumn("avatar_url", "图片", 0);
        avatar["cellType"] = "image";
        const std::vector<services::RptFieldDef> columns = {avatar,
                                                            ReportColumn("code", "客户编号", 100),
                                                            ReportColumn("abbrev", "客户简称", 120),
                                                            ReportColumn("region_name", "区域", 100),
                                                            ReportColumn("contact", "联系人", 100),
                                                            ReportColumn("mobile", "手机号码", 130)};
        services::ReportDef d;
        d.list.api_name = "rpt_nonout_customer.list";
        d.list.procedure = "p_rpt_nonout_customer_list";
        d.list.columns = services::ColumnMap(columns);
        // Taken from the same list as the column map, so a column added above is in the default
        // output too.
        d.list.default_items = services::ColumnIds(columns);
        d.list.filters = services::FiltersNamed(
            services::RptNonoutCustomerListFilters(),
            {"goodses", "brands", "categories", "years", "seasons", "serieses", "styles", "suppliers", "manufacturers"});
        d.rawoutfields = false;
        d.dates = services::ReportDates::kRange2;
        d.layout = {.fixed_left = 2, .fixed_left_sm = 1, .allow_sorting = std::nullopt};
        d.first_page = NoSorting;
        d.totals.kind = services::ReportTotalKind::kNone;
        // The goods filters of the sell-through report, with the delivery day.
        const services::ReportDef& skc = RptSkcShouqingDef();
        d.base_items = skc.base_items;
        // Works on this report's own copy, so the sell-through report keeps its label. The change
        // goes by position and relies on the date staying the first base item there.
        d.base_items[0].Label = "出货日期";
        d.selectors = skc.selectors;
        d.ui.card = RptNonoutCustomerUI;
        d.ui.footer = services::ReportFooter::kNone;
        return d;
    }();
    return def;
}

Reply RptNonoutCustomerList(Request& r) {
    return ReportList(r, RptNonoutCustomerDef());
}
Reply RptNonoutCustomerFilterGet(Request& r) {
    return ReportFilter(r, RptNonoutCustomerDef());
}
Reply RptNonoutCustomerUIGet(Request& r) {
    return ReportUI(r, RptNonoutCustomerDef());
}

}  // namespace httpsrv::vantoq::httppost::retail
