/*
 * Serves the bank-accounts grid from a single report definition. The list, filter-form and row-UI
 * handlers each hand the request and the same Def() to the shared report code, so the three agree
 * on columns and filters. The definition is built by a lambda on the first call and kept for the
 * life of the program.
 */
#include "httpsrv/vantoq/httppost/finance/post_accounts.h"

#include <vector>

#include "httpsrv/vantoq/report_reply.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::finance {
namespace {

const services::ReportDef& Def() {
    static const services::ReportDef def = [] {
        using services::ReportColumn;
        const std::vector<services::RptFieldDef> columns = {ReportColumn("bank", "银行", 120),
                                                            ReportColumn("accounts", "银行账号", 120),
                                                            ReportColumn("accounts_name", "开户名", 120)};
        services::ReportDef d;
        d.list.api_name = "accounts.list";
        d.list.procedure = "p_accounts_list";
        d.list.refuse_malformed_tag = true;
        d.list.columns = services::ColumnMap(columns);
        d.list.default_items = services::ColumnIds(columns);
        // Only the name is given for each filter. "keywords" has no matching entry in base_items
        // below, unlike the other three.
        for (const char* text : {"keywords", "accounts", "accounts_name", "bank"})
            d.list.filters.push_back({text});
        d.layout = {.fixed_left = 0, .fixed_left_sm = 0};
        d.totals.kind = services::ReportTotalKind::kNone;
        using services::FilterItem;
        d.base_items = {FilterItem("bank", "", "银行"), FilterItem("accounts", "", "银行账号"),
                        FilterItem("accounts_name", "", "开户名")};
        d.ui.footer = services::ReportFooter::kNone;
        d.ui.item_nontap = false;
        d.ui.action_keys = true;
        return d;
    }();
    return def;
}

}  // namespace

Reply AccountsList(Request& r) {
    return ReportList(r, Def());
}

Reply AccountsFilterGet(Request& r) {
    return ReportFilter(r, Def());
}

Reply AccountsUIGet(Request& r) {
    return ReportUI(r, Def());
}

}  // namespace httpsrv::vantoq::httppost::finance
