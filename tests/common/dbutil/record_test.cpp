/*
 * Checks the SQL and arguments that the record functions build, and how returned rows fill a
 * record, against a fake database that answers by pattern and logs what it was sent. A test first
 * scripts its answers with On, then calls the record functions, then compares the log and the
 * record's fields. Where two rules share a pattern, Times(1) uses up the first so that the next
 * call meets the second. The last tests cover the JSON form of records and the parsing and writing
 * of date-times, with no database call.
 */
#include "common/dbutil/record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/names.h"
#include "dbmodel/custom/goods.h"
#include "dbmodel/custom/partners.h"
#include "dbmodel/custom/places.h"
#include "dbmodel/service_tables.h"
#include "dbmodel/settings.h"
#include "dbmodel/users.h"
#include "sqlserver2008/dialect.h"
#include "support/fake_db.h"
#include "zucommon/util/json_writer.h"

namespace common::dbutil {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::FakeDb;

class RecordTest : public ::testing::Test {
protected:
    // The expected statements spell out "dbo", so the schema is fixed for each test; it is held
    // outside the fixture, and TearDown therefore withdraws the override.
    void SetUp() override { SetAppSchemaForTest(std::string()); }
    void TearDown() override { SetAppSchemaForTest(std::nullopt); }
    FakeDb db_;
};

TEST_F(RecordTest, InsertLeavesExpressionDefaultsToTheDatabaseAndReadsThemBack) {
    // Answers the first insert only. Its row has an id column because that record is sent without
    // an id; the second rule's row has none.
    db_.On("^INSERT INTO \"dbo\".\"rpttable\"")
        .Times(1)
        .Return(Rows({{"id", "char"}, {"created_at", "datetimeoffset"}, {"accessed_at", "datetimeoffset"}})
                    .Add("0F8FAD5B"
                         "D9CB469F"
                         "A16570867728950E",
                         "2024-05-01 10:00:00.1230000 +08:00", "2024-05-01 10:00:00.1230000 +08:00"));
    db_.On("^INSERT INTO \"dbo\".\"rpttable\"")
        .Return(Rows({{"created_at", "datetimeoffset"}, {"accessed_at", "datetimeoffset"}})
                    .Add("2024-05-01 10:00:00 +08:00", "2024-05-01 10:00:00 +08:00"));

    // The id is left empty, so it is missing from the column list and asked for through OUTPUT
    // instead. The record then takes the returned id and both times.
    dbmodel::RptTable made;
    made.name = "brand.list";
    made.cuserid = "u1";
    Insert(db_, made);
    EXPECT_EQ(made.id, "0F8FAD5BD9CB469FA16570867728950E");
    EXPECT_EQ(made.created_at.Rfc3339(), "2024-05-01T10:00:00.123+08:00");

    // With an id already given, the column moves into the insert list and out of OUTPUT, and the
    // value stays as the caller set it.
    dbmodel::RptTable tagged;
    tagged.id = "c0ffee";
    tagged.cuserid = "u1";
    Insert(db_, tagged);

    const auto st = db_.Statements();
    EXPECT_EQ(st[0].sql,
              R"(INSERT INTO "dbo"."rpttable" ("name","type","cuserid","rptcount","rptbytes") OUTPUT INSERTED."id",)"
              R"(INSERTED."created_at",INSERTED."accessed_at" VALUES (?,?,?,?,?))");
    // Unset numbers are sent as explicit zeros; only the key and the columns with an expression
    // default are left to the database.
    EXPECT_THAT(st[0].args, ElementsAre("brand.list", 0, "u1", 0, 0));
    EXPECT_EQ(st[1].sql, R"(INSERT INTO "dbo"."rpttable" ("id","name","type","cuserid","rptcount","rptbytes") OUTPUT )"
                         R"(INSERTED."created_at",INSERTED."accessed_at" VALUES (?,?,?,?,?,?))");
    EXPECT_EQ(tagged.id, "c0ffee");
}

TEST_F(RecordTest, AnEmptyUpdatedAtGetsTheServerTimeUnlessTheDatabaseDefaultsIt) {
    // This one rule answers both inserts. The customer insert also asks for updated_at, which this
    // row lacks, and the insert still succeeds.
    db_.On("INSERT INTO").Return(Rows({{"created_at", "datetimeoffset"}}).Add("2024-05-01 10:00:00 +00:00"));
    dbmodel::ZtUser user;
    user.id = "U1";
    Insert(db_, user);
    // No column default covers this field, so Insert fills it in the record itself and sends it as
    // an ordinary argument.
    ASSERT_TRUE(user.updated_at.has_value());
    EXPECT_GE(user.updated_at->year, 2024);

    dbmodel::custom::Customer customer;
    customer.id = "C1";
    Insert(db_, customer);

    const auto st = db_.Statements();
    EXPECT_THAT(st[0].sql, ::testing::HasSubstr(R"("superior_id","cuserid","uuserid","updated_at") OUTPUT )"
                                                R"(INSERTED."created_at" VALUES)"));
    // The time stored in the record is the very value that was bound, so the caller's copy agrees
    // with the row.
    EXPECT_EQ(st[0].args.back(), Value(*user.updated_at));
    EXPECT_THAT(st[1].sql,
                ::testing::HasSubstr(R"(OUTPUT INSERTED."created_at",INSERTED."updated_at" VALUES)"));
}

TEST_F(RecordTest, AnAutoIncrementKeyComesBackFromTheDatabase) {
    // The pattern wants the column list to start with dptype, so an insert that sent the key first
    // would not get this answer.
    db_.On("INSERT INTO \"dbo\".\"custom_dpprice_setting\" \\(\"dptype\"")
        .Return(
            Rows({{"id", "bigint"}, {"created_at", "datetimeoffset"}}).Add(41, "2024-05-01 10:00:00 +00:00"));
    dbmodel::custom::CustomDppriceSetting rule;
    rule.brand = "B";
    rule.multi = 1.5;
    Insert(db_, rule);
    EXPECT_EQ(rule.id, 41u);
}

TEST_F(RecordTest, AOneRowLookupUsesTheDialectsRowLimit) {
    db_.On("customer").Return(Rows({{"id", "varchar"}, {"district", "varchar"}}).Add("C001", "西湖区"));
    dbmodel::custom::Customer c;
    ASSERT_TRUE(First(db_, c, "id = ?", "C001"));
    EXPECT_EQ(c.district, "西湖区");
    // The default dialect limits the lookup with OFFSET and FETCH, which T-SQL accepts only after
    // ORDER BY, hence the sort by key. SQL Server 2008 has no such clause, so there the statement
    // goes out without it and the first returned row is used.
    db_.SetDialect(sqlserver2008::SqlServer2008Dialect());
    ASSERT_TRUE(First(db_, c, "id = ?", "C001"));
    // Here the condition is built from the record's key, so the column is quoted, unlike the
    // caller's own text in First, which is passed on as written.
    ASSERT_TRUE(FindByKey(db_, c));

    EXPECT_THAT(
        db_.Sql(),
        ElementsAre(
            R"(SELECT * FROM "dbo"."customer" WHERE id = ? ORDER BY "id" OFFSET 0 ROW FETCH NEXT 1 ROWS ONLY)",
            R"(SELECT * FROM "dbo"."customer" WHERE id = ?)",
            R"(SELECT * FROM "dbo"."customer" WHERE "id" = ?)"));
}

// Covers a row that does not line up with the record: "ID" fills id regardless of case, and
// not_in_record is skipped without an error. A datetime without an offset is read as UTC.
TEST_F(RecordTest, ReadsMatchColumnsByNameAndLeaveAMissingRowEmpty) {
    db_.On("v_warehouse")
        .Times(1)
        .Return(Rows({{"ID", "varchar"},
                      {"company_id", "varchar"},
                      {"company_name", "nvarchar"},
                      {"not_in_record", "int"},
                      {"state", "int"},
                      {"created_at", "datetime"}})
                    .Add("W1", "CO1", "总公司", 5, 1, "2024-01-31 23:59:59.997"));
    db_.On("v_warehouse").Return(Rows({{"id", "varchar"}}));

    dbmodel::custom::WarehouseEx w;
    ASSERT_TRUE(FirstIn(db_, w, FullTableName("v_warehouse"), "code=?", "W1"));
    EXPECT_EQ(w.id, "W1");
    EXPECT_EQ(w.company_id, "CO1");
    EXPECT_EQ(w.company_name, "总公司");
    EXPECT_EQ(w.state, 1);
    EXPECT_EQ(w.created_at.Rfc3339(), "2024-01-31T23:59:59.997Z");

    // The record still holds W1 from the lookup before. A miss must clear it, or a caller that
    // ignored the result would go on with the old warehouse.
    EXPECT_FALSE(FirstIn(db_, w, FullTableName("v_warehouse"), "id=?", "nobody"));
    EXPECT_TRUE(w.id.empty());
    EXPECT_TRUE(w.company_name.empty());
}

TEST_F(RecordTest, ATextInANumberFieldIsAClearError) {
    // The text cannot become a number, and the read throws rather than leaving gender at zero.
    db_.On("ztuser").Return(Rows({{"id", "varchar"}, {"gender", "varchar"}}).Add("U1", "female"));
    dbmodel::ZtUser u;
    EXPECT_THROW(First(db_, u, "id=?", "U1"), zucommon::util::Error);
}

TEST_F(RecordTest, FindsListsUpdatesAndDeletesByCondition) {
    // The patterns are anchored at both ends where the whole statement matters, so an extra column
    // or condition would fail to match.
    db_.On("^SELECT \\* FROM \"dbo\".\"goods_size\" WHERE goods_id=\\?$")
        .Return(Rows({{"goods_id", "varchar"}, {"size", "varchar"}, {"order_index", "bigint"}})
                    .Add("G1", "S", 1)
                    .Add("G1", "M", 2));
    db_.On("^UPDATE \"dbo\".\"rpttable\" SET \"rptcount\"=\\?,\"accessed_at\"=\\? WHERE \"id\" = \\?$")
        .Affected(1);
    db_.On("^DELETE FROM \"dbo\".\"goods_size\" WHERE goods_id=\\?$").Affected(2);
    // Matches the delete by key, which names both key columns; the rule above matches the delete
    // by the caller's condition, which can remove several rows.
    db_.On("^DELETE FROM \"dbo\".\"goods_size\" WHERE \"goods_id\" = \\? AND \"size\" = \\?$").Affected(1);

    const auto sizes = Find<dbmodel::custom::GoodsSize>(db_, "goods_id=?", "G1");
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[1].size, "M");
    EXPECT_EQ(sizes[1].order_index, 2);

    dbmodel::RptTable reg;
    reg.id = "tag1";
    reg.rptcount = 120;
    reg.accessed_at = *DateTime::Parse("2024-05-01 10:00:00 +08:00");
    // Only the named columns are written, in the order given, and the key is bound last: 120, the
    // time, then "tag1". Fields left empty in reg, such as its name, do not overwrite the stored
    // row.
    EXPECT_EQ(UpdateColumns(db_, reg, {"rptcount", "accessed_at"}), 1);
    EXPECT_THAT(db_.Statements()[1].args,
                ElementsAre(120, Value(*DateTime::Parse("2024-05-01 10:00:00 +08:00")), "tag1"));
    // An unknown column name is an error, so a misspelt one cannot silently drop a change.
    EXPECT_THROW(UpdateColumns(db_, reg, {"no_such_column"}), zucommon::util::Error);

    EXPECT_EQ(Delete<dbmodel::custom::GoodsSize>(db_, "goods_id=?", "G1"), 2);
    EXPECT_EQ(DeleteByKey(db_, sizes[0]), 1);
}

TEST_F(RecordTest, CreateTableSendsNoDdlForATableThatExists) {
    // The first existence check finds the table and the later one does not. The first CreateTable
    // therefore sends one statement, and the second sends the check and the CREATE, which makes
    // three in all.
    db_.On(R"(object_id\(quotename)").Times(1).Return(Rows({{"", "int"}}).Add(1));
    db_.On(R"(object_id\(quotename)").Return(Rows({{"", "int"}}).Add(0));
    db_.On("^CREATE ");
    CreateTable(db_, dbmodel::custom::GoodsSupplier());
    EXPECT_EQ(db_.Statements().size(), 1u);
    CreateTable(db_, dbmodel::custom::GoodsSupplier());
    EXPECT_THAT(db_.Sql(),
                ElementsAre(::testing::_, ::testing::_,
                            R"(CREATE TABLE "dbo"."goods_supplier" ("goods_id" varchar(100) NOT NULL,)"
                            R"("supplier_id" varchar(100) NOT NULL,"order_index" bigint NOT NULL )"
                            R"(DEFAULT 0,PRIMARY KEY ("goods_id","supplier_id")))"));
}

TEST_F(RecordTest, TheJsonFormPutsTheBaseRecordFirstAndWritesTimesAsRfc3339) {
    dbmodel::ZtUserEx u;
    u.id = "U1";
    u.isadmin = true;
    u.created_at = *DateTime::Parse("2024-01-31 23:59:59.1230000 +08:00");
    u.code = "001";
    u.state = 1;
    zucommon::util::JsonObject j = u.ToJson();
    std::vector<std::string> keys;
    for (const auto& kv : j)
        keys.emplace_back(kv.key());
    // The base record's fields come before those the extended record adds, so id leads and state
    // ends the object.
    EXPECT_EQ(keys.front(), "id");
    EXPECT_EQ(keys.back(), "state");
    EXPECT_EQ(j["created_at"], "2024-01-31T23:59:59.123+08:00");
    // An optional time that was never set is written as null, whereas a plain DateTime left unset,
    // as in CustomerEx below, is written as year 0001.
    EXPECT_TRUE(j["updated_at"].is_null());
    EXPECT_EQ(j["isadmin"], true);

    dbmodel::ZtUserAuth auth;
    auth.userid = "U1";
    auth.credential = "secret";
    // The credential is set, yet it must not appear in the JSON at all, not even as an empty
    // value.
    EXPECT_EQ(zucommon::util::ToJson(auth.ToJson()), R"({"userid":"U1"})");

    dbmodel::OptionSettingGroup group;
    group.id = "g";
    group.children.resize(1);
    group.children[0].id = "o";
    const std::string group_json = zucommon::util::ToJson(group.ToJson());
    EXPECT_THAT(group_json,
                ::testing::StartsWith(
                    R"({"id":"g","title":"","sub_title":"","order_index":0,"children":[{"id":"o",)"));
    // An empty list is written as null, not as [], so readers of this JSON have to accept both
    // null and an array.
    group.children.clear();
    EXPECT_EQ(zucommon::util::ToJson(group.ToJson()),
              R"({"id":"g","title":"","sub_title":"","order_index":0,"children":null})");

    const std::string empty = zucommon::util::ToJson(dbmodel::custom::CustomerEx().ToJson());
    EXPECT_THAT(empty, ::testing::HasSubstr(
                           R"("created_at":"0001-01-01T00:00:00Z","updated_at":"0001-01-01T00:00:00Z")"));
    EXPECT_THAT(empty, ::testing::EndsWith(R"("discount":0,"remark":"","tags":null})"));
}

TEST(DateTimeTest, ReadsTheDriversTextsAndWritesRfc3339) {
    struct Case {
        const char* text;
        const char* rfc3339;
    };
    // Without an offset the text counts as UTC. Fractions keep up to seven digits but lose
    // trailing zeros, so .5000000 becomes .5 while .1239999 stays whole. The time, or just its
    // seconds, may be missing and then counts as zero.
    for (const Case c : {Case{"2024-01-31 23:59:59.997", "2024-01-31T23:59:59.997Z"},
                         Case{"2024-01-31 23:59:59.1239999", "2024-01-31T23:59:59.1239999Z"},
                         Case{"2024-01-31", "2024-01-31T00:00:00Z"},
                         Case{"2024-03-05T14:07:09+08:00", "2024-03-05T14:07:09+08:00"},
                         Case{"2024-03-05 14:07:09.5000000 -05:30", "2024-03-05T14:07:09.5-05:30"},
                         Case{"2024-02-29 00:00", "2024-02-29T00:00:00Z"}}) {
        const auto t = DateTime::Parse(c.text);
        ASSERT_TRUE(t.has_value()) << c.text;
        EXPECT_EQ(t->Rfc3339(), c.rfc3339);
    }
    // The day is checked against the month and year: 2023-02-29 fails although 2024-02-29 passes
    // above. Text left over after a valid date, as in "2024-01-31x", is refused too.
    for (const char* bad : {"", "2024-13-01", "2023-02-29", "2024-01-31 25:00", "2024-01-31x", "yesterday"}) {
        EXPECT_FALSE(DateTime::Parse(bad).has_value()) << bad;
    }
    // Unlike the JSON form, the SQL text pads the fraction to seven digits and puts a space before
    // the offset.
    EXPECT_EQ(DateTime::Parse("2024-03-05 14:07:09.5 +08:00")->SqlText(),
              "2024-03-05 14:07:09.5000000 +08:00");
    EXPECT_TRUE(DateTime().IsZero());
}

}  // namespace
}  // namespace common::dbutil
