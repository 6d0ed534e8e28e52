#include "httpsrv/vantoq/statement_list.h"

#include <chrono>
#include <cstdio>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonObject;

const Json* FilterValue(const zucommon::model::RptQueryInput& in, std::string_view key) {
    return in.Filter.if_contains(key);
}

}  // namespace

services::ListDef StatementListDef(const StatementListSpec& spec) {
    services::ListDef def;
    def.api_name = spec.api_name;
    def.procedure = spec.procedure;
    def.mode = services::ListMode::kFirstGeneration;
    const Json columns = boost::json::parse(spec.columns_json);
    for (const Json& column : columns.as_array()) {
        const std::string field(column.at("field").as_string());
        def.columns.emplace(field, column.as_object());
        def.default_items.push_back(field);
    }
    for (const std::string& key : spec.filter_keys)
        def.filters.push_back({.param = key});
    def.page_columns = spec.page_columns;
    def.page_columns_leave_out = true;
    def.refuse_malformed_tag = true;
    def.one_filter_json = true;
    def.lead_args = spec.lead_args;
    def.fixed_args = spec.new_run_args;
    return def;
}

Reply StatementListReply(Request& r, const services::ListDef& def, StatementTotal total) {
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    auto& db = r.Db();
    services::ListPage page = services::RunList(db, in, r.UserID(), def);
    const Json* for_app = in.Extra.if_contains("for_app");
    const Json* reset = page.extra.if_contains("reset");
    if (for_app != nullptr && zucommon::util::CastBool(*for_app) && reset != nullptr && reset->is_bool() &&
        reset->as_bool()) {
        const std::string tag(page.extra.at("rpttag").as_string());
        page.extra["total"] = total(db, in, common::dbutil::RptDataTableName(tag));
    }
    return Reply::Ok(page.rows, Json(std::move(page.extra)));
}

void RequireFilterText(const zucommon::model::RptQueryInput& in, std::string_view key,
                       std::string_view missing_text) {
    if (FilterText(in, key).empty()) throw zucommon::util::Error(std::string(missing_text));
}

std::string FilterText(const zucommon::model::RptQueryInput& in, std::string_view key) {
    const Json* value = FilterValue(in, key);
    return value == nullptr ? std::string() : zucommon::util::CastString(*value);
}

std::optional<std::string> FilterDay(const zucommon::model::RptQueryInput& in, std::string_view key,
                                     int days_back) {
    const Json* value = FilterValue(in, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    const zucommon::util::CastTime t = zucommon::util::CastToTime(*value);
    // The day as it was written, in the zone it was written with.
    const auto seconds = std::chrono::sys_seconds(std::chrono::seconds(t.unix_seconds + t.offset_seconds));
    const auto day = std::chrono::floor<std::chrono::days>(seconds) - std::chrono::days(days_back);
    const std::chrono::year_month_day ymd(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return std::string(text);
}

JsonObject StatementUi(std::span<const StatementKindUi> kinds) {
    JsonObject ui;
    for (const StatementKindUi& k : kinds) {
        JsonObject hint;
        hint["route_name"] = k.route_name;
        hint["tag_color"] = k.tag_color;
        hint["tag_text_color"] = k.tag_color;
        ui[k.kind] = std::move(hint);
    }
    return ui;
}

}  // namespace httpsrv::vantoq
