// The tag-price rules on the T-SQL engine: the table the installer makes, its unique index and
#include <set>
// the list procedure, through the handlers.

#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/custom/post_custom_dpprice_setting.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"

namespace httpsrv::vantoq::httppost::custom {
namespace {

class CustomDppriceSettingTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || filled_) return;
        filled_ = true;
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', N'老板'), ('B2', N'二号')");
        Db().Exec("insert into vantoq.ztuser (id, isadmin) values ('BOSS', 1), ('B2', 1)");
    }
    std::string Add(const std::string& data) {
        const auto reply = Post(CustomDppriceSettingAdd, R"({"fields":[],"data":)" + data + "}");
        EXPECT_EQ(reply.errcode(), 0) << reply.body;
        return reply.errcode() == 0 ? std::string(reply.data().as_object().at("id").as_string()) : "";
    }
    static inline bool filled_ = false;
};

TEST_F(CustomDppriceSettingTsql, AddGetSetDelWithOneRulePerCombination) {
    LogIn("BOSS");
    const std::string id = Add(R"({"dptype":"unit_price2","brand":"B1","multi":0,"add":"9","round":"true","tail_num":"8"})");
    auto got = Post(CustomDppriceSettingGet, R"({"id":" )" + id + R"( "})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    const auto& rule = got.data().as_object();
    EXPECT_EQ(rule.at("dptype_name"), "吊牌价2");
    EXPECT_EQ(rule.at("multi").to_number<double>(), 1);  // 0 is stored as 1
    EXPECT_EQ(rule.at("add").to_number<double>(), 9);
    EXPECT_EQ(rule.at("round"), true);
    EXPECT_EQ(rule.at("cuser_name"), "老板");

    // The same combination again is refused; another tag price is not.
    auto again = Post(CustomDppriceSettingAdd, R"({"fields":["dptype","brand"],"data":{"dptype":"unit_price2","brand":"B1"}})");
    EXPECT_EQ(again.errmsg(), "不能重复设置规则") << again.body;
    const std::string other = Add(R"({"dptype":"unit_price","brand":"B1"})");

    // A set by another user with only multi in data keeps the rest and takes the user as creator.
    LogIn("B2");
    auto set = Post(CustomDppriceSettingSet, R"({"id":")" + id + R"(","fields":[],"data":{"dptype":"unit_price2","multi":2}})");
    ASSERT_EQ(set.errcode(), 0) << set.body;
    got = Post(CustomDppriceSettingGet, R"({"id":")" + id + R"("})");
    EXPECT_EQ(got.data().as_object().at("brand"), "B1");
    EXPECT_EQ(got.data().as_object().at("multi").to_number<double>(), 2);
    EXPECT_EQ(got.data().as_object().at("cuser_name"), "二号");
    // Moving onto the other rule's combination is refused; an unknown id too.
    EXPECT_EQ(Post(CustomDppriceSettingSet, R"({"id":")" + id + R"(","fields":[],"data":{"dptype":"unit_price"}})").errmsg(),
              "不能重复设置规则");
    // An unknown id is named as such, with or without a dptype in data; a set without one keeps it.
    for (const std::string data : {R"({"dptype":"unit_price"})", R"({"multi":3})"})
        EXPECT_EQ(Post(CustomDppriceSettingSet, R"({"id":"99999","fields":[],"data":)" + data + "}").errmsg(),
                  "吊牌价设置信息不存在")
            << data;
    ASSERT_EQ(
        Post(CustomDppriceSettingSet, R"({"id":")" + id + R"(","fields":[],"data":{"multi":3}})").errcode(),
        0);
    got = Post(CustomDppriceSettingGet, R"({"id":")" + id + R"("})");
    EXPECT_EQ(got.data().as_object().at("dptype"), "unit_price2");
    EXPECT_EQ(got.data().as_object().at("multi").to_number<double>(), 3);
    EXPECT_EQ(
        Post(CustomDppriceSettingSet, R"({"id":")" + id + R"(","fields":[],"data":{"dptype":""}})").errmsg(),
        "吊牌价类型不能为空");

    // A field list names the whole rule: what it leaves out is cleared, multi back to 1; the reply
    // carries the id as sent.
    set = Post(CustomDppriceSettingSet,
               R"({"id":" )" + id +
                   R"(","fields":["dptype","add"],)"
                   R"("data":{"dptype":"unit_price2","add":5,"brand":"B9","multi":4}})");
    ASSERT_EQ(set.errcode(), 0) << set.body;
    EXPECT_EQ(set.data().as_object().at("id").as_string(), " " + id);
    got = Post(CustomDppriceSettingGet, R"({"id":")" + id + R"("})");
    const auto& whole = got.data().as_object();
    EXPECT_EQ(whole.at("brand"), "");
    EXPECT_EQ(whole.at("multi").to_number<double>(), 1);
    EXPECT_EQ(whole.at("add").to_number<double>(), 5);
    EXPECT_EQ(whole.at("round"), false);
    EXPECT_EQ(whole.at("tail_num"), "");
    // A field list without dptype is refused, one without any rule key changes nothing.
    EXPECT_EQ(Post(CustomDppriceSettingSet,
                   R"({"id":")" + id + R"(","fields":["add"],"data":{"dptype":"unit_price2"}})")
                  .errmsg(),
              "吊牌价类型不能为空");
    EXPECT_EQ(
        Post(CustomDppriceSettingSet, R"({"id":")" + id + R"(","fields":["x"],"data":{"add":7}})").errcode(),
        0);
    got = Post(CustomDppriceSettingGet, R"({"id":")" + id + R"("})");
    EXPECT_EQ(got.data().as_object().at("add").to_number<double>(), 5);

    ASSERT_EQ(Post(CustomDppriceSettingDel, R"({"id":")" + other + R"("})").errcode(), 0);
    EXPECT_EQ(Post(CustomDppriceSettingGet, R"({"id":")" + other + R"("})").errmsg(), "吊牌价设置信息不存在");
}

TEST_F(CustomDppriceSettingTsql, ListsTheRulesByKeywordAndDropsTheLastPage) {
    LogIn("BOSS");
    Add(R"({"dptype":"unit_price3","brand":"KW-brand"})");
    Add(R"({"dptype":"unit_price4","item":"kw-item"})");
    Add(R"({"dptype":"unit_price5","series":"other"})");
    const auto list = Post(CustomDppriceSettingList, R"({"limit":10,"filter":{"keywords":"kw"}})");
    ASSERT_EQ(list.errcode(), 0) << list.body;
    const auto& rows = list.data().as_array();
    ASSERT_EQ(rows.size(), 2u) << list.body;
    const auto& row = rows[0].as_object();
    for (const char* key : {"rptid", "ordidx", "id", "dptype_name", "brand", "multi", "round", "cuser_name", "created_at"})
        EXPECT_TRUE(row.contains(key)) << key << " in " << list.body;
    EXPECT_FALSE(row.contains("dptype"));
    const auto envelope = boost::json::parse(list.body).as_object();
    const auto& extra = envelope.at("extra").as_object();
    EXPECT_EQ(extra.at("fixedLeftColumns"), 0);
    EXPECT_EQ(extra.at("showSn"), true);
    const std::string tag(extra.at("rpttag").as_string());
    EXPECT_FALSE(Db().QueryScalar("select object_id(?) text1", "kxrpt.r" + tag).has_value());
}

TEST_F(CustomDppriceSettingTsql, DisplayNamesAndLooselyReadValues) {
    LogIn("BOSS");
    const struct {
        const char* dptype;
        const char* name;
    } names[] = {{"unit_price", "吊牌价"},     {"unit_price12", "吊牌价12"}, {"unit_price123", "UNKNOWN"},
                 {"unit_price100", "UNKNOWN"}, {"unit_price1", "UNKNOWN"},   {"whole_price", "UNKNOWN"}};
    for (const auto& n : names) {
        const std::string id = Add(std::string(R"({"brand":"names","dptype":")") + n.dptype + R"("})");
        const auto got = Post(CustomDppriceSettingGet, R"({"id":")" + id + R"("})");
        EXPECT_EQ(got.data().as_object().at("dptype_name"), n.name) << n.dptype;
    }
    const auto list = Post(CustomDppriceSettingList, R"({"limit":-1,"filter":{"keywords":"names"}})");
    ASSERT_EQ(list.errcode(), 0) << list.body;
    ASSERT_EQ(list.data().as_array().size(), std::size(names));
    for (const auto& row : list.data().as_array()) {
        const auto got = Post(CustomDppriceSettingGet, R"({"id":")" + std::to_string(row.at("id").to_number<int64_t>()) + R"("})");
        EXPECT_EQ(row.at("dptype_name"), got.data().as_object().at("dptype_name")) << list.body;
    }

    // A non-zero fraction rounds; a truth value is no amount.
    const std::string id = Add(R"({"dptype":"unit_price6","brand":"loose","round":0.5,"add":true,"multi":"2.5"})");
    const auto got = Post(CustomDppriceSettingGet, R"({"id":")" + id + R"("})");
    const auto& rule = got.data().as_object();
    EXPECT_EQ(rule.at("round"), true) << got.body;
    EXPECT_EQ(rule.at("add").to_number<double>(), 0) << got.body;
    EXPECT_EQ(rule.at("multi").to_number<double>(), 2.5) << got.body;
}

// A second rule of one combination is refused in the server's words however the combination is
// written again: the unique index compares without letter case and trailing blanks. A list or an
// object has no text and counts as the empty one.
TEST_F(CustomDppriceSettingTsql, ACombinationNamedAgainIsRefusedInTheServersWords) {
    LogIn("BOSS");
    Add(R"({"dptype":"unit_price3","brand":"Twice","item":""})");
    for (const char* data :
         {R"({"dptype":"unit_price3","brand":"twice"})", R"({"dptype":"unit_price3","brand":"Twice "})",
          R"({"dptype":"UNIT_PRICE3 ","brand":"TWICE","item":[1]})",
          R"({"dptype":"unit_price3","brand":"Twice","item":{}})"}) {
        const auto again = Post(CustomDppriceSettingAdd, R"({"fields":[],"data":)" + std::string(data) + "}");
        EXPECT_EQ(again.errmsg(), "不能重复设置规则") << data << " " << again.body;
    }
}

TEST_F(CustomDppriceSettingTsql, ListPagesEveryRuleOnce) {
    LogIn("BOSS");
    const std::set<std::string> added = {Add(R"({"dptype":"unit_price6","brand":"pg-1"})"),
                                         Add(R"({"dptype":"unit_price7","brand":"pg-2"})"),
                                         Add(R"({"dptype":"unit_price8","brand":"pg-3"})")};
    const auto post = [](const std::string& body) { return Post(CustomDppriceSettingList, body).envelope; };
    const auto seen = testsupport::ReadAllPages(post, R"({"filter":{"keywords":"pg-"}})", 2);
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), added);
    EXPECT_EQ(seen.size(), added.size());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::custom
