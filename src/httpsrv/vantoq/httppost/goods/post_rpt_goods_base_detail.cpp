/*
 * Serves one goods card in two separate replies: the first carries the record's values, the second
 * a widget tree whose texts hold {{key}} placeholders for such values. The record starts from a
 * templated statement, gains receipt dates and pictures, and loses keys the user may not see. The
 * layout is built bottom-up from small JSON helpers, its buttons and some rows depending on
 * permission rules. The two handlers share no state, only key names, so a key renamed in one must
 * be renamed in the other.
 */
#include "httpsrv/vantoq/httppost/goods/post_rpt_goods_base_detail.h"

#include <string>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/goods/sql/rpt_goods_base_detail_get.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::goods {

namespace {

using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// A configured column name in the statement: bracket-quoted, a "]" inside doubled.
std::string BracketIdent(const std::string& name) {
    // The name "a]b" becomes "[a]]b]", which SQL Server reads back as the one identifier a]b.
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';
    }
    return out + "]";
}

// A column name cannot be a bound parameter, so the configured one is quoted and spliced into the
// template. The fragment carries its own alias and trailing comma: a field named Code gives
// "a.[Code] csgoods_code, ", and an unset field gives nothing, which leaves the select list valid
// either way.
std::string DetailSql() {
    const std::string& field = common::config::ReadConfig().custom.goods_supplier_goods_code_field;
    return common::dbutil::ParseTplSql(
        sql::kRptGoodsBaseDetailGet.raw,
        {{"SupplierGoodsCode", field.empty() ? "" : "a." + BracketIdent(field) + " csgoods_code, "}});
}

// Members are written after "widget", so a member of that name would replace the widget's type.
// Elements of an initializer_list are const, so a value moved in by the caller is still copied
// here.
Json Widget(std::string_view name, std::initializer_list<std::pair<std::string_view, Json>> members = {}) {
    JsonObject w;
    w["widget"] = name;
    for (const auto& [key, value] : members) w[key] = value;
    return w;
}

Json Str(std::string_view text) {
    return Json(zucommon::util::JsonString(text));
}

Json TextStyle() {
    JsonObject style;
    style["fontSize"] = 13;
    return style;
}

Json Cell(std::string_view text) {
    return Widget("Expanded", {{"child", Widget("AutoSizeText", {{"text", Str(text)}, {"style", TextStyle()}})}});
}

Json Pair(std::string_view left, std::string_view right) {
    return Widget("Row", {{"children", JsonArray{Cell(left), Cell(right)}}});
}

Json Divider() {
    return Widget("Divider", {{"thickness", 0.3}});
}

// Nests the target as onPressed, then actionParams, then pageName and arguments; the keys in
// `arguments` are what the opened page receives.
Json Button(std::string_view label, std::string_view page, JsonObject arguments) {
    JsonObject params;
    params["pageName"] = page;
    params["arguments"] = std::move(arguments);
    JsonObject action;
    action["action"] = "routeToNamed";
    action["actionParams"] = std::move(params);
    return Widget("TextButton", {{"onPressed", action}, {"child", Widget("Text", {{"text", Str(label)}})}});
}

// The id is a placeholder and not a number, because the layout request names no goods: the same
// layout fits whichever record is filled in.
JsonObject IdArgument() {
    JsonObject a;
    a["id"] = "{{id}}";
    return a;
}

}  // namespace

// Without a goods row the reply is Null and the later queries are not run. Permissions are applied
// last, by erasing keys from the finished record, so the statement is the same for every user.
Reply RptGoodsBaseDetailGet(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    const auto rows = db.Query(DetailSql(), in.ID);
    if (rows.empty()) return Reply::Null();
    JsonObject detail = common::dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();

    // An aggregate without "group by" returns one row even when nothing matches, its two values
    // then null. Style 120 cut to 10 characters leaves the yyyy-mm-dd part.
    const auto dates = db.Query(
        "select convert(varchar(10), min(a.Tin_Date), 120) first_inshop_date, "
        "convert(varchar(10), max(a.Tin_Date), 120) last_inshop_date from dbo.ShopTin a with (nolock) "
        "inner join dbo.ShopTinGoods b with (nolock) on b.ShopTinID = a.ShopTinID "
        "where a.Posted = 1 and a.[Type] = 1 and b.Goods_No = ?",
        in.ID);
    // Both keys are set in either case, so a goods never received still has them, with an empty
    // Json value.
    for (const char* key : {"first_inshop_date", "last_inshop_date"}) {
        const auto cell = dates.empty() ? std::nullopt : dates[0].Get(key);
        detail[key] = cell ? Json(std::string(*cell)) : Json();
    }

    // The "union" drops duplicates, so a picture used by both the goods and one of its colours is
    // listed once; null and blank addresses are filtered out. The id is bound twice, once for each
    // branch.
    const auto pictures = db.Query("select avatar_url from (select avatar_url from " +
                                       common::dbutil::FullTableName("goods") + " where id = ? union select avatar_url from " +
                                       common::dbutil::FullTableName("goods_color_image") +
                                       " where goods_id = ?) t where isnull(avatar_url, '') <> ''",
                                   in.ID, in.ID);
    JsonArray images;
    for (const auto& row : pictures) images.push_back(Json(row.Text("avatar_url")));
    // Has to run before `images` is moved into the record. Without pictures, `avatar_url` is left
    // as the first statement gave it.
    if (!images.empty()) detail["avatar_url"] = images.front();
    detail["images"] = std::move(images);

    if (!r.Has(kPermRptGoodsBaseDetail, services::rule::kShowCost)) detail.erase("cost_price");
    if (!r.Has(kPermRptGoodsBaseDetail, services::rule::kShowSupplier)) detail.erase("supplier_name");
    return Reply::Ok(detail);
}

Reply RptGoodsBaseDetailUIGet(Request& r) {
    // One check tells an administrator apart; he is granted the rest without asking again.
    const services::PermCheck retail =
        services::HasPermission(r.Db(), r.UserID(), kPermRptGoodsBaseDetail, services::rule::kNavRetail);
    const bool admin = retail.admin;
    // For an administrator the left side decides, so r.Has is not called.
    auto granted = [&](std::string_view rule) { return admin || r.Has(kPermRptGoodsBaseDetail, rule); };
    const bool nav_retail = retail.granted;

    // Both the order of these pushes and their count matter: the order is the one shown, and the
    // count picks the head's layout below.
    std::vector<Json> buttons;
    if (nav_retail) buttons.push_back(Button("零售", "rpt_goodsoverview_retail", IdArgument()));
    if (granted(services::rule::kNavPf)) buttons.push_back(Button("批发", "rpt_pfgoods_overview_detail", IdArgument()));
    if (granted(services::rule::kNavSalestock))
        buttons.push_back(Button("销存表", "rpt_goods_retailsales_stock", IdArgument()));
    // This page takes the id under `goods_id` and also gets the code, name, picture and
    // manufacturer, so IdArgument does not fit.
    if (granted(services::rule::kNavInback)) {
        JsonObject a;
        a["goods_id"] = "{{id}}";
        a["goods_code"] = "{{code}}";
        a["goods_name"] = "{{name}}";
        a["avatar_url"] = "{{avatar_url}}";
        a["manufacturer_name"] = "{{manufacturer_name}}";
        buttons.push_back(Button("进退货明细", "rpt_one_goods_purch_detail", std::move(a)));
    }
    const bool show_supplier = granted(services::rule::kShowSupplier);
    const bool show_cost = granted(services::rule::kShowCost);

    JsonArray children;
    const Json name = Widget("Expanded", {{"child", Widget("AutoSizeText", {{"text", Str("{{name}}")}})}});
    // Three or four buttons get a row of their own above the name; up to two share the name's row.
    // With only retail and wholesale granted, the row is name, 零售, 批发.
    if (buttons.size() >= 3) {
        children.push_back(Widget("Row", {{"mainAxisAlignment", Str("spaceBetween")},
                                          {"children", JsonArray(buttons.begin(), buttons.end())}}));
        children.push_back(Widget("Row", {{"children", JsonArray{name}}}));
    } else {
        JsonArray head{name};
        for (const Json& b : buttons) head.push_back(b);
        children.push_back(Widget("Row", {{"children", std::move(head)}}));
    }
    children.push_back(Pair("货号:{{code}}", "助记码:{{mnemonic_code}}"));
    children.push_back(Pair("品牌:{{brand}}", "吊牌价:{{unit_price}}"));
    children.push_back(Pair("吊牌价2:{{unit_price2}}", "吊牌价3:{{unit_price3}}"));
    // The supplier's goods code always has its cell; the supplier's name joins the same row only
    // with its right, so the row holds one or two cells.
    JsonArray supplier_row{Cell("厂家货号:{{csgoods_code}}")};
    if (show_supplier) supplier_row.push_back(Cell("供应商:{{supplier_name}}"));
    children.push_back(Widget("Row", {{"children", std::move(supplier_row)}}));
    children.push_back(Widget("Row", {{"children", JsonArray{Cell("厂家:{{manufacturer_name}}")}}}));
    // The divider belongs to the cost row, so both appear or neither does and no doubled line is
    // left.
    if (show_cost) {
        children.push_back(Divider());
        children.push_back(Pair("成本价:{{cost_price}}", "加权成本:{{jqcost_price}}"));
    }
    children.push_back(Divider());
    children.push_back(Pair("首次到店:{{first_inshop_date}}", "上市日期:{{put_date}}"));
    children.push_back(Pair("最后到店:{{last_inshop_date}}", "录入日期:{{created_at}}"));
    children.push_back(Pair("年份:{{year}}", "季节:{{season}}"));
    children.push_back(Pair("类别:{{category}}", "性别:{{sex}}"));
    children.push_back(Pair("款型:{{style}}", "项目:{{item}}"));
    children.push_back(Pair("系列:{{series}}", "二级类别:{{category2}}"));
    children.push_back(Pair("产地:{{made_in}}", "执行标准:{{execute_standard}}"));
    children.push_back(Pair("安全类别:{{safe_category}}", "面料:{{material}}"));
    children.push_back(Pair("里料成分:{{inside_material}}", "填充成分:{{fill_material}}"));
    // Placed straight in the column and not through Cell, as it shares no row with another text.
    children.push_back(Widget("AutoSizeText", {{"text", Str("备注:{{remark}}")}, {"style", TextStyle()}}));
    children.push_back(Divider());
    children.push_back(Pair("自定义1:{{definition1}}", "自定义2:{{definition2}}"));
    children.push_back(Pair("自定义3:{{definition3}}", "自定义4:{{definition4}}"));
    children.push_back(Pair("自定义5:{{definition5}}", "自定义6:{{definition6}}"));

    JsonObject padding;
    padding["all"] = 10;
    const Json column = Widget("Column", {{"crossAxisAlignment", Str("start")}, {"children", std::move(children)}});
    const Json card = Widget("Card", {{"child", Widget("Padding", {{"padding", padding}, {"child", column}})}});
    JsonObject layout;
    // The tree is serialized by ToJson before it is stored, unlike the two plain flags beside it.
    layout["itemWidget"] = zucommon::util::ToJson(Widget("Column", {{"children", JsonArray{card}}}));
    layout["itemnontap"] = true;
    layout["cache"] = false;
    return Reply::Ok(layout);
}

}  // namespace httpsrv::vantoq::httppost::goods
