/*
 * Checks what the tag-price rule handlers decide without reading or writing a rule: which saves
 * are refused or accepted with nothing to do, which rights the writes need, and the fixed detail
 * form. The cases post a body to a handler as a logged-in user and compare the reply.
 */
#include "httpsrv/vantoq/httppost/custom/post_custom_dpprice_setting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost::custom {
namespace {

using testing::HasSubstr;

class CustomDppriceSettingTest : public testsupport::HandlerTest {};

TEST_F(CustomDppriceSettingTest, SavesAreCheckedBeforeTheDatabase) {
    struct Case {
        ReplyFunc handler;
        const char* body;
        const char* reply;
    };
    // A non-empty field list decides which keys of data count. With ["brand"] the dptype in data
    // is ignored, so the type is reported as empty; with ["other"] no rule key is named and the
    // save succeeds without doing anything. An empty list takes the keys found in data.
    const Case cases[] = {
        {CustomDppriceSettingAdd, R"({"fields":["brand"],"data":{"dptype":"unit_price","brand":"B"}})",
         R"({"errcode":500,"errmsg":"吊牌价类型不能为空","extra":null})"},
        {CustomDppriceSettingAdd, R"({"fields":[],"data":{"dptype":"unit_price","tail_num":"x"}})",
         R"({"errcode":500,"errmsg":"尾数只能是数字","extra":null})"},
        {CustomDppriceSettingAdd, R"({"fields":["other"],"data":{"dptype":"unit_price"}})",
         R"({"errcode":0})"},
        {CustomDppriceSettingSet,
         R"({"id":"1","fields":["brand"],"data":{"dptype":"unit_price","brand":"B"}})",
         R"({"errcode":500,"errmsg":"吊牌价类型不能为空","extra":null})"},
        {CustomDppriceSettingSet, R"({"id":"1","fields":[],"data":{"dptype":"","brand":"B"}})",
         R"({"errcode":500,"errmsg":"吊牌价类型不能为空","extra":null})"},
        {CustomDppriceSettingSet, R"({"id":"1","fields":["other"],"data":{}})", R"({"errcode":0})"},
    };
    LogIn("U1");
    for (const Case& c : cases) EXPECT_EQ(Post(c.handler, c.body).body, c.reply) << c.body;
    // Holds for the accepted cases too: they answer 0 without touching the rule table.
    EXPECT_EQ(db().All("custom_dpprice_setting").size(), 0u);
}

TEST_F(CustomDppriceSettingTest, RightsOfTheWrites) {
    // Both rights are denied on the same page, and each refusal below names its own action.
    LogIn("U1").Deny("custom_dpprice_setting", "add").Deny("custom_dpprice_setting", "del");
    EXPECT_EQ(Post(CustomDppriceSettingAdd, R"({"fields":[],"data":{"dptype":"unit_price"}})").errmsg(), "没有新增权限");
    EXPECT_EQ(Post(CustomDppriceSettingDel, R"({"id":"1"})").errmsg(), "没有删除权限");
}

TEST_F(CustomDppriceSettingTest, DetailFormIsFixed) {
    LogIn("U1");
    const auto reply = Post(CustomDppriceSettingDetailUIGet, "");
    // The expected text contains a closing parenthesis followed by a quote, which would end a
    // plain raw string, hence the x delimiter.
    EXPECT_THAT(reply.body, HasSubstr(R"x("tail_num":{"labelText":"尾数(1位数字或空)"})x"));
    EXPECT_THAT(reply.body, HasSubstr(R"("saveFieldMaps":[{"field":"dptype","type":4},)"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::custom
