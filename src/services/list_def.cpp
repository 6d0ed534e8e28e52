#include "services/list_def.h"

#include <algorithm>

#include "services/data_rights.h"
#include "services/list_ui.h"

namespace services {

std::vector<zucommon::util::JsonObject> FilterDefs(const std::vector<FilterDecl>& filters) {
    std::vector<zucommon::util::JsonObject> out;
    out.reserve(filters.size());
    for (const FilterDecl& f : filters) {
        zucommon::util::JsonObject def;
        def["param"] = f.param;
        def["param_type"] = f.param_type;
        if (!f.id_field.empty()) def["id_field"] = f.id_field;
        if (f.default_value) def["default"] = *f.default_value;
        out.push_back(std::move(def));
    }
    return out;
}

RptQueryCall ListCall(const ListDef& def, zucommon::model::RptQueryInput& in, std::string_view user_id) {
    std::vector<std::string> allowed;
    for (const auto& [id, unused] : def.columns)
        if (std::find(def.hidden_items.begin(), def.hidden_items.end(), id) == def.hidden_items.end())
            allowed.push_back(id);
    RptQueryListVars vars = CommonRptQueryListVarsBase(in, def.columns, def.default_items, allowed, "a.", {});
    in.OutFields = std::move(vars.outfields);
    RptQueryCall call;
    call.user_id = std::string(user_id);
    call.api_name = def.api_name;
    call.procedure = def.procedure;
    call.columns = &def.columns;
    call.default_columns = std::move(vars.definitions);
    call.filter_defs = FilterDefs(def.filters);
    call.orderby_columns = std::move(vars.orderby);
    call.erp_version = def.erp_version;
    call.drop_when_finished = def.drop_when_finished;
    if (def.pass_rawoutfields) {
        std::string raw;
        for (size_t i = 0; i < vars.column_texts.size(); ++i) {
            if (i > 0) raw += ',';
            raw += vars.column_texts[i];
        }
        call.extra_args.push_back({"@rawoutfields = ?", common::dbutil::Value(std::move(raw))});
    }
    if (def.bill_list) {
        call.reset_on_offset_zero = false;
        call.orderby_rule = RptOrderbyRule::kDescOnly;
        call.honour_one_filter = true;
        call.pass_extra_json = true;
        call.timeout_seconds = RptCommandTimeout();
    }
    return call;
}

namespace {

// The runner's call of a first-generation list: the column map's items sort as "a.<item>".
RptQueryCall FirstGenerationCall(const ListDef& def, std::string_view user_id) {
    RptQueryCall call;
    call.user_id = std::string(user_id);
    call.api_name = def.api_name;
    call.procedure = def.procedure;
    call.columns = &def.columns;
    for (const std::string& item : def.default_items)
        if (const auto it = def.columns.find(item); it != def.columns.end())
            call.default_columns.push_back(it->second);
    for (const auto& [item, unused] : def.columns)
        call.orderby_columns.emplace(item, "a." + item);
    call.filter_defs = FilterDefs(def.filters);
    call.erp_version = false;
    call.first_generation = true;
    call.page_columns = def.page_columns;
    call.args_every_page = def.args_every_page;
    return call;
}

}  // namespace

RptQueryResult RunListDef(common::dbutil::Db& db, const zucommon::model::RptQueryInput& request,
                          std::string_view user_id, const ListDef& def,
                          const std::vector<RptProcArg>& extra_args) {
    if (!def.perm_id.empty()) CheckPermissionEx(db, user_id, def.perm_id, def.rule);
    if (def.first_generation) {
        RptQueryCall call = FirstGenerationCall(def, user_id);
        call.extra_args = extra_args;
        return MssqlCommonRptQueryList(db, request, call);
    }
    zucommon::model::RptQueryInput in = request;
    RptQueryCall call = ListCall(def, in, user_id);
    call.extra_args.insert(call.extra_args.end(), extra_args.begin(), extra_args.end());
    // The procedure reads its filters only when it builds the result table, so the period (one
    // look-up of the user's days) is worked out only for a new query.
    const bool new_query = RptStartsNewQuery(in, call);
    const bool period = def.date_period || def.bill_list;
    const bool whole_filter_as_json = def.bill_list && in.OneFilter;
    if (period && !whole_filter_as_json && new_query) ApplyBillDateRange(in.Filter, db, user_id);
    return MssqlCommonRptQueryList(db, in, call);
}

}  // namespace services
