#include "zucommon/util/logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "support/temp_folder.h"

namespace zucommon::util {
namespace {

TEST(Logger, WritesSortedJsonLinesFromInfoUp) {
    testsupport::TempFolder dir;
    const std::string file = dir.File("main.log");
    {
        auto log = NewLogger(file);
        EXPECT_TRUE(log->WritesToFile());
        log->Debug("hidden");
        log->Info("服务启动", {{"zeta", 1}, {"alpha", "x"}});
        log->Warn("w");
        log->Error("e");
    }
    const std::string text = dir.Read("main.log");
    const std::regex line(
        R"re(\{"alpha":"x","level":"info","msg":"服务启动","time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)","zeta":1\}
\{"level":"warning","msg":"w","time":"[^"]+"\}
\{"level":"error","msg":"e","time":"[^"]+"\}
)re");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(Logger, AppendsAndFallsBackToStandardError) {
    testsupport::TempFolder dir;
    dir.Write("old.log", "earlier\n");
    NewLogger(dir.File("old.log"))->Info("later");
    EXPECT_EQ(dir.Read("old.log").rfind("earlier\n{\"level\":\"info\",\"msg\":\"later\"", 0), 0u);

    ::testing::internal::CaptureStderr();
    {
        auto log = NewLogger(dir.File("missing/x.log"));
        EXPECT_FALSE(log->WritesToFile());
        log->Info("to stderr");
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"msg\":\"Failed to log to file, using default stderr\""), std::string::npos) << err;
    EXPECT_LT(err.find("Failed to log"), err.find("to stderr"));
}

}  // namespace
}  // namespace zucommon::util
