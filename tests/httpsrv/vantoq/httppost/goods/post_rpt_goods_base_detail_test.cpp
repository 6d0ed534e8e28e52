/*
 * Checks the goods detail card's two handlers: one returns the card's widget tree, the other the
 * goods' data. The tests log a user in, mostly with a chosen set of rules, post a request and
 * compare the reply, so one request gives different buttons, labels or fields for different users.
 * The tree tests unpack the reply with Tree, reach the head rows with BodyRows and read the button
 * texts with Labels. The data tests register their database answers before they post, then compare
 * the body as text.
 */
#include "httpsrv/vantoq/httppost/goods/post_rpt_goods_base_detail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/handler_fixture.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::goods {
namespace {

using common::dbutil::Rows;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kPerm = "rpt_goods_base_detail";
// UserWith walks this list, so a rule name that is passed to it but missing here is neither
// granted nor denied.
const std::vector<std::string> kRules = {"nav_retail", "nav_pf",        "nav_salestock",
                                         "nav_inback", "show_supplier", "show_cost"};

class RptGoodsBaseDetailTest : public testsupport::HandlerTest {
protected:
    // A user holding exactly `granted` of the card's rules.
    void UserWith(const std::string& id, const std::vector<std::string>& granted) {
        // Each rule is set one way or the other, so the outcome does not rest on what a fresh
        // login holds.
        auto& login = LogIn(id);
        for (const auto& rule : kRules) {
            if (std::find(granted.begin(), granted.end(), rule) != granted.end())
                login.Grant(kPerm, rule);
            else
                login.Deny(kPerm, rule);
        }
    }
    // The widget tree, and the labels of the buttons of its head rows.
    static boost::json::object Tree(const testsupport::Posted& reply) {
        // itemWidget is JSON text inside the JSON reply, hence the second parse below. The two
        // flags are checked on each tree a test fetches.
        const auto data = boost::json::parse(reply.body).as_object().at("data").as_object();
        EXPECT_EQ(data.at("itemnontap"), true);
        EXPECT_EQ(data.at("cache"), false);
        return boost::json::parse(data.at("itemWidget").as_string()).as_object();
    }
    // Steps through the first child's two wrappers to the rows; at() throws if that nesting
    // changes. The result refers into the tree, so the tree must outlive it and must not be
    // reassigned while it is in use.
    static const boost::json::array& BodyRows(const boost::json::object& tree) {
        return tree.at("children").as_array()[0].as_object().at("child").as_object().at("child").as_object().at(
            "children").as_array();
    }
    static std::vector<std::string> Labels(const boost::json::value& row) {
        std::vector<std::string> out;
        // Only direct children of the row count, and other widgets, such as the goods name, are
        // passed over.
        for (const auto& w : row.as_object().at("children").as_array())
            if (w.as_object().at("widget") == "TextButton")
                out.emplace_back(w.as_object().at("child").as_object().at("text").as_string());
        return out;
    }
};

TEST_F(RptGoodsBaseDetailTest, TheHeadFollowsTheNavigationRules) {
    UserWith("U1", {"nav_retail", "nav_salestock"});
    auto tree = Tree(Post(RptGoodsBaseDetailUIGet, "{}"));
    EXPECT_EQ(Labels(BodyRows(tree)[0]), (std::vector<std::string>{"零售", "销存表"}));  // one row: name, then buttons
    EXPECT_EQ(BodyRows(tree)[1].as_object().at("children").as_array().size(), 2u);   // 货号, 助记码

    // Neither show_cost nor show_supplier is held, so their labels must be absent from the whole
    // serialised tree, not just from the head.
    UserWith("U2", {"nav_inback"});
    tree = Tree(Post(RptGoodsBaseDetailUIGet, "{}"));
    EXPECT_EQ(Labels(BodyRows(tree)[0]), (std::vector<std::string>{"进退货明细"}));
    EXPECT_THAT(zucommon::util::ToJson(tree), Not(HasSubstr("成本价")));
    EXPECT_THAT(zucommon::util::ToJson(tree), Not(HasSubstr("供应商")));

    UserWith("U3", {});
    tree = Tree(Post(RptGoodsBaseDetailUIGet, "{}"));
    EXPECT_EQ(BodyRows(tree)[0].as_object().at("children").as_array().size(), 1u);  // the name alone
}

TEST_F(RptGoodsBaseDetailTest, AllFourButtonsSpreadOverTheirOwnRowAndAnAdministratorGetsEverything) {
    // With all four navigation rules the first row is spread out and holds four buttons, where two
    // rules left them behind the name.
    UserWith("U1", {"nav_retail", "nav_pf", "nav_salestock", "nav_inback", "show_cost"});
    auto tree = Tree(Post(RptGoodsBaseDetailUIGet, "{}"));
    EXPECT_EQ(BodyRows(tree)[0].as_object().at("mainAxisAlignment"), "spaceBetween");
    EXPECT_EQ(Labels(BodyRows(tree)[0]).size(), 4u);
    EXPECT_THAT(zucommon::util::ToJson(tree), HasSubstr("加权成本:{{jqcost_price}}"));

    // No rule is granted one by one here, so the buttons and both labels must come from the
    // administrator flag.
    LogIn("ADMIN").Admin();
    tree = Tree(Post(RptGoodsBaseDetailUIGet, "{}"));
    EXPECT_EQ(Labels(BodyRows(tree)[0]).size(), 4u);
    EXPECT_THAT(zucommon::util::ToJson(tree), HasSubstr("供应商:{{supplier_name}}"));
    EXPECT_THAT(zucommon::util::ToJson(tree), HasSubstr("成本价:{{cost_price}}"));
}

TEST_F(RptGoodsBaseDetailTest, DataLeavesOutCostAndSupplierWithoutTheirRules) {
    // The scripted row does carry a cost of 12.50, so its absence from the reply shows that the
    // handler removed it.
    UserWith("U1", {"show_supplier"});
    db().OnSql("from dbo.Goods a left join dbo.vplan p on p.Goods_No = a.Goods_No")
        .Return(Rows({{"id", "varchar"}, {"cost_price", "decimal"}, {"supplier_name", "varchar"}, {"item", "varchar"}})
                    .Add("G1", "12.50", "甲厂", "上衣"));
    // Null receipt dates must stay in the reply as null keys, not vanish.
    db().OnSql("from dbo.ShopTin a with (nolock)")
        .Return(Rows({{"first_inshop_date", "varchar"}, {"last_inshop_date", "varchar"}}).Add(nullptr, nullptr));
    db().OnSql("select avatar_url from (select avatar_url from dbo.goods where id = ? union")
        .Return(Rows({{"avatar_url", "varchar"}}).Add("http://a/1.jpg"));
    // The text comparison also fixes the key order, which is not that of the row: item comes
    // before supplier_name. The one picture appears both in images and as avatar_url.
    EXPECT_EQ(Post(RptGoodsBaseDetailGet, R"({"id":"G1"})").body,
              R"({"data":{"images":["http://a/1.jpg"],"id":"G1","item":"上衣","supplier_name":"甲厂",)"
              R"("first_inshop_date":null,"last_inshop_date":null,"avatar_url":"http://a/1.jpg"},"errcode":0})");
    EXPECT_EQ(Post(RptGoodsBaseDetailGet, R"({})").errcode(), 400);
}

TEST_F(RptGoodsBaseDetailTest, AnUnknownGoodsIsNull) {
    LogIn("U1");
    // Columns without a row mean the goods was not found, which is answered with null data and
    // errcode 0, not with an error.
    db().OnSql("from dbo.Goods a left join dbo.vplan p").Return(Rows({{"id", "varchar"}}));
    EXPECT_EQ(Post(RptGoodsBaseDetailGet, R"({"id":"NONE"})").body, R"({"data":null,"errcode":0})");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::goods
