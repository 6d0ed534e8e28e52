/*
 * Checks the functions that turn a column dictionary and a request's item list into column texts,
 * sort fields, a column chooser and widget JSON. Most tests take the dictionary from Columns and
 * call the functions directly, comparing exact text, so key order in the output matters. Items are
 * settled first, from the request or the defaults, and rows are then built from them two at a
 * time. The last test differs: it depends on a folder and a kept copy of the settings that outlive
 * it, so it has to reset both.
 */
#include "services/list_ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>

#include "httpsrv/srvbase/uiconfig.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using zucommon::util::JsonObject;

// The text must hold a JSON object, because get_object does not check the kind; malformed text
// throws in parse. The result is returned by value, so it does not depend on the parsed temporary.
JsonObject Obj(std::string_view text) {
    return boost::json::parse(text).get_object();
}

// Each column brings one special trait the tests rely on: state may not be sorted, remark fills a
// row, qty has a label that replaces its title in widgets, and odd needs escaping in JSON.
RptFieldMap Columns() {
    RptFieldMap m;
    m["name"] = Obj(R"({"title":"名称"})");
    m["code"] = Obj(R"({"title":"编号"})");
    m["state"] = Obj(R"({"title":"状态","notsort":true})");
    m["remark"] = Obj(R"({"title":"备注","_fillrow":true,"labelColor":"grey"})");
    m["qty"] = Obj(R"({"title":"数量","label":"数","valueColor":"red","required":true})");
    m["odd"] = Obj(R"({"title":"he said \"hi\" </b>"})");
    m["avatar_url"] = Obj(R"({"title":"头像"})");
    return m;
}

TEST(CommonRptQueryListVars, ItemsColumnTextsAndSortableColumns) {
    RptFieldMap m = Columns();
    // The quote in the name shows the identifier rule: it is doubled inside the quoted column,
    // giving a."we""ird".
    m["we\"ird"] = Obj(R"({"title":"怪"})");
    zucommon::model::RptQueryInput in;
    in.Extra = Obj(R"({"outitems":["code","we\"ird","nope","name","code"]})");
    // The request's order is kept, not that of the allowed list. From code, we"ird, nope, name,
    // code the repeat goes first and then the excluded code, which leaves we"ird, nope, name. The
    // item nope is allowed but has no definition, so it stays an item without a column text or a
    // sort entry.
    const auto vars = CommonRptQueryListVarsBase(in, m, {"name"}, {"name", "code", "we\"ird", "nope"}, "a.", {"code"});
    // An item named twice is one item, which the left-out ids then leave out.
    EXPECT_THAT(vars.items, ElementsAre("we\"ird", "nope", "name"));
    EXPECT_THAT(vars.column_texts, ElementsAre(R"(a."we""ird")", R"(a."name")"));
    EXPECT_EQ(vars.orderby.at("we\"ird"), R"(a."we""ird")");
    EXPECT_FALSE(vars.orderby.contains("nope"));
    ASSERT_EQ(vars.definitions.size(), 2u);

    // With no outitems in the request, the default items apply in their given order, and a
    // definition is handed back unchanged.
    const auto defaults = CommonRptQueryListVars(zucommon::model::RptQueryInput{}, m, {"qty", "name"}, "a.");
    EXPECT_THAT(defaults.items, ElementsAre("qty", "name"));
    EXPECT_EQ(zucommon::util::ToJson(defaults.definitions.at(0)), R"({"title":"数量","label":"数","valueColor":"red","required":true})");

    // An empty dictionary does not remove the item; it only leaves it without a column text.
    const auto no_map = CommonRptQueryListVars(in, {}, {"name"}, "a.");
    EXPECT_THAT(no_map.items, ElementsAre("name"));
    EXPECT_TRUE(no_map.column_texts.empty());
}

TEST(CommonRptQueryListVars, KeepsToTheAllowedItemsAndOutfields) {
    const RptFieldMap m = Columns();
    zucommon::model::RptQueryInput in;
    // A user who may not see quantities names one anyway, in the items and in the page's fields.
    in.Extra = Obj(R"({"outitems":["qty","name"]})");
    in.OutFields = {"rptid", "qty", "name"};
    // This form has no separate allowed list: the items given as defaults also limit what the
    // request may name.
    auto vars = CommonRptQueryListVars(in, m, {"code", "name"}, "a.");
    EXPECT_THAT(vars.items, ElementsAre("name"));
    EXPECT_THAT(vars.column_texts, ElementsAre(R"(a."name")"));
    EXPECT_FALSE(vars.orderby.contains("qty"));
    EXPECT_THAT(vars.outfields, ElementsAre("rptid", "name"));  // the report's own id column stays

    // Naming only what the user may not see gives the defaults.
    in.Extra = Obj(R"({"outitems":["qty"]})");
    // Here defaults and allowed items are separate, and the fallback is the default code alone,
    // not everything allowed.
    vars = CommonRptQueryListVarsBase(in, m, {"code"}, {"code", "name"}, "a.", {});
    EXPECT_THAT(vars.items, ElementsAre("code"));
}

TEST(CommonUIV2ItemWidgetRowsGet, TwoItemsToARow) {
    const RptFieldMap m = Columns();
    const WidgetOptions plain;
    // The first flag adds the index, which takes the second place of the first row, so three items
    // still fill two rows. The second flag drops the caption of the first item. A state column
    // shows a text for 0 and 1 and an error color for 0.
    auto rows = CommonUIV2ItemWidgetRowsGet(m, {"name", "code", "state"}, true, true, "", plain);
    EXPECT_THAT(rows,
                ElementsAre(R"({"widget":"Row","children":[{"widget":"LabelValueRow","value":"{{ name }}"},)"
                            R"({"widget":"IndexWidget","index":"{{ ordidx }}"}]})",
                            R"({"widget":"Row","children":[{"widget":"LabelValueRow","label":"编号","value":"{{ code }}"},)"
                            R"({"widget":"LabelValueRow","label":"状态","value":"{{ d-int-state-{"0":"未启用","1":"已启用"} }}",)"
                            R"("vcolor":"{{ d-int-state-{"0":"error"} }}"}]})"));

    WidgetOptions audit;
    audit.state0_text = "未审核";
    audit.state1_text = "已审核";
    rows = CommonUIV2ItemWidgetRowsGet(m, {"state"}, false, false, kTitleLabelStyle, audit);
    EXPECT_THAT(rows.at(0), HasSubstr(R"({{ d-int-state-{"0":"未审核","1":"已审核"} }})"));
    EXPECT_THAT(rows.at(0), HasSubstr(R"("lstyle":{"styleName":"titleMedium","color":"label"})"));

    // Three items: the closing one-item row spreads out, except in expanded mode.
    rows = CommonUIV2ItemWidgetRowsGet(m, {"name", "code", "qty"}, false, false, "", plain);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], R"({"widget":"Row","mainAxisAlignment":"spaceBetween","children":[{"widget":"LabelValueRow",)"
                       R"("label":"数","value":"{{ qty }}","vcolor":"red"}]})");
    WidgetOptions expanded;
    expanded.expanded = true;
    // In expanded mode each item is wrapped so that it takes up the free width, which is why the
    // closing row needs no spacing of its own.
    rows = CommonUIV2ItemWidgetRowsGet(m, {"name", "code", "qty"}, false, false, "", expanded);
    EXPECT_EQ(rows[1], R"({"widget":"Row","children":[{"widget":"Expanded","child":{"widget":"LabelValueRow",)"
                       R"("label":"数","value":"{{ qty }}","vcolor":"red","vexpanded":true}}]})");

    // A row-filling item closes the open row and takes its own; the next item opens a new row.
    rows = CommonUIV2ItemWidgetRowsGet(m, {"name", "remark", "code"}, false, false, "", plain);
    ASSERT_EQ(rows.size(), 3u);
    // This row also holds a single item, but it was closed early by the row-filling one, so it
    // gets no spaceBetween; only the closing row does.
    EXPECT_EQ(rows[0], R"({"widget":"Row","children":[{"widget":"LabelValueRow","label":"名称","value":"{{ name }}"}]})");
    EXPECT_EQ(rows[1], R"({"widget":"Row","children":[{"widget":"LabelValueRow","label":"备注","value":"{{ remark }}",)"
                       R"("lcolor":"grey"}]})");
    EXPECT_THAT(rows[2], HasSubstr("spaceBetween"));
    // No index beside a first item that fills its row.
    rows = CommonUIV2ItemWidgetRowsGet(m, {"remark", "name", "code"}, true, false, "", plain);
    // The row-filling remark stands alone, and name and code share the second row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_THAT(rows[0] + rows[1], Not(HasSubstr("IndexWidget")));

    // Captions from column definitions are escaped, never spliced into the JSON.
    rows = CommonUIV2ItemWidgetRowsGet(m, {"odd"}, false, false, "", plain);
    // Angle brackets are written as Unicode escapes beside the usual escaping of quotes, so the
    // caption cannot end a surrounding tag.
    EXPECT_THAT(rows[0], HasSubstr(R"("label":"he said \"hi\" \u003c/b\u003e")"));
    EXPECT_NO_THROW(boost::json::parse(rows[0]));
}

TEST(CommonUIV2Get, AvatarFoldingAndSortableItems) {
    const RptFieldMap m = Columns();
    // The outitems parameter as the request decoded it once: still percent-encoded.
    auto ui = DefaultCommonUIV2GetBase("avatar_url%2Cname%2Ccode%2Cstate", m, {"qty"}, false, false, true, true,
                                       true, true);
    // The avatar is taken out of the four items and drawn at the left, so the other three make two
    // rows.
    ASSERT_EQ(ui.rows.size(), 2u);
    const std::string widget(ui.descriptor.at("itemWidget").as_string());
    EXPECT_TRUE(widget.starts_with(R"({"widget":"Padding","padding":{"all":10},"child":{"widget":"Row","children":[)"
                                   R"({"widget":"AvatarImage","width":48.00,"height":48.00,"imgUrl":"{{ avatar_url }}"},)"
                                   R"({"widget":"SizedBox","width":8},{"widget":"Expanded","child":{"widget":"Column","children":[)"))
        << widget;
    EXPECT_THAT(widget, HasSubstr(R"("vstyle":{"styleName":"titleMedium","overflow":"ellipsis"})"));
    // The state column is marked notsort and the avatar is not offered either, so two of the four
    // requested items remain sortable.
    EXPECT_EQ(zucommon::util::ToJson(ui.descriptor.at("orderby")),
              R"([{"field":"name","name":"名称","order":0},{"field":"code","name":"编号","order":0}])");

    // Nine items without avatar: five rows, the fifth folded away.
    ui = DefaultCommonUIV2GetBase("", m, {"name", "code", "qty", "odd", "name", "code", "qty", "odd", "code"}, false,
                                  false, false, false, false, false);
    // Repeated names in the defaults are not merged here: nine entries at two to a row make five
    // rows.
    ASSERT_EQ(ui.rows.size(), 5u);
    const std::string folded(ui.descriptor.at("itemWidget").as_string());
    EXPECT_TRUE(folded.starts_with(R"({"widget":"FoldWidget","unfolded":true,"padding":{"all":10},"firstChild":{"widget":"Column","children":[)"));
    EXPECT_TRUE(folded.ends_with(R"(,"secondChild":{"widget":"Column","children":[)" + ui.rows[4] + "]}}"));

    // The text is decoded before it is split at the commas. An empty text or a broken escape such
    // as %zz falls back to the defaults.
    EXPECT_THAT(CommonUIV2OutitemsGet("code%2Cname", {"qty"}), ElementsAre("code", "name"));
    EXPECT_THAT(CommonUIV2OutitemsGet("", {"qty"}), ElementsAre("qty"));
    EXPECT_THAT(CommonUIV2OutitemsGet("%zz", {"qty"}), ElementsAre("qty"));
}

// The chooser shows the title, so qty appears as 数量 and not under its shorter label. An item
// unknown to the dictionary stays in the list with an empty name.
TEST(CommonV2Output, TheColumnChooser) {
    EXPECT_EQ(zucommon::util::ToJson(CommonV2Output(Columns(), {"qty", "name", "nope"})),
              R"({"datas":[{"id":"qty","name":"数量","required":true},{"id":"name","name":"名称"},{"id":"nope","name":""}],)"
              R"("default":["qty","name","nope"],"cache":true})");
}

TEST(ReadUiSettings, ReadOnceKeptAfterwards) {
    testsupport::TempFolder dir;
    httpsrv::srvbase::SetUIConfigFolder(dir.path());
    ResetUiSettingsForTest();
    // No settings file exists yet. The failed read must not be remembered, since the read after
    // the file is written has to succeed.
    EXPECT_THROW(ReadUiSettings(), zucommon::util::Error);
    {
        // The unnamed stream closes at the end of the statement, so the content is on disk before
        // the next read.
        std::ofstream(std::filesystem::path(dir.path()) / "settings.json") << R"({"rpt_shop_perf":{"fixedLeftColumns":2}})";
    }
    EXPECT_EQ(ReadUiSettings().at("rpt_shop_perf").at("fixedLeftColumns").as_int64(), 2);
    {
        std::ofstream(std::filesystem::path(dir.path()) / "settings.json") << "broken";
    }
    // The file is broken by now, so the one entry can only come from the copy kept by the earlier
    // read.
    EXPECT_EQ(ReadUiSettings().size(), 1u);
    ResetUiSettingsForTest();
    // Once the kept copy is dropped, the broken file is read again and the error shows.
    EXPECT_THROW(ReadUiSettings(), zucommon::util::Error);
    // Later tests in the same process must find neither a kept copy nor this test's folder.
    ResetUiSettingsForTest();
    httpsrv::srvbase::SetUIConfigFolder("");
}

}  // namespace
}  // namespace services
