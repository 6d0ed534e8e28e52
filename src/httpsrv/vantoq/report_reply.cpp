/*
 * Serves a report's endpoints from its declaration: the rows, the filter form, the row UI and the
 * column chooser. Each handler reads its input from the body or the URL, resolves the rights it
 * needs for the session's user, and leaves the result to the services layer. ReportFilterOpen is
 * the exception that asks for no user.
 */
#include "httpsrv/vantoq/report_reply.h"

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/filter_form.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {
namespace {

using zucommon::util::JsonObject;

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and "a," gives "a" and "". Only an empty text
// gives no items, which is why it is tested first.
std::vector<std::string> SplitComma(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace

Reply ReportList(Request& r, const services::ReportDef& def) {
    return ReportList(r, def, r.Bind<zucommon::model::RptQueryInput>());
}

Reply ReportList(Request& r, const services::ReportDef& def, const zucommon::model::RptQueryInput& in) {
    return PageReply(services::RunReport(r.Db(), in, r.UserID(), def, services::PageRows::kBody));
}

Reply ReportFilter(Request& r, const services::ReportDef& def) {
    const JsonObject held = QueryExtra(r, def.bad_extra_escape_refused);
    (void)r.UserID();  // a session; the database only for a selector that needs a right
    // The callback runs a permission check for the rule it is given, and an administrator passes
    // even when the rule is not granted.
    return Reply::Ok(services::ReportFilterForm(def, held, [&](std::string_view rule) {
        const auto check = services::HasPermission(r.Db(), r.UserID(), def.module, rule);
        return check.granted || check.admin;
    }));
}

std::vector<std::string> QueryItems(Request& r, std::string_view name) {
    const auto text = r.Http().TryQuery(name);
    // A missing value here means a parameter that could not be decoded, which is refused rather
    // than treated as an empty list.
    if (!text) throw zucommon::util::BindError("无效的请求");
    return SplitComma(*text);
}

Reply ReportFilterOpen(Request& r, const services::ReportDef& def) {
    // Refusing every rule keeps this form free of both session and database.
    return Reply::Ok(services::ReportFilterForm(def, QueryExtra(r), [](std::string_view) { return false; }));
}

Reply ReportUI(Request& r, const services::ReportDef& def) {
    const auto items = QueryItems(r, "outitems");
    // A fixed card needs no column rights.
    const auto allowed = def.ui.card_item_widget.empty() ? services::ReportAllowedIds(r.Db(), r.UserID(), def)
                                                         : std::vector<std::string>{};
    (void)r.UserID();
    // Stays false for a report without a delete rule, which also spares the permission query.
    bool may_delete = false;
    if (!def.ui.delete_rule.empty()) {
        const auto check = services::HasPermissions(r.Db(), r.UserID(), def.module, {def.ui.delete_rule});
        may_delete = check.granted || check.admin;
    }
    return Reply::Ok(services::ReportUiDescriptor(def, items, allowed, may_delete));
}

Reply ReportOutput(Request& r, const services::ReportDef& def) {
    const auto allowed = services::ReportAllowedIds(r.Db(), r.UserID(), def);
    return Reply::Ok(services::CommonV2Output(def.list.columns, allowed));
}

}  // namespace httpsrv::vantoq
