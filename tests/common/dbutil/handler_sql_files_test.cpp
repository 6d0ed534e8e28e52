// Every handler statement file is a template, and one that does not fill would fail only on the
// request that uses it. Each file is filled here once with every variable it names set and once
// with every one empty, so that both sides of each {{if}} are parsed and run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/dbutil/names.h"

namespace common::dbutil {
namespace {

std::vector<std::filesystem::path> HandlerSqlFiles() {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(VANTOQ_SOURCE_DIR) / "src/httpsrv"))
        if (entry.path().extension() == ".sql" && entry.path().parent_path().filename() == "sql")
            out.push_back(entry.path());
    return out;
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HandlerSqlFiles, FillWithTheirVariablesSetAndEmpty) {
    const auto files = HandlerSqlFiles();
    ASSERT_GT(files.size(), 50u);
    const std::regex variable(R"(\{\{-?\s*(?:if|else if)?\s*\.([A-Za-z]+))");
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::string text = Read(path);
        TplVars set{{"AppSchemaName", "app"}, {"RptSchemaName", "kxrpt"}};
        TplVars empty = set;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), variable); it != std::sregex_iterator();
             ++it) {
            const std::string name = (*it)[1];
            if (name == "AppSchemaName" || name == "RptSchemaName") continue;
            set[name] = "x";
            empty[name] = "";
        }
        for (const TplVars* vars : {&set, &empty}) {
            std::string filled;
            ASSERT_NO_THROW(filled = RenderSqlTemplate(text, *vars));
            EXPECT_EQ(filled.find("{{"), std::string::npos) << filled;
        }
    }
}

}  // namespace
}  // namespace common::dbutil
