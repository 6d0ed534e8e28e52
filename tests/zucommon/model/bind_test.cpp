/*
 * Tests how JSON request bodies become typed records, and how records become JSON again. BindBody
 * parses the text, matches keys to members and checks required ones; a failure carries a short
 * Chinese message for the client and a detailed one for the log. The refusal tests compare both
 * halves through BindFailure, and the accepting tests look at the bound members. The remaining
 * tests cover ToJson for widget records and ReadRow, which fills a record from a database row by
 * column name.
 */
#include "zucommon/model/bind.h"

#include <gtest/gtest.h>

#include "zucommon/model/request.h"
#include "zucommon/model/rows.h"
#include "zucommon/model/ui.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace zucommon::model {
namespace {

// The text of the BindError that binding `body` into T throws; empty when it binds.
template <class T>
std::string BindFailure(std::string_view body) {
    // Only BindError is turned into text; an exception of another type escapes and fails the
    // calling test. The two halves are joined by " | ", and the bar is absent when there is no
    // detail.
    try {
        T out;
        BindBody(body, out);
        return {};
    } catch (const util::BindError& e) {
        // What the client is told, then what only the log keeps.
        return e.detail().empty() ? std::string(e.what()) : std::string(e.what()) + " | " + e.detail();
    }
}

// One refused body and the text it must produce. Since bind is a plain function pointer, rows for
// different record types can share one table, each naming its own BindFailure instantiation.
struct Refusal {
    const char* name;
    std::string (*bind)(std::string_view);
    const char* body;
    const char* message;  // the whole text, or its beginning when it ends in "..."
};

TEST(Binder, RefusesBodiesOverTheValueAndDepthBudget) {
    // The loop writes kMaxBodyValues zeros and the line after it one more, so the list is just
    // over the budget.
    std::string many = "[";
    for (size_t i = 0; i < kMaxBodyValues; ++i)
        many += "0,";
    many += "0]";
    EXPECT_EQ(BindFailure<IDData>(many), "无效的请求 | invalid JSON: more than 500000 values");
    // Commas inside texts are no values.
    EXPECT_EQ(BindFailure<IDData>(R"({"id":")" + std::string(kMaxBodyValues + 10, ',') + R"("})"), "");
    // One bracket more than the permitted depth, closed properly, so that the nesting is the only
    // thing to refuse.
    const std::string deep = std::string(kMaxBodyDepth + 1, '[') + std::string(kMaxBodyDepth + 1, ']');
    EXPECT_TRUE(BindFailure<IDData>(deep).starts_with("无效的请求 | invalid JSON: "))
        << BindFailure<IDData>(deep);
}

TEST(Binder, RefusesInItsOwnWordsAndKeepsTheDecoderTextForTheLog) {
    // A required text counts as missing when it is absent or "", and a required object when it is
    // null; an empty list or object satisfies the rule. When several are missing, as in
    // AllMissingInRecordOrder, the client hears of the first alone while the log lists them one
    // per line. For a wrong type inside a nested record, the client sees the inner key "order" and
    // the log names the inner record. OutOfIntRange uses 4294967296, which is 2 to the power 32
    // and would become 0 if cut to 32 bits.
    const Refusal cases[] = {
        {"IdMissing", BindFailure<IDData>, "{}",
         "缺少id参数 | Key: 'IDData.ID' Error:Field validation for 'ID' failed on the 'required' tag"},
        {"IdEmpty", BindFailure<IDData>, R"({"id":""})",
         "缺少id参数 | Key: 'IDData.ID' Error:Field validation for 'ID' failed on the 'required' tag"},
        {"StateIdEmpty", BindFailure<SetState>, R"({"id":"","state":1})",
         "缺少id参数 | Key: 'SetState.ID' Error:Field validation for 'ID' failed on the 'required' tag"},
        {"PrintIdEmpty", BindFailure<PrintData>, R"({"id":""})",
         "缺少id参数 | Key: 'PrintData.ID' Error:Field validation for 'ID' failed on the 'required' tag"},
        {"AddWithoutFields", BindFailure<AddData>, R"({"data":{}})",
         "缺少fields参数 | Key: 'AddData.Fields' Error:Field validation for 'Fields' failed on the "
         "'required' tag"},
        {"AddDataNull", BindFailure<AddData>, R"({"fields":[],"data":null})",
         "缺少data参数 | Key: 'AddData.Data' Error:Field validation for 'Data' failed on the 'required' tag"},
        {"AllMissingInRecordOrder", BindFailure<OpenApiRequest>, R"({"account_id":"a"})",
         "缺少ticket参数 | Key: 'OpenApiRequest.Ticket' Error:Field validation for 'Ticket' failed on the "
         "'required' tag\n"
         "Key: 'OpenApiRequest.Timestamp' Error:Field validation for 'Timestamp' failed on the 'required' "
         "tag\n"
         "Key: 'OpenApiRequest.Appkey' Error:Field validation for 'Appkey' failed on the 'required' tag"},
        {"NumberForText", BindFailure<IDData>, R"({"id":5})",
         "无效的id参数 | json: cannot unmarshal number into field IDData.id of type string"},
        {"TextForNumber", BindFailure<RptQueryInput>, R"({"offset":"5"})",
         "无效的offset参数 | json: cannot unmarshal string into field RptQueryInput.offset of type int64"},
        {"Fraction", BindFailure<RptQueryInput>, R"({"limit":1.5})",
         "无效的limit参数 | json: cannot unmarshal number into field RptQueryInput.limit of type int64"},
        {"ObjectForList", BindFailure<AddData>, R"({"fields":{},"data":{}})",
         "无效的fields参数 | json: cannot unmarshal object into field AddData.fields of type array"},
        {"NestedOrderby", BindFailure<RptQueryInput>, R"({"orderby":[{"field":"a","order":"asc"}]})",
         "无效的order参数 | json: cannot unmarshal string into field RptQueryInputOrderby.order of type int"},
        {"BoolMapValue", BindFailure<RptQueryInput>, R"({"rawoutfields":{"a":1}})",
         "无效的rawoutfields参数 | json: cannot unmarshal number into field RptQueryInput.rawoutfields of "
         "type bool"},
        {"NotAnObject", BindFailure<GetData>, "[1]",
         "无效的请求 | json: cannot unmarshal array into value of type GetData"},
        {"Empty", BindFailure<GetData>, "  ", "无效的请求 | invalid JSON: empty body"},
        {"Broken", BindFailure<GetData>, R"({"id":)", "无效的请求 | invalid JSON: ..."},
        {"TrailingAfterBrokenValue", BindFailure<GetData>, R"({"id":"a" x})",
         "无效的请求 | invalid JSON: ..."},
        {"OutOfIntRange", BindFailure<SetState>, R"({"id":"a","state":4294967296})",
         "无效的state参数 | json: cannot unmarshal number into field SetState.state of type int"},
    };
    for (const auto& c : cases) {
        const std::string got = c.bind(c.body);
        const std::string_view want = c.message;
        // A trailing "..." marks a prefix; its three characters are cut off before comparing. It
        // serves the rows whose remaining text comes from the JSON parser.
        if (want.ends_with("...")) {
            EXPECT_TRUE(got.starts_with(want.substr(0, want.size() - 3))) << c.name << ": " << got;
        } else {
            EXPECT_EQ(got, want) << c.name;
        }
    }
}

TEST(Binder, AcceptsWhatThePartsCallValid) {
    EXPECT_EQ(BindFailure<AddData>(R"({"fields":[],"data":{}})"), "");
    // SetData accepts an empty id, unlike IDData and SetState, so callers that need one have to
    // check it themselves.
    EXPECT_EQ(BindFailure<SetData>(R"({"id":"","fields":[],"data":{}})"), "");
    // A body of null binds without complaint for a record that has no required member.
    EXPECT_EQ(BindFailure<GetData>("null"), "");
    EXPECT_EQ(BindFailure<IDData>(R"({"id":"a","unknown":[1,{"x":2}]})"), "");
    // What follows the first complete value is not read.
    for (const char* body : {R"({"id":"a"} x)", R"({"id":"a"}{"id":"b"})", "{\"id\":\"a\"}\n\n"}) {
        IDData id;
        BindBody(body, id);
        EXPECT_EQ(id.ID, "a") << body;
    }
    // A bare number is a complete value too: parsing stops after 12 and leaves the x unread.
    EXPECT_EQ(ParseRequestBody("12 x"), Json(12));
    EXPECT_EQ(ParseRequestBody("12"), Json(12));
}

TEST(Binder, MatchesKeysCaseInsensitivelyAndKeepsTheLast) {
    IDData id;
    // Both spellings lead to the same member, so the later one overwrites the earlier. The second
    // call reuses the record and replaces its old value.
    BindBody(R"({"ID":"first","Id":"second"})", id);
    EXPECT_EQ(id.ID, "second");
    BindBody(R"({"id":"a","id":"b"})", id);
    EXPECT_EQ(id.ID, "b");

    RptQueryInput in;
    // Keys match in mixed case at the top level and inside the orderby entries. A null inside a
    // typed container becomes the zero value of its element: "" in outfields, false in
    // rawoutfields. It is not dropped, so the list keeps its length and positions.
    BindBody(R"({"RptTag":"t1","OFFSET":20,"Limit":5,"reset":true,"One_Filter":true,"outfields":["a",null],
                 "orderby":[{"Field":"code","order":-1}],"rawoutfields":{"x":true,"y":null}})",
             in);
    EXPECT_EQ(in.RptTag, "t1");
    EXPECT_EQ(in.Offset, 20);
    EXPECT_EQ(in.Limit, 5);
    EXPECT_TRUE(in.Reset);
    EXPECT_TRUE(in.OneFilter);
    EXPECT_EQ(in.OutFields, (std::vector<std::string>{"a", ""}));
    ASSERT_EQ(in.Orderby.size(), 1u);
    EXPECT_EQ(in.Orderby[0].Field, "code");
    EXPECT_EQ(in.Orderby[0].Order, -1);
    EXPECT_EQ(in.RawOutFields, (std::map<std::string, bool>{{"x", true}, {"y", false}}));
}

// Members of free form have no declared type to steer the number, so 5 arrives as 5.0, at whatever
// depth it sits. Code that reads them has to expect a double, even for whole numbers. A null entry
// in detail becomes an empty object and still counts as an entry.
TEST(Binder, LooseMembersCarryNumbersAsDoubles) {
    AddData add;
    BindBody(R"({"fields":["qty",7],"data":{"qty":5,"name":"x","nested":[1,{"n":2}]},
                 "detail":[{"q":3},null],"extra":{"force":1}})",
             add);
    EXPECT_TRUE(add.Data.at("qty").is_double());
    EXPECT_EQ(add.Data.at("qty").get_double(), 5.0);
    EXPECT_TRUE(add.Data.at("name").is_string());
    EXPECT_TRUE(add.Data.at("nested").at(1).at("n").is_double());
    EXPECT_TRUE(add.Fields.at(1).is_double());
    ASSERT_EQ(add.Detail.size(), 2u);
    EXPECT_TRUE(add.Detail[0].at("q").is_double());
    EXPECT_TRUE(add.Detail[1].empty());
    EXPECT_EQ(util::ToJson(add.Extra), R"({"force":1})");  // 1.0 is written as 1

    OpenApiRequest open;
    // The absent account_id is not required, and ToJson still writes it, as an empty text.
    BindBody(R"({"ticket":"t","timestamp":"1","appkey":"k","request":{"id":12}})", open);
    EXPECT_TRUE(open.Request.at("id").is_double());
    EXPECT_EQ(util::ToJson(ToJson(open)),
              R"({"ticket":"t","timestamp":"1","appkey":"k","account_id":"","request":{"id":12}})");

    // Records bound from a loose object take whole doubles as integers.
    DateRangeResult range;
    // Here the source is a value already in memory, where 9.0 is a double; it binds to the integer
    // member because it has no fraction.
    BindRecord(Json(JsonObject{{"dtype", 9.0}, {"start", "2024-01-01"}}), range);
    EXPECT_EQ(range.Dtype, 9);
    EXPECT_EQ(range.Start, "2024-01-01");
}

TEST(Binder, PrintTypeAbsentDiffersFromZero) {
    // PrintType is optional, so that a request which says 0 can be told from one which says
    // nothing; a plain integer would be 0 in both cases.
    PrintData absent, zero;
    BindBody(R"({"id":"b1"})", absent);
    BindBody(R"({"id":"b1","print_type":0})", zero);
    EXPECT_FALSE(absent.PrintType.has_value());
    ASSERT_TRUE(zero.PrintType.has_value());
    EXPECT_EQ(*zero.PrintType, 0);
}

TEST(UiRecords, LeaveOutEmptyStarredKeys) {
    FilterWidget w;
    w.ID = "base";
    w.Name = "常用";
    w.WidgetName = "FilterCustomWidget";
    // Empty texts, zeros and false values are written, whereas widget_items, ev and
    // keywords_filter_fields are left out while they are empty.
    EXPECT_EQ(util::ToJson(ToJson(w)),
              R"({"id":"base","name":"常用","keywords_filter":false,"value_field":"","query_api":"",)"
              R"("query_count":0,"auto_query":false,"item_ui":"","widget_name":"FilterCustomWidget",)"
              R"("add_ev_when_ek":false})");

    WidgetItem item;
    item.ID = "date";
    item.Type = "MySelectDateRangeField";
    item.Value = JsonObject{{"dtype", 1}};
    w.WidgetItems.push_back(item);
    // An object with a key is not empty even though the value in it is, so ev now appears, as the
    // last key.
    w.Ev = JsonObject{{"id", ""}};
    w.KeywordsFilterFields = {"name"};
    const std::string json = util::ToJson(ToJson(w));
    EXPECT_NE(json.find(R"("keywords_filter_fields":["name"])"), std::string::npos);
    EXPECT_NE(
        json.find(R"("widget_items":[{"id":"date","type":"MySelectDateRangeField","label":"",)"
                  R"("clearable":false,"read_only":false,"hide_when_select":false,"value":{"dtype":1}}])"),
        std::string::npos);
    EXPECT_TRUE(json.ends_with(R"("add_ev_when_ek":false,"ev":{"id":""}})"));
}

TEST(ScalarRow, ReadsColumnsByName) {
    CommonData d;
    // Column names match without regard to case, as INT1 and Int1 show. Values are converted to
    // the member's type: the text "2.5" becomes 2.5 and the number 1 becomes true. A null gives
    // the empty text, and a column with no member of that name is ignored.
    ReadRow(JsonObject{{"text6", "six"},
                       {"INT1", 42},
                       {"float2", "2.5"},
                       {"bool1", 1},
                       {"text1", nullptr},
                       {"other", "x"}},
            d);
    EXPECT_EQ(d.Text6, "six");
    EXPECT_EQ(d.Int1, 42);
    EXPECT_EQ(d.Float2, 2.5);
    EXPECT_TRUE(d.Bool1);
    EXPECT_EQ(d.Text1, "");

    ValidateSetting v;
    ReadRow(JsonObject{{"module_id", "m"}, {"Field_Name", "f"}, {"caption", "c"}, {"message", "msg"}}, v);
    EXPECT_EQ(util::ToJson(ToJson(v)), R"({"module_id":"m","field_name":"f","caption":"c","message":"msg"})");
}

}  // namespace
}  // namespace zucommon::model
