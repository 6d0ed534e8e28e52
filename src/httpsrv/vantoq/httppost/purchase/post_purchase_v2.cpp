// The second-generation list of purchase orders: an entry of the report kit, with what audited
// receipts and returns that name each order have received and sent back.

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/purchase/post_purchase.h"
#include "httpsrv/vantoq/httppost/purchase/report_items.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "services/report_def.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::purchase {
namespace {

using services::ReportColumn;
using zucommon::util::Json;
using zucommon::util::JsonObject;

// A picker shows the order number even when the client's items leave it out.
void CodeForPicker(zucommon::model::RptQueryInput& in, services::ReportDef&) {
    // Outside a picker the client's choice of columns stands, even without the order number.
    if (!services::ReportSelectMode(in)) return;
    Json* items = in.Extra.if_contains("outitems");
    // A missing or empty list is left alone, since adding to an empty one would turn it into a
    // choice of the number column only.
    if (items == nullptr || !items->is_array() || items->as_array().empty()) return;
    // The scan keeps the number from being listed twice. Entries that are not strings are passed
    // over.
    for (const Json& id : items->as_array())
        if (id.is_string() && id.as_string() == "code") return;
    // The request's own list is changed in place: ["supplier_name","amount"] becomes
    // ["supplier_name","amount","code"].
    items->as_array().emplace_back("code");
}

// The one definition behind the list, filter, UI and output requests, so a change here reaches all
// four. It is built in a lambda because many members are set step by step, and it is read-only
// afterwards.
const services::ReportDef& Def() {
    static const services::ReportDef def = [] {
        constexpr services::ColumnOpts kFigure{.numeric = true, .lt0 = true};
        constexpr services::ColumnOpts kCount{.numeric = true};
        // The width properties are added before the column list is made, because the list takes a
        // copy of this object.
        services::RptFieldDef remark = ReportColumn("remark", "备注", 0);
        remark["minimumWidth"] = 150;
        remark["cwmode"] = "lastColumnFill";
        // This list feeds both the column map and the default items below, so a column added here
        // goes into both.
        const std::vector<services::RptFieldDef> columns = {
            ReportColumn("code", "单据编号", 120),
            ReportColumn("manual_code", "手工单号", 120),
            ReportColumn("supplier_code", "供应商编号", 120),
            ReportColumn("supplier_name", "供应商名称", 120),
            ReportColumn("bill_date", "单据日期", 120),
            ReportColumn("quantity", "总数量", 90, kFigure),
            ReportColumn("amount", "总金额", 100, kFigure),
            ReportColumn("received_qty", "收货数", 90, kCount),
            ReportColumn("returned_qty", "退货数", 90, kCount),
            ReportColumn("receivable_qty", "待收数", 90, kCount),
            ReportColumn("created_at", "录入日期", 150),
            ReportColumn("audited_at", "审核日期", 150),
            CheckColumn("state", "已审核", "审核状态"),
            CheckColumn("finish_state", "已完成", "完成状态"),
            remark};
        services::ReportDef d;
        d.list.api_name = "purchase_v2.list";
        d.list.procedure = "p_purchase_v2_list";
        d.list.columns = services::ColumnMap(columns);
        d.list.default_items = services::ColumnIds(columns);
        // The supplier and the brand of the procedure are not offered here.
        d.list.filters = services::FiltersNamed(
            services::PurchaseV2ListFilters(),
            {"keywords", "code", "manual_code", "state", "finish_state", "created_begin", "created_end",
             "bill_begin", "bill_end", "audited_begin", "audited_end", "suppliers", "goodses", "for",
             "exclude_receive_id", "exclude_return_id"});
        d.module = kPurchaseModule;
        // Ties the amount column to the right to see amounts. Another money column would have to
        // be added to this list to be covered by the same right.
        d.trims = {{std::string(services::rule::kShowAmount), {"amount"}}};
        // These are the five numeric columns; a new figure that needs a total must be named here
        // as well as in the columns.
        d.sums = {"quantity", "amount", "received_qty", "returned_qty", "receivable_qty"};
        // Row actions test the number and both states, shown or not.
        d.bare_columns = {"code", "state", "finish_state"};
        // Lists the received and returned quantities as companions of the outstanding quantity, so
        // the three belong together when one of them is renamed or removed.
        d.companions = {{"receivable_qty", {"received_qty", "returned_qty"}}};
        d.arg_builders = {services::ForSelectArg};
        d.prepare = CodeForPicker;
        d.layout = {.fixed_left = 2, .fixed_left_sm = 1};
        d.totals = {.rptcount = true, .with_rows_only = true};
        // Each item's name must match a filter named above. The suppliers and goodses filters get
        // selectors instead, while keywords, for and the two exclude filters are accepted without
        // an item here.
        d.base_items = {FilterItem("code", "", "单据编号"),
                        FilterItem("manual_code", "", "手工单号"),
                        StateMenuItem("state", "审核状态", "未审核", "已审核"),
                        StateMenuItem("finish_state", "完成状态", "未完成", "已完成"),
                        FilterItem("bill_begin", "date", "单据开始日期"),
                        FilterItem("bill_end", "date", "单据截止日期"),
                        FilterItem("created_begin", "date", "录入开始日期"),
                        FilterItem("created_end", "date", "录入截止日期"),
                        FilterItem("audited_begin", "date", "审核开始日期"),
                        FilterItem("audited_end", "date", "审核截止日期")};
        // The goods selector turns auto_query off; the supplier selector leaves that option at its
        // default.
        d.selectors = {
            services::Selector("suppliers", "供应商", "supplier.some", {.display_fields = {"id", "name"}}),
            services::Selector("goodses", "货号", "goods.some",
                               {.auto_query = false, .display_fields = {"id", "name"}})};
        d.ui.footer = services::ReportFooter::kFooterWidget;
        // Only unaudited orders can be deleted.
        d.ui.delete_rule = services::rule::kDel;
        // The condition tests the state value of the row, which is why state is among the bare
        // columns: it is needed even when the column is hidden.
        d.ui.delete_condition["state"] = 0;
        return d;
    }();
    return def;
}

}  // namespace

Reply PurchaseV2List(Request& r) {
    return ReportList(r, Def());
}

Reply PurchaseFilterV2Get(Request& r) {
    return ReportFilter(r, Def());
}

Reply PurchaseUIV2Get(Request& r) {
    return ReportUI(r, Def());
}

Reply PurchaseV2Output(Request& r) {
    return ReportOutput(r, Def());
}

// Answers with a successful reply holding JSON null, not with an error, and reads neither the
// request nor Def().
Reply PurchaseDetailUIV2Get(Request&) {
    return Reply::Ok(Json(nullptr));
}

}  // namespace httpsrv::vantoq::httppost::purchase
