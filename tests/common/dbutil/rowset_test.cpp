/*
 * Checks how a row set becomes JSON text and how the typed accessors report a value or the reason
 * there is none. The row-set tests build Rows by hand, pass them through BaseSQLRows2JsonArray and
 * compare the exact text, so key order, number format and escaping all count. The accessor tests
 * work on parsed JSON and need no rows.
 */
#include "common/dbutil/rowset.h"

#include <gtest/gtest.h>

#include <ostream>

#include "zucommon/util/json_writer.h"

namespace common::dbutil {
namespace {

using zucommon::util::Json;
using zucommon::util::ToJson;

std::string RowSetJson(const Rows& rows, const KeepSet* keep = nullptr) {
    return ToJson(Json(BaseSQLRows2JsonArray(rows, keep)));
}

// One conversion: the column type as the database names it, the cell, and the expected JSON with
// its quotes, so "12.5" is a number and R"("12.5000")" a string.
struct CellCase {
    const char* type;
    Value cell;
    const char* json;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CellCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.type << " " << c.cell.ToString();
}

class RowSetValueTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(RowSetValueTest, ConvertsByTheColumnsTypeName) {
    const CellCase& c = GetParam();
    Rows rows({{"v", c.type}});
    rows.AddRow({c.cell});
    EXPECT_EQ(RowSetJson(rows), std::string(R"([{"v":)") + c.json + "}]");
}

// Cases that are easy to break: decimal drops trailing zeros while money stays a string with all
// its digits; datetime2 is cut to milliseconds, so .1239999 gives .123 and not .124;
// datetimeoffset loses its offset without the hour being shifted. The bigint lies beyond 2^53,
// where a detour through double would change the last digit. JSON cells are parsed and their keys
// sorted, and text that does not parse stays a string.
INSTANTIATE_TEST_SUITE_P(
    Types, RowSetValueTest,
    ::testing::Values(
        CellCase{"decimal", "12.5000", "12.5"}, CellCase{"numeric", "100.00", "100"},
        CellCase{"DECIMAL", "-0.0100", "-0.01"}, CellCase{"money", "12.5000", R"("12.5000")"},
        CellCase{"smallmoney", "3.4000", R"("3.4000")"},
        CellCase{"datetime", "2024-01-31 23:59:59.997", R"("2024-01-31 23:59:59.997")"},
        CellCase{"datetime2", "2024-01-31 23:59:59.1239999", R"("2024-01-31 23:59:59.123")"},
        CellCase{"smalldatetime", "2024-03-05 14:07:00", R"("2024-03-05 14:07:00.000")"},
        CellCase{"date", "2024-03-05", R"("2024-03-05 00:00:00.000")"},
        CellCase{"datetimeoffset", "2024-03-05 14:07:09.1200000 +08:00", R"("2024-03-05 14:07:09.120")"},
        CellCase{"nvarchar", nullptr, "null"}, CellCase{"decimal", nullptr, "null"},
        CellCase{"nvarchar", "a<b", R"("a\u003cb")"}, CellCase{"int identity", "42", "42"},
        CellCase{"bigint", "-9007199254740993", "-9007199254740993"}, CellCase{"bit", "1", "true"},
        CellCase{"bit", "0", "false"}, CellCase{"float", "0.1", "0.1"}, CellCase{"real", "2.5", "2.5"},
        CellCase{"json", R"({"b":[{"y":1,"x":2}],"a":null})", R"({"a":null,"b":[{"x":2,"y":1}]})"},
        CellCase{"jsonb", "not json", R"("not json")"},
        CellCase{"uniqueidentifier", "6F9619FF-8B86-D011-B42D-00C04FC964FF",
                 R"("6F9619FF-8B86-D011-B42D-00C04FC964FF")"},
        CellCase{"varbinary", Binary{"ab"}, R"("ab")"}));

// Goods_No and goods_no fall together once lowered, and the later column's "G-2" replaces "G-1".
TEST(RowSetTest, KeysAreLowerCasedSortedAndTheLaterColumnWins) {
    Rows rows({{"Name", "nvarchar"}, {"Goods_No", "varchar"}, {"goods_no", "varchar"}, {"ID", "int"}});
    rows.Add("衬衫", "G-1", "G-2", 7);
    EXPECT_EQ(RowSetJson(rows), R"([{"goods_no":"G-2","id":7,"name":"衬衫"}])");
}

TEST(RowSetTest, NoRowsIsAnEmptyList) {
    EXPECT_EQ(RowSetJson(Rows({{"id", "int"}})), "[]");
    EXPECT_EQ(RowSetJson(Rows()), "[]");
}

TEST(RowSetTest, AKeepSetKeepsOnlyWhatItMapsToTrue) {
    Rows rows({{"ID", "varchar"}, {"name", "nvarchar"}, {"remark", "nvarchar"}});
    rows.Add("1", "a", "r").Add("2", "b", nullptr);
    // The keep set is looked up by the lowered name, so "id" matches the column ID. A name mapped
    // to false is dropped just like remark, which is not listed.
    const KeepSet keep{{"id", true}, {"name", false}};
    EXPECT_EQ(RowSetJson(rows, &keep), R"([{"id":"1"},{"id":"2"}])");
    // An empty set filters nothing, the same as passing no set at all.
    const KeepSet empty;
    EXPECT_EQ(RowSetJson(rows, &empty),
              R"([{"id":"1","name":"a","remark":"r"},{"id":"2","name":"b","remark":null}])");
}

TEST(TypedAccessorsTest, GiveTheValueOrTheReason) {
    const Json list = boost::json::parse(R"([{"a":1},{"b":2}])");
    const Json mixed = boost::json::parse(R"([{"a":1},3])");
    const Json object = boost::json::parse(R"({"tree_path":"1.2"})");
    const Json text = "root";
    const Json null;

    // The address is compared, not the content: the accessor points into the caller's JSON, which
    // must outlive the result.
    EXPECT_EQ(MapArray(&list).value, &list.get_array());
    // One element that is not an object fails the whole array, and the error names the type of the
    // list, not of the element. A missing pointer and a JSON null both give "nil returned".
    EXPECT_EQ(MapArray(&mixed).error,
              "unexpected type for []map[string]interface{}, got type []interface {}");
    EXPECT_EQ(MapArray(nullptr).error, "nil returned");
    EXPECT_EQ(MapArray(&null).error, "nil returned");

    EXPECT_EQ(Map(&object).value, &object.get_object());
    EXPECT_EQ(Map(&list).error, "unexpected type for map[string]interface{}, got type []interface {}");

    EXPECT_EQ(String(&text).value, "root");
    EXPECT_TRUE(String(&text).error.empty());
    const Json number = 1.5;
    EXPECT_EQ(String(&number).error, "unexpected type for String, got type float64");
    EXPECT_EQ(String(nullptr).error, "nil returned");
}

}  // namespace
}  // namespace common::dbutil
