/*
 * Answers one customer's return report by describing a stored procedure call and handing it to the
 * shared report code. ReturnData lists the columns, the single filter and the layout once per
 * process; RequireCustomer turns away a body that names no customer. The handler keeps a strict
 * order: bind the body, check the customer, admit the session, then run the list with the input it
 * already bound.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfcustomer_return_data.h"

#include <vector>

#include "httpsrv/vantoq/httpbase/gate.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_def.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

// The request must hold a filter object (null is none) naming a customer, its id read as the
// call binds it: a list or an object has no text and names no customer.
void RequireCustomer(Request& r, const zucommon::model::RptQueryInput& in, const services::ReportDef& def) {
    // The raw body is parsed again because the bound input alone is not used to tell whether a
    // filter object was sent. A body that is not an object, a missing filter, null, a string or a
    // list all end in the first error.
    const zucommon::util::Json body = zucommon::model::ParseRequestBody(r.Http().Body());
    const auto* filter = body.is_object() ? body.as_object().if_contains("filter") : nullptr;
    if (filter == nullptr || !filter->is_object()) throw zucommon::util::BindError("无效的请求");
    // The text is read through the report's own filter definitions, so customer_id must stay
    // listed in ReturnData or this check loses its definition.
    if (services::FilterText(def.list.filters, "customer_id", in.Filter).empty())
        throw zucommon::util::BindError("缺少customer_id参数");
}

// One id and title list feeds both the column map and the default items, which keeps the two in
// step. An id must match the name the procedure gives its result column.
services::ReportDef ReturnData() {
    std::vector<services::RptFieldDef> columns;
    for (const auto& [id, title] :
         std::initializer_list<std::pair<const char*, const char*>>{{"season", "季节"},
                                                                    {"yearfhl", "本年返货率"},
                                                                    {"month1fhl", "近1月返货率"},
                                                                    {"month2fhl", "近2月返货率"},
                                                                    {"month3fhl", "近3月返货率"},
                                                                    {"year_qty", "本年出货"},
                                                                    {"year_return_qty", "本年退货"},
                                                                    {"month1_qty", "近1月出货"},
                                                                    {"month1_return_qty", "近1月退货"},
                                                                    {"month2_qty", "近2月出货"},
                                                                    {"month2_return_qty", "近2月退货"},
                                                                    {"month3_qty", "近3月出货"},
                                                                    {"month3_return_qty", "近3月退货"}}) {
        // The season column is 80 wide and the twelve figure columns are 100.
        services::RptFieldDef c =
            services::ReportColumn(id, title, std::string_view(id) == "season" ? 80 : 100);
        c["alignment"] = "center";
        columns.push_back(std::move(c));
    }
    services::ReportDef d;
    d.list.api_name = "rpt_pfcustomer_return_data.list";
    d.list.procedure = "p_rpt_pfcustomer_return_data_list";
    d.list.columns = services::ColumnMap(columns);
    d.list.default_items = services::ColumnIds(columns);
    d.list.filters = {{"customer_id"}};
    d.rawoutfields = false;
    d.layout = {.show_sn = false};
    d.totals = {.kind = services::ReportTotalKind::kNone};
    return d;
}

}  // namespace

Reply RptPfCustomerReturnDataList(Request& r) {
    // Built on the first request and shared read-only by later ones.
    static const services::ReportDef return_data = ReturnData();
    // The body and its customer are checked before the session.
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    RequireCustomer(r, in, return_data);
    r.AdmitSession(httpbase::DoCheckSession(r.Http()));
    return ReportList(r, return_data, in);
}

}  // namespace httpsrv::vantoq::httppost::pf
