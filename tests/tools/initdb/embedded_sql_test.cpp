/*
 * Compares the SQL texts built into the program with the .sql files under src/tools/initdb in both
 * directions. One test walks the source tree and looks up each file by name, then lists the
 * embedded files to find extra ones; the other checks a Chinese literal and failed lookups.
 */
#include "tools/initdb/embedded_sql.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace tools::initdb {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps line endings unchanged, so the comparison is of the real bytes.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(EmbeddedSql, HoldsEverySqlFileOfTheSourceTreeByteForByte) {
    const fs::path src = fs::path(VANTOQ_SOURCE_DIR) / "src";
    std::set<std::string> on_disk;
    for (const auto& entry : fs::recursive_directory_iterator(src / "tools" / "initdb")) {
        if (entry.path().extension() != ".sql") continue;
        const std::string name = entry.path().stem().string();
        on_disk.insert(name);
        const auto text = FindEmbeddedSql(name);
        ASSERT_TRUE(text) << name;
        EXPECT_EQ(*text, ReadFile(entry.path())) << name;
    }
    std::set<std::string> embedded;
    for (const auto& file : EmbeddedSqlFiles()) {
        embedded.insert(std::string(file.name));
        EXPECT_TRUE(file.path.starts_with("tools/initdb/")) << file.path;
        EXPECT_FALSE(file.text.starts_with("\xEF\xBB\xBF")) << file.path << " starts with a byte-order mark";
    }
    // Equal sets also catch an embedded text whose file has left the source tree.
    EXPECT_EQ(embedded, on_disk);
}

TEST(EmbeddedSql, KeepsChineseTextAndFindsNothingForUnknownNames) {
    const auto text = FindEmbeddedSql("v_customer");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("N'自营'"), std::string_view::npos);
    EXPECT_FALSE(FindEmbeddedSql("p_no_such_object"));
    EXPECT_FALSE(FindEmbeddedSql(""));
}

}  // namespace
}  // namespace tools::initdb
