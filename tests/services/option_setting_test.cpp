/*
 * Checks how option settings are read, grouped and updated, with a fake database in place of the
 * real one. Lookups fetch a content text by id and convert it through the ContentBool and
 * ContentInt rules, which are also tested directly. For updates, SetColumns first picks columns
 * and values from request JSON, and UpdateColumnsById then writes such a pair. The fixture fixes
 * the schema as app, which the expected statements name.
 */
#include "services/option_setting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/names.h"
#include "support/fake_db.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testsupport::FakeDb;
using zucommon::util::Json;
using zucommon::util::ToJson;

class OptionSettingTest : public testing::Test {
protected:
    void SetUp() override { common::dbutil::SetAppSchemaForTest("app"); }
    void TearDown() override { common::dbutil::SetAppSchemaForTest(std::nullopt); }

    // Declares the lookup of one id. Without a content the result has the columns but no row,
    // which is how an unknown id looks.
    void Content(const char* id, std::optional<const char*> content) {
        Rows rows({{"id", "varchar"}, {"content", "varchar"}});
        if (content) rows.Add(id, *content);
        // Tying the answer to its argument lets several ids be declared side by side on the same
        // fake.
        db.On(R"(^select id, content from app\.option_setting where id = \?$)").WithArgs({id}).Return(rows);
    }

    FakeDb db;
};

// The two readings are independent: "true" is true as a boolean but 0 as an integer. A decimal
// counts only when its fraction is zero, so "12.00" gives 12 and "12.5" gives 0. Text that fits
// neither reading gives false and 0 without an error.
TEST(OptionContent, ReadsBooleansAndIntegersByTheCastRules) {
    struct Case {
        const char* content;
        bool as_bool;
        int64_t as_int;
    };
    const Case cases[] = {
        {"1", true, 1},      {"true", true, 0},    {"True", true, 0},  {"T", true, 0},    {"yes", false, 0},
        {"", false, 0},      {"0", false, 0},      {"12.00", false, 12}, {"abc", false, 0}, {"12.5", false, 0},
        {"-3", false, -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContentBool(c.content), c.as_bool) << c.content;
        EXPECT_EQ(ContentInt(c.content), c.as_int) << c.content;
    }
}

TEST_F(OptionSettingTest, LookupsReadTheContentAndTakeAnUnknownIdAsEmpty) {
    Content("goods_code_rule", "12.00");
    Content("warehouse_moveout_auto_movein", "1");
    Content("nothing_here", std::nullopt);
    EXPECT_EQ(GetOptionSettingContentInt(db, "goods_code_rule"), 12);
    EXPECT_TRUE(GetOptionSettingContentBool(db, "warehouse_moveout_auto_movein"));
    EXPECT_EQ(GetOptionSettingContent(db, "nothing_here"), "");
    EXPECT_FALSE(GetOptionSettingContentBool(db, "nothing_here"));
    EXPECT_EQ(GetOptionSettingContentInt(db, "nothing_here"), 0);
    // The reply repeats the requested id even though no row was found.
    EXPECT_EQ(ToJson(OptionSettingIdContent(db, "nothing_here")), R"({"id":"nothing_here","content":""})");
}

// A failed query must stay distinguishable from a setting that is off, so the lookup throws and
// does not return false.
TEST_F(OptionSettingTest, LookupPassesTheDatabaseErrorOn) {
    db.On("from app.option_setting").Fail("connection broken");
    EXPECT_THROW(GetOptionSettingContentBool(db, "x"), common::dbutil::DbError);
}

TEST_F(OptionSettingTest, GroupsHoldTheirSettingsInOrderAndDropOrphans) {
    db.On(R"("option_setting_group" WHERE 1=1 order by order_index$)")
        .Return(Rows({{"id", "varchar"}, {"title", "varchar"}, {"sub_title", "varchar"}, {"order_index", "int"}})
                    .Add("", "通用", "", 1)
                    .Add("goods", "商品", "", 2)
                    .Add("row_color", "行颜色", "", 3));
    // The closing quote after the table name keeps this pattern from matching the statement for
    // option_setting_group.
    db.On(R"("option_setting" WHERE 1=1 order by order_index$)")
        .Return(Rows({{"id", "varchar"}, {"group_id", "varchar"}, {"title", "varchar"}, {"order_index", "int"},
                      {"content", "varchar"}, {"content_type", "int"}, {"json_items", "varchar"}})
                    .Add("goods_code_rule", "goods", "编码规则", 1, "1", 2, "[]")
                    .Add("lost", "gone", "孤儿", 2, "", 1, "[]")
                    .Add("general_one", "", "通用一", 3, "0", 1, "[]")
                    .Add("goods_prefix", "goods", "前缀", 4, "G", 3, "[]"));
    const std::string out = ToJson(OptionSettingGroups(db));
    const auto at = [&](const char* text) { return out.find(text); };
    EXPECT_NE(at(R"("id":"general_one")"), std::string::npos);
    // The settings arrive in one ordered list across all groups, and each group keeps that order:
    // positions 1 and 4 both belong to goods, with other groups' settings between them.
    EXPECT_LT(at(R"("id":"goods_code_rule")"), at(R"("id":"goods_prefix")"));
    EXPECT_EQ(at(R"("id":"lost")"), std::string::npos);
    // The last group has no settings.
    EXPECT_NE(at(R"("order_index":3,"children":null})"), std::string::npos) << out;
}

TEST_F(OptionSettingTest, NoGroupsGiveAnEmptyListWithoutReadingSettings) {
    db.On(R"("option_setting_group")").Return(Rows({{"id", "varchar"}}));
    EXPECT_EQ(ToJson(OptionSettingGroups(db)), "[]");
    // The single recorded statement is the one for the groups.
    EXPECT_EQ(db.Statements().size(), 1u);
}

TEST_F(OptionSettingTest, SeveralIdsAreBoundOneByOne) {
    // The statement gets one placeholder for each id, so two ids give (?,?). Only rows that were
    // found are returned: the missing a is not filled in, unlike in the lookup of a single id.
    db.On(R"(^select id, content from app\.option_setting where id in \(\?,\?\)$)")
        .Return(Rows({{"id", "varchar"}, {"content", "varchar"}}).Add("b", "2"));
    EXPECT_EQ(ToJson(OptionSettingIdContents(db, {"a", "b'--"})), R"([{"id":"b","content":"2"}])");
    // The quote and dashes arrive unchanged as a bound value and never become part of the
    // statement text.
    EXPECT_THAT(db.Statements()[0].args, ElementsAre("a", "b'--"));
}

TEST(SetColumns, ChoosesTheColumnsAFieldListOrTheDataNames) {
    // Only these names can be written, and their order decides the order of the result: page_size
    // before title in the request still comes out as title, then page_size.
    const std::vector<std::string_view> settable = {"title", "tail", "page_size"};
    struct Case {
        const char* fields;
        const char* data;
        const char* columns;  // column=value …
    };
    const Case cases[] = {
        // A field list names what is written; a listed column missing from data is written NULL.
        {R"(["title","nosuch"])", R"({"title":"T","tail":"x"})", "title=\"T\" "},
        {R"(["tail"])", R"({"title":"T"})", "tail=null "},
        {R"(["nosuch"])", R"({"title":"T"})", ""},
        // An empty list writes only what data holds: a set never wipes a column it was not given.
        {R"([])", R"({"page_size":80,"other":1})", "page_size=80 "},
        {R"([])", R"({})", ""},
        // Columns keep the settable order; non-text field names are no names.
        {R"(["page_size",1,"title"])", R"({"title":"T","page_size":58})", "title=\"T\" page_size=58 "},
    };
    for (const Case& c : cases) {
        const ColumnValues change = SetColumns(boost::json::parse(c.fields).as_array(),
                                               boost::json::parse(c.data).as_object(), settable);
        std::string got;
        // Columns and values are parallel lists, so the same index in both belongs to one
        // assignment.
        for (size_t i = 0; i < change.columns.size(); ++i)
            got += change.columns[i] + "=" + ToJson(change.values[i]) + " ";
        EXPECT_EQ(got, c.columns) << c.fields << " " << c.data;
    }
}

TEST_F(OptionSettingTest, UpdateBindsEveryValueAndQuotesTheColumns) {
    // The values are bound in column order and the id comes last, matching its place in the where
    // clause.
    db.On(R"(^update app\.option_setting set "content" = \?, "title" = \? where id = \?$)").Affected(1);
    ColumnValues change;
    change.columns = {"content", "title"};
    change.values = boost::json::parse(R"([1.0, null])").as_array();
    // The result is the number of rows the database reports as changed.
    EXPECT_EQ(UpdateColumnsById(db, "app.option_setting", "goods_code_rule", change), 1);
    // A whole number from decoded JSON goes as an integer, so a text column stores "1".
    EXPECT_THAT(db.Statements()[0].args, ElementsAre(Value(int64_t{1}), Value(), Value("goods_code_rule")));
}

}  // namespace
}  // namespace services
