/*
 * Turns a statement's declaration into a list definition, runs it, and prepares the request, name
 * and reply of the statement's file. For a list, the spec becomes a ListDef once and each request
 * runs through it, with a total added on a new app run. For a file, the body is bound, then
 * checked and given its defaults, and the resulting request feeds both the variant test and the
 * file name.
 */
#include "httpsrv/vantoq/statement_list.h"

#include <chrono>
#include <cstdio>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/local_time.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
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
    // The column text must be a JSON array of objects that each hold a string `field`; anything
    // else throws here, while the definition is built. Array order becomes the default column
    // order.
    const Json columns = boost::json::parse(spec.columns_json);
    for (const Json& column : columns.as_array()) {
        const std::string field(column.at("field").as_string());
        def.columns.emplace(field, column.as_object());
        def.default_items.push_back(field);
    }
    def.filters = spec.filters;
    def.page_columns = spec.page_columns;
    def.refuse_malformed_tag = true;
    def.lead_args = spec.lead_args;
    def.fixed_args = spec.new_run_args;
    return def;
}

Reply StatementListReply(Request& r, const services::ListDef& def, StatementTotal total) {
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    auto& db = r.Db();
    services::ListPage page = services::RunList(db, in, r.UserID(), def, services::PageRows::kBody);
    const Json* reset = page.extra.if_contains("reset");
    // The total is worked out only after RunList, since the report table's name comes from the tag
    // in the page's `extra`. A `reset` that is missing, not a bool or false skips it, so later
    // pages do not pay for the query.
    if (zucommon::model::ExtraFlag(in.Extra, "for_app") && reset != nullptr && reset->is_bool() &&
        reset->as_bool()) {
        const std::string tag(page.extra.at("rpttag").as_string());
        page.extra["total"] = total(db, in, common::dbutil::RptDataTableName(tag));
    }
    return PageReply(std::move(page));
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
    const zucommon::util::CastTime t = zucommon::util::LooseClientTime(*value);
    // The day as it was written, in the zone it was written with.
    const auto seconds = std::chrono::sys_seconds(std::chrono::seconds(t.unix_seconds + t.offset_seconds));
    // Adding the offset keeps the written day: 2024-03-01 00:30 at +08:00 is 16:30 UTC on 29
    // February, and 28800 seconds more bring back 1 March; `days_back` 1 then gives 2024-02-29.
    // Rounding down, not toward zero, keeps times before 1970 on their own day.
    const auto day = std::chrono::floor<std::chrono::days>(seconds) - std::chrono::days(days_back);
    const std::chrono::year_month_day ymd(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return std::string(text);
}

namespace {

// Both parties share this binding; only the key of the required party differs, and it lands in
// `party_id` either way.
void BindStatementFileBody(const Json& value, StatementFileBody& out, std::string_view party_key) {
    zucommon::model::RecordReader body(value, "reqStruct");
    body.Int64("DataType", "data_type", out.data_type);
    body.Text("FileType", "file_type", out.file_type);
    body.Nested("filter", [&](const Json& filter) {
        zucommon::model::RecordReader f(filter, "reqFilterStruct");
        f.Text("PartyID", party_key, out.party_id, zucommon::model::Need::kRequired);
        f.Day("DateBegin", "date_begin", out.begin_date);
        f.Day("DateEnd", "date_end", out.end_date);
        f.Finish();
    });
    body.Finish();
}

}  // namespace

// The two body types add no members: the type a handler binds selects the overload, and with it
// the party key.
void BindRecord(const Json& value, CustomerStatementFileBody& out) {
    BindStatementFileBody(value, out, "customer_id");
}

void BindRecord(const Json& value, SupplierStatementFileBody& out) {
    BindStatementFileBody(value, out, "supplier_id");
}

StatementFileRequest StatementFileFor(Request& r, const StatementFileBody& body) {
    StatementFileRequest in{.party_id = body.party_id,
                            .begin_date = body.begin_date,
                            .end_date = body.end_date,
                            .data_type = body.data_type};
    // These texts become the file's name.
    for (const std::string* part : {&in.party_id, &in.begin_date, &in.end_date})
        if (part->find_first_of("/\\") != std::string::npos || part->find("..") != std::string::npos)
            throw zucommon::util::BindError("无效的请求");
    // Defaults are filled after the check above, which therefore sees only what the client sent.
    // From here on both dates are non-empty.
    if (in.begin_date.empty()) in.begin_date = "1900-01-01";
    if (in.end_date.empty()) in.end_date = services::LocalDateText(r.Now());
    const std::string name =
        r.Db().QueryScalar("select rtrim(UserName) from [Right] where UserNo = ?", r.UserID()).value_or("");
    // Without a user row, or with a blank name, `maker` stays empty, so the label never stands
    // alone.
    if (!name.empty()) in.maker = " 制单人:" + name;
    return in;
}

// Party "C01", abbreviation "AB", title word "对账单" and January 2024 give
// "C01_AB对账单20240101至20240131.pdf". An open start from StatementFileFor shows as 19000101, its
// default.
std::string StatementFileName(const StatementFileRequest& in, std::string_view title_word) {
    // Takes the date by value, so the request keeps its dashes.
    const auto undashed = [](std::string date) {
        std::erase(date, '-');
        return date;
    };
    std::string name =
        in.party_id + "_" + common::config::ReadConfig().httpServer.corp_abbrev + std::string(title_word);
    if (!in.begin_date.empty()) name += undashed(in.begin_date);
    if (!in.end_date.empty()) name += "至" + undashed(in.end_date);
    return name + ".pdf";
}

bool StatementFileWanted(const StatementFileRequest& in) {
    return in.data_type >= 0 && in.data_type <= 2;
}

Reply StatementFileReply(const services::StatementFile& file) {
    JsonObject data;
    data["file_name"] = file.file_name;
    data["http_web_url"] = file.http_web_url;
    return Reply::Ok(Json(std::move(data)));
}

JsonObject StatementUi(std::span<const StatementKindUi> kinds) {
    JsonObject ui;
    for (const StatementKindUi& k : kinds) {
        JsonObject hint;
        hint["route_name"] = k.route_name;
        hint["tag_color"] = k.tag_color;
        hint["tag_text_color"] = k.tag_color;
        // A kind listed twice keeps its first position but takes the later hint.
        ui[k.kind] = std::move(hint);
    }
    return ui;
}

}  // namespace httpsrv::vantoq
