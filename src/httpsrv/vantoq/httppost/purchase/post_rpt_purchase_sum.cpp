/*
 * Collects four kinds of purchase movement into one run table and describes how that table is
 * regrouped into five tabs. The definition in kRptPurchaseSum names BuildPurchaseSum as the step
 * that fills the table and PurchaseSumFilter as the source of the filter form. The two handlers
 * hand this definition to the shared tab summary replies. The SQL in the figures and tabs reads
 * the run table under the alias a, so its column names must agree with what the build template
 * writes.
 */
#include "httpsrv/vantoq/httppost/purchase/post_rpt_purchase_sum.h"

#include <string>
#include <vector>

#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/purchase/sql/rpt_purchase_sum_build.h"
#include "httpsrv/vantoq/tab_summary_reply.h"
#include "services/report_def.h"
#include "services/tab_summary.h"

namespace httpsrv::vantoq::httppost::purchase {
namespace {

namespace dbutil = common::dbutil;
using services::SummaryTab;
using services::TabFigure;

// One kind of purchase movement with a supplier; returns are stored negated.
struct PurchaseKind {
    int ptype;
    const char* head;
    const char* lines;
    const char* key;
    // Extra SQL for the kind, appended to the terms as it stands. It brings its own leading " and
    // ", which lets a kind without a condition leave it empty.
    const char* condition;
    const char* date;
    // Becomes the template's Sign, "-" or nothing. With returns stored negated, the plain sums of
    // the tabs give net figures: 10 pieces received and 3 returned add up to 7.
    bool negative;
};

// The entry with ptype 0 has to stay first and be the only one with that number, because it
// creates the run table that the later entries insert into.
constexpr PurchaseKind kKinds[] = {
    {0, "dbo.PuReceipt", "dbo.PuReceiptGoods", "PuReceiptID", " and a.Type = 1", "a.Receipt_Date", false},
    {1, "dbo.PuReturn", "dbo.PuReturnGoods", "PuReturnID", "", "a.Receipt_Date", true},
    {2, "dbo.ShopTin", "dbo.ShopTinGoods", "ShopTinID", " and a.Type = 3", "a.Tin_Date", false},
    {3, "dbo.Dealereturn", "dbo.DealereturnGoods", "DealereturnID", " and a.Type = 2", "a.Return_Date", true},
};

// Runs one statement per kind against the same table. The argument list starts with userid, passes
// through both condition builders and then takes the date bounds, so all four statements share one
// set of bound values and only the template's text changes.
void BuildPurchaseSum(services::TabBuildFor& run) {
    dbutil::SqlArgs args{{"userid", dbutil::Value(std::string(run.user_id))}};
    // The rights test accepts goods whose brand has a RightBrand row for the user, or any brand if
    // the user has a row marked 全部. A user without rows matches nothing. The conditions use the
    // alias g, which the template has to provide.
    const std::string goods = services::TabInConditions(
        run.filter,
        {{"goodses", "g.goods_no"},
         {"brands", "g.brand"},
         {"categories", "g.category"},
         {"years", "g.year"},
         {"seasons", "g.season"},
         {"sexes", "g.sex"}},
        "(exists(select 1 from dbo.RightBrand rb where rb.UserNo = @userid and (g.Brand=rb.Brand or "
        "rb.Brand=N'全部')))",
        args);
    // The same pattern for suppliers, through RightSupply and the alias st.
    const std::string suppliers =
        services::TabInConditions(run.filter, {{"suppliers", "st.supply_no"}},
                                  "(exists(select 1 from dbo.RightSupply rs where rs.UserNo = @userid and "
                                  "(st.supply_no=rs.supply_no or "
                                  "rs.supply_no=N'全部')))",
                                  args);
    // The bounds are worked out once and used twice: as bound values here, and in TabDateWhere
    // below, which writes the test against each kind's own date column.
    const dbutil::SqlArgs dates = services::TabDateBounds(run.filter);
    args.insert(args.end(), dates.begin(), dates.end());
    for (const PurchaseKind& k : kKinds) {
        // The receipts make the table; the other kinds go into it.
        const std::string text = dbutil::ParseTplSql(
            sql::kRptPurchaseSumBuild.raw,
            {{"Into", k.ptype == 0 ? "1" : ""},
             {"Table", run.table},
             {"Sign", k.negative ? "-" : ""},
             {"Ptype", std::to_string(k.ptype)},
             {"Head", k.head},
             {"Lines", k.lines},
             {"Key", k.key},
             {"Terms", k.condition + services::TabDateWhere(k.date, dates) + suppliers + goods}});
        dbutil::ExecArgs(run.db, text, args);
    }
}

// The form is built once and shared between calls, so nothing that depends on the caller may go
// into the static part. The supplier right is applied afterwards, through the callback.
zucommon::util::JsonObject PurchaseSumFilter(bool /*money*/, bool supplier) {
    static const services::ReportDef form = [] {
        services::ReportDef d;
        d.base_items = {services::DateRangeItem()};
        d.selectors = {
            services::Selector("suppliers", "供应商", "supplier.some", {.display_fields = {"id", "name"}}),
            services::Selector("goodses", "货品", "goods.some",
                               {.auto_query = false, .display_fields = {"id", "name"}}),
            services::Selector("brands", "品牌", "brand.some"),
            services::Selector("categories", "类别", "goods_base_category.some"),
            services::Selector("years", "年份", "goods_base_year.some"),
            services::Selector("seasons", "季节", "goods_base_season.some"),
            services::Selector("sexes", "性别", "goods_base_sex.some"),
        };
        d.selector_rules = {{"suppliers", "show_supplier"}};
        return d;
    }();
    // The callback ignores the rule name it is given because show_supplier is the only rule in
    // this form. A second selector rule would need a callback that tells them apart.
    return services::ReportFilterForm(form, {}, [&](std::string_view) { return supplier; });
}

const services::TabSummaryDef& kRptPurchaseSum() {
    static const services::TabSummaryDef def = [] {
        services::TabSummaryDef d;
        d.api_name = "rpt_purchase_sum.list";
        d.module = "rpt_purchase_sum";
        d.money_rule = "show_amount";
        d.money_key = "showAmount";
        d.ui = "rpt_purchase_sum.tab.list.ui";
        // Counting distinct goods means the group counts cannot be added up: one goods bought from
        // two suppliers counts 1 under each, yet 1 overall.
        d.figures = {TabFigure{"qty", "sum(a.qty)"}, TabFigure{"amount", "sum(a.amount)", true},
                     TabFigure{"unit_amount", "sum(a.unit_amount)"},
                     TabFigure{"goods_count", "count(distinct a.goods_no)"}};
        d.order = "sum(a.amount) desc";
        // Sorting by quantity replaces the sort by amount when money is hidden, since the row
        // order would otherwise still show how the groups rank by amount.
        d.order_without_money = "sum(a.qty) desc";
        // The left join keeps lines whose goods has no row in dbo.goods, and isnull puts them in
        // the blank group. The goods tab joins with an inner join and leaves such lines out.
        const std::string goods = "left join dbo.goods g with(nolock) on a.goods_no=g.goods_no";
        // The grouping text of each tab covers the columns behind its id and name, as SQL Server
        // rejects a selected column that is neither grouped nor aggregated. The year and season
        // tab groups by both, so two seasons of one year make two rows.
        d.tabs = {
            SummaryTab{"supplier", "a.supply_no", "a.supply_name", "", "a.supply_no,a.supply_name", "", true},
            SummaryTab{"goods", "a.goods_no", "rtrim(g.goods_name)",
                       "inner join dbo.goods g with(nolock) on a.goods_no=g.goods_no",
                       "a.goods_no,g.goods_name"},
            SummaryTab{"brand", "rtrim(isnull(g.brand,''))", "''", goods, "rtrim(isnull(g.brand,''))"},
            SummaryTab{"category", "rtrim(isnull(g.category,''))", "''", goods,
                       "rtrim(isnull(g.category,''))"},
            SummaryTab{"yearseason", "rtrim(isnull(g.year,''))", "rtrim(isnull(g.season,''))", goods,
                       "rtrim(isnull(g.year,'')),rtrim(isnull(g.season,''))"},
        };
        d.indexes = {{"goods_no", "goods_no"}, {"supply", "supply_no"}};
        d.build = BuildPurchaseSum;
        d.filter_form = PurchaseSumFilter;
        return d;
    }();
    return def;
}

}  // namespace

Reply RptPurchaseSumTabListUI(Request& r) {
    return TabSummaryUIReply(r, kRptPurchaseSum());
}

Reply RptPurchaseSumList(Request& r) {
    return TabSummaryListReply(r, kRptPurchaseSum());
}

}  // namespace httpsrv::vantoq::httppost::purchase
