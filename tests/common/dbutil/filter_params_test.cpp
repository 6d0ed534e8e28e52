#include "common/dbutil/filter_params.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "support/fake_db.h"
#include "zucommon/util/error.h"

namespace common::dbutil {
namespace {

using testing::ElementsAre;
using zucommon::util::Json;
using zucommon::util::JsonObject;

JsonObject Obj(std::string_view text) {
    Json v = boost::json::parse(text);
    return v.get_object();
}

std::vector<JsonObject> Defs(std::string_view text) {
    std::vector<JsonObject> out;
    const Json parsed = boost::json::parse(text);
    for (const Json& d : parsed.get_array())
        out.push_back(d.get_object());
    return out;
}

bool IsTempTableName(const std::string& name) {
    return std::regex_match(name, std::regex("##[0-9a-f]{32}"));
}

TEST(SQLBuildFilterParams, DaysAreReadByTheServerAndABlankDayIsNoBound) {
    const auto defs = Defs(R"([{"param":"created_begin","param_type":"date"},
                                {"param":"created_end","param_type":"date"},
                                {"param":"bill_begin","param_type":"date"},
                                {"param":"bill_end","param_type":"date"}])");
    const JsonObject filter = Obj(
        R"({"created_begin":"2024-03-05 10:20:30","created_end":"","bill_begin":null,"bill_end":"2024/12/1"})");
    const FilterParams p = SQLBuildFilterParams(&filter, defs, "@");
    EXPECT_THAT(p.conditions, ElementsAre("@created_begin = ?", "@bill_end = ?"));
    ASSERT_EQ(p.values.size(), 2u);
    EXPECT_EQ(p.values[0].value, Value("2024-03-05"));
    EXPECT_EQ(p.values[1].value, Value("2024-12-01"));
    const JsonObject compact = Obj(R"({"bill_begin":"20240401"})");
    EXPECT_EQ(SQLBuildFilterParams(&compact, defs, "@").values.at(0).value, Value("2024-04-01"));
    // A number is the yyyymmdd it spells, as in every date member.
    const JsonObject number = Obj(R"({"bill_begin":20240401})");
    EXPECT_EQ(SQLBuildFilterParams(&number, defs, "@").values.at(0).value, Value("2024-04-01"));

    for (const char* bad :
         {R"("notadate")", R"("-2025-01-02")", R"("2024-13-01")", R"("1000-01-01")", "20240230", "2024.5", "true",
          R"("2024-02-30")", R"("2026-13-45")", R"({"a":1})", R"(["2024-01-01"])"}) {
        const JsonObject f = Obj(std::string(R"({"created_begin":)") + bad + "}");
        try {
            SQLBuildFilterParams(&f, defs, "@");
            ADD_FAILURE() << bad;
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), "无效的日期格式: created_begin") << bad;
            EXPECT_EQ(e.code(), 400) << bad;
        }
    }
}

TEST(SQLBuildFilterParams, AnIdWiderThanItsTableIsRefusedBeforeAnyStatement) {
    const auto defs = Defs(R"([{"param":"shops","param_type":"string_slice"}])");
    // 100 bytes of the code page fit: 100 letters, or 50 characters beyond ASCII.
    const JsonObject fits = Obj(R"({"shops":[")" + std::string(100, 'A') + R"(",")" +
                                [] { std::string t; for (int i = 0; i < 50; ++i) t += "店"; return t; }() + R"("]})");
    EXPECT_EQ(SQLBuildFilterParams(&fits, defs, "@").tables.begin()->second.Datas.size(), 2u);
    for (const std::string& wide : {std::string(101, 'A'), std::string(4000, 'W')}) {
        const JsonObject filter = Obj(R"({"shops":["S1",")" + wide + R"("]})");
        try {
            SQLBuildFilterParams(&filter, defs, "@");
            ADD_FAILURE() << wide.size();
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), "shops中的值不能超过100个字节(50个汉字)");
            EXPECT_EQ(e.code(), 400);
        }
    }
    testsupport::FakeDb db;
    EXPECT_THROW(SQLFillFilterParamsTables(db, {{"##t", {"", {"S1", std::string(101, 'A')}}}}), zucommon::util::Error);
    EXPECT_TRUE(db.Statements().empty());
}

TEST(SQLBuildFilterParams, ListsGoThroughAnIdTableAndOtherValuesAreCast) {
    const auto defs = Defs(R"([{"param":"customers","param_type":"string_slice"},
                                {"param":"date_begin","param_type":"string"},
                                {"param":"goodses","param_type":"string_slice","id_field":"goods_no",
                                 "lenient":true},
                                {"param":"state","param_type":"int","default":0},
                                {"param":"absent","param_type":"int"},
                                {"param":"flag","param_type":"bool"},
                                {"param":"brands","param_type":"string_slice"}])");
    const JsonObject filter = Obj(R"({"customers":["C01","C02"],"date_begin":"2024-01-01",
                                      "goodses":"G1 G2","flag":null,"brands":[]})");

    const FilterParams p = SQLBuildFilterParams(&filter, defs, "@");

    EXPECT_THAT(p.conditions, ElementsAre("@customers = ?", "@date_begin = ?", "@goodses = ?", "@state = ?",
                                          "@flag = ?", "@brands = ?"));
    ASSERT_EQ(p.values.size(), 6u);
    const std::string customers_table = p.values[0].value.text();
    const std::string goods_table = p.values[2].value.text();
    EXPECT_TRUE(IsTempTableName(customers_table)) << customers_table;
    EXPECT_TRUE(IsTempTableName(goods_table)) << goods_table;
    EXPECT_EQ(p.values[1].value, Value("2024-01-01"));
    EXPECT_EQ(p.values[3].value, Value(0));
    EXPECT_EQ(p.values[4].value, Value(false));  // null present in the filter: cast, not skipped
    EXPECT_TRUE(p.values[5].value.is_null());    // empty list: NULL and no table
    ASSERT_EQ(p.tables.size(), 2u);
    EXPECT_EQ(p.tables.at(customers_table).IdField, "");
    EXPECT_THAT(p.tables.at(customers_table).Datas, ElementsAre("C01", "C02"));
    EXPECT_EQ(p.tables.at(goods_table).IdField, "goods_no");
    EXPECT_THAT(p.tables.at(goods_table).Datas, ElementsAre("G1", "G2"));
}

// An id list of another JSON kind would be read as no filter: it is refused, naming it, unless its
// list reads it leniently (a text of ids is then split at white space, as above). A text filter
// takes every kind as its text, a list or an object as the empty text.
TEST(SQLBuildFilterParams, AMemberOfAnotherKindIsRefusedUnlessReadLeniently) {
    const auto defs = Defs(R"([{"param":"customers","param_type":"string_slice"},
                                {"param":"keywords","param_type":"string"},
                                {"param":"state","param_type":"int"}])");
    const std::pair<const char*, const char*> wrong[] = {
        {R"({"customers":{"id":"C01"}})", "无效的customers参数"},
    };
    for (const auto& [body, text] : wrong) {
        const JsonObject filter = Obj(body);
        try {
            SQLBuildFilterParams(&filter, defs, "@");
            ADD_FAILURE() << body;
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), text);
            EXPECT_EQ(e.code(), 400);
        }
    }
    // What converts passes: numbers and null for either kind, a number for a list of one id.
    const JsonObject fine = Obj(R"({"customers":7,"keywords":12.5,"state":"1"})");
    const FilterParams p = SQLBuildFilterParams(&fine, defs, "@");
    EXPECT_EQ(p.values[1].value, Value("12.5"));
    // A text of ids is split at white space; a blank one is the empty list.
    const JsonObject words = Obj(R"({"customers":" ZT0000004  ZT0000005\t"})");
    const FilterParams split = SQLBuildFilterParams(&words, defs, "@");
    EXPECT_THAT(split.tables.at(split.values[0].value.text()).Datas, ElementsAre("ZT0000004", "ZT0000005"));
    for (const char* blank : {R"({"customers":""})", R"({"customers":"   "})"}) {
        const JsonObject filter = Obj(blank);
        const FilterParams none = SQLBuildFilterParams(&filter, defs, "@");
        EXPECT_TRUE(none.values[0].value.is_null()) << blank;
        EXPECT_TRUE(none.tables.empty()) << blank;
    }
    const JsonObject nulls = Obj(R"({"customers":null,"keywords":null})");
    EXPECT_EQ(SQLBuildFilterParams(&nulls, defs, "@").conditions.size(), 2u);
    // An empty object names no ids: no ids, as null.
    const JsonObject empty = Obj(R"({"customers":{}})");
    const FilterParams no_ids = SQLBuildFilterParams(&empty, defs, "@");
    EXPECT_THAT(no_ids.conditions, ElementsAre("@customers = ?"));
    EXPECT_TRUE(no_ids.values[0].value.is_null());
    EXPECT_TRUE(no_ids.tables.empty());

    for (const char* other : {R"({"keywords":["a"]})", R"({"keywords":{"k":"a"}})", R"({"keywords":{}})"}) {
        const JsonObject filter = Obj(other);
        const FilterParams text = SQLBuildFilterParams(&filter, defs, "@");
        EXPECT_THAT(text.conditions, ElementsAre("@keywords = ?")) << other;
        EXPECT_EQ(text.values[0].value, Value("")) << other;
    }
    const JsonObject flag = Obj(R"({"keywords":true})");
    EXPECT_EQ(SQLBuildFilterParams(&flag, defs, "@").values[0].value, Value("true"));
}

// An integer filter takes every value as the integer cast reads it, never refusing one: a value
// that is no whole number (a list, an object, a text of a fraction or with a blank) is 0. Only a
// number past the int range of the procedure's parameter, which the call would fail on, is refused;
// a text by the number it casts to.
TEST(SQLBuildFilterParams, AnIntegerFilterIsBoundAsTheIntegerCastReadsIt) {
    const auto defs = Defs(R"([{"param":"state","param_type":"int"},
                                {"param":"max_count","param_type":"int64","sql_type":"int"}])");
    const std::pair<const char*, int64_t> cases[] = {
        {R"("12.00")", 12}, {R"("12.5")", 0},  {"12.5", 12},
        {R"("010")", 8},    {R"("0x1F")", 31}, {R"("08")", 0},
        {"-2.9", -2},       {"true", 1},       {"false", 0},
        {R"("abc")", 0},    {R"(" 100")", 0},  {R"("1e3")", 0},
        {"[1]", 0},         {"{}", 0},         {R"("")", 0},
        {"null", 0},        {R"("1e10")", 0},  {"2147483647", 2147483647},
    };
    for (const auto& [value, want] : cases) {
        const std::string body = std::string(R"({"state":)") + value + R"(,"max_count":)" + value + "}";
        const JsonObject filter = Obj(body);
        const FilterParams p = SQLBuildFilterParams(&filter, defs, "@");
        ASSERT_EQ(p.values.size(), 2u) << value;
        EXPECT_EQ(p.values[0].value, Value(want)) << value;
        EXPECT_EQ(p.values[1].value, Value(want)) << value;
    }
    for (const char* past :
         {R"({"max_count":"3000000000"})", R"({"max_count":3e9})", R"({"max_count":-2147483649})"}) {
        const JsonObject filter = Obj(past);
        try {
            SQLBuildFilterParams(&filter, defs, "@");
            ADD_FAILURE() << past;
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), "字段[max_count]的数值超出范围") << past;
            EXPECT_EQ(e.code(), 400);
        }
    }
}

TEST(SQLBuildFilterParams, OperatorAndMissingFilter) {
    const auto defs = Defs(R"([{"param":"a","param_type":"string","default":"x"},{"param":"b"}])");
    const FilterParams p = SQLBuildFilterParams(nullptr, defs, "f.", " like ");
    EXPECT_THAT(p.conditions, ElementsAre("f.a like ?"));
    EXPECT_EQ(p.values[0].value, Value("x"));
    EXPECT_TRUE(SQLBuildFilterParams(nullptr, {}, "@").conditions.empty());
}

// A member whose parameter has no default is refused when absent, before any statement; an empty
// text is a value (every goods, for the procedures that take it so).
TEST(SQLBuildFilterParams, AnAbsentRequiredMemberIsRefused) {
    const auto defs = Defs(R"([{"param":"goods_id","param_type":"string","required":true}])");
    const JsonObject none = Obj(R"({"date_begin":"2024-04-01"})");
    for (const JsonObject* filter : {&none, static_cast<const JsonObject*>(nullptr)}) {
        try {
            SQLBuildFilterParams(filter, defs, "@");
            ADD_FAILURE() << "not refused";
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), "无效的goods_id参数");
            EXPECT_EQ(e.code(), 400);
        }
    }
    const JsonObject empty = Obj(R"({"goods_id":""})");
    EXPECT_EQ(SQLBuildFilterParams(&empty, defs, "@").values.at(0).value, Value(""));
}

// A filter the request names otherwise fills its parameter from that member only.
TEST(SQLBuildFilterParams, AKeyNamesTheRequestMember) {
    const auto defs = Defs(R"([{"param":"bill_begin","param_type":"string","key":"begin_date"}])");
    const JsonObject keyed = Obj(R"({"begin_date":"2024-03-01"})");
    const FilterParams p = SQLBuildFilterParams(&keyed, defs, "@");
    EXPECT_THAT(p.conditions, ElementsAre("@bill_begin = ?"));
    EXPECT_EQ(p.values[0].value, Value("2024-03-01"));
    const JsonObject by_param = Obj(R"({"bill_begin":"2024-03-01"})");
    EXPECT_TRUE(SQLBuildFilterParams(&by_param, defs, "@").conditions.empty());
}

TEST(SQLFillFilterParamsTables, CreatesQuotedColumnsAndStopsAtTheFirstFailure) {
    testsupport::FakeDb db;
    db.On(R"(^CREATE TABLE ##a\(id varchar\(100\) primary key\)$)");
    db.On(R"(^INSERT INTO ##a\(id\)VALUES\(\?\),\(\?\)$)");
    db.On(R"(^CREATE TABLE ##b\("goods""no" varchar\(100\) primary key\)$)");
    db.On(R"(^INSERT INTO ##b)").Fail("Violation of PRIMARY KEY constraint");
    IdsTables tables{{"##a", {"", {"C01", "C02"}}}, {"##b", {"goods\"no", {"G1", "G1"}}}};

    EXPECT_THROW(SQLFillFilterParamsTables(db, tables), DbError);
    ASSERT_EQ(db.Statements().size(), 4u);
    EXPECT_THAT(db.Statements()[1].args, ElementsAre("C01", "C02"));
}

TEST(SQLFillFilterParamsTables, SplitsLongListsIntoStatementsOfAThousandRows) {
    testsupport::FakeDb db;
    db.On("^CREATE TABLE");
    db.On("^INSERT INTO");
    IdsTableMap ids;
    for (int i = 0; i < 2500; ++i)
        ids.Datas.push_back("id" + std::to_string(i));
    SQLFillFilterParamsTables(db, {{"##t", ids}});
    const auto st = db.Statements();
    ASSERT_EQ(st.size(), 4u);
    EXPECT_EQ(st[1].args.size(), 1000u);
    EXPECT_EQ(st[3].args.size(), 500u);
    EXPECT_EQ(st[3].args.back(), Value("id2499"));
}

TEST(SQLFillFilterInParams, AppendsNamedValues) {
    const JsonObject filter = Obj(R"({"brands":["A","B"],"none":[],"nul":null})");
    std::vector<std::string> conditions{"g.state = ?"};
    SqlArgs values{{"", Value(1)}};
    SQLFillFilterInParams(conditions, values, &filter, "brands", "g.brand");
    SQLFillFilterInParams(conditions, values, &filter, "none", "g.x");
    SQLFillFilterInParams(conditions, values, &filter, "nul", "g.y");
    SQLFillFilterInParams(conditions, values, &filter, "missing", "g.z");
    EXPECT_THAT(conditions, ElementsAre("g.state = ?", "g.brand in (@brands_0,@brands_1)"));
    EXPECT_THAT(values, ElementsAre(SqlArg{"", Value(1)}, SqlArg{"brands_0", Value("A")},
                                    SqlArg{"brands_1", Value("B")}));
}

TEST(BindSqlArgs, BindsPositionalAndNamedValuesInTextOrder) {
    const SqlArgs args{{"", Value(1)}, {"brands_0", Value("A")}, {"brands_1", Value("B")}, {"", Value("x")}};
    const Statement st = BindSqlArgs(
        "select '@brands_0 ?' a, [x?] from g where s = ? and g.brand in (@brands_0,@BRANDS_1) -- ?\n"
        "and n = ? and @@rowcount > 0 and @other = 1",
        args);
    EXPECT_EQ(st.sql,
              "select '@brands_0 ?' a, [x?] from g where s = ? and g.brand in (?,?) -- ?\n"
              "and n = ? and @@rowcount > 0 and @other = 1");
    EXPECT_THAT(st.args, ElementsAre(Value(1), Value("A"), Value("B"), Value("x")));
    EXPECT_THROW(BindSqlArgs("select ?, ?", {{"", Value(1)}}), zucommon::util::Error);
    EXPECT_THROW(BindSqlArgs("select 1", {{"", Value(1)}}), zucommon::util::Error);
}

}  // namespace
}  // namespace common::dbutil

namespace common::dbutil {
namespace {

// An int parameter of the procedure takes no wider number: refused naming the key, before the call.
TEST(SQLBuildFilterParams, IntParametersAreHeldToInt) {
    const auto defs = Defs(R"([{"param":"state","param_type":"int","sql_type":"int"},
                                {"param":"max_count","param_type":"int64","sql_type":"int"},
                                {"param":"big","param_type":"int64"}])");
    const JsonObject fits = Obj(R"({"state":2147483647,"max_count":"-2147483648","big":2147483648})");
    EXPECT_EQ(SQLBuildFilterParams(&fits, defs, "@").values.size(), 3u);
    for (const char* bad : {R"({"state":2147483648})", R"({"state":-2147483649})", R"({"state":1e300})",
                            R"({"max_count":"2147483648"})", R"({"max_count":9223372036854775807})"}) {
        const JsonObject f = Obj(bad);
        const std::string key = f.begin()->key();
        try {
            SQLBuildFilterParams(&f, defs, "@");
            ADD_FAILURE() << bad;
        } catch (const zucommon::util::Error& e) {
            EXPECT_EQ(std::string(e.what()), "字段[" + key + "]的数值超出范围") << bad;
            EXPECT_EQ(e.code(), 400) << bad;
        }
    }
}

}  // namespace
}  // namespace common::dbutil
