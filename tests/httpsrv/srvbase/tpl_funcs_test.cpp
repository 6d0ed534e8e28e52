/*
 * Checks the functions offered to print templates: amounts in Chinese capital numerals, padding by
 * different notions of width, integer arithmetic and blanking of empty values. The first tests
 * call the C++ functions directly. The others go through RenderText, so argument conversion and
 * error wrapping by the engine are tested along with the functions.
 */
#include "httpsrv/srvbase/tpl_funcs.h"

#include <gtest/gtest.h>

#include <string>

#include "zucommon/util/error.h"

namespace httpsrv::srvbase {
namespace {

struct CnyCase {
    double amount;
    const char* want;
};

// Digits are read in groups of four with 万 and 亿 between them, and a gap of zeros inside the
// number is written as one 零, as in 1001. The closing 整 appears when there are no fen: 0.5 ends
// with it, 0.05 does not.
TEST(ConvertNumToCny, WritesCapitalNumerals) {
    const CnyCase cases[] = {
        {0, "整"},
        {0.05, "伍分"},
        {0.5, "伍角整"},
        {1, "壹元整"},
        {10.5, "壹拾元伍角整"},
        {101, "壹佰零壹元整"},
        {1001.01, "壹仟零壹元零壹分"},
        {12345.67, "壹万贰仟叁佰肆拾伍元陆角柒分"},
        {1000000.3, "壹佰万元叁角整"},
        {100010000, "壹亿零壹万元整"},
        {100000000, "壹亿元整"},           // not 壹亿万元整
        {250000000000, "贰仟伍佰亿元整"},  // not 贰仟伍佰亿万元整
        {0.025, "贰分"},                   // 2.5 fen: the tie goes to the even fen
        {999999999999.99, "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {-10.5, "负壹拾元伍角整"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertNumToCny(c.amount), c.want) << c.amount;
}

// The limit is on digits counted in fen. The largest amount in the table above, 999999999999.99,
// has 14 of them. NaN has no digits to write and is refused as well.
TEST(ConvertNumToCny, RefusesAmountsItCannotWrite) {
    EXPECT_THROW(ConvertNumToCny(1e12), zucommon::util::Error);  // 15 digits of fen
    EXPECT_THROW(ConvertNumToCny(std::nan("")), zucommon::util::Error);
}

// The expected counts differ from the UTF-8 size, where each of these Chinese characters takes 3
// bytes. The full-width comma also counts as two, so the third text is 2 + 1 + 2 = 5.
TEST(GbkLength, CountsChineseAsTwoBytes) {
    EXPECT_EQ(GbkLength("abc"), 3u);
    EXPECT_EQ(GbkLength("商品"), 4u);
    EXPECT_EQ(GbkLength("商a，"), 5u);
    EXPECT_EQ(GbkLength("\xF0\x9F\x98\x80"), 1u);  // an emoji GBK cannot hold prints as one '?'
}

// Uses the default function table and kZero, so a member missing from the data reaches a function
// as nil.
std::string RenderText(const std::string& text, std::string_view data = "{}") {
    const auto& funcs = DefaultTplFuncMap();
    return Template::Parse("t", text, &funcs, MissingKey::kZero)->Execute(boost::json::parse(data));
}

// The first table below compares want with the whole output; the table of failures searches for it
// inside the message.
struct FuncCase {
    const char* text;
    const char* want;
};

TEST(TplFuncs, ComputeLikeThePrintLayoutsExpect) {
    // Inside the raw string the escapes are left for the JSON parser, so t really holds a newline
    // and two control characters when the unicode function sees it.
    const char* data =
        R"({"rows":[{},{},{}],"m":{"k":"v","n":12.5},"s":"x","dbzero":0,"fzero":0.0,"t":"a\nb\u0001\u0085"})";
    // The padding functions measure differently. For 商品, gbkPadRight2 8 counts 4 and adds four
    // spaces, while padCenter 8 counts 6 UTF-8 bytes and adds two. padRight counts characters, so
    // 商 padded to 3 gets two spaces. divideInt works from left to right and truncates: 100 / 3 / 2
    // is 33 / 2, or 16. divideInt2 turns 3.5 into 4 and -3.5 into -3. fixed2 gives 2.67 for 2.675
    // because the nearest double lies slightly below it. emptyZero blanks the literal 0 and the
    // text "0", but not zeros read from JSON.
    const FuncCase cases[] = {
        {"{{gbkPadRight2 8 \"商品\"}}|", "商品    |"},
        {"{{gbkPadLeft2 6 \"商\" \"a\"}}|", "   商a|"},
        {"{{gbkPadCenter2 7 \"ab\"}}|", "  ab   |"},
        {"{{gbkPadRight2 2 \"商品\"}}|", "商品|"},
        {"{{padCenter 8 \"商品\"}}|", " 商品 |"},
        {"{{left \"商品编码ABC\" 3}}", "商品编"},
        {"{{left \"abc\" 10}} {{right \"abc\" 10}} {{right \"商品编码\" 2}}", "abc abc 编码"},
        {"{{padLeft \"ab\" 5}}|{{padRight \"abc\" 1}}|{{padRight \"商\" 3}}|", "   ab|abc|商  |"},
        {"{{left 12.5 2}} {{padLeft 100 5}}", "12   100"},
        {"{{divideInt 7 2}} {{divideInt2 7 2}} {{divideInt2 -7 2}} {{divideInt 100 3 2}} {{divideInt}}",
         "3 4 -3 16 0"},
        {"{{addInt 1 2 3}} {{addInt}} {{multiInt 2 3}} {{multiInt}} {{addInt (arrayLen .rows) 1}}",
         "6 0 6 1 4"},
        {"{{fixed2 \"3.14159\"}} {{fixed2 .none}} {{fixed2 true}} {{fixed2 \"abc\"}} {{fixed2 2.675}} "
         "{{fixed2 1e6}}",
         "3.14 0.00 1.00 0.00 2.67 1000000.00"},
        {"{{arrayLen .rows}} {{arrayLen .s}} {{arrayLen .none}}", "3 0 0"},
        {"{{mapVal .m \"k\"}} {{mapValStr .m \"n\"}} {{mapVal .m \"no\"}} {{mapValStr .none \"k\"}}|",
         "v 12.5 <no value> |"},
        {"[{{emptyZero .none}}][{{emptyZero \"0\"}}][{{emptyZero 0}}][{{emptyZero .dbzero}}][{{emptyZero "
         ".fzero}}][{{emptyZero 5}}]",
         "[][][][0][0][5]"},
        {"[{{trim \"  a b  \"}}][{{empty .none}}][{{empty .s}}]", "[a b][][x]"},
        {"{{num2Cny \"1001.01\"}} {{num2Cny .m.n}}", "壹仟零壹元零壹分 壹拾贰元伍角整"},
        {"{{unicode .t}}", "a\\u000Ab\\u0001\\u0085"},
        {"{{.x}}|{{emptyZero .x}}|", "<no value>||"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderText(c.text, data), c.want) << c.text;
}

TEST(TplFuncs, ServerCountersBlankWithEmptyZero) {
    JsonObject data;
    // Stored unsigned, this zero counts as a Go int and is blanked. The signed dbzero in the table
    // above is printed as 0.
    data["count"] = std::uint64_t{0};
    const auto& funcs = DefaultTplFuncMap();
    EXPECT_EQ(Template::Parse("t", "[{{emptyZero .count}}]", &funcs)->Execute(data), "[]");
}

// The byte FF cannot occur in UTF-8 and becomes U+FFFD, the three bytes EF BF BD. The quote and
// the backslash pass through unchanged, so the result is not escaped as a JSON string.
TEST(TplFuncs, UnicodeReplacesBrokenBytes) {
    EXPECT_EQ(convertControlChars("a\xFF\"\\"), "a\xEF\xBF\xBD\"\\");
}

// A failing function stops the rendering with an Error that names the function. The rows cover bad
// values, bad argument types and a wrong number of arguments.
TEST(TplFuncs, FailuresEndTheRendering) {
    const FuncCase cases[] = {
        {"{{left \"abc\" -1}}", "error calling left: negative count -1"},
        {"{{num2Cny 1e15}}", "error calling num2Cny:"},
        {"{{trim 5}}", "error calling trim: wrong type for value; expected string; got int"},
        {"{{addInt \"a\"}}", "error calling addInt: wrong type for value; expected int; got string"},
        {"{{divideInt 1 0}}", "error calling divideInt: integer divide by zero"},
        {"{{mapVal .s \"k\"}}",
         "error calling mapVal: wrong type for value; expected map[string]interface {}"},
        {"{{left \"abc\"}}", "error calling left: wrong number of args for left: want 2 got 1"},
    };
    for (const auto& c : cases) {
        try {
            RenderText(c.text, R"({"s":"x"})");
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << c.text << " did not fail";
        } catch (const zucommon::util::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.want), std::string::npos) << e.what();
        }
    }
}

// The caller owns the returned map and may change it; erasing an entry must not affect the next
// call. The size is fixed here, so adding or removing a function means updating this number.
TEST(TplFuncs, TableIsFreshOnEachCall) {
    FuncMap mine = GetTplFuncMap();
    EXPECT_EQ(mine.size(), 21u);
    mine.erase("left");
    EXPECT_EQ(GetTplFuncMap().count("left"), 1u);
}

}  // namespace
}  // namespace httpsrv::srvbase
