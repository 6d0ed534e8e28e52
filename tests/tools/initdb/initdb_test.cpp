/*
 * Drives the installer's console commands with typed input and compares the exact output, colour
 * codes included. Each test sets the configuration or working folder first, then opens a
 * ConsoleIo, runs the command and reads the output. InitDB takes the update as a callable here, so
 * no database is needed.
 */
#include "tools/initdb/initdb.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/config/config.h"
#include "support/console_io.h"
#include "support/temp_folder.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/error.h"

namespace tools::initdb {
namespace {

class InstallerCommands : public ::testing::Test {
protected:
    // Replaces the whole process configuration, not just the schema; TearDown resets it for the
    // next test.
    void UseSchema(const std::string& schema) {
        common::config::Config c;
        c.database.schema = schema;
        common::config::SetConfigForTest(c);
    }
    void TearDown() override { common::config::ResetConfigForTest(); }
};

TEST_F(InstallerCommands, InitDbRunsTheStepsOnlyAfterYes) {
    struct Case {
        const char* schema;
        const char* answer;
        bool fails;
        bool runs;
        std::string tail;
    };
    // An empty schema is shown as dbo. Case and a trailing carriage return do not matter in the
    // answer, and end of input counts as a refusal.
    const Case cases[] = {
        {"", "yes\n", false, true, "\x1b[32m更新数据库成功\x1b[0m\n"},
        {"app", "YES\r\n", false, true, "\x1b[32m更新数据库成功\x1b[0m\n"},
        {"app", "yes\n", true, true, "\x1b[31mstep 3 failed\x1b[0m\n"},
        {"app", "no\n", false, false, "\x1b[36m操作取消\x1b[0m\n"},
        {"app", "", false, false, "\x1b[36m操作取消\x1b[0m\n"},
    };
    for (const auto& c : cases) {
        UseSchema(c.schema);
        testsupport::ConsoleIo io(c.answer);
        bool ran = false;
        InitDB([&] {
            ran = true;
            if (c.fails) throw zucommon::util::Error("step 3 failed");
        });
        EXPECT_EQ(ran, c.runs) << c.answer;
        const std::string schema = *c.schema == '\0' ? "dbo" : c.schema;
        EXPECT_EQ(io.Out(), "当前数据库Schema为 " + schema + "\n确认要更新数据库[yes/no]: " + c.tail)
            << c.answer;
    }
}

TEST_F(InstallerCommands, InitDbShowsAConfigurationFailureInRed) {
    testsupport::TempFolder dir;
    testsupport::ScopedWorkingFolder here(dir.path());
    // Without this reset InitDB could use a configuration already loaded instead of the file
    // written below.
    common::config::ResetConfigForTest();
    dir.Write("vantoqsrv.toml", "[database]\nsource = \"s\"\nschema = \"9x\"\n");
    testsupport::ConsoleIo io("yes\n");
    bool ran = false;
    InitDB([&] { ran = true; });
    EXPECT_FALSE(ran);
    // The schema name 9x starts with a digit, so the command ends before it prints the
    // confirmation prompt.
    EXPECT_EQ(io.Out(), "\x1b[31mshema必须英文开头，且字符只能是英文数字下划线\x1b[0m\n");
}

TEST_F(InstallerCommands, DebugTakesOneCommand) {
    UseSchema("");
    const std::string sealed = zucommon::util::EncryptStr("pw", zucommon::util::kBuiltinStringKey);
    // An empty line ends without output. Plain decrypt does nothing special: the command must be
    // typed as ^decrypt$, after which the next line is read as the sealed string.
    const std::pair<std::string, std::string> cases[] = {
        {"\n", "请输入命令: "},
        {"anything\n", "请输入命令: \x1b[32mdone\x1b[0m\n"},
        {"decrypt\n", "请输入命令: \x1b[32mdone\x1b[0m\n"},
        {"^decrypt$\n" + sealed + "\n", "请输入命令: 请输入字符串: 解密后的字符串: \x1b[32mpw\x1b[0m\n"},
    };
    for (const auto& [input, want] : cases) {
        testsupport::ConsoleIo io(input);
        Debug();
        EXPECT_EQ(io.Out(), want) << input;
    }
}

TEST_F(InstallerCommands, ClearEmptiesTheTrashFolder) {
    testsupport::TempFolder dir;
    testsupport::ScopedWorkingFolder here(dir.path());
    {
        testsupport::ConsoleIo io("");
        Clear();  // no folder yet
        // The text after the path is left out of the comparison because it comes from the
        // operating system.
        EXPECT_EQ(io.Out().rfind("清理无效的资源\n\n\x1b[31mopen ./deleted: ", 0), 0u) << io.Out();
    }
    dir.Write("deleted/x/y.txt", "y");
    testsupport::ConsoleIo io("");
    Clear();
    EXPECT_EQ(io.Out(), "清理无效的资源\n\n\x1b[32mdone\x1b[0m\n");
    // The folder itself must remain, since is_empty throws for a path that does not exist.
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("deleted")));
}

}  // namespace
}  // namespace tools::initdb
