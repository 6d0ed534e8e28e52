#include "httpsrv/vantoq/httppost/finance/post_rpt_receipt.h"

#include "httpsrv/vantoq/httppost/finance/post_receipt_v2.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::finance {
namespace {

// The date range sets the bill-date bounds; where it has one, the filter's own bound gives way, so
// that each reaches the procedure once. The report has no picker mode.
void RangeIntoBillDates(zucommon::model::RptQueryInput& in, services::ReportDef&) {
    in.Filter.erase("_type_");
    const auto [from, to] = services::ReportRangeDays(in.Filter);
    if (!from.empty()) in.Filter["bill_begin"] = from;
    if (!to.empty()) in.Filter["bill_end"] = to;
}

const services::ReportDef& Def() {
    static const services::ReportDef def = [] {
        services::ReportDef d = ReceiptGridDef();
        d.list.api_name = "rpt_receipt.list";
        d.list.procedure = "p_rpt_receipt_list";
        // The output fields are exactly the output items.
        d.bare_columns.clear();
        d.arg_builders.clear();
        d.prepare = RangeIntoBillDates;
        using services::FilterItem;
        zucommon::model::WidgetItem range = services::DateRangeItem();
        range.Label = "单据日期";
        d.base_items = {FilterItem("code", "", "单据编号"),
                        FilterItem("manual_code", "", "手工单号"),
                        services::StateMenuItem("state", "审核状态", "未审核", "已审核"),
                        range,
                        FilterItem("created_begin", "date", "录入开始日期"),
                        FilterItem("created_end", "date", "录入截止日期"),
                        FilterItem("audited_begin", "date", "审核开始日期"),
                        FilterItem("audited_end", "date", "审核截止日期")};
        d.ui.delete_rule.clear();
        return d;
    }();
    return def;
}

}  // namespace

Reply RptReceiptList(Request& r) {
    return ReportList(r, Def());
}

Reply RptReceiptFilterGet(Request& r) {
    return ReportFilter(r, Def());
}

Reply RptReceiptUIGet(Request& r) {
    return ReportUI(r, Def());
}

Reply RptReceiptOutput(Request& r) {
    return ReportOutput(r, Def());
}

}  // namespace httpsrv::vantoq::httppost::finance
