/*
 * Reads and writes company records in dbo.Company and describes the screens that show them. Add,
 * set and delete work from one MasterDef handed to the shared master-record code, and the two
 * lists each hand a ListDef to ListReply. The second list's columns and default items also feed
 * its screen descriptor and its output reply, so a column changed there changes all three. These
 * definitions are constants built on first use and kept for later requests.
 */
#include "httpsrv/vantoq/httppost/basic/post_company.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/master_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_names.h"
#include "services/list_def.h"
#include "services/list_ui.h"
#include "services/master_record.h"
#include "services/permission.h"
#include "services/references.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

using services::MasterConv;
using services::MasterField;
using services::MasterFieldKind;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Named both by the master definition and by the check CompanyDel makes itself, so the two ask for
// the same right.
constexpr std::string_view kPermCompany = "company";

// The name goes into the short name as well.
constexpr MasterField kCompanyFields[] = {
    {.field = "code",
     .erp = "Company_ID",
     .set = {MasterConv::kText, {}, {}, "公司编号不能为空"},
     .kind = MasterFieldKind::kCode},
    {.field = "name",
     .erp = "Company_Na",
     .add = {MasterConv::kText, {}, {}, "公司名称不能为空"},
     .set = {MasterConv::kText, {}, {}, "公司名称不能为空"}},
    {.field = "name", .erp = "Company_Abv", .add = {MasterConv::kText}, .set = {MasterConv::kText}},
    {.field = "tel", .erp = "Tel", .add = {MasterConv::kText}, .set = {MasterConv::kAsSent}},
    {.field = "address", .erp = "Address", .add = {MasterConv::kText}, .set = {MasterConv::kAsSent}},
};

// A code change or a delete would strand the warehouses, and through them the bills, that name
// the old code.
bool CompanyCodeInUse(common::dbutil::Session& db, std::string_view code) {
    return services::NamedByBills(db, services::NamedKind::kCompany, code);
}

// Built on the first call and returned by reference, so add, set and delete share one field table,
// one set of texts and one in-use test. The after_delete hook works on the session it is given and
// opens none of its own, which keeps the clearing on the same session as its caller's work.
const services::MasterDef& Company() {
    static const services::MasterDef def{
        .perm_id = kPermCompany,
        .erp_table = "dbo.Company",
        .erp_key = "Company_ID",
        .erp_name = "Company_Na",
        .fields = kCompanyFields,
        .code_empty_text = "公司编号不能为空",
        .name_empty_text = "公司名称不能为空",
        .code_exists_text = "公司编号已经存在",
        .not_found_text = kCompanyNotFoundText,
        .renamed_in_use_text = kCompanyRenamedInUseText,
        .named_kind = services::NamedKind::kCompany,
        .in_use = CompanyCodeInUse,
        // What names the record and is its own goes with it (services/references.h).
        .after_delete =
            [](common::dbutil::Session& tx, std::string_view code) {
                services::ClearReferencesOfGone(tx, services::NamedKind::kCompany, code);
            },
        .reading = services::MasterReading::kLoose,
    };
    return def;
}

// Turns a literal table into the field map a list needs. A column's name goes in twice, as the map
// key and as the column's own "field" entry, so the two cannot drift apart. For example, the row
// for code with a title and a fixedWidth of 100 becomes an entry under code holding field, title
// and fixedWidth.
services::RptFieldMap ColumnsOf(
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, Json>>>>& specs) {
    services::RptFieldMap m;
    for (const auto& [field, keys] : specs) {
        services::RptFieldDef c;
        c["field"] = field;
        for (const auto& [key, value] : keys)
            c[key] = value;
        m.emplace(field, std::move(c));
    }
    return m;
}

bool SelectMode(const JsonObject& filter) {
    return IsSelectFilter(filter);
}

// The flag is written out as SQL text with no placeholder, so it brings no bound value with it. An
// ordinary list gets an empty result and the procedure is called without the parameter.
std::vector<services::RptProcArg> LeadForSelect(const services::ListArgsFor& call) {
    if (!SelectMode(call.in.Filter)) return {};
    return {{"@for_select = 1"}};
}

// Same condition as LeadForSelect, but the flag travels as a bound value: the text holds one
// placeholder and the entry one Value, and the two have to stay matched.
std::vector<services::RptProcArg> ForSelect(const services::ListArgsFor& call) {
    if (!SelectMode(call.in.Filter)) return {};
    return {{"@for_select = ?", common::dbutil::Value(true)}};
}

// A picker shows the code even when the client's items leave it out.
void CodeForPicker(const services::ListCallerFor& c) {
    if (!SelectMode(c.in.Filter)) return;
    std::vector<std::string> items = c.def.default_items;
    {
        // A non-empty outitems list replaces the default items as a whole and is not merged with
        // them; with an empty one the defaults stand.
        std::vector<std::string> named = zucommon::util::ClientTexts("outitems", c.in.Extra.if_contains("outitems"));
        if (!named.empty()) items = std::move(named);
    }
    // With outitems of name and tel, code is missing and goes onto the tail; with the default
    // items it is already there and nothing is added, so the column does not appear twice.
    if (std::find(items.begin(), items.end(), "code") == items.end()) c.def.tail.push_back("code");
}

// Both list generations take their filters from here, so a name added to this table reaches two
// procedures.
const std::vector<services::FilterDecl>& CompanyFilters() {
    static const std::vector<services::FilterDecl> filters = {{"keywords"}, {"code"}, {"name"}, {"tel"}};
    return filters;
}

// The page columns hold rptid, id and ordidx besides the four columns that are described for
// display. The picker flag goes in through lead_args here, while the second generation uses args.
const services::ListDef& FirstGenerationList() {
    static const services::ListDef def{
        .api_name = "company.list",
        .procedure = "p_company_list",
        .perm_id = "",
        .columns =
            ColumnsOf({{"code", {{"title", "公司编号"}, {"fixedWidth", 100}}},
                       {"name", {{"title", "公司名称"}, {"minimumWidth", 100}, {"cwmode", "lastColumnFill"}}},
                       {"tel", {{"title", "联系电话"}, {"fixedWidth", 130}}},
                       {"address", {{"title", "地址"}, {"fixedWidth", 150}}}}),
        .default_items = {"code", "name", "tel", "address"},
        .filters = CompanyFilters(),
        .mode = services::ListMode::kFirstGeneration,
        .page_columns = {"rptid", "id", "ordidx", "code", "name", "tel", "address"},
        .args_every_page = true,
        .malformed_tag_is_none = true,
        .lead_args = LeadForSelect,
        .grid = services::ListGrid{},
        .first_page_only = {"columns"},
    };
    return def;
}

// Here address fills the leftover width and name is fixed at 130; in the first list name fills it
// and address is fixed at 150. The two column tables therefore cannot be merged without changing
// one of the layouts.
const services::ListDef& SecondGenerationList() {
    static const services::ListDef def{
        .api_name = "company_v2.list",
        .procedure = "p_company_v2_list",
        .perm_id = "",
        .columns = ColumnsOf(
            {{"code", {{"title", "编号"}, {"fixedWidth", 100}}},
             {"name", {{"title", "名称"}, {"fixedWidth", 130}}},
             {"tel", {{"title", "电话"}, {"fixedWidth", 130}}},
             {"address", {{"title", "地址"}, {"minimumWidth", 100}, {"cwmode", "lastColumnFill"}}}}),
        .default_items = {"code", "name", "tel", "address"},
        .filters = CompanyFilters(),
        .malformed_tag_is_none = true,
        .unknown_outfields = services::OutFieldRule::kOutputItems,
        .pass_rawoutfields = true,
        .raw_carried = {"code", "name"},
        .args = ForSelect,
        .for_caller = CodeForPicker,
        .grid = services::ListGrid{.allow_sorting = false},
        .drop_finished_at_once = true,
    };
    return def;
}

}  // namespace

Reply CompanyList(Request& r) {
    return ListReply(r, FirstGenerationList());
}

Reply CompanyGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    // A code wins over an id, and only the id is trimmed: an id of " C01 " sent without a code
    // looks up C01, while a code is bound just as it was sent.
    const std::string key = in.Code.empty() ? TrimSpaces(in.ID) : in.Code;
    const auto rows = common::dbutil::BaseSQLRows2JsonArray(r.Db().Query(
        "select Company_ID as id, Company_ID as code, Company_Na as name, Tel as tel, Address as address "
        "from dbo.Company where Company_ID = ?",
        key));
    // A row whose id is empty counts as not found, like no row at all. The test for no rows has to
    // come first, because front() needs an element.
    if (rows.empty() || zucommon::util::CastString(rows.front().at("id")).empty())
        throw zucommon::util::Error(std::string(kCompanyNotFoundText));
    return Reply::Ok(rows.front());
}

Reply CompanyAdd(Request& r) {
    return MasterAddReply(r, Company());
}

Reply CompanySet(Request& r) {
    return MasterSetReply(r, Company());
}

Reply CompanyDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    // Delete does not go through a reply helper as add and set do, so the right is asked here, and
    // it has to be asked before MasterDelete runs.
    r.Require(kPermCompany, services::rule::kDel);
    // The warehouses would name a company that is gone: asked again under the code's exclusive
    // lock, which a warehouse save naming the company holds shared.
    services::MasterDelete(r.Db(), Company(), in.ID, {CompanyCodeInUse, kCompanyInUseText});
    return Reply::Ok();
}

Reply CompanyV2List(Request& r) {
    return ListReply(r, SecondGenerationList());
}

Reply CompanyUIV2Get(Request& r) {
    (void)r.UserID();  // a session is needed, no right
    const auto& list = SecondGenerationList();
    auto ui = services::DefaultCommonUIV2GetBase(r.Http(), list.columns, list.default_items, true, false,
                                                 true, true, false, false);
    // A reference into ui, so the keys set below land in the descriptor that was built from the
    // list's columns.
    JsonObject& d = ui.descriptor;
    d["replaceWhenDetailBack"] = false;
    d["reloadWhenDetailBack"] = false;
    d["endSlidables"] = JsonArray{JsonObject{{"label", "详情"}, {"type", "detail"}},
                                  JsonObject{{"label", "电话"}, {"type", "tel"}}};
    // With 0 or 1 rows the icons are hidden; from 2 rows on they are shown.
    d["slidableHideIcon"] = ui.rows.size() < 2;
    d["slidableHideLabel"] = false;
    d["cache"] = true;
    return Reply::Ok(d);
}

Reply CompanyV2Output(Request& r) {
    (void)r.UserID();
    const auto& list = SecondGenerationList();
    return Reply::Ok(services::CommonV2Output(list.columns, list.default_items));
}

Reply CompanyDetailUIV2Get(Request& r) {
    (void)r.UserID();
    // Parsed once, on the first request, and reused after that. A slip in the literal would not
    // stop the build but would throw at that first request. The read-only created_at has a field
    // configuration but no place in saveFieldMaps, while the four writable fields have both.
    static const Json descriptor = boost::json::parse(R"json({
        "saveFieldMaps":[{"field":"code","type":1},{"field":"name","type":1},{"field":"tel","type":1},
            {"field":"address","type":1}],
        "fromGroupFieldsList":[["code","name"],["tel","address"]],
        "formFieldsGrouped":true,
        "showStateWidget":false,
        "fieldsConfig":{
            "code":{"labelText":"编号","required":true,"maxLength":50,"readOnlyBySet":true,
                "validatorFunc":{"type":"isLengthBetween","min":1,"max":50}},
            "name":{"labelText":"名称","required":true,"maxLength":50,
                "validatorFunc":{"type":"isLengthBetween","min":1,"max":50}},
            "tel":{"labelText":"联系电话","keyboardType":"phone"},
            "address":{"labelText":"详细地址"},
            "created_at":{"labelText":"创建时间","readOnly":true,"type":"datetime"}},
        "cache":true})json");
    return Reply::Ok(descriptor);
}

}  // namespace httpsrv::vantoq::httppost::basic
