/*
 * Renders template files found under templates/vantoq in the current working folder, either as
 * plain text with ExecuteTplHtml or decoded as JSON with ExecuteTpl. The fixture makes a temporary
 * folder the working folder, so each test writes its own files and then refers to them by relative
 * name. LoadTemplateFile is tested directly to see when a parsed file is reused. The last test
 * covers the path helpers, which work on text and need no files.
 */
#include "httpsrv/srvbase/tpl_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/error_text.h"
#include "support/temp_folder.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::srvbase {
namespace {

using testsupport::ErrorText;
using testsupport::ScopedWorkingFolder;
using testsupport::TempFolder;

class TplFile : public testing::Test {
protected:
    // The order of these two members matters. cd_ is built from dir_.path(), and members are
    // destroyed in reverse, so cd_ ends while the folder still exists.
    TempFolder dir_;
    ScopedWorkingFolder cd_{dir_.path()};
};

TEST_F(TplFile, RendersPageTemplatesAndDecodesJson) {
    dir_.Write(
        "templates/vantoq/sub/x.json",
        R"({"title": {{printf "%q" .__title}}, "n": {{len .detail}}, "z": 1, "a": {"y": 2, "x": "{{.none}}"}})");
    const auto data = boost::json::parse(R"({"__title":"销售单","detail":[1,2]})");
    const Json out = ExecuteTpl("sub/x.json", data);
    // Keys come out sorted, as from a decoded map.
    EXPECT_EQ(zucommon::util::ToJson(out),
              R"({"a":{"x":"\u003cno value\u003e","y":2},"n":2,"title":"销售单","z":1})")
        << "template output was " << ExecuteTplHtml("sub/x.json", data);
}

TEST_F(TplFile, PrintsNoValueForMissingKeysAndBlanksThemInFunctions) {
    // The name takes 4 bytes in GBK, so padding to 6 adds two spaces.
    dir_.Write("templates/vantoq/a.txt", "{{.x}}|{{emptyZero .x}}|{{gbkPadRight2 6 .name}}|");
    EXPECT_EQ(ExecuteTplHtml("a.txt", boost::json::parse(R"({"name":"商品"})")), "<no value>||商品  |");
}

TEST_F(TplFile, RefusesNamesOutsideTheFolder) {
    // These files lie exactly where the "../" names lead, so the refusal must come from the name
    // itself and not from a missing file. The empty name and "." are refused too.
    dir_.Write("templates/x.json", "{}");
    dir_.Write("x.json", "{}");
    for (const char* name : {"../x.json", "../../x.json", "sub/../../x.json", "", "."}) {
        EXPECT_EQ(ErrorText([&] { ExecuteTpl(name, Json()); }), "文件名" + std::string(name) + "无效")
            << name;
    }
}

TEST_F(TplFile, ReportsMissingFilesParseErrorsAndBadJson) {
    EXPECT_EQ(ErrorText([] { ExecuteTpl("none.json", Json()); }),
              "open templates/vantoq/none.json: no such file or directory");
    dir_.Write("templates/vantoq/bad.json", "{\n{{if .x}}\n");
    EXPECT_EQ(ErrorText([] { ExecuteTpl("bad.json", Json()); }), "template: bad.json:3: unexpected EOF");
    // This template parses and renders without trouble, but "<no value>" is not JSON, so the
    // failure comes from the decoding step and has to name the file.
    dir_.Write("templates/vantoq/notjson.json", "{{.x}}");
    EXPECT_NE(ErrorText([] { ExecuteTpl("notjson.json", Json()); }).find("notjson.json: invalid JSON"),
              std::string::npos);
}

TEST_F(TplFile, ParsesOnceAndSeesEditedFiles) {
    dir_.Write("templates/vantoq/c.txt", "one");
    const std::filesystem::path path = dir_.File("templates/vantoq/c.txt");
    // A file written a moment ago is parsed at every use until it has settled.
    EXPECT_NE(LoadTemplateFile("templates/vantoq/c.txt"), LoadTemplateFile("templates/vantoq/c.txt"));
    // Moving the time back an hour makes the file count as settled. From then on two loads return
    // the same pointer, which shows that the file was not parsed again.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
    const auto first = LoadTemplateFile("templates/vantoq/c.txt");
    EXPECT_EQ(LoadTemplateFile("templates/vantoq/c.txt"), first);
    // Rewriting changes both the file's time and its length, and the next use must show the new
    // text.
    dir_.Write("templates/vantoq/c.txt", "second");
    EXPECT_EQ(ExecuteTplHtml("c.txt", Json()), "second");
}

// A caller's table is used instead of the default one, not merged with it: "left" is a default
// function, yet it is unknown here.
TEST_F(TplFile, CallerTableReplacesTheTemplateFunctions) {
    FuncMap mine;
    mine["shout"] = [](std::span<const Value> args) {
        return Value::String(std::string(args[0].GetString()) + "!");
    };
    dir_.Write("templates/vantoq/s.txt", "{{shout .}}");
    EXPECT_EQ(ExecuteTplHtml("s.txt", Json("hi"), &mine), "hi!");
    dir_.Write("templates/vantoq/l.txt", "{{left . 1}}");
    EXPECT_NE(
        ErrorText([&] { ExecuteTplHtml("l.txt", Json("hi"), &mine); }).find(R"(function "left" not defined)"),
        std::string::npos);
}

// Paths are resolved as text: in "a//b/./c/.." the empty and "." parts go and ".." removes c. A
// leading ".." stays in a relative path but is dropped at the root.
TEST(CleanPath, ResolvesLikeGo) {
    EXPECT_EQ(CleanPath("a//b/./c/.."), "a/b");
    EXPECT_EQ(CleanPath("../a"), "../a");
    EXPECT_EQ(CleanPath("/../a/"), "/a");
    EXPECT_EQ(CleanPath(""), ".");
    EXPECT_EQ(PathInside("/srv/uiconfig", "/etc/passwd"), "/srv/uiconfig/etc/passwd");
    // This resolves to /srv/uiconfig2/x, which begins with the folder's characters but lies
    // outside it, so comparing plain string prefixes would not be enough.
    EXPECT_EQ(PathInside("/srv/uiconfig", "../uiconfig2/x"), std::nullopt);
}

}  // namespace
}  // namespace httpsrv::srvbase
