/*
 * Turns supplier requests into SQL and JSON through three shared descriptions: a master definition
 * for single records, a list definition for paging and a picker for id and name. Most handlers
 * just pass the request and one description to a general helper; the single-record read and the
 * bank form add data of their own. PrepareList and ForSelect hang on the list definition and adapt
 * a request before its procedure runs. The payable balance depends on the same permission rule in
 * the list and in the single record. The master and list definitions are built on first use and
 * then stay constant.
 */
#include "httpsrv/vantoq/httppost/basic/post_supplier.h"

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/basic/sql/supplier_payable_named.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/master_reply.h"
#include "httpsrv/vantoq/query_some.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_attachment.h"
#include "services/customer_in_use.h"
#include "services/list_def.h"
#include "services/master_record.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "services/references.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

namespace dbutil = common::dbutil;
using services::MasterConv;
using services::MasterField;
using services::MasterFieldKind;
using services::MasterWrite;
using zucommon::util::Json;
using zucommon::util::JsonObject;

// One string with two roles: the list filter that asks for the payable money and the rule under
// kPermSupplier that allows it. The filter table in List() spells it out again, so the two must be
// changed together.
constexpr std::string_view kShowPayable = "show_payable_money";

// These shorthands set the conversion alone and leave the other members at their defaults. A field
// that uses them therefore carries no refusal text, unlike code and name, whose entries spell one
// out.
constexpr MasterWrite kText{MasterConv::kText};
constexpr MasterWrite kAsSent{MasterConv::kAsSent};
constexpr MasterWrite kNumber{MasterConv::kNumber};

// The ERP row holds the contacts, the bank account, the group and the stop flag; the own row the
// picture, discount, district and order.
constexpr MasterField kSupplierFields[] = {
    {.field = "code",
     .erp = "Supply_No",
     .set = {MasterConv::kText, {}, {}, "供应商编号不能为空"},
     .kind = MasterFieldKind::kCode},
    {.field = "name",
     .erp = "Supply_Na",
     .add = {MasterConv::kText, {}, {}, "供应商名称不能为空"},
     .set = {MasterConv::kText, {}, {}, "供应商名称不能为空"}},
    // The short name is the name: the ERP's forms show it.
    {.field = "name", .erp = "Supply_Abv", .add = kText, .set = kText},
    {.field = "contact", .erp = "Keyman", .add = kText, .set = kAsSent},
    {.field = "tel", .erp = "Tele2", .add = kText, .set = kAsSent},
    {.field = "mobile", .erp = "Tele1", .add = kText, .set = kAsSent},
    {.field = "remark", .erp = "Remark", .add = kText, .set = kAsSent},
    {.field = "email", .erp = "E_Mail", .add = kText, .set = kAsSent},
    {.field = "website", .erp = "WebAddress", .add = kText, .set = kAsSent},
    {.field = "province", .erp = "Province", .add = kText, .set = kAsSent},
    {.field = "city", .erp = "City", .add = kText, .set = kAsSent},
    {.field = "district", .own = "district", .add = kText, .set = kAsSent},
    {.field = "location_code", .own = "location_code", .add = kText, .set = kAsSent},
    {.field = "address", .erp = "Address", .add = kText, .set = kAsSent},
    {.field = "bank_name", .erp = "Bank", .add = kText, .set = kAsSent},
    {.field = "bank_account_no", .erp = "Accounts", .add = kText, .set = kAsSent},
    {.field = "bank_account", .erp = "AccountsName", .add = kText, .set = kAsSent},
    {.field = "discount", .own = "discount", .add = kNumber, .set = kAsSent},
    {.field = "order_index", .own = "order_index", .add = kNumber, .set = kAsSent},
    {.field = "avatar_url", .own = "avatar_url", .add = kText, .set = kAsSent},
    {.field = "static_file_id", .own = "static_file_id", .add = kText, .set = kAsSent},
    {.field = "state",
     .erp = "ShutOut",
     .add = {MasterConv::kOffUnlessNonZero},
     .set = {MasterConv::kOffUnlessOne}},
    {.field = "group_id", .erp = "[Group]", .add = kText, .set = kAsSent},
    {.field = "attachments", .kind = MasterFieldKind::kImages},
};

// Whether a purchase, shop purchase, payment or fee header names the supplier: the ERP's own
// procedure on its later generations, and on every generation the bill tables the server writes.
bool SupplierOfBill(dbutil::Session& db, std::string_view code) {
    // Only the code varies between calls, so the check is one constant. Its kind is the same one
    // that Supplier() names, which keeps both on supplier references.
    static constexpr services::BillUseCheck kCheck{.procedure = "p_CheckExistsSupplyOfBill",
                                                   .input = "Supply_No",
                                                   .output = "IsExistsSupplyOfBill",
                                                   .alias = "bool1",
                                                   .kind = services::NamedKind::kSupplier};
    return services::UsedByBills(db, kCheck, code);
}

// A new code would leave the bills and the payable balance on the old one.
bool SupplierCodeInUse(dbutil::Session& db, std::string_view code) {
    // The bill test comes first, and the payable query is skipped once a bill is found. A query
    // without a value counts as "0", so only a returned "1" marks the code as in use.
    return SupplierOfBill(db, code) ||
           db.QueryScalar(sql::kSupplierPayableNamed.raw, std::string(code)).value_or("0") == "1";
}

// The one definition behind reading, adding, changing, deleting and switching the state of a
// supplier. It is a local static, built at the first call and shared by later ones, and callers
// get a const reference to it. Its in_use test covers bills and the payable balance, because a
// changed code would strand both.
const services::MasterDef& Supplier() {
    static const services::MasterDef def{
        .perm_id = kPermSupplier,
        .erp_table = "dbo.Supply",
        .erp_key = "Supply_No",
        .erp_name = "Supply_Na",
        .own_table = "supplier",
        .view = "v_supplier",
        .fields = kSupplierFields,
        .attachment_type = services::kSupplierAttachmentType,
        .auto_code_option = "supplier_auto_create_code",
        .code_prefix_option = "supplier_auto_create_code_prefix",
        .code_width_option = "supplier_auto_create_code_snlen",
        .code_empty_text = "供应商编号不能为空",
        .name_empty_text = "供应商名称不能为空",
        .code_exists_text = "供应商编号已经存在",
        .name_exists_text = "供应商名称已经存在",
        .not_found_text = kSupplierNotFoundText,
        .renamed_in_use_text = kSupplierRenamedInUseText,
        .named_kind = services::NamedKind::kSupplier,
        .in_use = SupplierCodeInUse,
        // What names the record and is its own goes with it (services/references.h).
        .after_delete =
            [](common::dbutil::Session& tx, std::string_view code) {
                services::ClearReferencesOfGone(tx, services::NamedKind::kSupplier, code);
            },
    };
    return def;
}

// Builds the grid columns, keyed by field name. The default_items of List() names these same nine
// fields, so renaming or removing one here needs the same change there.
services::RptFieldMap ListColumns() {
    services::RptFieldMap m;
    // Makes one column from its field, title and extra properties. For example, the first call
    // yields field "code", its title and fixedWidth 120.
    const auto put = [&](const char* field, const char* title, JsonObject more) {
        services::RptFieldDef c;
        c["field"] = field;
        c["title"] = title;
        // The extras are written last, so an extra named "field" or "title" would replace the
        // value set above.
        for (auto& [key, value] : more)
            c[key] = value;
        m.emplace(field, std::move(c));
    };
    put("code", "供应商编号", {{"fixedWidth", 120}});
    put("avatar_url", "图片", {{"cellType", "image"}, {"allowSorting", false}});
    put("name", "供应商名称", {{"minimumWidth", 100}, {"cwmode", "lastColumnFill"}});
    put("group_name", "供应商组", {{"fixedWidth", 120}});
    put("contact", "联系人", {{"fixedWidth", 100}});
    put("tel", "联系电话", {{"fixedWidth", 130}});
    put("mobile", "手机号码", {{"fixedWidth", 130}});
    put("payable_money", "应付欠款", {{"numeric", true}, {"fixedWidth", 120}});
    put("state", "已启用", {{"cellType", "check"}, {"fixedWidth", 100}});
    return m;
}

// PrepareList and ForSelect both ask this one question, so the returned columns and the procedure
// argument switch to select mode together.
bool SelectMode(const JsonObject& filter) {
    return IsSelectFilter(filter);
}

// Declared ahead because the two definitions need each other: PrepareList reads the filters of
// List(), and List() stores PrepareList. Building the list only stores the function and does not
// call it, so the static is not entered again during its own initialization.
const services::ListDef& List();

// A select shows the columns the option names; the payable money is computed only where it may
// be shown and the user holds its rule.
std::optional<Json> PrepareList(const services::ListPrepareFor& p) {
    // Starts as true because the option limits selects only; for an ordinary list the permission
    // alone decides.
    bool money = true;
    if (SelectMode(p.in.Filter)) {
        const std::string datas = services::GetOptionSettingContent(p.db, "supplier_select_return_datas");
        // Only "code_name_debt" keeps the money in a select. With "code_name" the output is cut to
        // four fields and money is false, so the filter is dropped even for a user who holds the
        // rule. Any other value also drops the money but leaves OutFields as it was.
        money = datas == "code_name_debt";
        if (datas == "code_name") p.in.OutFields = {"id", "avatar_url", "code", "name"};
        if (datas == "code_name_debt") p.in.OutFields = {"id", "avatar_url", "code", "name", "payable_money"};
    }
    // The tests run from cheap to costly: the permission is looked up only when the flag is on and
    // the option allows the money. A refusal removes the filter and does not fail the request, so
    // a user without the rule still gets the list. For example, an ordinary list with the flag on
    // but no right has money true and granted false, and the flag is erased.
    if (services::FilterFlag(List().filters, kShowPayable, p.in.Filter) &&
        !(money && services::HasPermission(p.db, p.user_id, kPermSupplier, kShowPayable).granted))
        p.in.Filter.erase(kShowPayable);
    // Each path ends here, so this step only adjusts the request in place and never supplies a
    // Json value itself.
    return std::nullopt;
}

// Outside a select no argument is added. The 1 is fixed in the argument text, so nothing from the
// request enters it.
std::vector<services::RptProcArg> ForSelect(const services::ListArgsFor& call) {
    if (!SelectMode(call.in.Filter)) return {};
    return {{"@for_select = 1"}};
}

// Ties the list procedure to its columns, filters and hooks in one constant built at the first
// call. A filter listed with a second value, such as "int" or "date", states its type; the others
// give only a name. The show_payable_money entry must stay, because PrepareList looks the flag up
// in these filters.
const services::ListDef& List() {
    static const services::ListDef def{
        .api_name = "supplier.list",
        .procedure = "p_supplier_list",
        .perm_id = "",
        .columns = ListColumns(),
        .default_items = {"code", "avatar_url", "name", "group_name", "payable_money", "contact", "tel",
                          "mobile", "state"},
        .filters = {{"keywords"},
                    {"code"},
                    {"name"},
                    {"contact"},
                    {"tel"},
                    {"mobile"},
                    {"state", "int"},
                    {"created_begin", "date"},
                    {"created_end", "date"},
                    {"show_payable_money", "bool"},
                    {"group_id"}},
        .mode = services::ListMode::kFirstGeneration,
        .page_columns = {"rptid", "id", "ordidx", "code", "name", "contact", "tel", "mobile", "avatar_url",
                         "state", "remark", "created_at", "updated_at", "group_name", "payable_money"},
        .args_every_page = true,
        .lead_args = ForSelect,
        .prepare = PrepareList,
        .grid = services::ListGrid{},
        .first_page_only = {"columns"},
    };
    return def;
}

// The id is trimmed on the right, so padding in Supply_No does not reach the client. The condition
// takes the user number as its one parameter and needs a matching right row: a user with rows for
// S01 and S02 sees those two, one with a 全部 row sees every supplier, and one without rows sees
// none. Since it uses exists, several matching rows do not repeat a supplier.
const httpbase::PickerDef kSupplierSome{
    .table = "dbo.Supply",
    .fields = {{"id", "rtrim(Supply_No)"}, {"name", "Supply_Na"}},
    .default_keyword_fields = {"id", "name"},
    .default_query_fields = {"id", "name"},
    .default_order = "Supply_No",
    .user_condition =
        "exists (select 1 from dbo.RightSupply r where r.UserNo = ? "
        "and (r.Supply_No = dbo.Supply.Supply_No or r.Supply_No = N'全部'))"};

}  // namespace

Reply SupplierList(Request& r) {
    return ListReply(r, List());
}

// Reads the base record first, then adds to it. The payable balance and the attachments are looked
// up with values from the record found, so a request by code and one by id lead to the same
// additions.
Reply SupplierGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    auto& db = r.Db();
    JsonObject supplier = services::MasterGet(db, Supplier(), zucommon::util::TrimSpace(in.ID), in.Code);
    // Taken from the record and not from the request, which may have carried only a code. It is a
    // copy, so it stays valid while fields are added to supplier below.
    const std::string id(supplier.at("id").as_string());
    // An administrator holds every rule, so the one test answers for both.
    if (services::HasPermission(db, r.UserID(), kPermSupplier, kShowPayable).granted) {
        // The function name comes from FullFuncName and is joined into the text, while the id is
        // bound to the placeholder.
        const auto payable = db.QueryScalar(
            "select " + dbutil::FullFuncName("f_get_supplier_payable_money") + "(?, '') float1", id);
        // No value, or text that is not a number, becomes 0, so a user with the right gets a
        // number: "12.50" gives 12.5 and a missing value gives 0.0.
        supplier["payable_money"] = payable ? dbutil::ParseDouble(*payable).value_or(0) : 0.0;
    }
    // Attachments are found by the supplier code, whereas the balance above uses the id.
    supplier["attachments"] = services::GetBillAttachments(db, services::kSupplierAttachmentType,
                                                           std::string(supplier.at("code").as_string()));
    return Reply::Ok(Json(std::move(supplier)));
}

Reply SupplierSome(Request& r) {
    return QuerySome(r, kSupplierSome);
}

// Here the request's ID is compared with Supply_No, so it has to be the supplier code.
Reply SupplierBankUi(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    // The file is read first: a missing form fails before any SQL.
    srvbase::GetUIConfigFileContent("supplier.bank.ui.json");
    auto& db = r.Db();
    // Starts empty so that an unknown code still gives a form: without a row the account holds
    // nothing but its attachments.
    JsonObject account;
    const auto rows = db.Query(
        "select rtrim(Supply_No) supply_no, Accounts accounts, Bank bank, AccountsName accountsname from "
        "dbo.Supply where Supply_No = ?",
        in.ID);
    // Only the first row is used, and the check guards the index against an empty result.
    if (!rows.empty()) account = dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    account["attachments"] = services::GetBillAttachments(db, services::kSupplierAttachmentType, in.ID);
    return Reply::Ok(srvbase::GetUIConfigJsonData("supplier.bank.ui.json", Json(std::move(account))));
}

Reply SupplierAdd(Request& r) {
    return MasterAddReply(r, Supplier());
}

Reply SupplierSet(Request& r) {
    return MasterSetReply(r, Supplier());
}

// The permission is required before anything is deleted. Its result is not used here, so a refusal
// has to leave the handler by an exception.
Reply SupplierDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    r.Require(kPermSupplier, services::rule::kDel);
    // The test passed here is the bill test alone, paired with the text for a refused delete. The
    // wider test with the payable balance is the in_use member of Supplier().
    services::MasterDelete(db, Supplier(), in.ID, {SupplierOfBill, kSupplierInUseText});
    return Reply::Ok();
}

Reply SupplierState(Request& r) {
    return MasterStateReply(r, Supplier());
}

}  // namespace httpsrv::vantoq::httppost::basic
