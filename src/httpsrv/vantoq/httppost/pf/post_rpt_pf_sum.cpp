/*
 * Summarises wholesale deliveries and customer returns and shows the result in tabs, each a
 * different grouping of the same rows. BuildPfSum fills a run table from the ERP bills under the
 * filter and the user's rights. The tab definition in kRptPfSum then describes, as SQL fragments
 * over that table (alias a), the figures, joins and groupings. Both handlers pass this one
 * definition to the shared tab-summary replies, which get the build step and the filter form from
 * it as callbacks.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_pf_sum.h"

#include <string>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/pf/sql/rpt_pf_sum_build.h"
#include "httpsrv/vantoq/tab_summary_reply.h"
#include "services/report_def.h"
#include "services/tab_summary.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

namespace dbutil = common::dbutil;
using services::SummaryTab;
using services::TabFigure;

// The cost of one piece: the ERP's planned cost, or the Goods column the site configures (which
// must exist: a name from configuration reaches the SQL text only quoted and known).
struct UnitCost {
    // SQL for the cost, with a missing value counted as 0. It reads alias p or g, so it fits only
    // a statement that has that alias.
    std::string expr;
    // The join that brings in alias p; it starts with a space because it is spliced into the
    // statement. Empty when the cost comes from g.
    std::string join;
};

// Configuration is read on each call, so a changed field applies to the next run. An unset field
// and "planprice" both mean the planned cost; the comparison is case-sensitive. An unknown column
// throws, and since BuildPfSum calls this before its first statement, no run table has been
// started by then.
UnitCost UnitCostOf(dbutil::Session& db) {
    const std::string& field = common::config::ReadConfig().custom.rpt_pf_sum_cost_price_field;
    if (field.empty() || field == "planprice")
        return {"isnull(p.CostPrice,0)", " left join dbo.vPlan p with(nolock) on p.Goods_No=b.Goods_No"};
    if (!dbutil::ExistColumn(db, "dbo", "Goods", field))
        throw zucommon::util::Error("成本价字段" + field + "不存在");
    return {"isnull(g." + dbutil::QuoteIdent(field) + ",0)", ""};
}

// The audited deliveries (Type 1) make the run table, the audited customer returns (Type 3) go
// into it with their cost negated; both are limited to the wholesale modes, open customers and
// goods, the filter and the user's customer and brand rights.
void BuildPfSum(services::TabBuildFor& run) {
    // @userid serves both rights conditions below. In either rights table, a row for the user with
    // 全部 admits every customer or brand.
    dbutil::SqlArgs args{{"userid", dbutil::Value(std::string(run.user_id))}};
    const std::string customers = services::TabInConditions(
        run.filter, {{"customers", "c.Customer_ID"}, {"regions", "c.Region"}, {"opn_modes", "c.Mathod"}},
        "exists(select 1 from dbo.RightCust rc where rc.UserNo = @userid and (rc.Customer_ID = c.Customer_ID "
        "or rc.Customer_ID = N'全部'))",
        args);
    const std::string goods = services::TabInConditions(
        run.filter,
        {{"goodses", "g.Goods_No"},
         {"brands", "g.Brand"},
         {"categories", "g.Category"},
         {"categories2", "g.Category2"},
         {"years", "g.[Year]"},
         {"seasons", "g.Season"},
         {"sexes", "g.Sex"},
         {"suppliers", "g.Supply_No"}},
        "exists(select 1 from dbo.RightBrand rb where rb.UserNo = @userid and (rb.Brand = g.Brand or "
        "rb.Brand = N'全部'))",
        args);
    // The bounds are kept apart from args as well as appended to them: the values are the same for
    // both statements, but each compares them with its own date column.
    const dbutil::SqlArgs dates = services::TabDateBounds(run.filter);
    args.insert(args.end(), dates.begin(), dates.end());
    const UnitCost cost = UnitCostOf(run.db);

    // Runs one SQL template for either kind of bill; head table, line table, key, type and date
    // column are what differ. Names and conditions are placed in the text, while user id, filter
    // values and dates go in as args. The text pieces must therefore be constants or checked
    // names, never raw request input.
    const auto build = [&](bool returns, const char* head, const std::string& lines, const char* key,
                           const char* type, const char* date) {
        dbutil::ExecArgs(
            run.db,
            dbutil::ParseTplSql(sql::kRptPfSumBuild.raw,
                                {{"Returns", returns ? "1" : ""},
                                 {"Table", run.table},
                                 {"Cost", cost.expr},
                                 {"CostJoin", cost.join},
                                 {"Head", head},
                                 {"Lines", lines},
                                 {"Key", key},
                                 {"Type", type},
                                 {"Terms", services::TabDateWhere(date, dates) + customers + goods}}),
            args);
    };
    // This call has to come first, because the returns are added to the table it makes.
    build(false, "dbo.Delivery", "dbo.DeliveryGoods", "DeliveryID", "1", "a.Delivery_Date");
    // Where the return lines are kept depends on the ERP version; the head table and the key are
    // the same in both cases.
    const std::string returns = dbutil::IsVersion635() ? "dbo.PuReceiptGoods" : "dbo.PuReceiptSSGoods";
    build(true, "dbo.PuReceipt", returns, "PuReceiptID", "3", "a.Receipt_Date");
}

// The form is built once and shared, while the supplier right is asked on each call. The callback
// ignores the rule name it is given, which works because show_supplier is the only rule here; a
// second rule would need a real distinction. The cost right has no influence on the form.
zucommon::util::JsonObject RptPfSumTabListUIFilter(bool /*cost*/, bool supplier) {
    static const services::ReportDef form = [] {
        services::ReportDef d;
        d.base_items = {services::DateRangeItem()};
        d.selectors = {
            services::Selector("customers", "客户", "customer.some?opnmodetype=4",
                               {.auto_query = false, .display_fields = {"id", "name"}}),
            services::Selector("goodses", "货品", "goods.some",
                               {.auto_query = false, .display_fields = {"id", "name"}}),
            services::Selector("brands", "品牌", "brand.some"),
            services::Selector("categories", "类别", "goods_base_category.some"),
            services::Selector("categories2", "二级类别", "goods_base_category2.some"),
            services::Selector("years", "年份", "goods_base_year.some"),
            services::Selector("seasons", "季节", "goods_base_season.some"),
            services::Selector("sexes", "性别", "goods_base_sex.some"),
            services::Selector("suppliers", "供应商", "supplier.some", {.display_fields = {"id", "name"}}),
        };
        d.selector_rules = {{"suppliers", "show_supplier"}};
        return d;
    }();
    return services::ReportFilterForm(form, {}, [&](std::string_view) { return supplier; });
}

// Built once on first use and shared by all requests. Whatever depends on the user or the site is
// left to the callbacks, which run per request.
const services::TabSummaryDef& kRptPfSum() {
    static const services::TabSummaryDef def = [] {
        services::TabSummaryDef d;
        d.api_name = "rpt_pf_sum.list";
        d.module = "rpt_pf_sum";
        d.money_rule = "show_cost";
        d.money_key = "showCost";
        d.ui = "rpt_pf_sum.tab.list.ui";
        // Returns are stored as positive amounts and subtracted here, whereas their cost is
        // already negative in the run table. That is why the profit takes off costamount without a
        // separate return cost. With 1000 delivered, 200 returned and a net cost of 600, net is
        // 800, profit 200 and maolilv 200/800*100 = 25.00; a net of 0 gives 0 and avoids a
        // division by zero.
        const std::string net = "sum(a.out_amount-a.ret_amount)";
        const std::string profit = "sum(a.out_amount-a.ret_amount-a.costamount)";
        // The profit tells the cost as well as the cost column does: both go without the right.
        d.figures = {
            TabFigure{"qty", "sum(a.out_qty-a.ret_qty)"},
            TabFigure{"amount", net},
            TabFigure{"out_qty", "sum(a.out_qty)"},
            TabFigure{"out_amount", "sum(a.out_amount)"},
            TabFigure{"costamount", "sum(a.costamount)", true},
            TabFigure{"ret_qty", "sum(a.ret_qty)"},
            TabFigure{"ret_amount", "sum(a.ret_amount)"},
            TabFigure{"goods_count", "count(distinct a.goods_no)"},
            TabFigure{"maoli", profit, true},
            TabFigure{"maolilv",
                      "case when " + net + " <> 0 then cast(" + profit + "/" + net +
                          "*100 as decimal(18,2)) else 0 end",
                      true},
        };
        // Tabs list the largest net amount first.
        d.order = net + " desc";
        const std::string goods = "left join dbo.Goods g with(nolock) on g.Goods_No=a.goods_no";
        // Makes a tab over one Goods column. The same expression is selected and grouped by, as
        // SQL requires, and it turns NULL into '' so that goods with no value share one row. Since
        // the join is a left join, a goods number missing from dbo.Goods lands in that row too.
        // The column name goes into the SQL unquoted, so pass literals only.
        const auto by_goods = [&](const char* sum, const char* column) {
            const std::string code = std::string("isnull(rtrim(g.") + column + "),'')";
            return SummaryTab{sum, code, "''", goods, code};
        };
        const std::string salesman = "isnull(rtrim(c.Saleman),'')";
        const std::string supplier = "isnull(rtrim(g.Supply_No),'')";
        const std::string supplier_name = "isnull(rtrim(sp.Supply_Abv),'')";
        // The supplier and goods tabs use inner joins: rows whose goods number is not in dbo.Goods
        // drop out there, while the tabs with left joins keep them. Totals can differ between tabs
        // for that reason. yearseason puts the season in the second expression, where others have
        // a name or ''.
        d.tabs = {
            SummaryTab{"customer", "a.customer_id", "isnull(a.customer_name,'')", "",
                       "a.customer_id,a.customer_name"},
            SummaryTab{"customersaleman", salesman, "''",
                       "left join dbo.Customer c with(nolock) on c.Customer_ID=a.customer_id", salesman},
            SummaryTab{"supplier", supplier, supplier_name,
                       "inner join dbo.Goods g with(nolock) on g.Goods_No=a.goods_no"
                       " left join dbo.Supply sp with(nolock) on sp.Supply_No=g.Supply_No",
                       supplier + "," + supplier_name, "", true},
            SummaryTab{"goods", "a.goods_no", "rtrim(g.Goods_Name)",
                       "inner join dbo.Goods g with(nolock) on g.Goods_No=a.goods_no",
                       "a.goods_no,g.Goods_Name"},
            by_goods("brand", "Brand"),
            by_goods("category", "Category"),
            by_goods("category2", "Category2"),
            SummaryTab{"yearseason", "isnull(rtrim(g.[Year]),'')", "isnull(rtrim(g.Season),'')", goods,
                       "isnull(rtrim(g.[Year]),''),isnull(rtrim(g.Season),'')"},
        };
        // These are the run table columns that the tabs join on or group by.
        d.indexes = {{"goods_no", "goods_no"}, {"customer", "customer_id"}};
        d.build = BuildPfSum;
        d.filter_form = RptPfSumTabListUIFilter;
        return d;
    }();
    return def;
}

}  // namespace

Reply RptPfSumTabListUI(Request& r) {
    return TabSummaryUIReply(r, kRptPfSum());
}

Reply RptPfSumList(Request& r) {
    return TabSummaryListReply(r, kRptPfSum());
}

}  // namespace httpsrv::vantoq::httppost::pf
