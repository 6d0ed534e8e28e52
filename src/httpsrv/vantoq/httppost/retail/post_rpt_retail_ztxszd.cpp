/*
 * Describes a report of retail indicators and answers its list, filter and UI requests from one
 * shared definition. Its columns name no shop, goods or date, so a row does not say what it
 * covers; that follows from the filters of the request. The column helper and the row UI come from
 * the rpt_retail_zrxszz.list report.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_ztxszd.h"

#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_zrxszz.h"
#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::retail {

const services::ReportDef& RptRetailZTXSZDDef() {
    static const services::ReportDef def = [] {
        using services::ReportColumn;
        // Columns made through this carry the numeric key but no value style. Those made by
        // ReportColumn directly, such as zhekoulv and huiyuanxiaoshouzhanbi, are given no number
        // option here. The ending of an id does not decide it: xinkezhanbi goes through `number`,
        // so choose for each column.
        const auto number = [](std::string_view id, std::string_view title, int width) {
            return NumberColumn(id, title, width, false);
        };
        const std::vector<services::RptFieldDef> columns = {
            number("sales_amount", "销售金额", 100),
            ReportColumn("zhekoulv", "折扣率", 90),
            number("sales_qty", "销售数量", 90),
            number("kucunzhouzhuanyue", "库存周转月", 100),
            number("kedanjia", "客单价", 100),
            ReportColumn("qty1danzhanbi", "1件单占比", 100),
            ReportColumn("qty2danzhanbi", "2件单占比", 100),
            ReportColumn("qty3danzhanbi", "3件及以上单占比", 100),
            number("jiandanjia", "件单价", 100),
            number("kaidanshu", "开单数", 90),
            number("rirenjunxiaoshou", "日人均销售", 100),
            number("huiyuanxiaoshou", "会员销售", 100),
            ReportColumn("huiyuanxiaoshouzhanbi", "会员销售占比", 100),
            number("feihuiyuandanshu", "非会员单数", 100),
            number("xinzenghuiyuan", "新增会员", 90),
            number("xinkezhanbi", "新客占比", 100),
            number("laokezhanbi", "老客占比", 100),
            number("feihuiyuanzhanbi", "非会员占比", 100)};
        services::ReportDef d;
        d.list.api_name = "rpt_retail_ztxszd.list";
        d.list.procedure = "p_rpt_retail_ztxszd_list";
        d.list.columns = services::ColumnMap(columns);
        // Taken from `columns`, so a column added there becomes a default one as well.
        d.list.default_items = services::ColumnIds(columns);
        d.list.filters = services::RptRetailZtxszdListFilters();
        d.rawoutfields = false;
        d.dates = services::ReportDates::kRange2;
        d.layout = {.show_sn = false, .fixed_left = 0, .fixed_left_sm = 0};
        d.totals.kind = services::ReportTotalKind::kNone;
        d.base_items = {services::DateRangeItem()};
        d.bad_extra_escape_refused = true;
        // Only the first goods selector is taken, followed by the shop selectors in their own
        // order. This relies on GoodsSelectors() having at least one entry, and reordering that
        // list would change what this report offers.
        d.selectors = {GoodsSelectors()[0]};
        for (auto& s : ShopSelectors())
            d.selectors.push_back(std::move(s));
        d.ui = DetailBackUi();
        return d;
    }();
    return def;
}

Reply RptRetailZTXSZDList(Request& r) {
    return ReportList(r, RptRetailZTXSZDDef());
}
Reply RptRetailZTXSZDFilterGet(Request& r) {
    return ReportFilter(r, RptRetailZTXSZDDef());
}
Reply RptRetailZTXSZDUIGet(Request& r) {
    return ReportUI(r, RptRetailZTXSZDDef());
}

}  // namespace httpsrv::vantoq::httppost::retail
