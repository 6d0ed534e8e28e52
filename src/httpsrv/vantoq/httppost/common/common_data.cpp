/*
 * Answers two questions for other handlers: which detail apps a bill may be copied to for a user,
 * and which fields the ERP's settings make mandatory for goods or customers. For the first, a
 * fixed list of apps is bound into a templated query, with the user added unless that user is an
 * administrator. For the second, the app id picks an ERP module, the module's checked fields are
 * read, and each ERP name is translated to the client's name through a static map. Names without a
 * translation drop out on the way.
 */
#include "httpsrv/vantoq/httppost/common/common_data.h"

#include <map>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/common/sql/copy_bill_targets.h"
#include "services/permission.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httppost::common {

namespace {

using FieldMap = std::map<std::string_view, std::string_view>;

// The keys are ERP field names in lower case, because the lookup is exact and the query lowers the
// names it reads. Spellings such as mathod and saleman have to stay as the ERP has them, or the
// field would no longer be found.
const FieldMap& CustomerFields() {
    static const FieldMap fields = {
        {"customer_id", "code"},
        {"abbrev", "abbrev"},
        {"customer_na", "name"},
        {"email", "email"},
        {"mathod", "opn_mode"},
        {"saleman", "salesman_name"},
        {"tel2", "tel"},
        {"mobile", "mobile"},
        {"keyman", "contact"},
        {"region", "region_name"},
        {"province", "province"},
        {"city", "city"},
        {"district", "district"},
        {"address", "address"},
        {"remark", "remark"},
        {"group", "group_name"},
        {"sort", "sort_name"},
        {"credit", "credit"},
        {"dppricetype", "dp_price_type"},
        {"balancepricetype", "balance_price_type"},
    };
    return fields;
}

// Client names cannot be derived from the ERP's and have to be looked up: wholesaleprice becomes
// purchase_price, while maiprice becomes whole_price. A field missing here is silently left out of
// the required ones.
const FieldMap& GoodsFields() {
    static const FieldMap fields = {
        {"goods_no", "code"},
        {"goods_name", "name"},
        {"category", "category_name"},
        {"manufacturer", "manufacturer_name"},
        {"category2", "category2_name"},
        {"range", "series_name"},
        {"material", "material_name"},
        {"sex", "sex_name"},
        {"unit", "unit_name"},
        {"brand", "brand_name"},
        {"year", "year_name"},
        {"season", "season_name"},
        {"pattern", "style_name"},
        {"item", "item_name"},
        {"goodsremark", "remark"},
        {"unitprice", "unit_price"},
        {"dpprice2", "unit_price2"},
        {"dpprice3", "unit_price3"},
        {"dpprice4", "unit_price4"},
        {"dpprice5", "unit_price5"},
        {"dpprice6", "unit_price6"},
        {"dpprice7", "unit_price7"},
        {"dpprice8", "unit_price8"},
        {"dpprice9", "unit_price9"},
        {"dpprice10", "unit_price10"},
        {"dpprice11", "unit_price11"},
        {"dpprice12", "unit_price12"},
        {"wholesaleprice", "purchase_price"},
        {"maiprice", "whole_price"},
        {"puprice", "puprice"},
        {"qiprice", "qiprice"},
        {"buprice", "buprice"},
        {"producingarea", "made_in_name"},
        {"material1", "material1"},
        {"material2", "material2"},
        {"material3", "material3"},
        {"insidematerial", "inside_material_name"},
        {"fillmaterial", "fill_material_name"},
        {"helpremember", "mnemonic_code"},
        {"executestandard", "execute_standard_name"},
        {"safecategory", "safe_category_name"},
        {"reserve1", "reserve1_name"},
        {"authorisation", "authorisation_name"},
        {"property", "property_name"},
        {"xingzhi", "xingzhi_name"},
        {"definition1", "definition1"},
        {"definition2", "definition2"},
        {"definition3", "definition3"},
        {"definition4", "definition4"},
        {"definition5", "definition5"},
        {"definition6", "definition6"},
        {"dppart", "dppart"},
        {"newold", "put_date"},
        {"supply_no", "supplier_name"},
    };
    return fields;
}

// The pointer leads to a static map, so the caller does not own it; null means the app has no map.
const FieldMap* FieldsOf(std::string_view app_id) {
    if (app_id == "goods") return &GoodsFields();
    if (app_id == "customer") return &CustomerFields();
    return nullptr;
}

// The copy targets as bound parameters, and their marks for an IN list.
std::vector<::common::dbutil::Value> TargetArgs() {
    // One value per target, in list order, to match the marks made from the same list's size.
    std::vector<::common::dbutil::Value> args;
    for (const auto id : CopyBillTargets())
        args.emplace_back(id);
    return args;
}

// Three give "?,?,?". Zero gives an empty text, which SQL does not accept inside IN (), so the
// list of targets must not become empty.
std::string Marks(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += i == 0 ? "?" : ",?";
    return out;
}

}  // namespace

// Adding an app here is enough to extend the query, since both marks and arguments are made from
// this list.
const std::vector<std::string_view>& CopyBillTargets() {
    static const std::vector<std::string_view> targets = {
        "app_company_sale_distribute_detail",
        "app_company_sale_inbound_return_detail",
        "app_company_sale_outbound_detail",
        "app_customer_return_notice_detail",
        "app_order_detail",
        "app_purchase_detail",
        "app_purchase_inbound_detail",
        "app_purchase_outbound_return_detail",
        "app_sale_distribute_detail",
        "app_sale_inbound_return_detail",
        "app_sale_outbound_detail",
        "app_shop_moveout_detail",
        "app_shop_pdstock_detail",
        "app_shop_retailsale",
        "app_warehouse_movein_detail",
        "app_warehouse_moveout_detail",
        "app_warehouse_pdstock_detail",
    };
    return targets;
}

::common::dbutil::Rows CopyBillRows(::common::dbutil::Session& db, std::string_view user_id) {
    const bool admin = services::IsAdmin(db, user_id);
    // An administrator gets an empty Granted, anyone else "1"; the template uses it to choose its
    // form. This has to agree with the arguments bound below.
    const std::string text = ::common::dbutil::ParseTplSql(
        sql::kCopyBillTargets.raw,
        {{"Granted", admin ? "" : "1"}, {"Marks", Marks(CopyBillTargets().size())}});
    std::vector<::common::dbutil::Value> args = TargetArgs();
    // Parameters are bound by position, and the user's mark comes before the IN list, so the user
    // goes first. With the seventeen targets that makes eighteen values, or seventeen for an
    // administrator; a mismatch with the text would make the query fail.
    if (!admin) args.insert(args.begin(), ::common::dbutil::Value(user_id));
    return db.Query(text, std::move(args));
}

// An empty result means the app is not supported, which RequiredFieldNames turns into an error. A
// further app needs a case here and one in FieldsOf; with this one alone, its list would come back
// empty instead of failing.
std::string_view RequiredFieldsModule(std::string_view app_id) {
    if (app_id == "goods") return "Agoods";
    if (app_id == "customer") return "AgentCustomer";
    return {};
}

// An unknown app and an unmapped field both give an empty view, so a caller cannot tell them
// apart.
std::string_view RequiredFieldClientName(std::string_view app_id, std::string_view erp_field) {
    const FieldMap* fields = FieldsOf(app_id);
    if (fields == nullptr) return {};
    const auto it = fields->find(erp_field);
    return it == fields->end() ? std::string_view() : it->second;
}

std::vector<std::string> RequiredFieldNames(::common::dbutil::Session& db, std::string_view app_id) {
    const std::string_view module = RequiredFieldsModule(app_id);
    // Refuses an unsupported app before the database is asked.
    if (module.empty()) throw zucommon::util::Error(std::string(kNotImplementedText));
    const auto rows = db.Query(
        "select lower(FieldName) fieldname from ValidateSetting where ModuleID = ? and IsValidate = 1",
        module);
    std::vector<std::string> names;
    for (const auto row : rows) {
        // For customers a row holding Tel2 is read as tel2 and becomes tel. A field the ERP checks
        // but the client has no name for is skipped, as the client could not act on it. The query
        // sets no order, so callers should not rely on one.
        const std::string_view name = RequiredFieldClientName(app_id, row.Text("fieldname"));
        if (!name.empty()) names.emplace_back(name);
    }
    return names;
}

}  // namespace httpsrv::vantoq::httppost::common
