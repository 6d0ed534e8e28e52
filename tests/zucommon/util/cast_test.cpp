/*
 * Pins down CastValue, which converts a JSON value to the type named by a text, and DecimalText,
 * which writes a double without an exponent. Each table row gives a type name, an input and the
 * wanted result as JSON text; Input parses the input and turns its numbers into doubles, and
 * ToJson makes the result comparable. A value that cannot be converted yields the zero value of
 * the type instead of an error, while an unknown type name returns the value as it was. Separate
 * tests check what JSON text cannot show, such as the kind of number held.
 */
#include "zucommon/util/cast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zucommon/util/json_writer.h"

namespace zucommon::util {
namespace {

// `input` is JSON text; numbers in it are doubles as decoded request bodies carry them,
// unless written with a trailing "i" (an integer declared in code).
void Loosen(Json& v) {
    // Boost.JSON parses a whole number as int64, or as uint64 when it is above that range. Both
    // have to become doubles, or the rows would test a kind of number that request bodies do not
    // deliver.
    if (v.is_int64()) v = static_cast<double>(v.get_int64());
    if (v.is_uint64()) v = static_cast<double>(v.get_uint64());
    if (v.is_array())
        for (Json& m : v.get_array())
            Loosen(m);
    // Lists and objects are changed in place, member by member, so nested numbers are loosened
    // too.
    if (v.is_object())
        for (auto& kv : v.get_object())
            Loosen(kv.value());
}

Json Input(std::string_view text) {
    // No valid JSON text ends in i, so the suffix cannot be mistaken for part of a value. "42i"
    // becomes the integer 42 and skips Loosen.
    if (!text.empty() && text.back() == 'i')
        return Json(std::stoll(std::string(text.substr(0, text.size() - 1))));
    Json v = boost::json::parse(text);
    Loosen(v);
    return v;
}

// Since want is JSON text, a string result needs its quotes: type string with input 100 wants
// "100" in quotes, type int with 12.5 wants a bare 12.
struct CastCase {
    const char* type;
    const char* input;
    const char* want;  // the result as JSON text
};

// Each row runs as a test of its own, so one failing conversion does not hide the others. For
// lists, a single bad element can empty the result: int_slice of "1" and "x" gives [], not [1].
// For times, a text without a zone is taken as UTC, a clock time without a date lands on
// 0000-01-01, and a text that fits no layout gives 0001-01-01. Integers count seconds from 1970,
// so 86400i is the second of January, but the double 86400 is not accepted.
class CastValueTable : public testing::TestWithParam<CastCase> {};

TEST_P(CastValueTable, Converts) {
    const CastCase& c = GetParam();
    EXPECT_EQ(ToJson(CastValue(c.type, Input(c.input))), c.want) << c.type << " " << c.input;
}

// Texts and numbers follow different rules: the text "12.5" is no integer and gives 0, while the
// number 12.5 is cut to 12. A leading zero means octal, so "010" is 8 and "08" is invalid. Narrow
// types keep the low bits: 300 as int8 is 300 - 256 = 44, and "65537" as uint16 is 65537 - 65536 =
// 1. Negative input for uint gives 0 and does not wrap. Durations count nanoseconds, so "1h30m" is
// 5400 seconds times 10^9, and a bare "250" is 250 nanoseconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, CastValueTable,
    testing::Values(
        // int: fraction of zeros dropped, base prefixes, numbers cut toward zero
        CastCase{"int", R"("12.00")", "12"}, CastCase{"int", R"("12.5")", "0"}, CastCase{"int", "12.5", "12"},
        CastCase{"int", "-2.9", "-2"}, CastCase{"int", R"("010")", "8"}, CastCase{"int", R"("0x1F")", "31"},
        CastCase{"int", R"("08")", "0"}, CastCase{"int", R"("-0b101")", "-5"},
        CastCase{"int", R"("0o17")", "15"}, CastCase{"int", R"("1_000")", "1000"},
        CastCase{"int", R"("1__0")", "0"}, CastCase{"int", R"("12.")", "0"}, CastCase{"int", R"(" 12")", "0"},
        CastCase{"int", R"("9223372036854775808")", "0"}, CastCase{"int", "true", "1"},
        CastCase{"int", "null", "0"}, CastCase{"int", "[1]", "0"}, CastCase{"int64", "1e30", "0"},
        CastCase{"int8", "300", "44"}, CastCase{"uint", "-3", "0"}, CastCase{"uint16", R"("65537")", "1"},
        CastCase{"uint", R"("-1")", "0"},
        // bool: JSON numbers are doubles and give false; integers from code count
        CastCase{"bool", "1", "false"}, CastCase{"bool", "1i", "true"}, CastCase{"bool", "0i", "false"},
        CastCase{"bool", R"("1")", "true"}, CastCase{"bool", R"("True")", "true"},
        CastCase{"bool", R"("yes")", "false"}, CastCase{"bool", "null", "false"},
        // string: shortest decimal, never an exponent
        CastCase{"string", "100", R"("100")"}, CastCase{"string", "2.5", R"("2.5")"},
        CastCase{"string", "null", R"("")"}, CastCase{"string", "1e21", R"("1000000000000000000000")"},
        CastCase{"string", "0.0000001", R"("0.0000001")"}, CastCase{"string", "false", R"("false")"},
        CastCase{"string", "42i", R"("42")"}, CastCase{"string", R"({"a":1})", R"("")"},
        // string_slice
        CastCase{"string_slice", R"("A B")", R"(["A","B"])"}, CastCase{"string_slice", R"("  ")", "[]"},
        CastCase{"string_slice", "\" A\u3000B\u00a0C\\tD\u2003E\u3000 \"", R"(["A","B","C","D","E"])"},
        CastCase{"string_slice", R"("甲　乙")", R"(["甲","乙"])"}, CastCase{"string_slice", R"("中文")", R"(["中文"])"},
        CastCase{"string_slice", R"(["C01",2])", R"(["C01","2"])"}, CastCase{"string_slice", "7", R"(["7"])"},
        CastCase{"string_slice", "null", "[]"}, CastCase{"string_slice", "{}", "[]"},
        // floats
        CastCase{"float64", R"("2.5")", "2.5"}, CastCase{"float64", "true", "1"},
        CastCase{"float64", R"("x")", "0"},
        // lists and maps
        CastCase{"int_slice", R"(["1","2.00",3])", "[1,2,3]"}, CastCase{"int_slice", R"(["1","x"])", "[]"},
        CastCase{"bool_slice", R"(["1","f"])", "[true,false]"}, CastCase{"bool_slice", R"("1")", "[]"},
        CastCase{"duration_slice", R"(["1s",5])", "[1000000000,5]"}, CastCase{"slice", R"("a")", "[]"},
        CastCase{"slice", R"([{"a":1}])", R"([{"a":1}])"},
        CastCase{"string_map", R"("{\"a\":\"b\"}")", R"({"a":"b"})"}, CastCase{"string_map", "3", "{}"},
        CastCase{"string_map_string", R"({"a":1,"b":null})", R"({"a":"1","b":""})"},
        CastCase{"string_map_int", R"("{\"a\":\"0x10\"}")", R"({"a":16})"},
        CastCase{"string_map_bool", R"({"a":"t","b":1})", R"({"a":true,"b":false})"},
        CastCase{"string_map_string_slice", R"({"a":"x y"})", R"({"a":["x","y"]})"},
        // durations
        CastCase{"duration", R"("1h30m")", "5400000000000"}, CastCase{"duration", R"("1.5s")", "1500000000"},
        CastCase{"duration", R"("250")", "250"}, CastCase{"duration", R"("-2us")", "-2000"},
        CastCase{"duration", R"("1x")", "0"}, CastCase{"duration", "2.9", "2"},
        // time
        CastCase{"time", R"("2024-03-01T08:09:10+08:00")", R"("2024-03-01T08:09:10+08:00")"},
        CastCase{"time", R"("2024-03-01T08:09:10.25Z")", R"("2024-03-01T08:09:10.25Z")"},
        CastCase{"time", R"("2024-03-01 08:09:10")", R"("2024-03-01T08:09:10Z")"},
        CastCase{"time", R"("2024-02-29")", R"("2024-02-29T00:00:00Z")"},
        CastCase{"time", R"("2023-02-29")", R"("0001-01-01T00:00:00Z")"},
        CastCase{"time", R"("Fri, 01 Mar 2024 08:09:10 -0700")", R"("2024-03-01T08:09:10-07:00")"},
        CastCase{"time", R"("01 Mar 24 08:09 UTC")", R"("2024-03-01T08:09:00Z")"},
        CastCase{"time", R"("Friday, 01-Mar-24 08:09:10 GMT")", R"("2024-03-01T08:09:10Z")"},
        CastCase{"time", R"("2024-03-01 08:09:10.5 +0800 CST")", R"("2024-03-01T08:09:10.5+08:00")"},
        CastCase{"time", R"("Fri Mar  1 08:09:10 2024")", R"("2024-03-01T08:09:10Z")"},
        CastCase{"time", R"("Fri Mar 01 08:09:10 +0800 2024")", R"("2024-03-01T08:09:10+08:00")"},
        CastCase{"time", R"("01 Mar 2024")", R"("2024-03-01T00:00:00Z")"},
        CastCase{"time", R"("2024-03-01 08:09:10 -07:00")", R"("2024-03-01T08:09:10-07:00")"},
        CastCase{"time", R"("3:04PM")", R"("0000-01-01T15:04:00Z")"},
        CastCase{"time", R"("Mar  1 08:09:10.123")", R"("0000-03-01T08:09:10.123Z")"},
        CastCase{"time", "86400i", R"("1970-01-02T00:00:00Z")"},
        CastCase{"time", "86400", R"("0001-01-01T00:00:00Z")"},
        CastCase{"time", R"("yesterday")", R"("0001-01-01T00:00:00Z")"},
        // unknown names leave the value alone
        CastCase{"decimal", "12.5", "12.5"}, CastCase{"", R"("x")", R"("x")"},
        CastCase{"Int", R"("7")", R"("7")"}));

// Signed widths come back as int64 and unsigned ones as uint64, whatever the width; JSON text
// would show 5 for both. For float32 the value passes through single precision, so "0.1" must
// equal 0.1f widened to double, which differs from the double 0.1.
TEST(CastValue, KeepsTheKindOfEachWidth) {
    EXPECT_TRUE(CastValue("int32", Input("5")).is_int64());
    EXPECT_TRUE(CastValue("uint8", Input("5")).is_uint64());
    EXPECT_TRUE(CastValue("float32", Input(R"("0.1")")).is_double());
    EXPECT_EQ(CastValue("float32", Input(R"("0.1")")).get_double(), static_cast<double>(0.1f));
}

TEST(DecimalText, EveryFiniteDoubleInFullAndNothingElse) {
    EXPECT_EQ(DecimalText(12.5), "12.5");
    EXPECT_EQ(DecimalText(-0.001), "-0.001");
    EXPECT_EQ(DecimalText(1e21), "1000000000000000000000");
    // The largest and the smallest magnitudes still come out whole, digit for digit.
    EXPECT_EQ(DecimalText(1e300)->size(), 301u);
    // The smallest positive double is about 4.9e-324, so the text has to run through more than 300
    // zeros before its first other digit. The search for foreign characters proves that no
    // exponent was written.
    const auto tiny = DecimalText(-std::numeric_limits<double>::denorm_min());
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(tiny->substr(0, 7), "-0.0000");
    EXPECT_EQ(tiny->find_first_not_of("-.0123456789"), std::string::npos);
    // The largest double is about 1.8e308, which takes 309 digits before the point.
    EXPECT_EQ(DecimalText(std::numeric_limits<double>::max())->size(), 309u);
    // Infinity and NaN have no decimal digits, so the result is empty and callers have to check it
    // before use.
    EXPECT_EQ(DecimalText(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(DecimalText(std::nan("")), std::nullopt);
}

}  // namespace
}  // namespace zucommon::util
