/*
 * Reads interface configuration from files in one folder: report settings laid over defaults,
 * plain JSON objects, raw text, rendered templates and a list of chart colours. The fixture points
 * the folder setting at a temporary directory, and each test writes the files it needs there. The
 * tests also pin how a missing file is treated, which differs by function: some return defaults or
 * an empty object, others report an error. The last test runs without the fixture and checks where
 * the folder lies when it is not redirected.
 */
#include "httpsrv/srvbase/uiconfig.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/error_text.h"
#include "support/temp_folder.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::srvbase {
namespace {

using testsupport::ErrorText;
using testsupport::TempFolder;
using zucommon::util::ToJson;

class UIConfigFiles : public testing::Test {
protected:
    void SetUp() override {
        SetUIConfigFolder(dir_.File("uiconfig"));
        // The folder exists even in tests that write nothing, so a missing file is tested apart
        // from a missing folder.
        std::filesystem::create_directories(dir_.File("uiconfig"));
    }
    // The folder setting outlives the fixture object. Without this step later tests would still be
    // directed to a temporary folder that is gone.
    void TearDown() override { SetUIConfigFolder(""); }

    void Write(const std::string& name, std::string_view text) { dir_.Write("uiconfig/" + name, std::string(text)); }

    // Being static lets the lambdas without captures call it. Each call builds a new value, so the
    // expectations compare against defaults that no earlier load can have changed.
    static UIConfig Defaults() {
        UIConfig d;
        d.fields["qty"] = boost::json::parse(R"({"title":"数量"})").as_object();
        d.outfields = {"code", "qty"};
        d.sumfields = {{"qty", "sum"}};
        return d;
    }

    TempFolder dir_;
};

TEST_F(UIConfigFiles, ReportConfigurationReplacesOnlyWhatTheFileHolds) {
    // There is no file yet, so the defaults come back as they are.
    const UIConfig none = LoadUIConfig("rpt_order.json", Defaults());
    EXPECT_EQ(none.outfields, Defaults().outfields);
    EXPECT_EQ(none.fields.size(), 1u);

    // The number 12 is taken as the text "12" and true is left out. The two members the file does
    // not mention keep their defaults.
    Write("rpt_order.json", R"({"outfields":["name", 12, true]})");
    const UIConfig some = LoadUIConfig("rpt_order.json", Defaults());
    EXPECT_EQ(some.outfields, (std::vector<std::string>{"name", "12"}));
    EXPECT_EQ(ToJson(some.fields.at("qty")), R"({"title":"数量"})");
    EXPECT_EQ(some.sumfields, Defaults().sumfields);

    // A member that is present replaces its default as a whole: qty disappears and two fields
    // remain. The value 7 is not an object and becomes an empty one. A string of outfields is
    // split at spaces, with a run of them counting as one separator, and the number 2.5 becomes
    // text.
    Write("rpt_order.json",
          R"({"fields":{"a":{"title":"甲"},"b":7},"outfields":"a  b c","sumfields":{"a":"sum","b":2.5}})");
    const UIConfig all = LoadUIConfig("rpt_order.json", Defaults());
    EXPECT_EQ(all.fields.size(), 2u);
    EXPECT_EQ(ToJson(all.fields.at("a")), R"({"title":"甲"})");
    EXPECT_TRUE(all.fields.at("b").empty());
    EXPECT_EQ(all.outfields, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(all.sumfields, (std::map<std::string, std::string>{{"a", "sum"}, {"b", "2.5"}}));
}

// A file that exists but cannot be used must raise an error even though defaults are available.
// The first is cut off in the middle of its JSON; the second is valid JSON but a list where an
// object is needed.
TEST_F(UIConfigFiles, BrokenFilesFailInsteadOfFallingBack) {
    Write("rpt_order.json", R"({"outfields":)");
    EXPECT_NE(ErrorText([] { LoadUIConfig("rpt_order.json", Defaults()); }).find("rpt_order.json"),
              std::string::npos);
    Write("retailsale_trend.json", "[1]");
    EXPECT_NE(ErrorText([] { LoadUIConfigMap("retailsale_trend.json"); }).find("不是JSON对象"),
              std::string::npos);
}

TEST_F(UIConfigFiles, ObjectsTextsAndTemplates) {
    // Here a missing file means an empty object, whereas GetUIConfigFileContent reports the same
    // situation as an error.
    EXPECT_TRUE(LoadUIConfigMap("retailsale_trend.json").empty());
    Write("retailsale_trend.json", R"({"b":1,"a":{"d":1,"c":2}})");
    EXPECT_EQ(ToJson(LoadUIConfigMap("retailsale_trend.json")), R"({"a":{"c":2,"d":1},"b":1})");

    EXPECT_EQ(ErrorText([] { GetUIConfigFileContent("missing.json"); }), "文件missing.json不存在");
    // The braces come back untouched, because this function returns the text without rendering it.
    Write("supplier.bank.ui.json", "raw {{text}}");
    EXPECT_EQ(GetUIConfigFileContent("supplier.bank.ui.json"), "raw {{text}}");

    // The index 0 counts as false, so the comma is written before each element except the first
    // and the list stays valid JSON.
    Write("rpt_pf_sum.tab.list.ui.tpl",
          R"([{{range $i, $t := .tabs}}{{if $i}},{{end}}{"name":"{{$t}}"}{{end}}])");
    const auto data = boost::json::parse(R"({"tabs":["客户","商品"]})");
    EXPECT_EQ(GetUIConfigJsonStr("rpt_pf_sum.tab.list.ui.tpl", data), R"([{"name":"客户"},{"name":"商品"}])");
    EXPECT_EQ(ToJson(GetUIConfigJsonData("rpt_pf_sum.tab.list.ui.tpl", data)),
              R"([{"name":"客户"},{"name":"商品"}])");

    // The action closes with a single brace, which the parser reports as a bad character and not
    // as an unclosed action.
    Write("bad.tpl", "{{range .tabs}");
    EXPECT_EQ(ErrorText([&] { GetUIConfigJsonData("bad.tpl", data); }),
              "template: bad.tpl:1: bad character U+007D '}'");
    EXPECT_EQ(ErrorText([&] { GetUIConfigJsonData("none.tpl", data); }), "文件none.tpl不存在");
}

TEST_F(UIConfigFiles, ChartColours) {
    EXPECT_EQ(ErrorText([] { GetUIConfigChartColors(); }), "文件chart_colors.json不存在");
    Write("chart_colors.json", R"(["#c23531","#2f4554"])");
    EXPECT_EQ(GetUIConfigChartColors(), (std::vector<std::string>{"#c23531", "#2f4554"}));
    // A number among the colours is an error, unlike in outfields, where 12 is turned into text.
    Write("chart_colors.json", R"(["#c23531", 5])");
    EXPECT_NE(ErrorText([] { GetUIConfigChartColors(); }), "(no error)");
}

TEST_F(UIConfigFiles, RefusesNamesOutsideTheFolder) {
    // The file really exists one level above the configuration folder, so each function must
    // reject the name before it looks for the file; otherwise it would load it.
    dir_.Write("x.json", R"({"outfields":["stolen"]})");
    const std::string refused = "文件名../x.json无效";
    EXPECT_EQ(ErrorText([] { LoadUIConfig("../x.json", Defaults()); }), refused);
    EXPECT_EQ(ErrorText([] { LoadUIConfigMap("../x.json"); }), refused);
    EXPECT_EQ(ErrorText([] { GetUIConfigFileContent("../x.json"); }), refused);
    EXPECT_EQ(ErrorText([] { GetUIConfigJsonStr("../x.json", {}); }), refused);
}

TEST(UIConfigFolder, LiesBesideTheProgramWhateverTheWorkingFolder) {
    TempFolder elsewhere;
    testsupport::ScopedWorkingFolder cd(elsewhere.path());
    // On Linux this link leads to the running test program. The expected folder is built from it,
    // so the changed working folder must have no influence.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(UIConfigFolder(), (exe.parent_path() / "uiconfig").string());
}

}  // namespace
}  // namespace httpsrv::srvbase
