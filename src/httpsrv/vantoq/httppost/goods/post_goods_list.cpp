// POST /goods.list: the goods archive and the goods picker of bill entry, paged through the
// report cache of p_goods_list (the one list path's own-arguments mode: the procedure takes
// parameters of its own rather than declared filters).

#include <algorithm>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "httpsrv/vantoq/httppost/goods/goods_save.h"
#include "httpsrv/vantoq/httppost/goods/post_goods.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/goods_price.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "services/price_payway.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::goods {

namespace {

using common::dbutil::Param;
using common::dbutil::Value;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// How one grid column is described to the client. A width of 0 sends no width at all; otherwise
// "minimum" decides whether the number is sent as a minimum or a fixed width.
struct ColumnDef {
    std::string_view field, title;
    int width = 0;  // 0: none
    bool minimum = false;
    bool numeric = false;
};

// Besides describing the grid, this table is the list of fields a client may sort by. A field
// missing here, such as "id", can still be fetched but gets no grid column. The default column set
// below looks its names up here without a null test, so those names must not be removed.
constexpr ColumnDef kColumns[] = {
    {"code", "货号", 120},
    {"mnemonic_code", "助记码", 120},
    {"avatar_url", "图片", 0},
    {"name", "品名", 100, true},
    {"brand_name", "品牌", 100},
    {"category_name", "类别", 100},
    {"category2_name", "二级类别", 100},
    {"sex_name", "性别", 80},
    {"unit_name", "单位", 80},
    {"unit_price", "吊牌价", 80, false, true},
    {"retail_price", "零售价", 80, false, true},
    {"purchase_price", "采购价", 80, false, true},
    {"price", "价格", 80, false, true},
    {"whole_price", "批发价", 80, false, true},
    {"qiprice", "期货价", 80, false, true},
    {"puprice", "铺货价", 80, false, true},
    {"buprice", "补货价", 80, false, true},
    {"stock", "库存", 80, false, true},
    {"usable_stock", "可用库存", 80, false, true},
    {"year_name", "年份", 80},
    {"season_name", "季节", 80},
    {"style_name", "款式", 100},
    {"item_name", "项目", 80},
    {"series_name", "系列", 80},
    {"made_in_name", "产地", 100},
    {"material_name", "面料", 100},
    {"inside_material_name", "里料成分", 100},
    {"fill_material_name", "填充成分", 100},
    {"execute_standard_name", "执行标准", 80},
    {"safe_category_name", "安全类别", 80},
    {"received_at", "最后收货日期", 100},
    {"created_at", "录入日期", 100},
    {"supplier_name", "供应商", 100},
    {"manufacturer_name", "厂家", 100},
};

// The columns a page of p_goods_list has.
constexpr std::string_view kResultColumns[] = {
    "rptid",         "ordidx",         "id",          "code",           "name",
    "avatar_url",    "barcode",        "mnemonic_code", "brand_name",   "category_name",
    "category2_name", "sex_name",      "unit_name",   "year_name",      "season_name",
    "style_name",    "item_name",      "series_name", "made_in_name",   "material_name",
    "inside_material_name", "fill_material_name", "execute_standard_name", "safe_category_name", "state",
    "created_at",    "received_at",    "manufacturer_name", "supplier_name", "stock",
    "usable_stock",  "retail_price",   "purchase_price", "whole_price",  "buprice",
    "puprice",       "qiprice",        "price",       "unit_price"};

// The five price rules of the goods module and the price each guards.
constexpr std::pair<services::PermRuleType, std::string_view> kPriceRules[] = {
    {services::rule::kShowPurchasePrice, "purchase_price"}, {services::rule::kShowWholePrice, "whole_price"},
    {services::rule::kShowBuprice, "buprice"},              {services::rule::kShowPuprice, "puprice"},
    {services::rule::kShowQiprice, "qiprice"},
};

// Gives null for a name the table lacks. The pointer refers to the constant table, so it stays
// valid for as long as the program runs.
const ColumnDef* FindColumn(std::string_view field) {
    for (const ColumnDef& c : kColumns)
        if (c.field == field) return &c;
    return nullptr;
}

// Only the keys that apply are set. For "name" that gives a minimumWidth of 100 and the fill mode;
// for "avatar_url" a cell type of image and no width.
JsonObject Description(const ColumnDef& c) {
    JsonObject d;
    d["field"] = c.field;
    d["title"] = c.title;
    if (c.field == "avatar_url") d["cellType"] = "image";
    if (c.width > 0) d[c.minimum ? "minimumWidth" : "fixedWidth"] = c.width;
    if (c.field == "name") d["cwmode"] = "lastColumnFill";
    if (c.numeric) d["numeric"] = true;
    return d;
}

bool Listed(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Named parameters, each once; a later value replaces an earlier one.
class Params {
public:
    // The linear search keeps each name once, since SQL Server refuses a procedure call that names
    // a parameter twice. A replaced value keeps its first position, which does no harm because the
    // arguments are passed by name.
    void Set(std::string name, Value value) {
        for (Param& p : params_)
            if (p.name == name) {
                p.value = std::move(value);
                return;
            }
        params_.push_back(common::dbutil::In(std::move(name), std::move(value)));
    }
    bool Has(std::string_view name) const {
        return std::any_of(params_.begin(), params_.end(), [&](const Param& p) { return p.name == name; });
    }
    // Moves the list out, so it may be called only once, after the last Set.
    std::vector<Param> Take() { return std::move(params_); }

private:
    std::vector<Param> params_;
};

// Turns one filter value of the request into a bound parameter of the declared type. Booleans and
// integers keep their type, dates become a day, and whatever else the cast gives is passed as
// text.
Value FilterValue(const services::FilterDecl& f, const zucommon::util::Json& value) {
    const std::string_view key = f.param, type = f.param_type;
    // The kind check looks at the raw JSON value, so it has to come before the casts, which would
    // hide what the client really sent.
    common::dbutil::RequireFilterKind(key, type, services::FilterSqlType(f) == "int", f.lenient, value);
    if (type == "date") {
        zucommon::util::Json day_text = value;
        if (f.day_first_ten) zucommon::util::KeepDayOfFirstTen(day_text);
        const auto day = common::dbutil::FilterDay(key, day_text);
        // A date filter without a day is passed as empty text, not left out, so the parameter is
        // still set.
        return day ? Value(*day) : Value(std::string());
    }
    const auto cast = zucommon::util::CastValue(type, value);
    if (cast.is_bool()) return Value(cast.as_bool());
    if (cast.is_int64()) return Value(cast.as_int64());
    return Value(zucommon::util::CastString(cast));
}

// The price name of a picker's bill kind, passed as @price_type.
std::string KindPriceName(std::string_view kind) {
    // The two sale groups take their price from the configuration and fall back to puprice when it
    // is empty. A kind not named here, including an empty one, ends at unit_price.
    const auto& custom = common::config::ReadConfig().custom;
    if (kind == "purchase") return "purchase_price";
    if (services::IsShopPriceKind(kind)) return "retail_price";
    if (kind == "sale_outbound" || kind == "sale_distribute" || kind == "company_sale_outbound" ||
        kind == "company_sale_distribute")
        return custom.sale_outbound_default_price.empty() ? "puprice" : custom.sale_outbound_default_price;
    if (kind == "sale_inbound_return" || kind == "company_sale_inbound_return")
        return custom.sale_inbound_return_default_price.empty() ? "puprice" : custom.sale_inbound_return_default_price;
    return "unit_price";
}

// The flags say whether stock and usable stock may be shown for this picker. They grant nothing by
// themselves: GoodsListCall combines them with the switches the client sends.
struct PickerFields {
    std::vector<std::string> fields;
    bool stock = false;
    bool usable = false;
};

// The picker's output fields by the option goods_select_return_datas.
PickerFields PickerSet(common::dbutil::Session& db, std::string_view kind, const std::vector<std::string>& outfields) {
    PickerFields out;
    const std::vector<std::string> head = {"id", "avatar_url", "code", "name", "mnemonic_code"};
    // Shop kinds get a fixed set and never read the option: the head fields, two prices and stock,
    // without usable stock.
    if (services::IsShopPriceKind(kind)) {
        out.fields = head;
        for (const char* f : {"unit_price", "retail_price", "stock"}) out.fields.emplace_back(f);
        out.stock = true;
        return out;
    }
    const std::string set = services::GetOptionSettingContent(db, "goods_select_return_datas");
    const bool purchase = kind == "purchase";
    // The price-hiding option is read only for purchase. When it is on, the price list shrinks to
    // unit_price and the bill price disappears, so code_name_billprice_stock yields the five head
    // fields and stock.
    const bool hide = purchase && services::GetOptionSettingContentBool(db, "purchase_goods_select_hide_price");
    std::vector<std::string> prices;
    if (purchase)
        prices = hide ? std::vector<std::string>{"unit_price"}
                      : std::vector<std::string>{"unit_price", "purchase_price", "price"};
    else
        prices = {"unit_price", "purchase_price", "whole_price", "qiprice", "buprice", "puprice", "price"};
    std::vector<std::string> bill_price;
    if (!hide) bill_price.emplace_back("price");

    std::vector<std::string> tail;
    // The empty branch is intended: code_name adds nothing to the head fields, but it must be told
    // apart from an unknown setting, which ends in the last branch.
    if (set == "code_name") {
    } else if (set == "code_name_price") {
        tail = prices;
    } else if (set == "code_name_billprice") {
        tail = bill_price;
    } else if (set == "code_name_price_stock" || set == "code_name_price_usable_stock") {
        tail = prices;
        tail.emplace_back("stock");
        out.stock = true;
        // Usable stock comes in addition to plain stock, so these settings switch on both flags.
        if (set == "code_name_price_usable_stock") tail.emplace_back("usable_stock"), out.usable = true;
    } else if (set == "code_name_billprice_stock" || set == "code_name_billprice_usable_stock") {
        tail = bill_price;
        tail.emplace_back("stock");
        out.stock = true;
        if (set == "code_name_billprice_usable_stock") tail.emplace_back("usable_stock"), out.usable = true;
    } else {
        // Any other setting, an empty one included, leaves the choice of fields to the client.
        // Both stock flags stay false on this path, so the client's stock switches are turned off
        // later.
        out.fields = outfields;
        return out;
    }
    out.fields = head;
    out.fields.insert(out.fields.end(), tail.begin(), tail.end());
    return out;
}

// The parameters of p_goods_list and the column descriptions of a new run: the picker's output
// fields, the price rules, the bill's price column and the filters as parameters of their own.
services::ListOwnCall GoodsListCall(const services::ListArgsFor& a) {
    const auto& in = a.in;
    auto& db = a.db;
    const JsonObject& filter = in.Filter;
    const bool picker = IsSelectFilter(filter);

    // The keys the list reads itself count only as texts: any other value is the empty text.
    const auto own = [&](std::string_view key) {
        return zucommon::util::ClientTextOnly(key, filter.if_contains(key));
    };
    const std::string price_type = own("price_type");
    const std::string customer = own("customer_id");
    std::string unit_price_field = "unit_price";
    // Only a sale group kind or an order with a customer looks up a customer's own price column;
    // every other call keeps unit_price.
    if (!customer.empty() && (services::IsSaleGroupKind(price_type) || price_type == "order"))
        unit_price_field = services::GetGoodsUnitPriceFieldByBatchForV(db, customer);
    const auto& custom = common::config::ReadConfig().custom;

    Params params;
    params.Set("unit_price_field", unit_price_field);
    params.Set("fromBillType", own("fromBillType"));
    if (custom.goods_show_colorpic_when_no_mainpic) params.Set("use_colorpic_when_no_mainpic", 1);

    std::vector<std::string> outfields = in.OutFields;
    // These are the values for the plain archive list, where stock may be asked for but usable
    // stock may not. A picker replaces both with what its setting allows.
    bool stock_allowed = true;
    bool usable_allowed = false;
    if (picker) {
        auto set = PickerSet(db, price_type, in.OutFields);
        outfields = std::move(set.fields);
        stock_allowed = set.stock;
        usable_allowed = set.usable;
    }
    const bool out_supplier = Listed(custom.select_goods_show_supplier_bill_types, own("fromBillType"));
    if (out_supplier) {
        params.Set("outSupplier", 1);
        // An empty field list is left empty on purpose, because adding names would turn it into an
        // explicit selection. The default branch below adds the two supplier columns itself.
        if (picker && !outfields.empty()) {
            outfields.emplace_back("supplier_name");
            outfields.emplace_back("manufacturer_name");
        }
    }

    JsonArray columns;
    std::string columns_text;
    if (!outfields.empty()) {
        std::vector<std::string> listed;
        // Two lists grow side by side: grid descriptions for fields in kColumns, and procedure
        // columns for fields in kResultColumns, each once. A request for code, id and an unknown
        // name gives one grid column, code, and the text "code,id,price,manufacturer_name". Names
        // from the client reach that text only if the fixed table has them.
        for (const std::string& f : outfields) {
            if (const ColumnDef* c = FindColumn(f)) columns.push_back(Description(*c));
            if (std::find(std::begin(kResultColumns), std::end(kResultColumns), f) != std::end(kResultColumns) &&
                !Listed(listed, f))
                listed.push_back(f);
        }
        // These two are requested from the procedure even if nobody listed them, and they get no
        // grid column from this step.
        for (const char* f : {"price", "manufacturer_name"})
            if (!Listed(listed, f)) listed.emplace_back(f);
        for (size_t i = 0; i < listed.size(); ++i) columns_text += (i > 0 ? "," : "") + listed[i];
    } else {
        // With no field list the grid gets this fixed set, and the "columns" parameter is sent as
        // empty text.
        for (const char* f : {"avatar_url", "code", "mnemonic_code", "name", "brand_name", "category_name",
                              "category2_name", "sex_name", "year_name", "season_name", "price", "unit_price",
                              "purchase_price", "whole_price", "qiprice", "buprice", "puprice", "stock",
                              "usable_stock", "received_at", "created_at"})
            columns.push_back(Description(*FindColumn(f)));
        if (out_supplier) {
            columns.push_back(Description(*FindColumn("supplier_name")));
            columns.push_back(Description(*FindColumn("manufacturer_name")));
        }
    }
    params.Set("columns", columns_text);

    // Collects the prices this user may not see. The names are used three times: to remove grid
    // columns here, to skip the client's show switches, and to decide whether the general "price"
    // column must go.
    std::vector<std::string> hidden;
    for (const auto& [rule, price] : kPriceRules) {
        if (services::HasPermission(db, a.user_id, kPermGoods, rule).granted) continue;
        hidden.emplace_back(price);
        const auto it = std::find_if(columns.begin(), columns.end(), [&](const auto& c) {
            return c.as_object().at("field").as_string() == price;
        });
        if (it != columns.end()) columns.erase(it);
        params.Set(std::string(rule), false);
    }

    std::string orderby;
    for (const auto& item : in.Orderby) {
        // The sort text is built from names, not bound values, so a field that is not in kColumns
        // is skipped. Sorting by code with -1 and then name with 1 gives "a.code desc,a.name"; any
        // order value other than -1 means ascending.
        if (FindColumn(item.Field) == nullptr) continue;
        orderby += (orderby.empty() ? "" : ",") + std::string("a.") + item.Field + (item.Order == -1 ? " desc" : "");
    }
    params.Set("orderby", orderby);
    params.Set("pfpricefield", custom.goods_list_pfprice_field.empty() ? "whole_price" : custom.goods_list_pfprice_field);

    // The column the rows show as `price`.
    std::string price_field;
    // Each filter key of the procedure's own parameters, under the same name. The procedure reads
    // no whole filter, so one asked for as one text (`one_filter`) is read key by key too.
    for (const services::FilterDecl& f : services::GoodsListFilters()) {
        const auto it = filter.find(f.param);
        // A key absent from the request sets no parameter.
        if (it == filter.end()) continue;
        const Value value = FilterValue(f, it->value());
        const std::string& key = f.param;
        if (key == "show_stock" || key == "show_usable_stock") {
            // Stock is shown only when the client asks for it and the flags above allow it;
            // otherwise the parameter is sent as false.
            const bool allowed = key == "show_stock" ? stock_allowed : usable_allowed;
            params.Set(key, value.AsBool() && allowed);
        } else if ((key == "show_purchase_price" || key == "show_whole_price") &&
                   Listed(hidden, key.substr(5))) {
            continue;
        } else if (key == "mode") {
            // On a purchase the shown price is purchase_price whatever the mode says; for other
            // kinds the mode picks the column. Without a mode key price_field stays empty, which
            // the hiding test below reads as unit_price.
            price_field = price_type == "purchase" ? "purchase_price"
                                                   : services::GoodsGetPriceFieldByMode(value.text());
            params.Set("price_field", price_field);
            params.Set("mode", value);
        } else if (key == "price_type") {
            // One filter key feeds two parameters: the kind itself goes in as "for", and
            // price_type carries the name of its price. A kind of "purchase" is sent as for =
            // purchase and price_type = purchase_price.
            params.Set("for", value);
            params.Set("price_type", KindPriceName(value.text()));
        } else {
            params.Set(key, value);
        }
    }
    if (!in.Extra.empty()) params.Set("extra", zucommon::util::ToJson(in.Extra));
    if (!custom.goods_supplier_goods_code_field.empty())
        params.Set("supplier_goods_code_field", custom.goods_supplier_goods_code_field);

    // A price the user may not see stays hidden when the rows show it as `price`.
    const bool price_hidden = Listed(hidden, price_field.empty() ? "unit_price" : price_field);
    if (price_hidden) {
        const auto it = std::find_if(columns.begin(), columns.end(),
                                     [](const auto& c) { return c.as_object().at("field").as_string() == "price"; });
        if (it != columns.end()) columns.erase(it);
    }

    services::ListOwnCall call;
    call.columns = std::move(columns);
    // Removing the grid column does not take the value out of the rows, since "price" is still
    // requested from the procedure. The field is therefore also named for zeroing.
    if (price_hidden) call.zero_fields.emplace_back("price");
    // Only the parameter names go into the argument text; the values are moved out and bound
    // separately.
    for (Param& p : params.Take()) call.args.push_back({"@" + p.name + " = ?", std::move(p.value)});
    return call;
}

const services::ListDef& GoodsListDef() {
    // Built on the first call and shared by all later requests, so it must hold nothing that
    // belongs to one request. What differs per request is computed by GoodsListCall, reached
    // through own_call.
    static const services::ListDef def{
        .api_name = "goods.list",
        .procedure = "p_goods_list",
        .mode = services::ListMode::kOwnArguments,
        .own_call = GoodsListCall,
        .grid = services::ListGrid{},
    };
    return def;
}

}  // namespace

Reply GoodsList(Request& r) {
    return ListReply(r, GoodsListDef());
}

}  // namespace httpsrv::vantoq::httppost::goods
