#include "common/dbutil/column_widths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "support/error_text.h"
#include "support/fake_db.h"

namespace common::dbutil {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testsupport::ErrorText;
using testsupport::FakeDb;

class ColumnWidthsTest : public testing::Test {
protected:
    void TearDown() override { SetColumnWidthsForTest(std::nullopt); }
};

// Which bound value goes straight into which column, over the statement forms the writers use.
TEST_F(ColumnWidthsTest, BoundColumnsOfPlainInsertsAndUpdates) {
    using Args = std::vector<std::pair<size_t, std::string>>;
    const struct {
        const char* sql;
        const char* table;
        Args args;
    } cases[] = {
        {"insert into [DictColor](ColorID,Color)values(?,?)", "[DictColor]", {{0, "ColorID"}, {1, "Color"}}},
        {"insert into ShopTin(ShopTinID,Remark,[Type],Input_Date,BuisnessManID) values(?, ?,2,"
         "convert(char(10),getdate(),120),?)",
         "ShopTin",
         {{0, "ShopTinID"}, {1, "Remark"}, {2, "BuisnessManID"}}},
        // A mark inside an expression counts, but binds no column.
        {"insert into T(a,b,c) values(?+right('00,0'+?,5),'?',?)", "T", {{2, "c"}}},
        {"update ShopTout set ToutShop=?,Modi_OperatorTime=getdate(), Remark = ? ,[Type]=2 where "
         "ShopToutID=?",
         "ShopTout",
         {{0, "ToutShop"}, {1, "Remark"}}},
        {"UPDATE dbo.Customer SET Customer_Na = ?, abbrev = isnull(?,'') WHERE Customer_ID = ?",
         "dbo.Customer",
         {{0, "Customer_Na"}}},
        {"update T set a=? where b in (select c from U where d=?)", "T", {{0, "a"}}},
        // The row's new key read back: the output clause binds nothing.
        {"insert into vq.perm_role (name, remark, state, isadmin) output inserted.id values (?, ?, ?, 0)",
         "vq.perm_role",
         {{0, "name"}, {1, "remark"}, {2, "state"}}},
        {"insert into T (a,b) OUTPUT inserted.id, inserted.[c d], left(inserted.x, 2) values(?,?)",
         "T",
         {{0, "a"}, {1, "b"}}},
        // Forms whose marks cannot be told apart: none.
        {"update a set a.x=? from T a inner join U b on a.k=b.k where b.y=?", "", {}},
        {"insert into T(a,b) select ?,b from U", "", {}},
        // Each row of a multi-row insert binds into the same columns.
        {"insert into vq.customer_tag (customer_id, tag_id, cuserid, created_at) values (?, ?, ?, "
         "getdate()), "
         "(?, ?, ?, getdate())",
         "vq.customer_tag",
         {{0, "customer_id"},
          {1, "tag_id"},
          {2, "cuserid"},
          {3, "customer_id"},
          {4, "tag_id"},
          {5, "cuserid"}}},
        {"insert into T(a,b) values(?,?),(?)", "", {}},
        {"insert into T(a,b) values(?,?) x", "", {}},
        {"insert into T(a,b) values(?)", "", {}},
        {"select a from T where b=?", "", {}},
        {"delete from T where a=?", "", {}},
    };
    for (const auto& c : cases) {
        const BoundColumns bound = BoundColumnsOf(c.sql);
        EXPECT_EQ(bound.args, c.args) << c.sql;
        if (!c.args.empty()) EXPECT_EQ(bound.table, c.table) << c.sql;
    }
}

TEST_F(ColumnWidthsTest, TextUnitsCountAsTheColumnStoresThem) {
    EXPECT_EQ(TextUnits("abc", false), 3u);
    EXPECT_EQ(TextUnits("红色a", false), 5u);  // the Chinese code page: two bytes a character
    EXPECT_EQ(TextUnits("红色a", true), 3u);
    EXPECT_EQ(TextUnits("\xF0\x9F\x98\x80", true), 2u);  // a surrogate pair
}

// A text longer than its column is refused naming the field (or the column); one that fits,
// other values and unknown columns pass. The catalogue is read once, on the first check.
TEST_F(ColumnWidthsTest, TooLongTextsAreRefusedBeforeTheyAreSent) {
    FakeDb db;
    // The report schema's kept runs stay out of the read.
    db.On("from INFORMATION_SCHEMA.COLUMNS")
        .WithArgs({Value("kxrpt")})
        .Return(Rows({{"table_schema", "varchar"},
                      {"table_name", "varchar"},
                      {"column_name", "varchar"},
                      {"data_type", "varchar"},
                      {"width", "int"},
                      {"precision", "int"},
                      {"scale", "int"}})
                    .Add("dbo", "DictColor", "Color", "varchar", "4", nullptr, nullptr)
                    .Add("dbo", "Customer", "Customer_Na", "nvarchar", "3", nullptr, nullptr)
                    .Add("app1", "customer", "customer_na", "nvarchar", "5", nullptr,
                         nullptr)  // another schema's
                    .Add("dbo", "Customer", "credit", "decimal", nullptr, "18", "2")
                    .Add("dbo", "Stock", "Quantity", "int", nullptr, "10", "0"))
        .Times(1);
    EnableColumnWidths(true);
    CheckColumnValue(db, "dbo.Customer", "Customer_Na", Value("红色蓝"), "name");
    EXPECT_EQ(
        ErrorText([&] { CheckColumnValue(db, "dbo.Customer", "Customer_Na", Value("红色蓝a"), "name"); }),
        "字段[name]不能超过3个字符");
    CheckColumnValue(db, "dbo.Customer", "Other", Value(std::string(5000, 'x')), "other");
    CheckColumnValue(db, "\"app1\".\"customer\"", "customer_na", Value("12345"), "name");
    EXPECT_EQ(
        ErrorText([&] { CheckColumnValue(db, "app1.[customer]", "[customer_na]", Value("123456"), "n"); }),
        "字段[n]不能超过5个字符");
    CheckColumnValue(db, "dbo.Customer", "Customer_Na", Value(int64_t{123456}), "name");
    // Numbers within their column's range: decimal(18,2) keeps 16 digits before the point, int 2^31.
    CheckColumnValue(db, "Customer", "credit", Value(Decimal{"-9999999999999999.99"}), "credit");
    CheckColumnValue(db, "Stock", "Quantity", Value(int64_t{2147483647}), "q");
    CheckColumnValue(db, "Stock", "Quantity", Value("abc"), "q");  // the database's to refuse
    const std::pair<Value, const char*> outside[] = {
        {Value(Decimal{"10000000000000000"}), "credit"},
        {Value(1e300), "credit"},
        {Value(std::numeric_limits<double>::infinity()), "credit"},
        {Value("1e17"), "credit"},
        {Value(int64_t{2147483648}), "q"},
        {Value(int64_t{-2147483649}), "q"}};
    for (const auto& [value, field] : outside)
        EXPECT_EQ(ErrorText([&] {
                      CheckColumnValue(db, field[0] == 'q' ? "Stock" : "Customer",
                                       field[0] == 'q' ? "Quantity" : "credit", value, field);
                  }),
                  NumberOutOfRangeText(field))
            << value;

    Statement fits{"insert into [DictColor](ColorID,Color)values(?,?)", {Value("R"), Value("红色")}};
    CheckBoundValues(db, fits);
    Statement too_long{"update DictColor set Color=? where ColorID=?", {Value("红色a"), Value("R")}};
    EXPECT_EQ(ErrorText([&] { CheckBoundValues(db, too_long); }), "字段[Color]不能超过4个字节(2个汉字)");
    EXPECT_EQ(db.Count(), 1u);  // the catalogue only

    // Off: nothing is read or refused.
    EnableColumnWidths(false);
    FakeDb none;
    CheckBoundValues(none, too_long);
    CheckColumnValue(none, "DictColor", "Color", Value("红色a"), "name");
    EXPECT_EQ(none.Count(), 0u);
}

}  // namespace
}  // namespace common::dbutil
