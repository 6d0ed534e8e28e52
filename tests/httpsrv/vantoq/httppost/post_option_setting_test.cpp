/*
 * Tests the list, get and set handlers for option settings. List needs the get rule and nests
 * settings under their groups, get needs no rule and answers by one id or several, and set needs
 * the set rule and writes only the content column. The database is scripted by SQL text and
 * records what ran, so the tests can also prove that a request caused no statement beyond the
 * gate's own read.
 */
#include "httpsrv/vantoq/httppost/post_option_setting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;

class OptionSettingTest : public testsupport::HandlerTest {
protected:
    static Rows IdContent() { return Rows({{"id", "varchar"}, {"content", "varchar"}}); }
};

TEST_F(OptionSettingTest, ListNeedsTheGetRuleAndNestsTheSettings) {
    LogIn("U1").Grant("option_setting", "get");
    // The closing quote after the table name keeps the two patterns apart, as option_setting is
    // also the beginning of option_setting_group.
    db().On(R"("option_setting_group" WHERE 1=1 order by order_index)")
        .Return(Rows({{"id", "varchar"}, {"title", "varchar"}, {"order_index", "int"}}).Add("", "通用", 1).Add("row_color", "行颜色", 2));
    db().On(R"("option_setting" WHERE 1=1 order by order_index)")
        .Return(Rows({{"id", "varchar"}, {"group_id", "varchar"}, {"content", "varchar"}}).Add("a", "", "1"));
    // Setting "a" has an empty group_id and so lands under the group whose id is empty. The group
    // row_color has no settings, and its children are null, not an empty array; its sub_title was
    // not among the scripted columns and comes out as an empty text.
    const auto reply = Post(OptionSettingList);
    EXPECT_EQ(reply.errcode(), 0);
    EXPECT_THAT(reply.body, testing::HasSubstr(R"("children":[{"id":"a","group_id":"")"));
    EXPECT_THAT(reply.body, testing::HasSubstr(R"("id":"row_color","title":"行颜色","sub_title":"","order_index":2,"children":null)"));

    LogIn("U2").Deny("option_setting", "get");
    const auto refused = Post(OptionSettingList);
    EXPECT_EQ(refused.errcode(), 500);
    EXPECT_EQ(refused.errmsg(), "没有查看权限");
}

// The two forms treat an unknown id differently: a single id is answered with empty content, while
// in a list it is left out, so asking for "a" and "b" returns only "b". Without id and ids there
// is no data member, and ids must be an array.
TEST_F(OptionSettingTest, GetAnswersOneIdSeveralOrNothing) {
    LogIn("U1");
    db().OnSql("select id, content from dbo.option_setting where id = ?").Return(IdContent());
    // The statement has one placeholder for each id asked for, here two.
    db().OnSql("select id, content from dbo.option_setting where id in (?,?)")
        .Return(IdContent().Add("b", "2"));
    EXPECT_EQ(Post(OptionSettingGet, R"({"id":"unknown"})").body,
              R"({"data":{"id":"unknown","content":""},"errcode":0})");
    EXPECT_EQ(Post(OptionSettingGet, R"({"ids":["a","b"]})").body, R"({"data":[{"id":"b","content":"2"}],"errcode":0})");
    EXPECT_EQ(Post(OptionSettingGet, R"({})").body, R"({"errcode":0})");
    EXPECT_EQ(Post(OptionSettingGet, R"({"ids":"a"})").errcode(), 400);
}

TEST_F(OptionSettingTest, SetWritesOnlyTheContentItWasGiven) {
    struct Case {
        const char* body;
        std::vector<Value> args;  // of the update; empty: no statement at all, not even the right
    };
    // A listed field that data lacks is written as null, but with an empty list only members
    // present in data count. That is why the third case writes a null and the last one writes
    // nothing.
    const Case cases[] = {
        {R"({"id":"x","fields":["content"],"data":{"content":"1"}})", {"1", "x"}},
        // The content is a text: a number is its decimal text.
        {R"({"id":"x","fields":[],"data":{"content":1}})", {"1", "x"}},
        {R"({"id":"x","fields":["content"],"data":{}})", {Value(), "x"}},
        // A title is no settable column; nothing named in an empty list is written either.
        {R"({"id":"x","fields":["title"],"data":{"title":"t","content":"1"}})", {}},
        {R"({"id":"x","fields":[],"data":{"title":"t"}})", {}},
    };
    for (const Case& c : cases) {
        // Records are cleared for each case, as Only and the statement count below would otherwise
        // include the cases before it.
        db().ClearRecords();
        LogIn("U1").Grant("option_setting", "set");
        db().OnSql(R"(update dbo.option_setting set "content" = ? where id = ?)").Affected(1);
        const auto reply = Post(OptionSettingSet, c.body);
        if (c.args.empty()) {
            EXPECT_EQ(reply.body, R"({"errcode":0})") << c.body;
            EXPECT_EQ(db().Statements().size(), 1u) << c.body;  // the gate's read only
        } else {
            EXPECT_EQ(reply.body, R"({"data":{"id":"x"},"errcode":0})") << c.body;
            EXPECT_EQ(db().Only("update dbo.option_setting").args, c.args) << c.body;
        }
    }
}

// The last two bodies get 400 although the user is also denied the rule, so a missing fields or
// data member is noticed before the right is looked at. An empty fields list is fine; only its
// absence is refused.
TEST_F(OptionSettingTest, SetRefusesWithoutTheRightOrWithoutFieldsAndData) {
    LogIn("U1").Deny("option_setting", "set");
    const auto refused = Post(OptionSettingSet, R"({"id":"x","fields":[],"data":{"content":"1"}})");
    EXPECT_EQ(refused.errmsg(), "没有修改权限");
    EXPECT_EQ(Post(OptionSettingSet, R"({"id":"x","data":{}})").errcode(), 400);
    EXPECT_EQ(Post(OptionSettingSet, R"({"id":"x","fields":[]})").errcode(), 400);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
