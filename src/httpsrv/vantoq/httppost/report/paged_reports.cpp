#include "httpsrv/vantoq/httppost/report/paged_reports.h"

#include <map>
#include <stdexcept>
#include <string>

#include "httpsrv/vantoq/httppost/report/shop_stock_reports.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

using services::FilterDecl;
using services::ReportDef;
using services::RptFieldDef;
using services::RptPagedTotal;

struct Column {
    const char* id;
    const char* title;
};

RptFieldDef Def(const Column& c) {
    RptFieldDef def;
    def["title"] = c.title;
    def["field"] = c.id;
    return def;
}

// The filters every paged report declares first, all of type "string", then its own.
std::vector<FilterDecl> Filters(std::vector<FilterDecl> own) {
    std::vector<FilterDecl> out = {
        {"keywords"}, {"billdate_begin"}, {"billdate_end"}, {"order_type"}, {"display_mode"}};
    out.insert(out.end(), own.begin(), own.end());
    return out;
}

struct Entry {
    const char* stem;  // the route without "/" and ".list"; also the module of the cost right
    std::vector<Column> columns;
    std::vector<FilterDecl> own_filters;
    bool abbrev = false;
    std::vector<RptPagedTotal> totals;
    bool cost_right = false;
};

ReportDef Make(const Entry& e) {
    ReportDef def;
    def.list.api_name = std::string(e.stem) + ".list";
    def.list.procedure = "p_" + std::string(e.stem) + "_list";
    for (const Column& c : e.columns) {
        def.list.columns[c.id] = Def(c);
        def.list.default_items.emplace_back(c.id);
    }
    def.list.filters = Filters(e.own_filters);
    def.list.customer_abbrev_arg = e.abbrev;
    def.module = e.stem;
    def.dates = services::ReportDates::kBillDates;
    def.paged.on = true;
    def.paged.totals = e.totals;
    def.paged.cost_right = e.cost_right;
    return def;
}

const std::vector<RptPagedTotal> kProfitTotals = {{"sum(profit)", "float1", "profit"},
                                                  {"sum(fact_sales_amount)", "float2", "fact_sales_amount"}};

// The sales analyses' sums: the quantities as integers, the amounts as numbers; the cost sums only
// with the cost right, and only where `cost` says so.
std::vector<RptPagedTotal> SalesTotals(bool cost) {
    std::vector<RptPagedTotal> t = {{"sum(fact_quantity)", "int1", "fact_quantity"},
                                    {"sum(fact_amount)", "float1", "fact_amount"},
                                    {"sum(sales_quantity)", "int2", "sales_quantity"},
                                    {"sum(sales_amount)", "float2", "sales_amount"},
                                    {"sum(return_quantity)", "int3", "return_quantity"},
                                    {"sum(return_amount)", "float3", "return_amount"}};
    if (cost) {
        t.push_back({"sum(cost_amount)", "float4", "cost_amount", true});
        t.push_back({"sum(gross_profit)", "float5", "gross_profit", true});
    }
    return t;
}

const Column kSalesQuantity{"sales_quantity", "销售数量"};
const Column kSalesAmount{"sales_amount", "销售金额"};

std::vector<Entry> Entries() {
    return {
        {"rpt_pf_profit_by_goods",
         {{"goods_code", "货品编号"}, {"goods_name", "品名"}, {"fact_sales_amount", "销售金额"}},
         {{"brand_id"}},
         true,
         kProfitTotals},
        {"rpt_pf_profit_by_customer", {}, {{"region_id"}}, false, kProfitTotals},
        {"rpt_pf_profit_by_supplier",
         {{"supplier_code", "厂商编号"}, {"supplier_name", "厂商名称"}},
         {{"region_id"}},
         false,
         kProfitTotals},
        {"rpt_pf_profit_by_salesman",
         {{"salesman_code", "店员编号"}, {"salesman_name", "店员名称"}},
         {},
         false,
         kProfitTotals},
        {"rpt_pf_profit_by_brand", {}, {}, false, kProfitTotals},
        {"rpt_pf_sales_analyse_by_goods",
         {{"goods_code", "货品编号"}, {"goods_name", "品名"}, kSalesQuantity, kSalesAmount},
         {{"brand_id"}, {"include_self_customer", "int"}},
         true,
         SalesTotals(true),
         true},
        {"rpt_pf_sales_analyse_by_customer",
         {{"customer_code", "店铺编号"}, {"customer_name", "店铺名称"}, kSalesQuantity, kSalesAmount},
         {{"region_id"}},
         true,
         SalesTotals(true),
         true},
        {"rpt_pf_sales_analyse_by_supplier",
         {{"supplier_code", "厂商编号"}, {"supplier_name", "厂商名称"}, kSalesQuantity, kSalesAmount},
         {{"region_id"}},
         false,
         SalesTotals(false),
         true},
        {"rpt_pf_sales_analyse_by_salesman",
         {{"salesman_code", "店员编号"}, {"salesman_name", "店员名称"}, kSalesQuantity, kSalesAmount},
         {{"customer_id"}},
         false,
         SalesTotals(false),
         true},
        {"rpt_pf_sales_analyse_by_brand",
         {{"brand", "品牌"}, kSalesQuantity, kSalesAmount},
         {{"brand_id"}},
         false,
         SalesTotals(false),
         true},
        {"rpt_pf_sales_detail_by_brand",
         {{"brand", "品牌"}, kSalesQuantity, kSalesAmount},
         {{"brand_id"}},
         true,
         SalesTotals(false),
         true},
        {"rpt_pf_sales_detail_by_goods",
         {{"goods_code", "货号"}, kSalesQuantity, kSalesAmount},
         {{"goods_id"}},
         true,
         SalesTotals(true),
         true},
    };
}

}  // namespace

const std::vector<ReportDef>& PagedReports() {
    static const std::vector<ReportDef> reports = [] {
        std::vector<ReportDef> out;
        for (const Entry& e : Entries())
            out.push_back(Make(e));
        for (ReportDef& def : ShopStockReports())
            out.push_back(std::move(def));
        return out;
    }();
    return reports;
}

const ReportDef& PagedReport(std::string_view api_name) {
    static const std::map<std::string, const ReportDef*, std::less<>> by_name = [] {
        std::map<std::string, const ReportDef*, std::less<>> m;
        for (const ReportDef& def : PagedReports())
            m.emplace(def.list.api_name, &def);
        return m;
    }();
    const auto it = by_name.find(api_name);
    if (it == by_name.end()) throw std::out_of_range("no paged report " + std::string(api_name));
    return *it->second;
}

}  // namespace httpsrv::vantoq::httppost::report
