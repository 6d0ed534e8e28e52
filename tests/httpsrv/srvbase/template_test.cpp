/*
 * Runs small templates against literal JSON and compares the output, or the error text, with what
 * Go's text/template gives. Render parses and executes in one step, and ErrorOf wraps it to turn a
 * thrown Error into a string. Two parameterised suites feed their tables through these helpers,
 * one for output and one for messages. The remaining tests cover what a row of text cannot
 * express: missing-key modes, integer types stored in the data, the state of the output string
 * after a failure, and caller functions.
 */
#include "httpsrv/srvbase/template.h"

#include <gtest/gtest.h>

#include <string>

#include "zucommon/util/error.h"

namespace httpsrv::srvbase {
namespace {

// Parses afresh on each call under the name "t", which is why the messages expected further down
// read "template: t:...". The null function table leaves the templates with the engine's own
// functions only. The data must be valid JSON, because it is parsed here as well.
std::string Render(const std::string& text, std::string_view data = "{}",
                   MissingKey missing_key = MissingKey::kDefault) {
    const auto tpl = Template::Parse("t", text, nullptr, missing_key);
    return tpl->Execute(boost::json::parse(data));
}

// Parse errors and execution errors leave through the same catch, so a case need not say at which
// stage it fails. An exception of another type is not caught and fails the test.
std::string ErrorOf(const std::string& text, std::string_view data = "{}",
                    MissingKey missing_key = MissingKey::kDefault) {
    try {
        Render(text, data, missing_key);
    } catch (const zucommon::util::Error& e) {
        return e.what();
    }
    // None of the expected messages occurs in this text, so a case that wrongly succeeds still
    // fails its check and prints this as the reason.
    return "(no error)";
}

// One row of the output table. The name becomes part of the gtest test name, so it must be unique
// within the table and use only letters, digits and underscores.
struct LanguageCase {
    const char* name;
    const char* text;
    const char* data;
    const char* want;
};

class Language : public testing::TestWithParam<LanguageCase> {};

// Compares the whole output, so a stray space or newline fails a row. The template text is printed
// with a failure because several rows check many expressions at once.
TEST_P(Language, RendersLikeGoTemplates) {
    const auto& c = GetParam();
    EXPECT_EQ(Render(c.text, c.data), c.want) << c.text;
}

// Some rows turn on one detail. "{{-3}}" is the number -3, since a trim dash needs a space after
// it. In VariableAssignment "=" changes the outer $n, so the last element, 3, survives the loop.
// BreakAndContinue skips 1, prints 2 and stops at 3, giving "2". len counts UTF-8 bytes, so two
// Chinese characters give 6. or and and return one of their operands, not a boolean: "and 1 0" is
// 0. "%05.1f" of 2.25 is an exact tie and goes to the even digit, 002.2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Language,
    testing::Values(
        LanguageCase{"TrimBothSides", "a  \n {{- .x -}} \n  b", R"({"x":1})", "a1b"},
        LanguageCase{"TrimNeedsSpaceAfterDash", "{{-3}}|{{ -3 }}", "{}", "-3|-3"},
        LanguageCase{"TrimAroundRangeLines", "[\n{{- range .l}}\n  {{.}},\n{{- end}}\n]", R"({"l":[1,2]})",
                     "[\n  1,\n  2,\n]"},
        LanguageCase{"Comments", "a{{/* one */}}b {{- /* two */ -}} c", "{}", "abc"},
        LanguageCase{"NumbersPrintAsGoPrintsThem",
                     "{{.f}} {{.g}} {{.i}} {{.n}} {{.tiny}} {{1e3}} {{0x10}} {{1.0}}",
                     R"({"f":1000000.0,"g":12.5,"i":1000000,"n":-0.5,"tiny":0.00001})",
                     "1e+06 12.5 1000000 -0.5 1e-05 1000 16 1"},
        LanguageCase{"ObjectsAndListsAsPercentV", "{{.}}", R"({"b":[1,"x",null,2.5],"a":true})",
                     "map[a:true b:[1 x <nil> 2.5]]"},
        LanguageCase{"MissingAndNullPrintNoValue", "{{.x}}|{{.n}}|{{.a.b}}", R"({"n":null})",
                     "<no value>|<no value>|<no value>"},
        LanguageCase{"RangeMapInKeyOrder", "{{range $k, $v := .}}{{$k}}={{$v}};{{end}}",
                     R"({"b":2,"a":1,"c":3})", "a=1;b=2;c=3;"},
        LanguageCase{"RangeElse", "{{range .l}}x{{else}}empty{{end}}{{range .none}}x{{else}}!{{end}}",
                     R"({"l":[]})", "empty!"},
        LanguageCase{
            "NestedRangeWithRootAndVariables",
            "{{range $i, $g := .groups}}{{range .rows}}{{$.title}}-{{$i}}-{{$g.name}}-{{.}};{{end}}{{end}}",
            R"({"title":"T","groups":[{"name":"A","rows":[1,2]},{"name":"B","rows":[3]}]})",
            "T-0-A-1;T-0-A-2;T-1-B-3;"},
        LanguageCase{"ElseIfChain", "{{if .a}}A{{else if .b}}B{{else}}C{{end}}{{if .z}}{{else}}D{{end}}",
                     R"({"b":[0]})", "BD"},
        LanguageCase{"WithSetsDot", "{{with .x}}{{.y}}{{$.z}}{{end}}{{with .none}}?{{else}}none{{end}}",
                     R"({"x":{"y":5},"z":"!"})", "5!none"},
        LanguageCase{"VariableAssignment", "{{$n := 0}}{{range .l}}{{$n = .}}{{end}}{{$n}}",
                     R"({"l":[1,2,3]})", "3"},
        LanguageCase{
            "DefineTemplateBlock",
            R"({{define "row"}}[{{.}}]{{end}}{{range .l}}{{template "row" .}}{{end}}{{block "b" .x}}<{{.}}>{{end}})",
            R"({"l":[1,2],"x":"y"})", "[1][2]<y>"},
        LanguageCase{"TemplateWithoutArgumentHasNoDot", R"({{define "x"}}{{.}}{{end}}{{template "x"}})", "{}",
                     "<no value>"},
        LanguageCase{"BreakAndContinue",
                     "{{range .l}}{{if eq . 3}}{{break}}{{end}}{{if eq . 1}}{{continue}}{{end}}{{.}}{{end}}",
                     R"({"l":[1,2,3,4]})", "2"},
        LanguageCase{"IndexObjectsAndLists",
                     R"({{index .m "k"}} {{index .a 1}} {{index .g 0 "n"}} {{index .m "no"}})",
                     R"({"m":{"k":"v"},"a":[10,20],"g":[{"n":"z"}]})", "v 20 z <no value>"},
        LanguageCase{"LenAndSlice", R"({{len .a}} {{len "商品"}} {{slice .a 1}} {{slice "abcdef" 1 3}})",
                     R"({"a":[10,20]})", "2 6 [20] bc"},
        LanguageCase{"AndOrReturnValues", R"({{or .x "def"}} {{and 1 0}} {{and 1 "y"}} {{not .x}})", "{}",
                     "def 0 y true"},
        LanguageCase{
            "MixedNumberComparisons",
            R"({{eq .i 1}} {{eq .f 1}} {{eq .i 1.0}} {{lt .f 2}} {{gt .big .i}} {{eq .s "a" "b"}} {{ne .i 2}} {{le 2 2.5}} {{eq .x nil}})",
            R"({"i":1,"f":1.0,"s":"b","big":1e300})", "true true true true true true true true true"},
        LanguageCase{
            "PrintfVerbs",
            R"({{printf "%v|%s|%d|%f|%.2f|%5d|%-5s|%q|%x|%X|%t|%%|%05.1f|%+d|%3.1s|%v" 1.5 "s" 7 2.5 3.14159 42 "ab" "q" 255 "hi" true 2.25 3 "xyz" .o}})",
            R"({"o":{"b":1,"a":[2]}})",
            R"(1.5|s|7|2.500000|3.14|   42|ab   |"q"|ff|6869|true|%|002.2|+3|  x|map[a:[2] b:1])"},
        LanguageCase{
            "PrintfMismatches",
            R"({{printf "%d %d" 1}}|{{printf "%d" "x"}}|{{printf "%d" .f}}|{{printf "x" 1}}|{{printf "%s" .none}}|{{printf "%d" .i}})",
            R"({"f":2.5,"i":12})",
            "1 %!d(MISSING)|%!d(string=x)|%!d(float64=2.5)|x%!(EXTRA int=1)|%!s(<nil>)|12"},
        LanguageCase{"PrintAndPrintln", R"({{print 1 2 "a" 3 .none}}|{{println 1 "a"}})", "{}",
                     "1 2a3 <nil>|1 a\n"},
        LanguageCase{
            "Escapers",
            R"({{html "<a href='x'>&"}}|{{js "it's <b>"}}|{{urlquery "a b&c/商"}}|{{html .none}})", "{}",
            "&lt;a href=&#39;x&#39;&gt;&amp;|it\\'s \\u003Cb\\u003E|a+b%26c%2F%E5%95%86|&lt;no value&gt;"},
        LanguageCase{"Pipelines", R"({{.s | printf "%s!"}} {{"x" | printf "%s-%s" "y"}} {{(index .g 0).n}})",
                     R"({"s":"b","g":[{"n":"z"}]})", "b! y-x z"},
        LanguageCase{"Literals", "{{`a\\n`}}{{\"\\t\\u4e2d\"}}{{'a'}}{{true}}", "{}", "a\\n\t中97true"},
        LanguageCase{"ChineseFieldNames", "{{.商品.名称}}", R"({"商品":{"名称":"衣"}})", "衣"},
        LanguageCase{"RangeOverInteger", "{{range 3}}{{.}}{{end}}", "{}", "012"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

TEST(Template, MissingKeyOptions) {
    EXPECT_EQ(Render("{{.x}}|{{printf \"%v\" .x}}", "{}", MissingKey::kZero), "<no value>|<nil>");
    EXPECT_EQ(Render("{{.a.b}}", "{}", MissingKey::kDefault), "<no value>");
    // Go: the zero value of a missing member is a nil interface, and a field of it is an error.
    EXPECT_NE(ErrorOf("{{.a.b}}", "{}", MissingKey::kZero).find("nil pointer evaluating interface {}.b"),
              std::string::npos);
    // kError fails at the first absent key, even where the value would only be printed.
    EXPECT_NE(ErrorOf("{{.x}}", "{}", MissingKey::kError).find(R"(map has no entry for key "x")"),
              std::string::npos);
}

// The verb %T shows which Go type a value passes for. That depends on how the JSON number is
// stored, not on its size: both members hold 3, yet one reports int and the other int64.
TEST(Template, ServerIntegersAreGoInts) {
    // Unsigned JSON integers are what the server counted itself.
    JsonObject data;
    // The explicit type matters. A plain 3 would be stored as a signed integer and report int64,
    // like the member below.
    data["n"] = std::uint64_t{3};
    data["db"] = std::int64_t{3};
    const auto tpl = Template::Parse("t", R"({{printf "%T %T %T" .n .db 1}})");
    EXPECT_EQ(tpl->Execute(data), "int int64 int");
}

struct ErrorCase {
    const char* name;
    const char* text;
    const char* data;
    const char* want;  // the whole message, or a part of it
};

// Has its own fixture name so that its rows run under a separate suite and may reuse names from
// the output table.
class Errors : public testing::TestWithParam<ErrorCase> {};

// The message is searched for the expected part, so a row can leave out the position when it is
// not the point. Every message must also carry the common prefix.
TEST_P(Errors, AreClearAndNameTheTemplate) {
    const auto& c = GetParam();
    const std::string message = ErrorOf(c.text, c.data);
    EXPECT_NE(message.find(c.want), std::string::npos) << message;
    // rfind starting at position 0 can match only at the very beginning, which makes this a prefix
    // test. It also rejects the "(no error)" text.
    EXPECT_EQ(message.rfind("template: ", 0), 0u) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Errors,
    testing::Values(
        ErrorCase{"UnclosedAction", "ok\n{{.x", "{}", "template: t:2: unclosed action"},
        ErrorCase{"UnclosedActionOverLines", "{{.x\n\n", "{}",
                  "template: t:3: unclosed action started at t:1"},
        ErrorCase{"UnknownFunction", "a\nb\n{{foo 1}}", "{}", R"(template: t:3: function "foo" not defined)"},
        ErrorCase{"MissingEnd", "{{if .x}}a", "{}", "template: t:1: unexpected EOF"},
        ErrorCase{"StrayEnd", "{{end}}", "{}", "template: t:1: unexpected {{end}}"},
        ErrorCase{"UndefinedVariable", "{{$x}}", "{}", R"(undefined variable "$x")"},
        ErrorCase{"VariableOutOfScope", "{{if 1}}{{$y := 1}}{{end}}{{$y}}", "{}",
                  R"(undefined variable "$y")"},
        ErrorCase{"BreakOutsideRange", "{{break}}", "{}", "{{break}} outside {{range}}"},
        ErrorCase{"UnclosedComment", "{{/* x }}", "{}", "unclosed comment"},
        ErrorCase{"ConstantInPipeline", "{{.x | 1}}", "{}", "non executable command in pipeline stage 2"},
        ErrorCase{"UnterminatedString", R"({{"abc}})", "{}", "unterminated quoted string"},
        ErrorCase{"BadCharacter", "{{.x=1}}", "{}", "bad character U+003D '='"},
        ErrorCase{"DefinedTwice", R"({{define "a"}}1{{end}}{{define "a"}}2{{end}})", "{}",
                  R"(multiple definition of template "a")"},
        ErrorCase{"DefineInsideIf", R"({{if 1}}{{define "a"}}{{end}}{{end}})", "{}",
                  "unexpected <define> in command"},
        ErrorCase{"EmptyAction", "{{}}", "{}", "missing value for command"},
        ErrorCase{"DeepNesting",
                  "{{((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                  "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                  "(((((((((((((((((((((((((((((((((((((((((((((((((1",
                  "{}", "max nesting depth exceeded"},
        ErrorCase{"CallsUndefinedTemplate", R"({{template "nope"}})", "{}", R"(template "nope" not defined)"},
        ErrorCase{
            "IndexOutOfRange", "{{index .a 5}}", R"({"a":[1]})",
            R"(template: t:1:2: executing "t" at <index .a 5>: error calling index: index out of range: 5)"},
        ErrorCase{"CompareTextWithNumber", "{{eq .s 1}}", R"({"s":"a"})",
                  "error calling eq: incompatible types for comparison"},
        ErrorCase{"FieldOfText", "{{.s.x}}", R"({"s":"a"})", "can't evaluate field x in type string"},
        ErrorCase{"FieldOfNull", "{{range .l}}{{.x}}{{end}}", R"({"l":[null]})",
                  "nil pointer evaluating interface {}.x"},
        ErrorCase{"LenOfNumber", "{{len 3}}", "{}", "error calling len: len of type int"},
        ErrorCase{"EndlessRecursion", R"({{define "r"}}{{template "r" .}}{{end}}{{template "r" .}})", "{}",
                  "exceeded maximum template depth (256)"},
        ErrorCase{"RangeOverText", "{{range .s}}{{end}}", R"({"s":"abc"})", "range can't iterate over abc"},
        ErrorCase{"NilCommand", "{{nil}}", "{}", "nil is not a command"},
        ErrorCase{"FieldWithArguments", "{{.x 1}}", R"({"x":1})", "x is not a method but has arguments"},
        ErrorCase{"PrintfWithoutFormat", "{{printf 1}}", "{}", "expected string; got int"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// The text "before " comes ahead of the failing index, so a renderer that wrote straight into the
// caller's string would leave it there. Output may reach the string only once the whole execution
// has succeeded.
TEST(Template, FailedExecutionWritesNothing) {
    const auto tpl = Template::Parse("t", "before {{index .a 9}} after");
    // Starting with content also catches an implementation that clears the string before it
    // begins.
    std::string out = "kept";
    EXPECT_THROW(tpl->Execute(out, boost::json::parse(R"({"a":[]})")), zucommon::util::Error);
    EXPECT_EQ(out, "kept");
}

// Naming a template runs that definition alone: the result is "hi!" without the word "main" from
// the top-level text. The function table is given when parsing, because an unknown function name
// is already a parse error.
TEST(Template, ExecutesNamedTemplatesAndCallerFunctions) {
    FuncMap funcs;
    // The arguments arrive evaluated and in order. This function reads the first one as text, so
    // the template must call it with one string.
    funcs["shout"] = [](std::span<const Value> args) {
        return Value::String(std::string(args[0].GetString()) + "!");
    };
    const auto tpl = Template::Parse("main", R"({{define "part"}}{{shout .}}{{end}}main)", &funcs);
    std::string out;
    tpl->Execute(out, Json("hi"), "part");
    EXPECT_EQ(out, "hi!");
    EXPECT_TRUE(tpl->Has("part"));
    // A name that was never defined throws; it does not fall back to the main template.
    EXPECT_THROW(tpl->Execute(out, Json(), "none"), zucommon::util::Error);
}

}  // namespace
}  // namespace httpsrv::srvbase
