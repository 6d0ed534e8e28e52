/*
 * Adds, changes, reads and deletes customer records, and reports a customer's credit. One
 * MasterDef ties the field table to two stores, dbo.Customer and the customer table, and the four
 * record handlers pass it to the shared master-record code. Its hooks may grant rights on a
 * customer just added and clear the references to one just deleted. A read then lays the
 * receivable amount, the attachments and the tags over the base record. Credit stands apart: it
 * queries a company view or a procedure and answers with plain numbers.
 */
#include "httpsrv/vantoq/httppost/basic/post_customer.h"

#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/httppost/basic/sql/customer_channel_group_edit_grant.h"
#include "httpsrv/vantoq/httppost/basic/sql/customer_channel_group_grant.h"
#include "httpsrv/vantoq/httppost/basic/sql/customer_channel_group_share_rights.h"
#include "httpsrv/vantoq/master_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_attachment.h"
#include "services/customer_account.h"
#include "services/customer_in_use.h"
#include "services/master_record.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "services/references.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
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
using zucommon::util::JsonObject;

constexpr MasterWrite kText{MasterConv::kText};
// Many optional texts in the table below pair kText on add with this one on set, so the same field
// is converted differently by the two calls.
constexpr MasterWrite kAsSent{MasterConv::kAsSent};
constexpr MasterWrite kNumber{MasterConv::kNumber};
// Used for add only. On set the same discount fields take kNumber, which carries no second value,
// so the "1" concerns new records alone.
constexpr MasterWrite kNumberOneForZero{MasterConv::kNumber, "1"};
// Also for add only: the two price type fields use plain kText on set, without this second value.
constexpr MasterWrite kPriceType{MasterConv::kText, "吊牌价"};

// The writable fields: where each one is stored and how add and set convert it.
constexpr MasterField kCustomerFields[] = {
    {.field = "code",
     .erp = "Customer_ID",
     .set = {MasterConv::kText, {}, {}, "客户编号不能为空"},
     .kind = MasterFieldKind::kCode},
    {.field = "name",
     .erp = "Customer_Na",
     .add = {MasterConv::kText, {}, {}, "客户名称不能为空"},
     .set = {MasterConv::kText, {}, {}, "客户名称不能为空"}},
    {.field = "abbrev",
     .erp = "Abbrev",
     .add = {MasterConv::kText, {}, "name"},
     .set = {MasterConv::kText, {}, {}, "客户简称不能为空"}},
    {.field = "contact", .erp = "Keyman", .add = kText, .set = kAsSent},
    {.field = "email", .erp = "Email", .add = kText, .set = kAsSent},
    {.field = "tel", .erp = "Tel2", .add = kText, .set = kAsSent},
    {.field = "mobile", .erp = "Tel1", .add = kText, .set = kAsSent, .erp_copy = "Mobile"},
    {.field = "remark", .erp = "Remark", .add = kText, .set = kAsSent},
    {.field = "province", .erp = "Province", .add = kText, .set = kAsSent},
    {.field = "city", .erp = "City", .add = kText, .set = kAsSent},
    {.field = "district",
     .erp = "District",
     .own = "district",
     .add = kText,
     .set = kAsSent,
     .own_on_set = false},
    {.field = "location_code", .own = "location_code", .add = kText, .set = kAsSent},
    {.field = "address", .erp = "Address", .add = kText, .set = kAsSent},
    {.field = "avatar_url", .own = "avatar_url", .add = kText, .set = kAsSent},
    {.field = "static_file_id", .own = "static_file_id", .add = kText, .set = kAsSent},
    {.field = "state",
     .erp = "ShutOut",
     .add = {MasterConv::kOffUnlessNonZero},
     .set = {MasterConv::kOffUnlessOne}},
    {.field = "discount", .erp = "Discount", .add = kNumberOneForZero, .set = kNumber},
    {.field = "tag_ids", .kind = MasterFieldKind::kTags},
    {.field = "salesman_id", .erp = "SaleMan", .own = "salesman_id", .add = kText, .set = kAsSent},
    {.field = "shop_id", .own = "shop_id", .add = kText, .set = kAsSent},
    {.field = "share_user_id", .own = "share_user_id", .add = kText, .set = kAsSent},
    {.field = "category_id", .own = "category_id", .add = kText, .set = kAsSent},
    {.field = "bank_name", .own = "bank_name", .add = kText, .set = kAsSent},
    {.field = "bank_account_no", .own = "bank_account_no", .add = kText, .set = kAsSent},
    {.field = "bank_account", .own = "bank_account", .add = kText, .set = kAsSent},
    {.field = "is_default", .own = "is_default", .add = {MasterConv::kBool}, .set = kAsSent},
    {.field = "group_id", .erp = "[Group]", .add = kText, .set = kAsSent},
    {.field = "sort_id", .erp = "[Sort]", .add = kText, .set = kAsSent},
    {.field = "credit", .erp = "Credit", .add = kNumber, .set = kNumber},
    {.field = "region_id", .erp = "Region", .add = kText, .set = kAsSent},
    {.field = "opn_mode",
     .erp = "Mathod",
     .add = {MasterConv::kText, "批发"},
     .set = {MasterConv::kAsSent, "批发"}},
    {.field = "balance_price_get_from_goods",
     .erp = "BalancePriceGetFromGoods",
     .add = {MasterConv::kOneUnlessOther},
     .set = {MasterConv::kOneUnlessOther}},
    {.field = "qi_discount", .erp = "FDiscount", .add = kNumberOneForZero, .set = kNumber},
    {.field = "pu_discount", .erp = "PuDiscount", .add = kNumberOneForZero, .set = kNumber},
    {.field = "mai_discount", .erp = "MaiDiscount", .add = kNumberOneForZero, .set = kNumber},
    {.field = "dp_price_type", .erp = "DpPriceType", .add = kPriceType, .set = kText},
    {.field = "balance_price_type", .erp = "BalancePriceType", .add = kPriceType, .set = kText},
    {.field = "attachments", .kind = MasterFieldKind::kImages},
};

// The add dates the record itself; a day a client sends is only read.
constexpr std::string_view kCustomerAddOwnDays[] = {"practise_date"};

// The values are SQL expressions, not bound texts, which is why the second one carries its own
// quotes. Style 120 gives year-month-day and the time, and varchar(10) cuts that to the ten
// characters of the day, taken from the database server's clock.
constexpr services::MasterFixedColumn kCustomerAddFixed[] = {
    {"PractiseDate", "convert(varchar(10), getdate(), 120)"},
    {"ShutOutDate", "'9999-12-31'"},
};

// With customer_add_auto_rightcust on, the adding user may see the new customer, and on the third
// generation so may the users who share one of the user's channel groups, and those groups hold it.
void GrantCustomerRights(dbutil::Session& tx, std::string_view code, std::string_view user_id) {
    // The option is read first, so with it off no right is written at all, not even the adding
    // user's own.
    if (!services::GetOptionSettingContentBool(tx, "customer_add_auto_rightcust")) return;
    // The exists test keeps a repeated grant from adding a second row. User and code are bound
    // twice because the test and the insert each have their own pair of placeholders, in the same
    // order.
    tx.Exec(
        "if not exists (select 1 from dbo.RightCust where UserNo = ? and Customer_ID = ?) "
        "insert into dbo.RightCust (UserNo, Customer_ID) values (?, ?)",
        user_id, code, user_id, code);
    // Before the third generation the work ends with the user's own row; the channel group
    // statements below run only past this point.
    if (!dbutil::IsVersionMq()) return;
    for (const char* table : {"dbo.RightCust", "dbo.RightCustEdit"}) {
        // A table name cannot be a bound value, so it is put into the template as text, once for
        // each of the two constants in the loop. The code and the user still go in as bound
        // values, in the order the statement expects them.
        tx.Exec(dbutil::ParseTplSql(sql::kCustomerChannelGroupShareRights.raw, {{"Table", table}}), code,
                user_id, user_id, code);
    }
    tx.Exec(sql::kCustomerChannelGroupGrant, code, user_id, code);
    tx.Exec(sql::kCustomerChannelGroupEditGrant, code, user_id, code);
}

// Built on the first call and shared by the record handlers. validate_columns keeps a pointer to
// the map inside CustomerFieldErpColumns, which holds because that map is itself a function-local
// static. It is finished before this definition is, so it is also destroyed after it.
const services::MasterDef& Customer() {
    static const services::MasterDef def{
        .perm_id = kPermCustomer,
        .erp_table = "dbo.Customer",
        .erp_key = "Customer_ID",
        .erp_name = "Customer_Na",
        .own_table = "customer",
        .view = "v_customer",
        .validate_module = "AgentCustomer",
        .validate_columns = &CustomerFieldErpColumns(),
        .fields = kCustomerFields,
        .add_fixed = kCustomerAddFixed,
        .add_own_days = kCustomerAddOwnDays,
        .add_user_column = "Operator",
        .add_time_column = "Input_Date",
        .set_user_column = "Modi_Operator",
        .set_time_column = "Modi_OperatorTime",
        .tag_table = "customer_tag",
        .tag_owner = "customer_id",
        .tag_dict = "customer_base_tag",
        .attachment_type = services::kCustomerAttachmentType,
        .auto_code_option = "customer_auto_create_code",
        .code_prefix_option = "customer_auto_create_code_prefix",
        .code_width_option = "customer_auto_create_code_snlen",
        .code_empty_text = "客户编号不能为空",
        .name_empty_text = "客户名称不能为空",
        .code_exists_text = "客户编号已经存在",
        .name_exists_text = "客户名称已经存在",
        .not_found_text = kCustomerNotFoundText,
        .renamed_in_use_text = kCustomerRenamedInUseText,
        .named_kind = services::NamedKind::kCustomer,
        .in_use = services::CustomerInUse,
        .after_add = GrantCustomerRights,
        // What names the record and is its own goes with it (services/references.h).
        .after_delete =
            [](common::dbutil::Session& tx, std::string_view code) {
                services::ClearReferencesOfGone(tx, services::NamedKind::kCustomer, code);
            },
        .reading = services::MasterReading::kLoose,
    };
    return def;
}

// Reads a column as a number and gives 0 for a row without columns, a column that is not there, a
// null cell or text that is no number. The wanted name has to be in lower case, since only the
// row's names are lowered: "creditshort" finds CreditShort, but "CreditShort" would find nothing.
double Loose(const dbutil::Row& row, std::string_view column) {
    if (row.columns().empty()) return 0;
    bool found = false;
    for (const auto& c : row.columns())
        if (dbutil::ToLowerAscii(c.name) == column) found = true;
    // Get is reached only for a column known to be present. This matters because CustomerCredit
    // reads the same five names from different sources, and its company query selects no
    // creditshort.
    if (!found) return 0;
    const auto cell = row.Get(column);
    return cell ? dbutil::ParseDouble(*cell).value_or(0) : 0;
}

}  // namespace

const std::map<std::string, std::string, std::less<>>& CustomerFieldErpColumns() {
    // id and code share one column. The values are bare names, so group and sort stand here
    // without the brackets that the field table needs for these SQL keywords. The transparent
    // comparison lets a string_view be looked up without making a string first.
    static const std::map<std::string, std::string, std::less<>> columns = {
        {"id", "customer_id"},
        {"code", "customer_id"},
        {"abbrev", "abbrev"},
        {"name", "customer_na"},
        {"email", "email"},
        {"opn_mode", "mathod"},
        {"city", "city"},
        {"salesman_id", "saleman"},
        {"tel", "tel2"},
        {"mobile", "mobile"},
        {"contact", "keyman"},
        {"region_id", "region"},
        {"province", "province"},
        {"district", "district"},
        {"address", "address"},
        {"remark", "remark"},
        {"group_id", "group"},
        {"sort_id", "sort"},
        {"credit", "credit"},
        {"dp_price_type", "dppricetype"},
        {"balance_price_type", "balancepricetype"},
    };
    return columns;
}

// Only customer_id is marked as required. company_id and warehouse_id count only when is_company
// is true, and CustomerCredit decides between them, so a body without either still binds.
void BindRecord(const zucommon::util::Json& value, CustomerCreditRequest& out) {
    zucommon::model::RecordReader r(value, "reqStruct");
    r.Text("CustomerID", "customer_id", out.CustomerID, zucommon::model::Need::kRequired);
    r.Text("CompanyID", "company_id", out.CompanyID);
    r.Text("WarehouseID", "warehouse_id", out.WarehouseID);
    r.Bool("IsCompany", "is_company", out.IsCompany);
    r.Finish();
}

Reply CustomerAdd(Request& r) {
    return MasterAddReply(r, Customer());
}

Reply CustomerSet(Request& r) {
    return MasterSetReply(r, Customer());
}

Reply CustomerGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = TrimSpaces(in.ID);
    auto& db = r.Db();
    // The right is asked before the record is read. The result is kept because a true one opens
    // the receivable amount without the separate show_receivable_money right.
    const bool admin = r.Require(kPermCustomer, services::rule::kGet);
    const bool show_receivable = admin || r.Has(kPermCustomer, "show_receivable_money");
    JsonObject customer = services::MasterGet(db, Customer(), id, in.Code);
    // The request may have named the customer by code alone, so the lookups below use the id of
    // the record that was found, not the one that was sent.
    const std::string customer_id = zucommon::util::CastString(customer.at("id"));
    // Without the right the amount is not computed and this key is not set here, so a user who may
    // not see it is not shown a zero that looks like a real balance.
    if (show_receivable)
        customer["receivable_money"] = services::GetCustomerReceivableMoney(db, customer_id, "");
    customer["attachments"] =
        services::GetBillAttachments(db, services::kCustomerAttachmentType, customer_id);
    customer["tags"] = services::MasterTags(db, Customer(), customer_id);
    return Reply::Ok(customer);
}

Reply CustomerDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    r.Require(kPermCustomer, services::rule::kDel);
    // The in-use test is the same one the definition carries, paired here with the text for a
    // refused delete; the definition pairs it with the text for a refused change of code.
    services::MasterDelete(db, Customer(), in.ID, {services::CustomerInUse, kCustomerInUseText});
    return Reply::Ok();
}

// Chooses the source by is_company, reads its first row and answers with five numbers whose keys
// are the same for both sources.
Reply CustomerCredit(Request& r) {
    const auto in = r.Bind<CustomerCreditRequest>();
    auto& db = r.Db();
    dbutil::Rows rows;
    if (in.IsCompany) {
        std::string company = in.CompanyID;
        // A company sent by the client wins, and the warehouse is looked up only when there is
        // none. The name is trimmed on the right before it is compared. A warehouse that is not
        // found leaves the company empty, and the query below still runs with that empty value.
        if (company.empty())
            company = db.QueryScalar("select rtrim(company_id) from dbo.Warehouse where warehouse_no = ?",
                                     in.WarehouseID)
                          .value_or("");
        // The view's single credit figure is selected twice, so a credit of 5000 comes back as
        // both credit and credit_total. The credit_short of the reply is 0 on this path, because
        // no such column is selected.
        rows = db.Query(
            "select credit, credit credittotal, amount, balance from dbo.vCompanyCreditAudit "
            "where Company_ID = ? and Customer_ID = ?",
            company, in.CustomerID);
    } else {
        // The procedure's name is one of two constants, so joining it into the statement brings in
        // no text from the request; the customer stays a bound value.
        const char* procedure = dbutil::IsVersionMq() ? "dbo.pn_GetCreditAudit" : "dbo.p_GetCreditAudit";
        rows = db.Query(std::string("exec ") + procedure + " @Customer_ID = ?", in.CustomerID);
    }
    // No row gives a success without data, which a client can tell apart from a row whose figures
    // are all 0.
    if (rows.empty()) return Reply::Ok();
    const auto row = rows[0];
    JsonObject data;
    // Loose takes the names in lower case and turns a missing column into 0, so the five keys are
    // there whichever source was read.
    data["credit"] = Loose(row, "credit");
    data["credit_short"] = Loose(row, "creditshort");
    data["credit_total"] = Loose(row, "credittotal");
    data["amount"] = Loose(row, "amount");
    data["balance"] = Loose(row, "balance");
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq::httppost::basic
