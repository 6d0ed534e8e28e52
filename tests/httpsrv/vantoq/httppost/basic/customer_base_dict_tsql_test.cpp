// Customer categories and tags on the T-SQL engine: one table of cases over both dictionaries for
// add, get, set, del and some, and the first-generation list in name order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dbutil/background.h"
#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_base_category.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

// Drives the category and tag dictionaries through their handlers on a T-SQL database and checks
// each step by its answer and by direct queries. One table of handlers and expected texts feeds a
// single loop, so both dictionaries must behave alike. The setup empties the tables and leaves an
// administrator, BOSS, and a user without roles, U1. Within a pass the steps build on each other:
// the id returned by the first add is read, changed, picked and at last deleted.
class CustomerBaseDictTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // The base fixture may have skipped the test or failed, and the deletes below must not run
        // then.
        if (IsSkipped() || HasFatalFailure()) return;
        // Tasks handed to the background run at once on the calling thread, so their effects are
        // in place before the next query looks for them.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        for (const char* table :
             {"dbo.[Right]", "vantoq.customer_base_category", "vantoq.customer_base_tag", "vantoq.ztuser",
              "vantoq.ztuser_role", "vantoq.perm_role", "vantoq.perm_role_detail"})
            Db().Exec(std::string("delete from ") + table);
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', N'老板'), ('U1', N'张')");
        Db().Exec("insert into vantoq.ztuser (id, isadmin) values ('BOSS', 1), ('U1', 0)");
    }
    void TearDown() override {
        // The empty function takes the inline runner away again, so that it does not outlast this
        // test.
        common::dbutil::SetDbBackgroundForTest({});
        HandlerTsqlTest::TearDown();
    }
    // A missing or null value becomes the text "<null>", so a failed comparison shows it instead
    // of throwing on an empty optional.
    static std::string Cell(const std::string& sql) { return Db().QueryScalar(sql).value_or("<null>"); }
};

struct Family {
    const char* table;
    // The six handlers have one type and are filled in by position, so two swapped entries would
    // still compile and show up as failed checks only.
    ReplyFunc list, get, add, set, del, some;
    const char* not_found;
    const char* empty;
    const char* exists;
};

TEST_F(CustomerBaseDictTsql, BothDictionariesAddGetSetDelPickAndList) {
    const Family families[] = {
        {"vantoq.customer_base_category", CustomerBaseCategoryList, CustomerBaseCategoryGet,
         CustomerBaseCategoryAdd, CustomerBaseCategorySet, CustomerBaseCategoryDel, CustomerBaseCategorySome,
         "客户分类信息不存在", "客户分类名称不能为空", "客户分类名称已经存在"},
        {"vantoq.customer_base_tag", CustomerBaseTagList, CustomerBaseTagGet, CustomerBaseTagAdd,
         CustomerBaseTagSet, CustomerBaseTagDel, CustomerBaseTagSome, "客户标签信息不存在",
         "客户标签名称不能为空", "客户标签名称已经存在"},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.table);
        const std::string table(f.table);
        // The empty name is refused before the right; a user without it writes nothing.
        LogIn("U1");
        EXPECT_EQ(Post(f.add, R"({"fields":[],"data":{"name":""}})").errmsg(), f.empty);
        EXPECT_EQ(Post(f.add, R"({"fields":[],"data":{"name":"乙"}})").errcode(), 500);
        // U1 still lacks the right, yet this add answers errcode 0: `fields` names a member that
        // `data` does not have. The count below shows that no row came of it.
        EXPECT_EQ(Post(f.add, R"({"fields":["nothing"],"data":{"name":"乙"}})").errcode(), 0);
        EXPECT_EQ(Cell("select count(*) from " + table), "0");

        LogIn("BOSS");
        const auto added = Post(f.add, R"({"fields":["name","filled"],"data":{"name":"乙","filled":false}})");
        ASSERT_EQ(added.errcode(), 0) << added.body;
        const std::string id(added.data().at("id").as_string());
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(Cell("select cast(filled as int) from " + table + " where id = '" + id + "'"), "0");
        // In T-SQL a null makes the whole concatenation null, so "||BOSS" also proves that the
        // colour and the updating user are empty texts, not nulls, after an add.
        EXPECT_EQ(Cell("select background_color + '|' + uuserid + '|' + cuserid from " + table +
                       " where id = '" + id + "'"),
                  "||BOSS");
        // With empty `fields` the members in `data` are taken as sent. State 1 on this entry is
        // what the state filter on the list finds later.
        ASSERT_EQ(
            Post(f.add,
                 R"({"fields":[],"data":{"name":"甲","filled":true,"state":1,"background_color":"red"}})")
                .errcode(),
            0);
        EXPECT_EQ(Post(f.add, R"({"fields":[],"data":{"name":"甲"}})").errmsg(), f.exists);

        // The id is sent with a blank on either side and must still find the entry.
        auto got = Post(f.get, R"({"id":" )" + id + R"( "})");
        ASSERT_EQ(got.errcode(), 0) << got.body;
        EXPECT_EQ(got.data().at("name"), "乙");
        EXPECT_EQ(got.data().at("filled"), false);
        EXPECT_EQ(Post(f.get, R"({"id":"NONE"})").errmsg(), f.not_found);

        // A set keeps what `data` lacks; its own name is no clash, another entry's is.
        ASSERT_EQ(
            Post(f.set, R"({"id":")" + id + R"(","fields":[],"data":{"foreground_color":"blue"}})").errcode(),
            0);
        // The updating user was empty after the add and is BOSS after the first set.
        EXPECT_EQ(Cell("select name + '|' + foreground_color + '|' + uuserid from " + table +
                       " where id = '" + id + "'"),
                  "乙|blue|BOSS");
        // `state` stands in `fields` but not in `data`, and the stored state is 0 afterwards.
        EXPECT_EQ(
            Post(f.set, R"({"id":")" + id + R"(","fields":["name","state"],"data":{"name":"乙"}})").errcode(),
            0);
        EXPECT_EQ(Cell("select state from " + table + " where id = '" + id + "'"), "0");
        EXPECT_EQ(Post(f.set, R"({"id":")" + id + R"(","fields":["name"],"data":{"name":"甲"}})").errmsg(),
                  f.exists);
        // A set reads a member as the add reads it: the same refusal, or the same stored value.
        int serial = 0;
        // Two keys with seven values make fourteen adds, P1 to P14; the running number keeps the
        // names apart, so no add fails as a duplicate. The empty text comes after 1 on purpose of
        // the later checks: the state filter below expects one row, so this entry must not be left
        // at state 1.
        for (const char* key : {"state", "filled"})
            for (const char* value : {R"("abc")", R"("1e3")", R"("2024-02-30")", "true", "null", "1", R"("")"}) {
                // Reduces an answer to one comparable text: the refusal's message, or the stored
                // value read back as an integer.
                const auto answer = [&](const Answer& a, const std::string& entry) {
                    if (a.errcode() != 0) return a.errmsg();
                    return Cell("select cast(" + std::string(key) + " as int) from " + table + " where id = '" +
                                entry + "'");
                };
                const std::string member = std::string(R"(")") + key + R"(":)" + value;
                const auto add = Post(f.add, R"({"fields":[],"data":{"name":"P)" + std::to_string(++serial) +
                                                 R"(",)" + member + "}}");
                // The id is read from a successful add only; after a refusal `answer` returns the
                // message before it looks at the entry.
                const std::string by_add =
                    answer(add, add.errcode() == 0 ? std::string(add.data().at("id").as_string()) : "");
                const auto set = Post(f.set, R"({"id":")" + id + R"(","fields":[")" + key + R"("],"data":{)" +
                                                 member + "}}");
                EXPECT_EQ(answer(set, id), by_add) << member << ": " << set.body;
            }
        // The trial entries must go, or the list below would hold more than its two names.
        Db().Exec("delete from " + table + " where name like N'P%'");
        EXPECT_EQ(Post(f.set, R"({"id":"NONE","fields":["name"],"data":{"name":"丙"}})").errmsg(),
                  f.not_found);
        // Deleting an unknown id counts as done, whereas get and set answer the not-found text.
        EXPECT_EQ(Post(f.del, R"({"id":"NONE"})").body, R"({"errcode":0})");

        // The list numbers the entries by name (pinyin: 甲 before 乙) whatever the order asked.
        const auto list = Post(f.list, R"({"orderby":[{"field":"name","order":-1}]})");
        ASSERT_EQ(list.errcode(), 0) << list.body;
        std::vector<std::string> names;
        for (const auto& row : list.data().as_array())
            names.emplace_back(row.as_object().at("name").as_string());
        EXPECT_THAT(names, testing::ElementsAre("甲", "乙"));
        EXPECT_EQ(Post(f.list, R"({"filter":{"state":1}})").data().as_array().size(), 1u);
        // The keywords are the first eight characters of the generated id, so the pick has to
        // match a part of the id and not just the name.
        const auto picked = Post(f.some, R"({"filter":{"keywords":")" + id.substr(0, 8) + R"("}})");
        ASSERT_EQ(picked.errcode(), 0) << picked.body;
        EXPECT_EQ(picked.data().as_array().size(), 1u);

        ASSERT_EQ(Post(f.del, R"({"id":")" + id + R"("})").errcode(), 0);
        // One row is left, 甲, so the delete took nothing but the entry it named.
        EXPECT_EQ(Cell("select count(*) from " + table), "1");
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic
