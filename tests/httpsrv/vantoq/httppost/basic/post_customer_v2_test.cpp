// The descriptors of the second-generation customer and warehouse lists: filter forms against the
// query's `extra`, list UIs against the rights, output choosers against the column rights and the
// picker switch, the fixed detail forms.

#include "httpsrv/vantoq/httppost/basic/post_customer_v2.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "httpsrv/vantoq/httppost/basic/post_warehouse_v2.h"
#include "support/handler_fixture.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

using testing::ElementsAre;
using zucommon::util::JsonObject;

// Checks descriptors, that is JSON telling a client what to draw, by comparing the ids in them
// with the expected lists. The order of the ids is part of each comparison.
class CustomerV2DescriptorTest : public testsupport::HandlerTest {
protected:
    // Builds a new config on each call, so fields hidden by an earlier call do not add up:
    // Hide({}) shows everything again. It must run before the request whose answer it is to
    // change.
    void Hide(std::vector<std::string> fields, bool hide_detail = false) {
        common::config::Config c = MakeConfig();
        c.custom.customer_select_hide_fields = std::move(fields);
        c.custom.customer_select_hide_detail = hide_detail;
        common::config::SetConfigForTest(c);
    }
    // Posts an empty body, as the descriptors take their parameters from the query string in
    // target. The data object is returned by value because the parsed reply ends with the call.
    JsonObject Data(const httpsrv::Handler& handler, const std::string& target) {
        const auto reply = PostTo(target, handler, "");
        EXPECT_EQ(reply.errcode(), 0) << reply.body;
        return boost::json::parse(reply.body).at("data").as_object();
    }
    static std::vector<std::string> Ids(const zucommon::util::Json& list, const char* key = "id") {
        std::vector<std::string> out;
        // A null list gives one entry, "null", so a comparison can tell it from an empty list,
        // which gives none.
        if (list.is_null()) return {"null"};
        for (const auto& v : list.as_array())
            out.emplace_back(v.at(key).as_string());
        return out;
    }
};

// A non-null value under a widget's or a select-hidden item's id leaves it out; null keeps it.
TEST_F(CustomerV2DescriptorTest, FilterFormsLeaveOutWhatTheExtraHolds) {
    // Hiding tel in the config does not by itself take it out of the filter form: the first case
    // still lists it.
    Hide({"tel"});
    LogIn("U1");
    // The order matters twice: it is the order expected in the reply, and the checks on datas[1]
    // and datas[7] below rely on regions and opn_modes standing there.
    const std::string all_widgets[] = {"base",  "regions",   "groups",    "tags",      "categories",
                                       "sorts", "salesmans", "opn_modes", "provinces", "cities"};
    const struct {
        const char* query;
        std::vector<std::string> widgets;
        std::vector<std::string> items;
    } cases[] = {
        {"",
         {std::begin(all_widgets), std::end(all_widgets)},
         {"code", "abbrev", "name", "contact", "mobile", "tel", "state", "created_begin", "created_end"}},
        // An `extra` of null holds nothing.
        {"?extra=null",
         {std::begin(all_widgets), std::end(all_widgets)},
         {"code", "abbrev", "name", "contact", "mobile", "tel", "state", "created_begin", "created_end"}},
        {"?extra=%7B%22regions%22%3Anull%2C%22state%22%3A1%2C%22code%22%3A%22A%22%2C%22tel%22%3A%22x%22%7D",
         {std::begin(all_widgets), std::end(all_widgets)},
         {"code", "abbrev", "name", "contact", "mobile", "created_begin", "created_end"}},
        {"?extra=%7B%22regions%22%3A%5B%22x%22%5D%2C%22cities%22%3A%5B%5D%7D",
         {"base", "groups", "tags", "categories", "sorts", "salesmans", "opn_modes", "provinces"},
         {"code", "abbrev", "name", "contact", "mobile", "tel", "state", "created_begin", "created_end"}},
    };
    // In the third case regions is null and stays, while code, tel and state have values and go,
    // which leaves six of nine items. In the last case cities is an empty array, which is still
    // not null, so the widget goes just as regions does.
    for (const auto& c : cases) {
        const auto data =
            Data(Gated<CustomerFilterV2Get>, std::string("/vantoq/customer_filter_v2.get") + c.query);
        EXPECT_EQ(Ids(data.at("datas")), c.widgets) << c.query;
        // The single input items sit inside the first widget, base, so base has to stay first in
        // the list.
        EXPECT_EQ(Ids(data.at("datas").as_array()[0].at("widget_items")), c.items) << c.query;
        EXPECT_TRUE(data.at("cache").as_bool());
    }
    const auto datas =
        Data(Gated<CustomerFilterV2Get>, "/vantoq/customer_filter_v2.get").at("datas").as_array();
    // The JSON writer escapes angle brackets, so the two names read <空> once parsed.
    EXPECT_EQ(zucommon::util::ToJson(datas[1].at("ev")), R"({"id":"","abbrev":"\u003c空\u003e","name":"\u003c空\u003e"})");
    EXPECT_TRUE(datas[1].at("add_ev_when_ek").as_bool());
    EXPECT_EQ(datas[1].at("query_api").as_string(), "region.some");
    EXPECT_THAT(Ids(datas[7].at("items")), ElementsAre("自营", "专柜", "加盟", "代理", "批发"));
    // An `extra` that is no JSON object is refused in the server's words, never the parser's.
    for (const char* extra : {"%7Bx", "%5B1%5D", "1"}) {
        const auto refused = PostTo(std::string("/vantoq/customer_filter_v2.get?extra=") + extra,
                                    Gated<CustomerFilterV2Get>, "");
        EXPECT_EQ(refused.errcode(), 400) << extra;
        EXPECT_EQ(refused.errmsg(), "无效的extra参数") << extra;
    }

    // Zero is a value like any other here: with 0 under state, the warehouse form has no state
    // item.
    const auto warehouse =
        Data(Gated<WarehouseFilterV2Get>, "/vantoq/warehouse_filter_v2.get?extra=%7B%22state%22%3A0%7D");
    EXPECT_THAT(Ids(warehouse.at("datas")), ElementsAre("base", "regions"));
    EXPECT_THAT(Ids(warehouse.at("datas").as_array()[0].at("widget_items")),
                ElementsAre("contact", "mobile", "tel"));
}

// Two things shape a list UI: the config takes entries away, and the rights bring the business
// actions in. The test runs both extremes, no rights with nothing hidden and then full rights with
// detail and tel hidden.
TEST_F(CustomerV2DescriptorTest, ListUisFollowTheRights) {
    const char* modules[][2] = {{"rpt_goods_stock_v2", "get"},
                                {"receivable_check", "get"},
                                {"sale_outbound", "add"},
                                {"receipt", "add"}};
    Hide({});
    // LogIn returns a reference, and the rights are changed through it after the login. Taking a
    // copy instead would leave the rights the handler reads untouched.
    auto& none = LogIn("N1");
    for (const auto& m : modules)
        none.Deny(m[0], m[1]);
    // Stock has a second right beside get, so both are denied to leave no way to the stock entry.
    none.Deny("rpt_goods_stock_v2", "shop_stock");
    auto data = Data(Gated<CustomerUIV2Get>, "/vantoq/customer_ui_v2.get");
    EXPECT_THAT(Ids(data.at("endSlidables"), "type"), ElementsAre("detail", "tel"));
    EXPECT_THAT(Ids(data.at("startSlidables"), "type"), ElementsAre());
    // With no action left the column actions are null, not an empty array, while the start
    // slidables are an empty array.
    EXPECT_TRUE(data.at("columnActions").is_null());

    Hide({"tel"}, /*hide_detail=*/true);
    auto& all = LogIn("A1");
    for (const auto& m : modules)
        all.Grant(m[0], m[1]);
    data = Data(Gated<CustomerUIV2Get>, "/vantoq/customer_ui_v2.get");
    // Hiding takes out detail and tel although the user has the rights, so stock is alone on this
    // side.
    EXPECT_THAT(Ids(data.at("endSlidables"), "type"), ElementsAre("stock"));
    EXPECT_THAT(Ids(data.at("startSlidables"), "type"),
                ElementsAre("outbound", "receipt", "receivable_check"));
    // The column actions are the right-bound entries of both sides, the end side's stock first and
    // then the start side in its order.
    EXPECT_THAT(Ids(data.at("columnActions")),
                ElementsAre("stock", "outbound", "receipt", "receivable_check"));
    // Index 1 is the receipt entry, by the order checked above.
    EXPECT_EQ(data.at("startSlidables").as_array()[1].at("backgroundColor").as_string(), "#4CAF50");
    EXPECT_FALSE(data.at("slidableHideIcon").as_bool());

    // The last Hide is still in force, yet detail and tel show up: the customer settings do not
    // reach the warehouse list.
    LogIn("W1").Deny("rpt_goods_stock_v2", "get").Deny("rpt_goods_stock_v2", "warehouse_stock");
    data = Data(Gated<WarehouseUIV2Get>, "/vantoq/warehouse_ui_v2.get");
    EXPECT_THAT(Ids(data.at("endSlidables"), "type"), ElementsAre("detail", "tel"));
    EXPECT_TRUE(data.at("columnActions").is_null());
    // Granting warehouse_stock, with no grant of get, is enough to bring the stock entry and its
    // column action.
    LogIn("W2").Grant("rpt_goods_stock_v2", "warehouse_stock");
    data = Data(Gated<WarehouseUIV2Get>, "/vantoq/warehouse_ui_v2.get");
    EXPECT_THAT(Ids(data.at("endSlidables"), "type"), ElementsAre("detail", "tel", "stock"));
    EXPECT_THAT(Ids(data.at("columnActions")), ElementsAre("stock"));
}

// The chooser offers the items open to the user; a picker's (open_type 1 or 2) also without the
// hidden fields.
TEST_F(CustomerV2DescriptorTest, OutputChoosersFollowTheColumnRightsAndThePicker) {
    Hide({"tel"});
    // The counts start from 23 items. Lacking show_credit costs one, lacking show_receivable_money
    // another, and a picker loses the hidden tel. So money with open_type 2 has 23 - 1 - 1 = 21,
    // and none has 23 - 2 = 21 but keeps tel.
    const struct {
        const char* who;
        const char* query;
        size_t count;
        bool credit;
        bool tel;
    } cases[] = {
        {"admin", "", 23, true, true},
        {"admin", "?open_type=1", 22, true, false},
        {"money", "", 22, false, true},
        {"money", "?open_type=2", 21, false, false},
        {"money", "?open_type=3", 22, false, true},
        {"none", "", 21, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new user for each case, O1 to O6, so that no case meets rights set for an earlier one.
        auto& login = LogIn("O" + std::to_string(++n));
        if (std::string(c.who) == "admin") {
            login.Admin();
        } else {
            // The two ordinary users both lack show_credit and differ only in the money right,
            // which separates the effect of the two rights in the counts.
            login.Deny("customer_v2", "show_credit");
            if (std::string(c.who) == "money")
                login.Grant("customer_v2", "show_receivable_money");
            else
                login.Deny("customer_v2", "show_receivable_money");
        }
        const auto data = Data(Gated<CustomerV2Output>, std::string("/vantoq/customer_v2.output") + c.query);
        const auto ids = Ids(data.at("datas"));
        EXPECT_EQ(ids.size(), c.count) << c.who << c.query;
        EXPECT_EQ(std::find(ids.begin(), ids.end(), "credit") != ids.end(), c.credit) << c.who << c.query;
        EXPECT_EQ(std::find(ids.begin(), ids.end(), "tel") != ids.end(), c.tel) << c.who << c.query;
        // The default selection is as long as the list offered, so an item taken away must leave
        // both.
        EXPECT_EQ(data.at("default").as_array().size(), c.count);
    }
    // W3 is given no right at all, and the warehouse chooser still offers its full list of
    // columns.
    LogIn("W3");
    const auto warehouse = Data(Gated<WarehouseV2Output>, "/vantoq/warehouse_v2.output");
    std::vector<std::string> names;
    for (const auto& v : warehouse.at("datas").as_array())
        names.emplace_back(v.at("name").as_string());
    EXPECT_THAT(names, ElementsAre("编号", "名称", "区域", "联系人", "电话", "手机", "已启用", "省份", "城市",
                                   "县区", "地址"));
    // The customer detail form is an empty object, and the body is compared whole, so any key
    // added to it shows here.
    EXPECT_EQ(PostTo("/vantoq/customer_detail_ui_v2.get", Gated<CustomerDetailUIV2Get>, "").body,
              R"({"data":{},"errcode":0})");
    const auto detail = Data(Gated<WarehouseDetailUIV2Get>, "/vantoq/warehouse_detail_ui_v2.get");
    // A field added to or removed from the warehouse form's save maps changes this count.
    EXPECT_EQ(detail.at("saveFieldMaps").as_array().size(), 13u);
    EXPECT_EQ(detail.at("fieldsConfig").at("code").at("validatorFunc").at("max").as_int64(), 50);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic
