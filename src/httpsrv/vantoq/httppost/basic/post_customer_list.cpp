/*
 * Answers the customer picker and the first-generation customer list. The picker chooses one of
 * six prepared definitions by operating mode and limits the rows to the customers in the user's
 * data rights. The list runs on one static ListDef whose hooks do the work per request:
 * PrepareCustomerList rewrites the output fields, sorting and filter in place and returns the
 * columns for the reply, and LeadArgs adds the literal procedure arguments. Both hooks ask
 * CustomerSelectMode whether the list is opened as a picker, so they agree on it.
 */
#include "httpsrv/vantoq/httppost/basic/post_customer_list.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/basic/sql/customer_global_output_fields.h"
#include "httpsrv/vantoq/httppost/basic/sql/customer_user_output_fields.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/query_some.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

using zucommon::util::Json;
using zucommon::util::JsonArray;

// The customers of the ERP that the user's data rights name (one by one or "全部"), kept to the
// operating modes `mode` names.
httpbase::PickerDef CustomerPicker(std::string mode) {
    // The single `?` in the user condition stands for the user number. A user without any
    // RightCust row matches no customer, while one row holding "全部" matches them all. An empty
    // `mode` adds no mode condition.
    return {.table = "dbo.Customer",
            .fields = {{"id", "rtrim(Customer_ID)"}, {"abbrev", "Abbrev"}, {"name", "Customer_Na"}},
            .default_keyword_fields = {"id", "abbrev", "name"},
            .default_query_fields = {"id", "abbrev", "name"},
            .default_order = "Customer_ID",
            .extra_condition = std::move(mode),
            .user_condition =
                "exists (select 1 from dbo.RightCust r where r.UserNo = ? "
                "and (r.Customer_ID = dbo.Customer.Customer_ID or r.Customer_ID = N'全部'))"};
}

// The picker of each `opnmodetype` ("1" … "5"); any other value keeps every mode.
const httpbase::PickerDef& CustomerPickerFor(std::string_view opnmodetype) {
    // The position in this array is the value of `opnmodetype`, so entries must not be reordered.
    // Entry 0 is the unrestricted picker.
    static const httpbase::PickerDef kPickers[] = {
        CustomerPicker(""),
        CustomerPicker("Mathod in (N'自营', N'专柜')"),
        CustomerPicker("Mathod in (N'加盟', N'代理')"),
        CustomerPicker("Mathod in (N'自营', N'专柜', N'加盟', N'代理')"),
        CustomerPicker("Mathod in (N'加盟', N'代理', N'批发')"),
        CustomerPicker("Mathod in (N'批发')"),
    };
    // The length and range tests keep the index within 1 to 5. "3" gives index 3, the four modes
    // of own and partner shops, while "", "12" and "6" fall through to entry 0.
    if (opnmodetype.size() == 1 && opnmodetype[0] >= '1' && opnmodetype[0] <= '5')
        return kPickers[opnmodetype[0] - '0'];
    return kPickers[0];
}

// One column of the first-generation list: its title and up to two further keys.
struct ColumnSpec {
    const char* field;
    const char* title;
    // A null key means that there is no such entry: {"avatar_url", "图片", "cellType", "image"}
    // leaves key2 null, and the column gets field, title and cellType only.
    const char* key1 = nullptr;
    Json value1 = {};
    const char* key2 = nullptr;
    Json value2 = {};
};

// Turns the specs into the map that the list looks columns up in by field; the order of the specs
// is not kept separately, so the display order has to come from default_items or a column choice.
services::RptFieldMap Columns(const std::vector<ColumnSpec>& specs) {
    services::RptFieldMap m;
    for (const ColumnSpec& s : specs) {
        services::RptFieldDef c;
        c["field"] = s.field;
        c["title"] = s.title;
        if (s.key1 != nullptr) c[s.key1] = s.value1;
        if (s.key2 != nullptr) c[s.key2] = s.value2;
        m.emplace(s.field, std::move(c));
    }
    return m;
}

// These fourteen fields are the same ones that default_items names below in another order. They
// also decide which stored column choices count, since ChosenFields drops any field missing here.
services::RptFieldMap FirstGenerationColumns() {
    return Columns({{"code", "客户编号", "fixedWidth", 130},
                    {"avatar_url", "图片", "cellType", "image"},
                    {"abbrev", "客户简称", "minimumWidth", 150, "cwmode", "lastColumnFill"},
                    {"name", "客户名称", "minimumWidth", 150, "cwmode", "lastColumnFill"},
                    {"salesman_name", "业务员", "fixedWidth", 100},
                    {"region_name", "区域", "fixedWidth", 80},
                    {"contact", "联系人", "fixedWidth", 100},
                    {"tel", "联系电话", "fixedWidth", 130},
                    {"mobile", "手机号码", "fixedWidth", 130},
                    {"category_name", "分类", "fixedWidth", 80},
                    {"receivable_money", "客户欠款", "numeric", true, "fixedWidth", 130},
                    {"nonaccess_days", "未拿货天数", "numeric", true, "fixedWidth", 130},
                    {"state", "已启用", "cellType", "check", "fixedWidth", 70},
                    {"opn_mode", "经营方式", "fixedWidth", 100}});
}

bool Listed(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// As the filter casts the switch it binds: a value that is no flag is no (the rights below then
// guard exactly what the procedure is passed).
bool ReadsTrue(const zucommon::util::JsonObject& filter, std::string_view key) {
    const zucommon::util::Json* v = filter.if_contains(key);
    return v != nullptr && zucommon::util::CastBool(*v);
}

// The user's own column choice of the customer lists, else the choice for all users: the fields
// of `output_field` marked shown, in their order.
std::vector<std::string> ChosenFields(common::dbutil::Session& db, std::string_view user_id,
                                      const services::RptFieldMap& columns) {
    // Fields without a known column are dropped here, which is what makes the later columns.at(f)
    // in PrepareCustomerList sure to find its entry.
    const auto kept = [&](const common::dbutil::Rows& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows)
            if (std::string f = row.Text("field"); columns.contains(f)) out.push_back(std::move(f));
        return out;
    };
    // The fallback depends on what is left after that check: a user whose stored rows all name
    // unknown fields gets the choice for all users, just like a user with no rows.
    auto fields = kept(db.Query(sql::kCustomerUserOutputFields, std::string(user_id)));
    if (!fields.empty()) return fields;
    return kept(db.Query(sql::kCustomerGlobalOutputFields));
}

bool CustomerSelectMode(const zucommon::util::JsonObject& filter) {
    return IsSelectFilter(filter);
}

// Declared ahead because of a cycle: PrepareCustomerList needs the columns, and the definition
// that owns them names PrepareCustomerList. The function must not be called while that definition
// is still being built, since a local static may not be re-entered during its own initialisation.
const services::RptFieldMap& FirstGenerationColumnMap();

// Select-mode presets, the user's or everyone's column choice, the identity fields every page
// carries, and the receivable money and non-access days only where the caller may have them.
std::optional<Json> PrepareCustomerList(const services::ListPrepareFor& p) {
    // `in` is a reference to the caller's input, so the changes below to OutFields, Orderby and
    // Filter are the result of this step as much as the returned columns are.
    zucommon::model::RptQueryInput& in = p.in;
    const services::RptFieldMap& columns = FirstGenerationColumnMap();
    const bool select = CustomerSelectMode(in.Filter);
    // A normal list may ask for both values from the start; a picker has to earn each one through
    // its preset or through a sort on it.
    bool money_allowed = !select;
    bool days_allowed = !select;
    if (select) {
        static const std::vector<std::string> kCodeName = {"id",          "is_self_shop",  "avatar_url",
                                                           "code",        "abbrev",        "name",
                                                           "salesman_id", "salesman_name", "mobile"};
        const std::string preset = services::GetOptionSettingContent(p.db, "customer_select_return_datas");
        // A known preset replaces whatever fields the client sent; any other content leaves them
        // as they were. With "code_name_debt_nondays" the list becomes the nine base fields plus
        // receivable_money and nonaccess_days, eleven in all.
        if (preset == "code_name" || preset == "code_name_debt" || preset == "code_name_debt_nondays") {
            in.OutFields = kCodeName;
            if (preset != "code_name") {
                in.OutFields.push_back("receivable_money");
                money_allowed = true;
            }
            if (preset == "code_name_debt_nondays") {
                in.OutFields.push_back("nonaccess_days");
                days_allowed = true;
            }
        }
        for (const std::string& hidden : common::config::ReadConfig().custom.customer_select_hide_fields)
            if (const auto it = std::find(in.OutFields.begin(), in.OutFields.end(), hidden);
                it != in.OutFields.end())
                in.OutFields.erase(it);
    }

    // Three outcomes are kept apart: no value when neither the request nor a stored choice names
    // fields, JSON null when the request names fields but none has a column, and otherwise the
    // array of columns.
    std::optional<Json> reply;
    std::vector<std::string> fields;
    JsonArray chosen;
    if (!in.OutFields.empty()) {
        for (const std::string& f : in.OutFields) {
            // Names other than letters, digits and "_" never reach @columns.
            if (f.empty() || !services::IsValidRptTag(f)) continue;
            // A valid name without a column is still passed on. For OutFields {"tags"}, `fields`
            // holds "tags" while `chosen` stays empty, so the reply is null although the procedure
            // is asked for the value.
            fields.push_back(f);
            if (const auto it = columns.find(f); it != columns.end()) chosen.push_back(it->second);
        }
        reply = chosen.empty() ? Json(nullptr) : Json(chosen);
    } else {
        fields = ChosenFields(p.db, p.user_id, columns);
        for (const std::string& f : fields)
            chosen.push_back(columns.at(f));
        if (!fields.empty()) reply = Json(chosen);
    }
    // The identity fields are added after `chosen` is complete, so the rows carry them without an
    // extra column in the reply. An empty list stays empty and is not turned into these four
    // alone.
    if (!fields.empty())
        for (const char* id : {"id", "code", "abbrev", "name"})
            if (!Listed(fields, id)) fields.push_back(id);
    in.OutFields = std::move(fields);

    // Holds the answer of the permission check once it is known, so the check runs at most once
    // per request, and not at all when receivable money is not asked for.
    std::optional<bool> money_right;
    const auto holds_money_right = [&] {
        if (!money_right)
            money_right =
                services::HasPermission(p.db, p.user_id, "customer", "show_receivable_money").granted;
        return *money_right;
    };
    // A sort by receivable money would reveal the ranking of the debts, so it is dropped without
    // the right. This must come before the next loop, where a remaining sort opens the value to a
    // picker.
    std::erase_if(in.Orderby, [&](const zucommon::model::RptQueryInputOrderby& o) {
        return o.Field == "receivable_money" && !holds_money_right();
    });
    for (const auto& o : in.Orderby) {
        // Only 1 and -1 count as a sort. In a picker with preset "code_name", nonaccess_days with
        // order 1 keeps the show_nonaccess_days switch, while order 0 lets it be erased below.
        if (o.Order != 1 && o.Order != -1) continue;
        if (o.Field == "receivable_money") money_allowed = true;
        if (o.Field == "nonaccess_days") days_allowed = true;
    }
    // Receivable money needs both conditions, being allowed in this mode and the user's right; the
    // non-access days have no right of their own and need only the first.
    if (ReadsTrue(in.Filter, "show_receivable_money") && !(money_allowed && holds_money_right()))
        in.Filter.erase("show_receivable_money");
    if (ReadsTrue(in.Filter, "show_nonaccess_days") && !days_allowed) in.Filter.erase("show_nonaccess_days");
    return reply;
}

// A picker's literal flag, and the ERP's own receivable where the site takes it from there.
std::vector<services::RptProcArg> LeadArgs(const services::ListArgsFor& call) {
    // Both arguments are literals with no bound value, and each is left out entirely when its
    // condition does not hold.
    std::vector<services::RptProcArg> args;
    if (CustomerSelectMode(call.in.Filter)) args.push_back({"@for_select = 1"});
    if (common::config::ReadConfig().custom.use_erp_receivable_fn) args.push_back({"@usevantoq = 0"});
    return args;
}

// The one definition behind CustomerList. Its orderby_exprs translate the client's sort names into
// columns of the alias `a`, and the names may differ: updated_date sorts by a.updated_at.
// page_columns also lists values that have no display column, such as stored_money and tags.
const services::ListDef& FirstGenerationList() {
    static const services::ListDef def{
        .api_name = "customer.list",
        .procedure = "p_customer_list",
        .perm_id = "",
        .columns = FirstGenerationColumns(),
        .default_items = {"code", "avatar_url", "abbrev", "name", "salesman_name", "region_name",
                          "receivable_money", "nonaccess_days", "contact", "tel", "mobile", "category_name",
                          "opn_mode", "state"},
        .filters = services::CustomerListFilters(),
        .mode = services::ListMode::kFirstGeneration,
        .page_columns = {"rptid",
                         "id",
                         "ordidx",
                         "stored_money",
                         "code",
                         "abbrev",
                         "name",
                         "discount",
                         "state",
                         "region_name",
                         "salesman_id",
                         "salesman_name",
                         "contact",
                         "tel",
                         "mobile",
                         "opn_mode",
                         "is_self_shop",
                         "created_at",
                         "updated_at",
                         "avatar_url",
                         "category_name",
                         "category_filled",
                         "category_background_color",
                         "category_foreground_color",
                         "receivable_money",
                         "nonaccess_days",
                         "tags"},
        .args_every_page = true,
        .malformed_tag_is_none = true,
        .extra_json = true,
        .lead_args = LeadArgs,
        .orderby_exprs = {{"updated_date", "a.updated_at"},
                          {"receivable_money", "a.receivable_money"},
                          {"nonaccess_days", "a.nonaccess_days"},
                          {"abbrev", "a.abbrev"},
                          {"name", "a.name"},
                          {"code", "a.code"}},
        .asc_desc_sort = true,
        .first_generation_erp_version = true,
        .prepare = PrepareCustomerList,
        .grid = services::ListGrid{},
        .first_page_only = {"columns"},
    };
    return def;
}

const services::RptFieldMap& FirstGenerationColumnMap() {
    return FirstGenerationList().columns;
}

}  // namespace

// The mode comes from the query string: opnmodetype=5 offers wholesale customers only, and without
// a recognised value every mode is offered.
Reply CustomerSome(Request& r) {
    return QuerySome(r, CustomerPickerFor(r.Http().Query("opnmodetype")));
}

// The per-request differences are made by the definition's hooks, so the static definition itself
// stays unchanged.
Reply CustomerList(Request& r) {
    return ListReply(r, FirstGenerationList());
}

}  // namespace httpsrv::vantoq::httppost::basic
