/*
 * Runs the logger against real files in a temporary folder and checks its lines, the file mode,
 * appending, the fallback to standard error and rotation. NewLogger settles the target,
 * WritesToFile tells which one it got, and RotateEvery then sets the limits on the open logger.
 * Age is simulated by setting modification times back, so no test has to wait.
 */
#include "zucommon/util/logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/time.h>

#include <filesystem>
#include <regex>
#include <vector>

#include "support/temp_folder.h"

namespace zucommon::util {
namespace {

TEST(Logger, WritesSortedJsonLinesFromInfoUp) {
    testsupport::TempFolder dir;
    const std::string file = dir.File("main.log");
    {
        // The logger is gone before the file is read, so the check doesn't depend on when lines
        // are flushed.
        auto log = NewLogger(file);
        EXPECT_TRUE(log->WritesToFile());
        log->Debug("hidden");
        log->Info("服务启动", {{"zeta", 1}, {"alpha", "x"}});
        log->Warn("w");
        log->Error("e");
    }
    const std::string text = dir.Read("main.log");
    // The pattern must match the whole text, so a line from Debug would fail it. The caller's keys
    // are sorted in among the logger's own: alpha comes first and zeta after time.
    const std::regex line(
        R"re(\{"alpha":"x","level":"info","msg":"服务启动","time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)","zeta":1\}
\{"level":"warning","msg":"w","time":"[^"]+"\}
\{"level":"error","msg":"e","time":"[^"]+"\}
)re");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask can only be read by setting it, so it is put back at once; with 022 the file must
    // have mode 0644.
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

TEST(Logger, RotatesByPeriodAndSizeAndRemovesOldFiles) {
    testsupport::TempFolder dir;
    const std::string file = dir.File("main.log");
    dir.Write("main.log", "yesterday\n");
    dir.Write("main.20000101000000.log", "old\n");
    dir.Write("main.keep.log", "not ours\n");
    const auto set_mtime = [](const std::string& path, std::time_t t) {
        const timeval times[2] = {{t, 0}, {t, 0}};
        ::utimes(path.c_str(), times);
    };
    set_mtime(file, std::time(nullptr) - 2 * 24 * 3600);
    set_mtime(dir.File("main.20000101000000.log"), std::time(nullptr) - 8 * 24 * 3600);
    // As old as the file above, but without fourteen digits in its name, so the clean-up must
    // leave it.
    set_mtime(dir.File("main.keep.log"), std::time(nullptr) - 8 * 24 * 3600);

    auto log = NewLogger(file);
    // An entry takes a little over 100 bytes, so three fit in 400 and twelve need four files:
    // three rotated by size beside the one in use.
    log->RotateEvery(std::chrono::hours(24), 400, std::chrono::hours(24 * 7));
    for (int i = 0; i < 12; ++i)
        log->Info("an entry long enough to fill the file quickly", {{"i", i}});

    std::vector<std::string> rotated;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (std::regex_match(name, std::regex(R"(main\.\d{14}(-\d+)?\.log)"))) rotated.push_back(name);
    }
    // The file of an earlier day went first, then each time the size was reached.
    EXPECT_GE(rotated.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("main.20000101000000.log")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("main.keep.log")));
    EXPECT_LE(std::filesystem::file_size(file), 400u);
    EXPECT_NE(dir.Read("main.log").find("\"i\":11"), std::string::npos);
}

}  // namespace
}  // namespace zucommon::util
