/*
 * Supplies one definition of a stock report, which both the page handler and the list handler pass
 * to the shared tab summary code. Its build callback narrows goods, warehouses and shops into work
 * tables, has two stored procedures work out the stock for them, and runs two templates that
 * receive the results and the run's table. The tabs then group those rows by place or by an
 * attribute of the goods. Those attributes are joined from dbo.goods by the tab itself, so they
 * are not fixed together with the quantities.
 */
#include "httpsrv/vantoq/httppost/stock/post_rpt_goods_stock_sum.h"

#include <string>
#include <vector>

#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/httppost/stock/sql/rpt_goods_stock_sum_shop_rows.h"
#include "httpsrv/vantoq/httppost/stock/sql/rpt_goods_stock_sum_warehouse_rows.h"
#include "httpsrv/vantoq/tab_summary_reply.h"
#include "services/customer_account.h"
#include "services/report_def.h"
#include "services/tab_summary.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq::httppost::stock {
namespace {

namespace dbutil = common::dbutil;
using services::SummaryTab;
using services::TabFigure;

using KeyColumns = std::vector<std::pair<std::string_view, std::string_view>>;

// The open rows of one master table (alias `alias`) that the filter keys and the user's right
// keep, their `column` selected into the work table `into`; each selection binds its own values.
void SelectOpen(services::TabBuildFor& run, const std::string& into, const char* column, const char* table,
                const char* alias, const KeyColumns& keys, const char* right) {
    // The right clauses name @userid, so it has to be bound even when the filter adds no value of
    // its own.
    dbutil::SqlArgs args{{"userid", dbutil::Value(std::string(run.user_id))}};
    const std::string conditions = services::TabInConditions(run.filter, keys, right, args);
    // select into creates the work table, so its name must not be in use yet. A null shutout
    // counts as open, the same as 0. The conditions are appended straight after that test and must
    // bring their own leading "and".
    dbutil::ExecArgs(run.db,
                     std::string("select ") + alias + "." + column + " into " + into + " from " + table +
                         " " + alias + " with(nolock) where isnull(" + alias + ".shutout,0) = 0" + conditions,
                     args);
}

// The order is fixed: the procedures are given the names of the three selections, and the row
// templates read what the procedures leave behind.
void BuildGoodsStockSum(services::TabBuildFor& run) {
    // Tables with ## are visible to every connection of the server, so a fresh id per build keeps
    // runs at the same time apart.
    const std::string u = zucommon::util::NewUUID(true);
    const std::string goods_t = "##" + u + "_goods", ware_t = "##" + u + "_ware", shop_t = "##" + u + "_shop",
                      stock_t = "##" + u + "_stock", cstock_t = "##" + u + "_cstock";
    // Pooled connections outlive the request: the work tables go with it.
    const dbutil::WorkTableGuard g1(run.db, goods_t), g2(run.db, ware_t), g3(run.db, shop_t),
        g4(run.db, stock_t), g5(run.db, cstock_t);

    // A right row with 全部 opens all brands, otherwise the brand itself needs a row. A user without
    // rows in RightBrand gets no goods, whatever the filter says; warehouses and shops follow the
    // same pattern below.
    SelectOpen(run, goods_t, "goods_no", "dbo.goods", "g",
               {{"goodses", "g.goods_no"},
                {"brands", "g.brand"},
                {"categories", "g.category"},
                {"categories2", "g.category2"},
                {"years", "g.year"},
                {"seasons", "g.season"},
                {"sexes", "g.sex"},
                {"suppliers", "g.supply_no"}},
               "(exists(select 1 from dbo.RightBrand rb where rb.UserNo = @userid and (g.Brand=rb.Brand or "
               "rb.Brand=N'全部')))");
    SelectOpen(run, ware_t, "warehouse_no", "dbo.warehouse", "wt",
               {{"warehouses", "wt.warehouse_no"}, {"ware_regions", "wt.Region"}},
               "(exists(select 1 from dbo.RightWare rw where rw.UserNo = @userid and "
               "(rw.warehouse_no=wt.warehouse_no or rw.warehouse_no=N'全部')))");
    SelectOpen(run, shop_t, "customer_id", "dbo.customer", "ct",
               {{"shops", "ct.customer_id"}, {"shop_regions", "ct.Region"}, {"opn_modes", "ct.Mathod"}},
               "(exists(select 1 from dbo.RightCust rc where rc.UserNo = @userid and "
               "(rc.customer_id=ct.customer_id or rc.customer_id=N'全部')))");

    // Nothing here creates stock_t or cstock_t; the procedures get the names as @DataTable. A ##
    // table outlives the procedure that makes it, while a # table would be dropped when the
    // procedure ends.
    run.db.Exec(
        "exec dbo.p_ReCalcStockByWarehouse @Warehouse_No = '', @WarehouseTable = ?, @GoodsTable = ?, "
        "@DataTable = ?",
        ware_t, goods_t, stock_t);
    run.db.Exec(
        "exec dbo.p_ReCalcStockByCustomer @Customer_ID = '', @CustomerTable = ?, @GoodsTable = ?, @DataTable "
        "= ?",
        shop_t, goods_t, cstock_t);

    // The number of size columns is read from the database. They are added up under the alias s,
    // which both templates must therefore give the stock table. With no sizes the sum would be
    // empty and the SQL invalid, so the quantity becomes a plain 0.
    const int n = dbutil::GetSizeCount(run.db);
    const std::string qty = n > 0 ? "sum(" + dbutil::GetSizeFieldsAddTextWithIsNull(n, "s.", "+") + ")" : "0";
    // Warehouse and shop rows go into the same run table; the place tabs separate them again by
    // their non-empty place code.
    run.db.Exec(dbutil::ParseTplSql(sql::kRptGoodsStockSumWarehouseRows.raw,
                                    {{"Qty", qty}, {"Table", run.table}, {"StockTable", stock_t}}));
    run.db.Exec(dbutil::ParseTplSql(sql::kRptGoodsStockSumShopRows.raw,
                                    {{"Qty", qty}, {"Table", run.table}, {"StockTable", cstock_t}}));
}

// The form is built once and shared by all requests, so the user's supplier right stays outside
// it, in the callback. The callback ignores the rule name it is given, which holds only while
// show_supplier is the single rule: a second one would get the supplier's answer too.
zucommon::util::JsonObject GoodsStockSumFilter(bool /*money*/, bool supplier) {
    static const services::ReportDef form = [] {
        services::ReportDef d;
        // The ids are the filter keys that BuildGoodsStockSum turns into conditions; a selector
        // without a pair there would be shown but narrow nothing.
        d.selectors = {
            services::Selector("goodses", "货品", "goods.some",
                               {.auto_query = false, .display_fields = {"id", "name"}}),
            services::Selector("warehouses", "仓库", "warehouse.some", {.display_fields = {"id", "name"}}),
            services::Selector("shops", "店铺", "shop.some",
                               {.auto_query = false, .display_fields = {"id", "abbrev"}}),
            services::Selector("opn_modes", "经营方式", "", {.items = services::CustomerOpnModes(0)}),
            services::Selector("brands", "品牌", "brand.some"),
            services::Selector("categories", "类别", "goods_base_category.some"),
            services::Selector("categories2", "二级类别", "goods_base_category2.some"),
            services::Selector("years", "年份", "goods_base_year.some"),
            services::Selector("seasons", "季节", "goods_base_season.some"),
            services::Selector("sexes", "性别", "goods_base_sex.some"),
            services::Selector("suppliers", "供应商", "supplier.some", {.display_fields = {"id", "name"}}),
            services::Selector("ware_regions", "仓库区域", "region.some"),
            services::Selector("shop_regions", "店铺区域", "region.some"),
        };
        d.selector_rules = {{"suppliers", "show_supplier"}};
        return d;
    }();
    return services::ReportFilterForm(form, {}, [&](std::string_view) { return supplier; });
}

const services::TabSummaryDef& kRptGoodsStockSum() {
    static const services::TabSummaryDef def = [] {
        services::TabSummaryDef d;
        d.api_name = "rpt_goods_stock_sum.list";
        d.module = "rpt_goods_stock_sum";
        d.money_rule = "show_cost";
        d.money_key = "showCost";
        d.ui = "rpt_goods_stock_sum.tab.list.ui";
        // Amounts are multiplied row by row before summing: 3 pieces at cost 40 and -1 at cost 50
        // give 120 - 50 = 70. goods_count is distinct within its group, so goods lying in two
        // warehouses count once in each and the groups do not add up to the total.
        d.figures = {TabFigure{"qty", "sum(a.qty)"}, TabFigure{"cost_amount", "sum(a.qty*a.costprice)", true},
                     TabFigure{"unit_amount", "sum(a.qty*a.unitprice)"},
                     TabFigure{"goods_count", "count(distinct a.goods_no)"}};
        d.order = "sum(a.qty) desc";
        const std::string goods = "left join dbo.goods g with(nolock) on a.goods_no=g.goods_no";
        // The same expression is selected and grouped by, as SQL Server requires. Null, blank and
        // padded values fall together, and goods missing from dbo.goods join the blank group.
        const auto by_goods = [&](const char* sum, const char* column) {
            const std::string code = std::string("rtrim(isnull(g.") + column + ",''))";
            return SummaryTab{sum, code, "''", goods, code};
        };
        d.tabs = {
            SummaryTab{"warehouse", "a.warehouse_no", "a.warehouse_name", "",
                       "a.warehouse_no,a.warehouse_name", "isnull(a.warehouse_no,'') <> ''"},
            SummaryTab{"shop", "a.customer_id", "a.customer_name", "", "a.customer_id,a.customer_name",
                       "isnull(a.customer_id,'') <> ''"},
            by_goods("brand", "brand"),
            by_goods("category", "category"),
            by_goods("category2", "category2"),
            SummaryTab{"yearseason", "rtrim(isnull(g.year,''))", "rtrim(isnull(g.season,''))", goods,
                       "rtrim(isnull(g.year,'')),rtrim(isnull(g.season,''))"},
            SummaryTab{"supplier", "rtrim(isnull(g.supply_no,''))", "rtrim(isnull(sp.supply_abv,''))",
                       goods + " left join dbo.supply sp with(nolock) on sp.supply_no=g.supply_no",
                       "rtrim(isnull(g.supply_no,'')),rtrim(isnull(sp.supply_abv,''))", "", true},
        };
        d.indexes = {{"goods_no", "goods_no"}, {"warehouse", "warehouse_no"}, {"customer", "customer_id"}};
        d.build = BuildGoodsStockSum;
        d.filter_form = GoodsStockSumFilter;
        return d;
    }();
    return def;
}

}  // namespace

Reply RptGoodsStockSumTabListUI(Request& r) {
    return TabSummaryUIReply(r, kRptGoodsStockSum());
}

Reply RptGoodsStockSumList(Request& r) {
    return TabSummaryListReply(r, kRptGoodsStockSum());
}

}  // namespace httpsrv::vantoq::httppost::stock
