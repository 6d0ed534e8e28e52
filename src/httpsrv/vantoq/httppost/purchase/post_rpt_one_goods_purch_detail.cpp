// One goods' purchase history: a report-kit entry over the audited receipts and returns of the
// goods, with the goods itself on the first page.

#include "httpsrv/vantoq/httppost/purchase/post_rpt_purchase_detail.h"

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/permission.h"
#include "services/report_def.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::purchase {
namespace {

using services::ReportColumn;
using zucommon::util::Json;

// Declared ahead because the functions and the definition refer to each other: GoodsId reads the
// filters of Def(), and Def() stores RequireGoods and GoodsInfo, which call GoodsId. This works
// because Def() only stores the hooks. Calling one while the static is being built would enter its
// initialization again, which is undefined behaviour.
const services::ReportDef& Def();

// The goods is read as the call binds it: a value that has no text names no goods.
std::string GoodsId(const zucommon::model::RptQueryInput& in) {
    return services::FilterText(Def().list.filters, "goods_id", in.Filter);
}

// The prepare hook of the report. A goods_id that is missing and one that yields no text both come
// out empty and get the same refusal.
void RequireGoods(zucommon::model::RptQueryInput& in, services::ReportDef&) {
    if (GoodsId(in).empty()) throw zucommon::util::BindError("缺少goods_id参数");
}

// The first-page hook. The goods id is bound as a value; only the table name is joined into the
// SQL text.
void GoodsInfo(services::ReportRunFor& run) {
    const auto rows = run.db.Query(
        "select id,code,name,avatar_url from " + common::dbutil::FullTableName("v_goods") + " where id=?",
        GoodsId(run.in));
    // An id that matches no goods is not an error here: goods_info is left out of the reply. The
    // test also guards the [0], which needs at least one row.
    if (!rows.empty()) (*run.extra)["goods_info"] = common::dbutil::BaseSQLRows2JsonArray(rows)[0];
}

const services::ReportDef& Def() {
    static const services::ReportDef def = [] {
        constexpr services::ColumnOpts kFigure{.numeric = true, .lt0 = true};
        // The type and remark columns get extra properties, so they are finished before the column
        // list copies them.
        services::RptFieldDef type = ReportColumn("bill_type", "类型", 50);
        type["useClrTextColor"] = true;
        services::RptFieldDef remark = ReportColumn("remark", "备注", 0);
        remark["minimumWidth"] = 150;
        remark["cwmode"] = "lastColumnFill";
        const std::vector<services::RptFieldDef> columns = {type,
                                                            ReportColumn("bill_code", "单号", 110),
                                                            ReportColumn("bill_date", "日期", 110),
                                                            ReportColumn("price", "单价", 70, kFigure),
                                                            ReportColumn("quantity", "数量", 70, kFigure),
                                                            ReportColumn("amount", "金额", 100, kFigure),
                                                            ReportColumn("supplier_abbrev", "供应商", 120),
                                                            remark};
        services::ReportDef d;
        d.list.api_name = "rpt_one_goods_purch_detail.list";
        d.list.procedure = "p_rpt_one_goods_purch_detail_list";
        d.list.columns = services::ColumnMap(columns);
        d.list.default_items = services::ColumnIds(columns);
        // GoodsId finds the goods_id entry by its name, so the two must be renamed together.
        d.list.filters = {{"keywords"}, {.param = "goods_id", .lenient = true}};
        d.module = "rpt_one_goods_purch_detail";
        // The amount goes under the price right as well, because it would give the price away: an
        // amount of 300 for a quantity of 10 means 30 each.
        d.trims = {{std::string(services::rule::kShowPrice), {"price", "amount"}}};
        d.sums = {"quantity", "amount"};
        // Every row names its bill kind, shown or not.
        d.bare_columns = {"bill_type_id"};
        // Both hooks are stored here as functions and not called; they rely on the filters set
        // above.
        d.prepare = RequireGoods;
        d.first_page = GoodsInfo;
        d.layout = {.show_sn = false};
        d.totals = {.rptcount = true, .with_rows_only = true};
        return d;
    }();
    return def;
}

}  // namespace

// Passes the request to the shared report list with this definition; the goods check and the goods
// details come in through its two hooks.
Reply RptOneGoodsPurchDetailList(Request& r) {
    return ReportList(r, Def());
}

}  // namespace httpsrv::vantoq::httppost::purchase
