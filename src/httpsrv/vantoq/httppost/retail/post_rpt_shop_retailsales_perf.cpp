/*
 * Serves one performance report that can be summed in three ways, chosen per request by
 * filter.sum_mode. The static definition describes the shop mode; ChooseMode then switches
 * procedure, API name and default columns to the requested mode, and SumModeFlag tells the client
 * which mode was used. Column flags set at build time tell the modes apart by the same rule as
 * ChooseMode, so the two must be changed together. TotalRatios fills the ratio cells of the total
 * row from the summed amounts.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_shop_retailsales_perf.h"

#include <cmath>
#include <cstdio>

#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

// The order here is the order of the default columns in shop mode, and the other modes keep it for
// the columns they retain. An id missing from this list is not a default column in any mode.
const std::vector<std::string> kColumnIds = {"shop_abbrev",
                                             "quantity",
                                             "nongiveawayqty",
                                             "sales_amount",
                                             "cost_amount",
                                             "unit_amount",
                                             "gross_profit",
                                             "gross_margin",
                                             "bill_count",
                                             "bill_over1_count",
                                             "skc_count",
                                             "total_skc_count",
                                             "received_amount",
                                             "backed_amount",
                                             "vip_amount",
                                             "vip_add_amount",
                                             "vip_add_amount_bill_count",
                                             "same_compare",
                                             "ring_compare",
                                             "shangqi_quantity",
                                             "shangqi_sales_amount",
                                             "tongqi_quantity",
                                             "tongqi_sales_amount",
                                             "liandailv",
                                             "ldv_quantity",
                                             "ldv_bill_count",
                                             "sales_target_amount",
                                             "sales_target_wcl",
                                             "avg_discount",
                                             "vip_pct",
                                             "received_money",
                                             "dongxiaolv",
                                             "kedanjia",
                                             "jiandanjia",
                                             "liandanlv",
                                             "shop_code",
                                             "region",
                                             "shop_group",
                                             "shop_name",
                                             "opn_mode",
                                             "province",
                                             "city"};

// Tells whether a column describes a single shop and so has no meaning once several shops are
// summed into one row. The columns region and shop_group are left out on purpose: each is the key
// of one mode, and the callers treat them separately.
bool ShopOnly(std::string_view id) {
    for (const char* s : {"shop_code", "shop_abbrev", "shop_name", "opn_mode", "province", "city"})
        if (id == s) return true;
    return false;
}

// The mode names a procedure: only the three known texts reach it.
std::string SumMode(const zucommon::model::RptQueryInput& in) {
    // An absent value means the shop mode, the same default that the menu shows. A value that is
    // present has to match one of the texts exactly, so "Shop" is refused.
    const auto* v = in.Filter.if_contains("sum_mode");
    if (zucommon::util::IsAbsent(v)) return "shop";
    const std::string mode = zucommon::util::ClientText("sum_mode", v);
    if (mode != "shop" && mode != "group" && mode != "region")
        throw zucommon::util::Error("无效的sum_mode参数");
    return mode;
}

// Runs as the prepare hook and points the definition it is given at the requested mode. An invalid
// mode throws in SumMode before a field is changed.
void ChooseMode(zucommon::model::RptQueryInput& in, services::ReportDef& def) {
    const std::string mode = SumMode(in);
    // For "group" this gives p_rpt_shop_retailsales_perf_sum_group_list. The mode becomes part of
    // the name and cannot be bound as a parameter, which is why SumMode accepts fixed texts only.
    def.list.procedure = "p_rpt_shop_retailsales_perf_sum_" + mode + "_list";
    def.list.api_name = "rpt_shop_retailsales_perf_sum_" + mode + ".list";
    // The key column first, then the columns the mode offers.
    const std::string key = mode == "region" ? "region" : mode == "group" ? "shop_group" : "";
    std::vector<std::string> ids;
    if (!key.empty()) ids.push_back(key);
    // In region mode the list starts with region, skips shop_abbrev as a shop column, continues
    // with quantity and the other figures, and drops shop_group and the remaining shop columns. In
    // shop mode the key is empty and everything is taken over in its original order.
    for (const std::string& id : kColumnIds) {
        if (id == key) continue;
        const bool offered = mode == "shop" || !(ShopOnly(id) || id == "region" || id == "shop_group");
        if (offered) ids.push_back(id);
    }
    def.list.default_items = std::move(ids);
}

// Resolves the mode again from the request, so the client also receives "shop" when it sent no
// mode at all.
void SumModeFlag(services::ReportRunFor& run) {
    (*run.extra)["sumMode"] = SumMode(run.in);
}

// Reads a figure of the total row as a number. A missing key, a null and a value that cannot be
// converted all count as 0, which TotalRatios then shows as "-".
double Number(const zucommon::util::JsonObject& total, std::string_view key) {
    const auto* v = total.if_contains(key);
    return v == nullptr || v->is_null() ? 0 : zucommon::util::TryCastFloat64(*v).value_or(0);
}

// Two decimals, half away from zero, without trailing zeros.
std::string Short(double v) {
    // Rounding comes before printing because printf formatting may settle exact halves
    // differently: 0.125 becomes 13 / 100 and prints as 0.13, where "%.2f" alone could print 0.12.
    const double rounded = std::round(v * 100) / 100;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", rounded);
    std::string s = buf;
    // The decimal point stops the loop, so zeros of the whole part survive: "100.00" shrinks to
    // "100." and then to "100", while "12.50" ends as "12.5".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Ratios cannot be added up over rows, so they are computed anew from the totals. Sales of 800
// with 200 from vip_amount give "25%", and 9 pieces on 4 bills give "2.25". If either operand is 0
// the cell shows "-", which also avoids a division by zero.
void TotalRatios(services::ReportRunFor&, zucommon::util::JsonObject& total) {
    const double sales = Number(total, "sales_amount"), vip = Number(total, "vip_amount");
    total["vip_pct"] = sales != 0 && vip != 0 ? Short(vip * 100 / sales) + "%" : "-";
    const double bills = Number(total, "ldv_bill_count"), qty = Number(total, "ldv_quantity");
    total["liandailv"] = bills != 0 && qty != 0 ? Short(qty / bills) : "-";
}

}  // namespace

const services::ReportDef& RptShopRetailsalesPerfDef() {
    static const services::ReportDef def = [] {
        auto columns = ShopPerfColumns(100, 100);
        for (auto& c : columns) {
            // Copied as a string of its own, because adding the flags below can move the members
            // of the JSON object that holds the original.
            const std::string id(c.at("field").as_string());
            // The shop mode offers every column. For the others, quantity gets both further flags,
            // region gets only _sum_region, shop_group only _sum_group, and city neither. This
            // mirrors the selection in ChooseMode.
            c["_sum_shop"] = true;
            if (!ShopOnly(id) && id != "shop_group") c["_sum_region"] = true;
            if (!ShopOnly(id) && id != "region") c["_sum_group"] = true;
        }
        services::ReportDef d =
            ShopPerfFamily("rpt_shop_retailsales_perf_sum_shop.list",
                           "p_rpt_shop_retailsales_perf_sum_shop_list", "rpt_shop_retailsales_perf", columns,
                           services::RptRetailShopListFilters());
        d.list.default_items = kColumnIds;
        d.arg_builders.push_back(services::JamengCostPriceArg);
        // Both hooks read sum_mode from the same request, so the procedure that runs and the
        // sumMode reported to the client agree.
        d.prepare = ChooseMode;
        d.first_page = SumModeFlag;
        d.show_cost_flag = true;
        // Assigns the whole layout, so settings the family definition may have made there are
        // replaced, not merged.
        d.layout = {.fixed_left = 2, .fixed_left_sm = 2};
        d.totals.hook = TotalRatios;
        // Each rule holds its id, label, sort column and direction, with -1 for descending and 1
        // for ascending. The menu built further down preselects amount_down, so that id has to
        // stay in this list.
        d.order_rules = {{"amount_down", "金额降序", "sales_amount", -1},
                         {"amount_up", "金额升序", "sales_amount", 1},
                         {"qty_down", "数量降序", "quantity", -1},
                         {"qty_up", "数量升序", "quantity", 1}};
        zucommon::model::WidgetItem mode;
        mode.ID = "sum_mode";
        mode.Type = "menu";
        mode.Label = "汇总方式";
        for (const auto& [id, name] : {std::pair<const char*, const char*>{"shop", "按店铺"},
                                       {"group", "按店铺组"},
                                       {"region", "按区域"}}) {
            zucommon::util::JsonObject o;
            o["id"] = id;
            o["name"] = name;
            mode.Items.push_back(std::move(o));
        }
        // Has to equal the default in SumMode, so that an untouched menu and a request without
        // sum_mode give the same report.
        mode.Value = "shop";
        d.base_items = {services::DateRangeItem(), mode,
                        services::OrderRuleItem(d.order_rules, "amount_down")};
        d.selectors = ShopSelectors();
        return d;
    }();
    return def;
}

Reply RptShopRetailsalesPerfList(Request& r) {
    return ReportList(r, RptShopRetailsalesPerfDef());
}
Reply RptShopRetailsalesPerfFilterGet(Request& r) {
    return ReportFilter(r, RptShopRetailsalesPerfDef());
}

}  // namespace httpsrv::vantoq::httppost::retail
