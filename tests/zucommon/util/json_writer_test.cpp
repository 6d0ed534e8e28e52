/*
 * Pins the exact text that values become as JSON, since one number or string can be written in
 * several valid ways. Doubles go straight through AppendJsonDouble, the other tests through
 * ToJson.
 */
#include "zucommon/util/json_writer.h"

#include <gtest/gtest.h>

namespace zucommon::util {
namespace {

struct DoubleCase {
    double value;
    const char* text;
};

TEST(JsonWriter, WritesDoublesLikeTheClientsExpect) {
    // Among these, 1e-6 and 1e20 are still written in plain digits, while 1e-7 and 1e21 take an
    // exponent, with its sign but no leading zeros.
    const DoubleCase cases[] = {
        {12.34, "12.34"},  {12.3400, "12.34"}, {1e21, "1e+21"},   {1e20, "100000000000000000000"},
        {1e-6, "0.000001"}, {1e-7, "1e-7"},    {-2.5e-9, "-2.5e-9"}, {1000000, "1000000"},
        {0.1 + 0.2, "0.30000000000000004"}, {123456789.125, "123456789.125"}, {0.0, "0"}, {1.5e300, "1.5e+300"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonDouble(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
    }
}

TEST(JsonWriter, EscapesHtmlSeparatorsControlsAndBadUtf8) {
    EXPECT_EQ(ToJson(Json("<a&b>")), R"("\u003ca\u0026b\u003e")");
    EXPECT_EQ(ToJson(Json("q\"\\\n\t\x01")), R"("q\"\\\n\t\u0001")");
    EXPECT_EQ(ToJson(Json("\xE2\x80\xA8\xE2\x80\xA9")), R"("\u2028\u2029")");
    // The literal is split because \xFF followed by b would be read as one longer hex escape.
    EXPECT_EQ(ToJson(Json("a\xFF" "b\xC3")), R"("a\ufffdb\ufffd")");
    EXPECT_EQ(ToJson(Json("商品")), "\"商品\"");
    EXPECT_EQ(ToJson(Json("\xED\xA0\x80")), R"("\ufffd\ufffd\ufffd")");  // encoded surrogate
}

TEST(JsonWriter, KeepsObjectOrderUnlessSorted) {
    JsonObject o;
    o["errcode"] = 0;
    o["data"] = "pong";
    EXPECT_EQ(ToJson(o), R"({"errcode":0,"data":"pong"})");
    SortKeys(o);
    EXPECT_EQ(ToJson(o), R"({"data":"pong","errcode":0})");
    // This is 2^53 + 1, which no double holds, so the integer must not pass through one.
    EXPECT_EQ(ToJson(Json(std::int64_t{9007199254740993})), "9007199254740993");
    EXPECT_EQ(ToJson(boost::json::parse(R"([null,true,{"a":[]}])")), R"([null,true,{"a":[]}])");
}

}  // namespace
}  // namespace zucommon::util
