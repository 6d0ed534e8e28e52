/*
 * Checks the SQL text built for the numbered size columns S1, S2 and so on, and the small queries
 * and temporary tables around them. FakeDb stands in for the database: a test registers statement
 * patterns with their arguments and rows, runs the function, and can then read back the statements
 * sent. The size count comes from a query and is capped by the column catalogue, which is global
 * state that a test sets and must reset. The last two tests follow the chain of temporary tables
 * from the first statement to the last.
 */
#include "common/dbutil/size_columns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "common/dbutil/column_widths.h"
#include "support/error_text.h"
#include "support/fake_db.h"

namespace common::dbutil {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::FakeDb;

TEST(SizeColumnsTest, ColumnListBuilders) {
    struct Case {
        std::string got;
        const char* want;
    };
    // The two flags of GetSizeFieldsJoinText switch the sum() and the alias, and its last text
    // goes before the alias name. A count of zero or less gives empty text, not a lone separator.
    // For both adding builders an empty separator means "+".
    const Case cases[] = {
        {GetSizeFieldsJoinText(3, "c.", true, true, ""), "sum(c.S1) as S1,sum(c.S2) as S2,sum(c.S3) as S3"},
        {GetSizeFieldsJoinText(3, "", false, false, ""), "S1,S2,S3"},
        {GetSizeFieldsJoinText(2, "-c.", false, true, "x."), "-c.S1 as x.S1,-c.S2 as x.S2"},
        {GetSizeFieldsJoinText(1, "a.", true, false, ""), "sum(a.S1)"},
        {GetSizeFieldsJoinText(0, "c.", true, true, ""), ""},
        {GetSizeFieldsJoinText(-1, "c.", true, true, ""), ""},
        {GetSizeFieldsAddTextWithIsNull(3, "cc.", ""), "ISNULL(cc.S1,0)+ISNULL(cc.S2,0)+ISNULL(cc.S3,0)"},
        {GetSizeFieldsAddTextWithIsNull(2, "", ","), "ISNULL(S1,0),ISNULL(S2,0)"},
        {GetSizeFieldsCast0JoinText(3), "CAST(0 AS INT) S1,CAST(0 AS INT) S2,CAST(0 AS INT) S3"},
        {GetSizeFieldsCast0JoinText(0), ""},
        {GetSizeFieldsAddText(2, "a.", "+"), "a.S1+a.S2"},
        {GetSizeFieldsAddText(2, "a.", ""), "a.S1+a.S2"},
        {GetSizeFieldsAddText(0, "a.", ""), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);

    // A wide class: twelve items, the last one S12, and no trailing separator.
    const std::string wide = GetSizeFieldsJoinText(12, "c.", true, true, "");
    EXPECT_THAT(wide, testing::EndsWith(",sum(c.S12) as S12"));
    EXPECT_EQ(std::count(wide.begin(), wide.end(), ','), 11);
}

// The number is 1-based, so 0 is free to mean "not a size column". Case does not matter, but a
// leading zero, trailing letters or too many digits are refused.
TEST(SizeColumnsTest, SizeFieldIndex) {
    EXPECT_EQ(SizeFieldIndex("S1"), 1);
    EXPECT_EQ(SizeFieldIndex("s12"), 12);
    for (const char* bad : {"", "S", "S0", "S01", "X1", "S1a", "S12345"})
        EXPECT_EQ(SizeFieldIndex(bad), 0) << bad;
}

// Anchored at the start and open at the end: the rest of the statement may change without breaking
// the tests that use it.
constexpr const char* kCountSql = R"(^select max\(SizeCount\) count from \(select Size_Class,count\(\*\))";

TEST(SizeColumnsTest, SizeCountIsTheWidestClass) {
    FakeDb db;
    db.On(kCountSql).Return(Rows({{"count", "int"}}).Add(12));
    EXPECT_EQ(GetSizeCount(db), 12);

    FakeDb empty;  // max over no rows is NULL
    empty.On(kCountSql).Return(Rows({{"count", "int"}}).Add(nullptr));
    EXPECT_EQ(GetSizeCount(empty), 0);
}

// The size count never passes the narrowest size-detail table the catalogue has; a table with no
// S1, or one the catalogue lacks, sets no limit.
TEST(SizeColumnsTest, SizeCountStaysWithinTheLineTablesColumns) {
    // Keys are lower-case "schema.table.column". ShopToutDetail gets S1 alone, which makes it the
    // narrowest of the line tables listed here.
    std::map<std::string, ColumnWidth> widths{{"dbo.shoptoutdetail.s1", {.width = 10}}};
    for (int k = 1; k <= 20; ++k)
        widths["dbo.deliverydetail.s" + std::to_string(k)] = {};
    for (int k = 1; k <= 12; ++k)
        widths["dbo.stockdetail.s" + std::to_string(k)] = {};
    // Columns are counted from S1 up to the first missing number. S13 is absent, so S14 does not
    // count and the table has 12.
    widths["dbo.stockdetail.s14"] = {};  // past a gap: not a size column of the table
    widths["dbo.goods.s1"] = {};         // not a line table
    SetColumnWidthsForTest(widths);
    FakeDb db;
    // The table may be given without its schema, in brackets and in mixed case; all of these find
    // the lower-case key.
    EXPECT_EQ(SizeColumnCount(db, "DeliveryDetail"), 20);
    EXPECT_EQ(SizeColumnCount(db, "dbo.[StockDetail]"), 12);
    EXPECT_EQ(SizeColumnCount(db, "CheckDetail"), std::nullopt);
    EXPECT_EQ(SizeColumnLimit(db), 1);  // ShopToutDetail: S1 only
    // Without ShopToutDetail the limit is the smaller of 20 and 12. The query's 13 is then cut to
    // 12, while 5 lies below the limit and is returned as it is.
    widths.erase("dbo.shoptoutdetail.s1");
    SetColumnWidthsForTest(widths);
    EXPECT_EQ(SizeColumnLimit(db), 12);
    db.On(kCountSql).Return(Rows({{"count", "int"}}).Add(13)).Times(1);
    EXPECT_EQ(GetSizeCount(db), 12);
    db.On(kCountSql).Return(Rows({{"count", "int"}}).Add(5)).Times(1);
    EXPECT_EQ(GetSizeCount(db), 5);
    // Takes the test catalogue away again so that later tests do not inherit its limit. With no
    // catalogue there is no limit, which is different from a limit of 0.
    SetColumnWidthsForTest(std::nullopt);
    EXPECT_EQ(SizeColumnLimit(db), std::nullopt);
}

TEST(SizeColumnsTest, BalancePriceDigitAndChannelOptions) {
    // Whole numbers count even when written as "2.00". A fraction is not rounded: "2.5" gives 0,
    // as do plain words and a missing row.
    for (auto [text, want] : {std::pair<const char*, int>{"2", 2}, {"2.00", 2}, {"2.5", 0}, {"abc", 0}}) {
        FakeDb db;
        db.On("from options where name = 'BalancePriceDigit'").Return(Rows({{"text1", "varchar"}}).Add(text));
        EXPECT_EQ(GetBalancePriceDigit(db), want) << text;
    }
    FakeDb missing;
    missing.On("from options where name = 'BalancePriceDigit'").Return(Rows({{"text1", "varchar"}}));
    EXPECT_EQ(GetBalancePriceDigit(missing), 0);

    // An option is on when its text has the numeric value 1, so "1.0" is on and "yes" is not. The
    // arguments are bound in the order type, channel, name.
    for (auto [text, on] :
         {std::pair<const char*, bool>{"1", true}, {"1.0", true}, {"yes", false}, {"0", false}}) {
        FakeDb db;
        db.On(R"(^select data as text1 from channeloptions where OptionType = \? and ChannelID = \? and Name = \?$)")
            .WithArgs({"Customer", "C01", "Cust_WareOutPostBuildShopReceive"})
            .Return(Rows({{"text1", "varchar"}}).Add(text));
        EXPECT_EQ(IsChannelOptionOn(db, "Customer", "C01", kOptionWareOutPostBuildShopReceive), on) << text;
    }
    // An option with no row reads as empty text, and so as off.
    FakeDb none;
    none.On("from channeloptions").Return(Rows({{"text1", "varchar"}}));
    EXPECT_EQ(GetChannelOption(none, "Warehouse", "W1", kOptionSortingAutoBuildPostedWareOut), "");
    EXPECT_FALSE(IsChannelOptionOn(none, "Warehouse", "W1", kOptionSortingAutoBuildPostedWareOut));
}

TEST(SizeColumnsTest, AuditStateAndSizeClass) {
    FakeDb db;
    // The isnull in the statement turns a NULL posted into 0. A document that does not exist has
    // no row and counts as not audited.
    db.On(R"(^select cast\(isnull\(posted,0\) as int\) int1 from \[Delivery\] where DeliveryID = \?$)")
        .WithArgs({"D0001"})
        .Return(Rows({{"int1", "int"}}).Add(1));
    db.On(R"(from \[Delivery\] where DeliveryID = \?$)").WithArgs({"NOPE"}).Return(Rows({{"int1", "int"}}));
    db.On(R"(^select rtrim\(size_class\) text1 from Goods where Goods_No=\?$)")
        .WithArgs({"G1"})
        .Return(Rows({{"text1", "varchar"}}).Add("C5"));
    // Answers for goods other than G1: no row, which comes back as an empty size class.
    db.On("from Goods where Goods_No").Return(Rows({{"text1", "varchar"}}));
    EXPECT_TRUE(IsAudited(db, "Delivery", "DeliveryID", "D0001"));
    EXPECT_FALSE(IsAudited(db, "Delivery", "DeliveryID", "NOPE"));
    EXPECT_EQ(GetGoodsSizeClass(db, "G1"), "C5");
    EXPECT_EQ(GetGoodsSizeClass(db, "G2"), "");
    // A name that would change the statement never reaches the database.
    EXPECT_THROW(IsAudited(db, "Delivery] where 1=1 --", "DeliveryID", "x"), zucommon::util::Error);
    EXPECT_THROW(IsAudited(db, "Delivery", "DeliveryID=DeliveryID or 1", "x"), zucommon::util::Error);
}

TEST(SizeColumnsTest, BillQuantityTable) {
    FakeDb db;
    // Table names are "##" and 32 hex digits, a global temporary table in SQL Server. Such names
    // are visible to other sessions, so each needs to be distinct. The list c.S1,c.S2,c.S3 follows
    // from the size count of 3 passed below.
    db.On("^select g.size_class,b.Goods_No,c.ColorID,c.S1,c.S2,c.S3 into ##[0-9a-f]{32} from DeliveryGoods b "
          "with\\(nolock\\) inner join Goods g with\\(nolock\\) on b.Goods_No=g.Goods_No inner join "
          "DeliveryDetail c with\\(nolock\\) on b.DeliveryGoodsID=c.DeliveryGoodsID where b.DeliveryID=\\?$")
        .WithArgs({"D0001"});
    db.On(R"(^exec p_GetColDataFromSize @RowTable = \? , @ColTable = \?$)");
    db.On(R"(^create index idx_##[0-9a-f]{32}_size_class on ##[0-9a-f]{32}\(size_class\)$)");
    db.On(R"(^select rtrim\(a.goods_no\) goods_id,rtrim\(a.colorid\) color_id,rtrim\(a.size\) size_id,)"
          R"(s.FieldName size_field into ##[0-9a-f]{32} from ##[0-9a-f]{32} a inner join DictSize s on )"
          R"(a.size_class=s.size_class and a.size=s.size$)");
    db.On(R"(^if object_id\(\?\) is not null drop table ##[0-9a-f]{32}$)").Times(1);
    // The second drop fails on purpose. The cleanup of a work table must not lose the finished
    // result, so the index is still created and the name returned.
    db.On(R"(^if object_id\(\?\) is not null drop table ##[0-9a-f]{32}$)")
        .Times(1)
        .Fail("cannot drop");  // ignored
    db.On(R"(^create index idx_##[0-9a-f]{32} on ##[0-9a-f]{32}\(goods_id\) include\(color_id,size_id\)$)");

    const std::string t3 = WriteBillQtyDataToTmpDetail(db, "D0001", "DeliveryGoods", "DeliveryDetail",
                                                       "DeliveryID", "DeliveryGoodsID", 3);
    EXPECT_TRUE(std::regex_match(t3, std::regex("##[0-9a-f]{32}"))) << t3;

    // The tables flow from one statement to the next: the procedure fills T2 from T1, T3 is
    // read from T2, the drops are T1 and T2, and the result is T3.
    const auto st = db.Statements();
    ASSERT_EQ(st.size(), 7u);
    // The 6 skips " into " and the 34 is the length of a table name, 2 + 32.
    const std::string t1 = st[0].sql.substr(st[0].sql.find(" into ") + 6, 34);
    // T2 is first seen as the procedure's @ColTable argument, so its name is taken from there and
    // not from SQL text.
    const std::string t2 = st[1].args[1].text();
    EXPECT_EQ(st[1].args[0].text(), t1);
    EXPECT_THAT(st[3].sql, HasSubstr("into " + t3 + " from " + t2 + " a"));
    EXPECT_EQ(st[4].sql, "if object_id(?) is not null drop table " + t1);
    EXPECT_EQ(st[5].sql, "if object_id(?) is not null drop table " + t2);
    EXPECT_EQ(st[6].sql, "create index idx_" + t3 + " on " + t3 + "(goods_id) include(color_id,size_id)");
}

TEST(SizeColumnsTest, BillQuantityTableErrors) {
    FakeDb db;
    // A size count of 0 makes the function ask the database. The NULL answer becomes 0 again, and
    // it stops with the error text for no size group.
    db.On(kCountSql).Return(Rows({{"count", "int"}}).Add(nullptr));
    EXPECT_EQ(testsupport::ErrorText([&] {
                  WriteBillQtyDataToTmpDetail(db, "D1", "DeliveryGoods", "DeliveryDetail", "DeliveryID", "x",
                                              0);
              }),
              "没有尺码组");

    FakeDb failing;
    failing.On("^select g.size_class").Fail("Invalid object name");
    EXPECT_THROW(WriteBillQtyDataToTmpDetail(failing, "D1", "DeliveryGoods", "DeliveryDetail", "DeliveryID",
                                             "DeliveryGoodsID", 2),
                 DbError);
    EXPECT_EQ(failing.Statements().size(), 1u);  // nothing after the failed step

    // The table name is checked before the first statement is built, so nothing is sent, not even
    // for the parts that are well formed.
    FakeDb none;
    EXPECT_THROW(WriteBillQtyDataToTmpDetail(none, "D1", "DeliveryGoods b; drop table x", "DeliveryDetail",
                                             "DeliveryID", "DeliveryGoodsID", 2),
                 zucommon::util::Error);
    EXPECT_TRUE(none.Statements().empty());
}

}  // namespace
}  // namespace common::dbutil
