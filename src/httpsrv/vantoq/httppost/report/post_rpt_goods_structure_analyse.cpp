#include "httpsrv/vantoq/httppost/report/post_rpt_goods_structure_analyse.h"

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "services/rpt_runner.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

namespace dbutil = ::common::dbutil;

// A limit is its text form as the declaration reads it: one the client sends empty, or as a value
// without a text form, asks for goods without that attribute; an absent or null one sets none.
std::string Limit(const zucommon::util::JsonObject& filter, const std::string& param) {
    if (zucommon::util::IsAbsent(filter.if_contains(param))) return {};
    const std::string text =
        services::FilterText(services::RptGoodsStructureAnalyseListFilters(), param, filter);
    return text.empty() ? std::string("^-is-empty-$") : text;
}

}  // namespace

Reply RptGoodsStructureAnalyseList(Request& r) {
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    // The target is taken in its text form: a value without one names no target.
    const std::string target = zucommon::util::ClientLooseText("target", in.Filter.if_contains("target"));
    if (target.empty()) return Reply::Failure(400, kMissingTargetText);
    r.AdmitSession(httpbase::DoCheckSession(r.Http()));
    auto& db = r.Db();
    const bool show_cost =
        services::HasPermission(db, r.UserID(), "rpt_goods_structure_analyse", services::rule::kShowCost)
            .granted;

    dbutil::Statement st;
    st.sql =
        "exec " + dbutil::FullFuncName("p_rpt_goods_structure_analyse_list") + " @userid = ?, @target = ?";
    st.args = {dbutil::Value(r.UserID()), dbutil::Value(target)};
    for (const services::FilterDecl& f : services::RptGoodsStructureAnalyseListFilters()) {
        st.sql += ", @" + f.param + " = ?";
        st.args.emplace_back(Limit(in.Filter, f.param));
    }
    st.sql += ", @show_cost = ?";
    st.args.emplace_back(show_cost);
    st.timeout_seconds = services::RptCommandTimeout();
    const auto result = db.Run(st);
    return Reply::Ok(zucommon::util::Json(dbutil::BaseSQLRows2JsonArray(result.First())),
                     zucommon::util::Json(nullptr));
}

}  // namespace httpsrv::vantoq::httppost::report
