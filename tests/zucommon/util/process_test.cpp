#include "zucommon/util/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <thread>

#include "support/temp_folder.h"
#include "zucommon/util/error.h"

namespace zucommon::util {
namespace {

TEST(PidFile, WritesTheIdWithoutNewlineAndReadsItBack) {
    testsupport::TempFolder dir;
    const std::string file = dir.File("x.pid");
    EXPECT_EQ(WritePID(file), ::getpid());
    EXPECT_EQ(dir.Read("x.pid"), std::to_string(::getpid()));
    EXPECT_EQ(ReadPID(file), ::getpid());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777 & ~0022u, 0644u & ~0022u);
}

TEST(PidFile, AReaderSeesTheOldIdOrTheNewOneWhileItIsReplaced) {
    // A restarted instance takes the file over while scripts read it: a truncated or half
    // written file would read as "no server".
    testsupport::TempFolder dir;
    const std::string file = dir.File("x.pid");
    WritePIDFile(file, 1000000);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 3000; ++i)
            WritePIDFile(file, i % 2 == 0 ? 2000000 : 1000000);
        done = true;
    });
    int unreadable = 0;
    while (!done) {
        try {
            const int pid = ReadPID(file);
            EXPECT_TRUE(pid == 1000000 || pid == 2000000) << pid;
        } catch (const Error&) {
            ++unreadable;
        }
    }
    writer.join();
    EXPECT_EQ(unreadable, 0);
    // Nothing of the writes is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(PidFile, RefusesAnythingButADecimalNumber) {
    testsupport::TempFolder dir;
    for (const char* text : {"123\n", "", " 12", "12a", "x", "99999999999999999999"}) {
        dir.Write("p", text);
        EXPECT_THROW(ReadPID(dir.File("p")), Error) << text;
    }
    dir.Write("p", "-5");
    EXPECT_EQ(ReadPID(dir.File("p")), -5);
    EXPECT_THROW(ReadPID(dir.File("missing")), Error);
}

TEST(SendSignal, RefusesGroupAndBroadcastIds) {
    // kill() with 0 or a negative id would reach the caller's own group or every process.
    EXPECT_THROW(SendSignal(0, SIGTERM), Error);
    EXPECT_THROW(SendSignal(-1, SIGTERM), Error);
    EXPECT_NO_THROW(SendSignal(::getpid(), 0));
}

TEST(CommandLine, StartsWithTheProgram) {
    const auto words = CommandLine();
    ASSERT_FALSE(words.empty());
    EXPECT_NE(words.front().find("test_util"), std::string::npos);
}

}  // namespace
}  // namespace zucommon::util
