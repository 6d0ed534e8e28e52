#include "httpsrv/vantoq/httppost/retail/post_rpt_retailsales_bill.h"

#include <map>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/permission.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using services::ReportColumn;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// At most this many goods of a page are named by their key.
constexpr size_t kKeyedGoods = 500;

// The goods of every bill of the page: the bill of a row comes from the run's table by the row's
// number, so a page whose output fields leave out `id` still gets its goods.
void BillGoods(services::ReportRunFor& run, JsonArray& rows) {
    if (rows.empty()) return;
    int64_t first = 0, last = 0;
    for (const auto& row : rows) {
        const auto* n = row.is_object() ? row.as_object().if_contains("rptid") : nullptr;
        if (n == nullptr || !n->is_number()) continue;
        const int64_t id = n->to_number<int64_t>();
        first = first == 0 ? id : std::min(first, id);
        last = std::max(last, id);
    }
    if (first == 0) return;
    // The run keeps the goods numbers of each row in its side table (<table>_tmp, indexed by the
    // row's number): the bill lines have no index on the bill, and finding a page's goods among them
    // read every line on every page. The page's goods are then read by their key, named once more as
    // a list so that the goods archive is not hashed whole for a page of a few rows.
    // A run made before the side table was kept (still open across an upgrade) has none: its
    // pages read the goods from the bill lines as they did then.
    std::string side = run.table + "_tmp";
    if (!run.db.QueryScalar("select object_id(?, 'U')", side).has_value())
        side = "(select distinct r.id, b.Goods_No goods_no from " + run.table +
               " r inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = r.bill_code)";
    std::vector<common::dbutil::Value> args{first, last};
    std::string keyed;
    const auto numbers =
        run.db.Query("select distinct p.goods_no from " + side + " p where p.id between ? and ?", first, last);
    if (numbers.size() <= kKeyedGoods) {
        for (const auto& n : numbers) {
            const auto no = n.Get("goods_no");
            if (!no) continue;
            keyed += keyed.empty() ? "?" : ",?";
            args.emplace_back(std::string(*no));
        }
    }
    const auto goods = run.db.Query(
        "select p.id rptid, a.id, a.code, a.name, a.avatar_url from " + side + " p inner join " +
            common::dbutil::FullTableName("v_goods") + " a on a.id = p.goods_no where p.id between ? and ?" +
            (keyed.empty() ? "" : " and a.id in (" + keyed + ")") + " order by p.id, a.id",
        std::move(args));
    std::map<int64_t, JsonArray> by_row;
    for (const auto& g : goods) {
        JsonObject o;
        for (const char* k : {"id", "code", "name", "avatar_url"}) {
            const auto v = g.Get(k);
            if (v)
                o[k] = std::string(*v);
            else
                o[k] = nullptr;
        }
        by_row[g.Int("rptid")].push_back(std::move(o));
    }
    for (auto& row : rows) {
        if (!row.is_object()) continue;
        auto& o = row.as_object();
        const auto* n = o.if_contains("rptid");
        const auto it = n != nullptr && n->is_number() ? by_row.find(n->to_number<int64_t>()) : by_row.end();
        o["goods"] = it == by_row.end() ? JsonArray{} : it->second;
    }
}

}  // namespace

const services::ReportDef& RptRetailsalesBillDef() {
    static const services::ReportDef def = [] {
        constexpr services::ColumnOpts kFigure{.numeric = true, .lt0 = true};
        auto remark = ReportColumn("remark", "备注", 0);
        remark["minimumWidth"] = 150;
        remark["cwmode"] = "lastColumnFill";
        auto plain_number = [](const char* id, const char* title) {
            auto c = ReportColumn(id, title, 100);
            c["numeric"] = true;
            return c;
        };
        const std::vector<services::RptFieldDef> columns = {
            ReportColumn("bill_code", "单据编号", 120),
            ReportColumn("manual_code", "手工单号", 120),
            ReportColumn("bill_date", "单据日期", 150),
            ReportColumn("shop_code", "店铺编号", 120),
            ReportColumn("shop_name", "店铺名称", 120),
            ReportColumn("quantity", "数量", 90, kFigure),
            ReportColumn("amount", "金额", 100, kFigure),
            ReportColumn("unit_amount", "吊牌额", 100, kFigure),
            plain_number("received_amount", "实收金额"),
            plain_number("sales_discount", "销售折扣"),
            plain_number("received_discount", "实收折扣"),
            ReportColumn("created_at", "录入日期", 150),
            ReportColumn("audited_at", "审核日期", 150),
            remark};
        services::ReportDef d;
        d.list.api_name = "rpt_retailsales_bill.list";
        d.list.procedure = "p_rpt_retailsales_bill_list";
        d.list.columns = services::ColumnMap(columns);
        d.list.default_items = services::ColumnIds(columns);
        d.list.erp_version = false;
        // The period comes from the date range; the procedure's supplier list is not offered.
        d.list.filters = services::FiltersNamed(
            services::RptRetailsalesBillListFilters(),
            {"keywords", "bill_code", "goodses", "brands", "categories", "years", "seasons", "opn_modes", "shops",
             "shop_groups", "regions", "provinces", "cities"});
        d.module = "rpt_retailsales_bill";
        d.trims = {{std::string(services::rule::kShowCost), services::CostColumnIds()}};
        d.sums = {"quantity", "amount", "unit_amount", "received_amount"};
        d.rawoutfields = false;
        d.dates = services::ReportDates::kRange2;
        d.show_cost_flag = true;
        d.totals = {.kind = services::ReportTotalKind::kSumSet, .rptcount = true, .with_rows_only = true};
        d.page_rows = BillGoods;
        d.side_table = true;
        d.order_rules = {{"bill_date_down", "日期降序", "bill_date", -1},
                         {"bill_date_up", "日期升序", "bill_date", 1},
                         {"bill_code_down", "单号降序", "bill_code", -1},
                         {"bill_code_up", "单号升序", "bill_code", 1}};
        zucommon::model::WidgetItem code;
        code.ID = "bill_code";
        code.Label = "单据编号";
        code.Clearable = true;
        d.base_items = {services::DateRangeItem(), services::OrderRuleItem(d.order_rules, "bill_date_down"),
                        code};
        d.selectors = GoodsSelectors();
        for (auto& s : ShopSelectors())
            d.selectors.push_back(std::move(s));
        return d;
    }();
    return def;
}

Reply RptRetailsalesBillList(Request& r) {
    return ReportList(r, RptRetailsalesBillDef());
}
Reply RptRetailsalesBillFilterGet(Request& r) {
    return ReportFilter(r, RptRetailsalesBillDef());
}

}  // namespace httpsrv::vantoq::httppost::retail
