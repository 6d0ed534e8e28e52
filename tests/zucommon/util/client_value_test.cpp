/*
 * Checks the readers that turn members of a client's JSON into values: money, whole numbers,
 * texts, flags, lists, keys, objects and dates. The readers named after the client take a pointer,
 * and a null pointer stands for an absent member. The strict ones throw an Error with code 400
 * that names the key, and Refusal turns it into a text such as "400 无效的k参数", so results and
 * refusals can be compared as strings. The loose ones fall back to 0, an empty text or a zero
 * time, though a NUL inside a text is still refused.
 */
#include "zucommon/util/client_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zucommon/util/cast.h"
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
    // Only Error counts as a refusal. An exception of another type leaves this function and fails
    // the test, so an internal failure can't pass for a client error.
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
    // The result is a plain decimal text: blanks around it, a leading "+" and needless leading
    // zeros go, and an exponent is written out, so "2.5E-1" becomes "0.25" and ".5" becomes "0.5".
    // Trailing zeros of a text stay, as in "12.50". Booleans and the empty text are refused and
    // not read as 1 or 0.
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
        // The two readers must agree on every row: where ReadMoneyText gives nullopt, ClientMoney
        // throws, and where it gives a text, ClientMoney returns the same one.
        if (c.money) {
            EXPECT_EQ(ClientMoney("amount", &v), *c.money) << c.json;
        } else {
            EXPECT_EQ(Refusal([&] { ClientMoney("amount", &v); }), "400 无效的amount参数") << c.json;
        }
    }
    const Json null;
    // An absent member and a JSON null both take the fallback, which is "0" unless the caller
    // passes another. Passing "" lets a caller tell a missing amount from a zero one.
    EXPECT_EQ(ClientMoney("amount", nullptr), "0");
    EXPECT_EQ(ClientMoney("amount", &null), "0");
    EXPECT_EQ(ClientMoney("paid_money", nullptr, ""), "");
}

TEST(ClientValue, IntegersAreWholeNumbersOrTheirTexts) {
    struct Case {
        const char* json;
        std::optional<int64_t> value;  // nullopt: refused
    };
    // Unlike money, an empty text and null read as 0 here. A fraction passes only when it is zero:
    // "12.00" gives 12, "1.5" is refused. 18446744073709551615 is 2^64 - 1, beyond INT64_MAX, and
    // must be refused, not wrapped to -1.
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
    // An absent member gives the caller's own fallback.
    EXPECT_EQ(ClientInt("state", nullptr, -1), -1);

    // Read loosely: what the strict reader reads, a boolean, a number cut toward zero; else 0.
    for (const auto& [text, n] :
         std::vector<std::pair<const char*, int64_t>>{{"1", 1},
                                                      {R"(" 7")", 7},
                                                      {"true", 1},
                                                      {"false", 0},
                                                      {R"("abc")", 0},
                                                      {"[1]", 0},
                                                      {"{}", 0},
                                                      {"null", 0},
                                                      {"12.7", 12},
                                                      {"-2.9", -2},
                                                      {R"("12.7")", 0},
                                                      {R"("12.00")", 12},
                                                      {R"("1e3")", 1000},
                                                      {"1e30", 0},
                                                      {"18446744073709551615", 0},
                                                      {"9223372036854775807", INT64_MAX}}) {
        // No row throws here. The number 12.7 is cut to 12 and -2.9 to -2, yet the text "12.7"
        // gives 0, because the strict reader takes no text with a nonzero fraction. Numbers beyond
        // the int64 range, such as 1e30, give 0 and are not clamped, while INT64_MAX itself comes
        // through whole.
        const Json v = Parsed(text);
        EXPECT_EQ(ClientLooseInt(&v), n) << text;
    }
    EXPECT_EQ(ClientLooseInt(nullptr), 0);
}

TEST(ClientValue, TextsRefuseListsObjectsAndNul) {
    const Json number = 12, flag = true, list = Parsed("[1]"), object = Parsed("{}");
    // The length 3 is needed: built from the literal alone, the string would end at the NUL and
    // hold just "a".
    const Json nul = Json(std::string("a\0b", 3));
    EXPECT_EQ(ClientText("remark", nullptr), "");
    EXPECT_EQ(ClientText("remark", &number), "12");
    EXPECT_EQ(ClientText("remark", &flag), "true");
    EXPECT_EQ(Refusal([&] { ClientText("remark", &list); }), "400 无效的remark参数");
    EXPECT_EQ(Refusal([&] { ClientText("remark", &object); }), "400 无效的remark参数");
    EXPECT_EQ(Refusal([&] { ClientText("remark", &nul); }), "400 remark不能包含空字符");

    // Read loosely, a value without text counts as empty; a NUL stays refused.
    EXPECT_EQ(ClientLooseText("remark", &list), "");
    EXPECT_EQ(ClientLooseText("remark", &object), "");
    EXPECT_EQ(ClientLooseText("remark", &number), "12");
    EXPECT_EQ(ClientLooseText("remark", nullptr), "");
    EXPECT_EQ(Refusal([&] { ClientLooseText("remark", &nul); }), "400 remark不能包含空字符");

    // The search goes down through nested objects and arrays and returns the name of the nearest
    // member that holds the NUL. For a text directly inside a list that is the list's own name,
    // "keywords" in the last case.
    EXPECT_EQ(FindNulMember(Parsed(R"({"data":{"name":"x","lines":[{"remark":"ok"}]}})")), std::nullopt);
    EXPECT_EQ(FindNulMember(Parsed(R"({"data":{"lines":[{"remark":"a\u0000b"}]}})")), "remark");
    EXPECT_EQ(FindNulMember(Parsed(R"({"filter":{"keywords":["x","\u0000"]}})")), "keywords");
}

// The width rule the money reader keeps is the one of the money columns: what it reads fits them,
// and the widest text it refuses does not.
TEST(ClientValue, MoneyWidthIsTheMoneyColumnsWidth) {
    struct Case {
        const char* plain;
        bool fits;
    };
    // decimal(18,2) leaves sixteen digits before the point, so a seventeenth fails. Leading zeros
    // take no width: "00009999999999999999" has twenty digits but only sixteen that count. The
    // length of the fraction is limited too: the tiny value with 22 decimals fits, the longer one
    // does not.
    const Case cases[] = {
        {"9999999999999999", true},          {"-9999999999999999", true},
        {"00009999999999999999", true},      {"12345678901234567", false},
        {"0.0000000000000000000001", true},  {"0.00000000000000000000001", false},
        {"1234567890123456.5", true},        {"0", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitsMoneyColumns(c.plain), c.fits) << c.plain;
        // As a JSON text the digits reach the reader exactly as written; a JSON number with this
        // many decimals would be held as a double.
        const Json text = Json(c.plain);
        EXPECT_EQ(ReadMoneyText(text).has_value(), c.fits) << c.plain;
    }
}

TEST(ClientValue, NumbersFlagsAndListsReadOneWayOrAreRefused) {
    struct Case {
        const char* json;
        const char* number;  // ClientNumber, or the refusal
        const char* flag;    // ClientFlag
        const char* texts;   // ClientTexts joined by "|"
    };
    // Each row reads one value in three ways. An empty text and null count as no value, so the
    // number takes the fallback 7 passed below, the flag is false and the list is empty. A single
    // text is split at blanks, "a b" giving a and b. A list may hold texts and numbers, but a list
    // or an object inside it refuses the whole value.
    const Case cases[] = {
        {"1", "1", "true", "1"},
        {"0", "0", "false", "0"},
        {"2.5", "2.5", "400 无效的k参数", "2.5"},
        {R"("1e3")", "1000", "400 无效的k参数", "1e3"},
        {R"(" 100")", "100", "400 无效的k参数", "100"},
        {R"("true")", "400 无效的k参数", "true", "true"},
        {R"("F")", "400 无效的k参数", "false", "F"},
        {R"("")", "7", "false", ""},
        {"true", "400 无效的k参数", "true", "400 无效的k参数"},
        {R"("abc")", "400 无效的k参数", "400 无效的k参数", "abc"},
        {R"("a b")", "400 无效的k参数", "400 无效的k参数", "a|b"},
        {R"(["a","b",3])", "400 无效的k参数", "400 无效的k参数", "a|b|3"},
        {"[1]", "400 无效的k参数", "400 无效的k参数", "1"},
        {R"([["a"]])", "400 无效的k参数", "400 无效的k参数", "400 无效的k参数"},
        {R"([{"id":"a"}])", "400 无效的k参数", "400 无效的k参数", "400 无效的k参数"},
        {"{}", "400 无效的k参数", "400 无效的k参数", "400 无效的k参数"},
        {R"(["a\u0000b"])", "400 无效的k参数", "400 无效的k参数", "400 k不能包含空字符"},
        {"null", "7", "false", ""},
    };
    // Lets one expected column hold either a value or a refusal: `f` runs inside Refusal, and
    // `out` is assigned only if it returns without throwing.
    const auto shown = [](auto f) {
        std::string out;
        const std::string refused = Refusal([&] { out = f(); });
        return refused == "(no error)" ? out : refused;
    };
    for (const Case& c : cases) {
        const Json v = Parsed(c.json);
        EXPECT_EQ(shown([&] {
                      const double n = ClientNumber("k", &v, 7);
                      return *DecimalText(n);
                  }),
                  c.number)
            << c.json;
        EXPECT_EQ(shown([&] { return std::string(ClientFlag("k", &v) ? "true" : "false"); }), c.flag) << c.json;
        EXPECT_EQ(shown([&] {
                      std::string joined;
                      for (const std::string& t : ClientTexts("k", &v))
                          joined += (joined.empty() ? "" : "|") + t;
                      return joined;
                  }),
                  c.texts)
            << c.json;
    }
    EXPECT_EQ(ClientNumber("k", nullptr, 3), 3);
    EXPECT_TRUE(ClientFlag("k", nullptr, true));
    // A list filter reads an empty object as no ids; an object that names something stays refused.
    const Json empty = Parsed("{}"), named = Parsed(R"({"id":"a"})"), listed = Parsed(R"(["a","b"])");
    EXPECT_TRUE(ClientFilterTexts("k", &empty).empty());
    EXPECT_EQ(Refusal([&] { ClientFilterTexts("k", &named); }), "400 无效的k参数");
    // For a list the filter reader must give the same texts as ClientTexts; the leniency is for
    // the empty object.
    EXPECT_EQ(ClientFilterTexts("k", &listed), ClientTexts("k", &listed));
}

// Codes that rows are keyed by: a code named again as the database compares keys (letter case and
// trailing blanks aside) is one code, the first kept; other codes keep their order.
TEST(ClientValue, KeyListsNameEachRecordOnce) {
    const auto keys = [](const char* json) {
        const Json v = Parsed(json);
        std::string joined;
        for (const std::string& t : ClientKeys("role_ids", &v))
            joined += (joined.empty() ? "" : "|") + t;
        return joined;
    };
    EXPECT_EQ(keys(R"(["C01","c01"])"), "C01");
    EXPECT_EQ(keys(R"(["C01","C01 "])"), "C01");
    EXPECT_EQ(keys(R"(["X1","X2","X1"])"), "X1|X2");
    // A leading blank does count, so " C01" and "C01" stay two codes. A plain text is split at
    // blanks before repeats are dropped: "U1 U1 u2" gives U1, U1, u2 and then U1 and u2.
    EXPECT_EQ(keys(R"([" C01","C01"])"), " C01|C01");
    EXPECT_EQ(keys(R"("U1 U1 u2")"), "U1|u2");
    const Json obj = Parsed("{}");
    EXPECT_EQ(Refusal([&] { ClientKeys("role_ids", &obj); }), "400 无效的role_ids参数");
}

// Lines and pay ways are lists of objects: a member that is no object is refused, never left out.
TEST(ClientValue, ObjectListsRefuseMembersThatAreNoObjects) {
    const Json lines = Parsed(R"([{"goods_id":"A"},{}])");
    // An empty object is still an object, so it counts as a line.
    EXPECT_EQ(ClientObjects("detail", &lines).size(), 2u);
    EXPECT_TRUE(ClientObjects("detail", nullptr).empty());
    // One wrong member refuses the whole list, as in [{},[]], where only the second is no object.
    // A lone {} is refused as well and not taken as a list of one.
    for (const char* bad : {"[1]", R"(["x"])", R"([{},[]])", "{}", R"("x")", "true"}) {
        const Json v = Parsed(bad);
        EXPECT_EQ(Refusal([&] { ClientObjects("detail", &v); }), "400 无效的detail参数") << bad;
    }
    const Json empty = Parsed("[]"), one = Parsed("[{}]"), text = Parsed(R"("x")");
    // This check answers without throwing: an absent member and a value that is no list give
    // false, just as an empty list does.
    EXPECT_FALSE(IsNonEmptyList(nullptr));
    EXPECT_FALSE(IsNonEmptyList(&empty));
    EXPECT_FALSE(IsNonEmptyList(&text));
    EXPECT_TRUE(IsNonEmptyList(&one));
}

// A date member's JSON number is the yyyymmdd it spells; a value of another kind is no date.
TEST(ClientValue, DateMembersReadNumbersAsTheDayTheySpell) {
    struct Case {
        const char* json;
        const char* day;  // nullptr: refused
    };
    // A number is read by its digits, as the same text would be, so it meets the same calendar
    // check: 20240230 fails because February has no 30th, and 2024.5 spells no day. Null and the
    // empty text give an empty day, not a refusal.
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
    // Where ClientDay throws, the loose reader returns the zero time, for an impossible day as
    // well as for a value of the wrong kind.
    EXPECT_TRUE(LooseClientTime(Json(20240230)).IsZero());
    EXPECT_TRUE(LooseClientTime(Parsed("[1]")).IsZero());
}

}  // namespace
}  // namespace zucommon::util
