#include "zucommon/util/client_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "zucommon/util/client_date.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace zucommon::util {
namespace {

Json Parsed(const char* text) {
    return boost::json::parse(text);
}

// The text of the Error `f` throws with its code, or "(no error)".
template <class F>
std::string Refusal(F f) {
    try {
        f();
    } catch (const Error& e) {
        return std::to_string(e.code()) + " " + e.what();
    }
    return "(no error)";
}

// Every money member reads alike: what it stores, or that it is refused.
TEST(ClientValue, MoneyReadsNumbersAndNumericTextsOnly) {
    struct Case {
        const char* json;
        std::optional<std::string> money;  // nullopt: refused
    };
    const Case cases[] = {
        {"100", "100"},
        {"-12.5", "-12.5"},
        {"0.1", "0.1"},
        {R"("12.50")", "12.50"},
        {R"(" 100")", "100"},
        {R"(" +3 ")", "3"},
        {R"("1e3")", "1000"},
        {R"("2.5E-1")", "0.25"},
        {R"("-1.5e2")", "-150"},
        {"1e3", "1000"},
        {R"("007")", "7"},
        {R"(".5")", "0.5"},
        {"9999999999999999", "9999999999999999"},
        {"true", std::nullopt},
        {"false", std::nullopt},
        {R"("abc")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("1e")", std::nullopt},
        {R"("1.2.3")", std::nullopt},
        {R"("12 34")", std::nullopt},
        {R"("0x10")", std::nullopt},
        {"[100]", std::nullopt},
        {"{}", std::nullopt},
        {"12345678901234567", std::nullopt},  // wider than decimal(18,2)
        {R"("1e300")", std::nullopt},
        {"1e300", std::nullopt},
        {R"("1e-300")", std::nullopt},
    };
    for (const Case& c : cases) {
        const Json v = Parsed(c.json);
        EXPECT_EQ(ReadMoneyText(v), c.money) << c.json;
        if (c.money) {
            EXPECT_EQ(ClientMoney("amount", &v), *c.money) << c.json;
        } else {
            EXPECT_EQ(Refusal([&] { ClientMoney("amount", &v); }), "400 无效的amount参数") << c.json;
        }
    }
    const Json null;
    EXPECT_EQ(ClientMoney("amount", nullptr), "0");
    EXPECT_EQ(ClientMoney("amount", &null), "0");
    EXPECT_EQ(ClientMoney("paid_money", nullptr, ""), "");
}

TEST(ClientValue, IntegersAreWholeNumbersOrTheirTexts) {
    struct Case {
        const char* json;
        std::optional<int64_t> value;  // nullopt: refused
    };
    const Case cases[] = {
        {"1", 1},
        {"-3", -3},
        {"2.0", 2},
        {R"("7")", 7},
        {R"(" 12 ")", 12},
        {R"("12.00")", 12},
        {R"("")", 0},
        {"null", 0},
        {R"("abc")", std::nullopt},
        {R"("ten")", std::nullopt},
        {"1.5", std::nullopt},
        {R"("1.5")", std::nullopt},
        {"true", std::nullopt},
        {"[1]", std::nullopt},
        {"{}", std::nullopt},
        {"18446744073709551615", std::nullopt},
    };
    for (const Case& c : cases) {
        const Json v = Parsed(c.json);
        if (c.value) {
            EXPECT_EQ(ClientInt("state", &v), *c.value) << c.json;
        } else {
            EXPECT_EQ(Refusal([&] { ClientInt("state", &v); }), "400 无效的state参数") << c.json;
        }
    }
    EXPECT_EQ(ClientInt("state", nullptr, -1), -1);
}

TEST(ClientValue, TextsRefuseListsObjectsAndNul) {
    const Json number = 12, flag = true, list = Parsed("[1]"), object = Parsed("{}");
    const Json nul = Json(std::string("a\0b", 3));
    EXPECT_EQ(ClientText("remark", nullptr), "");
    EXPECT_EQ(ClientText("remark", &number), "12");
    EXPECT_EQ(ClientText("remark", &flag), "true");
    EXPECT_EQ(Refusal([&] { ClientText("remark", &list); }), "400 无效的remark参数");
    EXPECT_EQ(Refusal([&] { ClientText("remark", &object); }), "400 无效的remark参数");
    EXPECT_EQ(Refusal([&] { ClientText("remark", &nul); }), "400 remark不能包含空字符");

    EXPECT_EQ(FindNulMember(Parsed(R"({"data":{"name":"x","lines":[{"remark":"ok"}]}})")), std::nullopt);
    EXPECT_EQ(FindNulMember(Parsed(R"({"data":{"lines":[{"remark":"a\u0000b"}]}})")), "remark");
    EXPECT_EQ(FindNulMember(Parsed(R"({"filter":{"keywords":["x","\u0000"]}})")), "keywords");
}

// A date member's JSON number is the yyyymmdd it spells; a value of another kind is no date.
TEST(ClientValue, DateMembersReadNumbersAsTheDayTheySpell) {
    struct Case {
        const char* json;
        const char* day;  // nullptr: refused
    };
    const Case cases[] = {
        {R"("2024-4-1")", "2024-04-01"},
        {"20240401", "2024-04-01"},
        {R"("20240401")", "2024-04-01"},
        {"null", ""},
        {R"("")", ""},
        {R"("2024-02-30")", nullptr},
        {R"("x")", nullptr},
        {"[\"2024-04-01\"]", nullptr},
        {"{}", nullptr},
        {"true", nullptr},
        {"2024.5", nullptr},
        {"20240230", nullptr},
    };
    for (const Case& c : cases) {
        const Json v = Parsed(c.json);
        if (c.day) {
            EXPECT_EQ(ClientDay("bill_date", &v), c.day) << c.json;
        } else {
            EXPECT_EQ(Refusal([&] { ClientDay("bill_date", &v); }), "400 无效的日期格式: bill_date")
                << c.json;
        }
    }
    // The loose members (a range's start and end) read the same number the same way.
    EXPECT_EQ(LooseClientTime(Json(20240401)), LooseClientTime(Json("2024-04-01")));
    EXPECT_TRUE(LooseClientTime(Json(20240230)).IsZero());
    EXPECT_TRUE(LooseClientTime(Parsed("[1]")).IsZero());
}

}  // namespace
}  // namespace zucommon::util
