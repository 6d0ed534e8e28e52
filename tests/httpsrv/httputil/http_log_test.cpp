/*
 * Exercises the HTTP log on real files in a temporary folder: the entry format, the change of file
 * at UTC midnight, the removal of old files, buffering, concurrent writers and the masking of
 * secrets. Most tests hand the log a clock that reads the fixture's now_, so moving that field
 * moves the log's time without waiting. File names and entry times are in local time, which is why
 * the fixture fixes the zone before a log is built and puts the old one back afterwards.
 */
#include "httpsrv/httputil/http_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "httpsrv/context.h"
#include "support/temp_folder.h"

namespace httpsrv::httputil {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

system_clock::time_point At(int64_t unix_seconds) {
    return system_clock::time_point(std::chrono::seconds(unix_seconds));
}

constexpr int64_t kJan1At3Utc = 1704078000;  // 2024-01-01T03:00:00Z
constexpr int64_t kDay = 86400;

// Runs the test in a fixed zone eight hours east of UTC, without depending on tzdata.
class HttpLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied into a string because the pointer from getenv may not survive the setenv below.
        // nullopt records that TZ was unset, which TearDown restores as unset, not as empty.
        saved_tz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "CST-8", 1);
        // Has to follow the change of TZ, here and in TearDown, so that the zone read is the new
        // one.
        ReadLocalZone();
    }
    void TearDown() override {
        if (saved_tz_) {
            ::setenv("TZ", saved_tz_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ReadLocalZone();
    }

    void Touch(const std::string& name, int64_t mtime) {
        // The temporary stream closes at the end of this statement, so its write is finished
        // before utimensat sets the time; a later flush would make the file new again.
        std::ofstream(dir_ / name) << "old\n";
        timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::utimensat(AT_FDCWD, (dir_ / name).c_str(), times, 0);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempFolder folder_;
    // Initialised from folder_, so it must stay declared after it.
    fs::path dir_{folder_.path()};
    std::optional<std::string> saved_tz_;
    // The clock lambdas capture the fixture and read this on each call, so an assignment takes
    // effect at the log's next look at the time.
    int64_t now_ = kJan1At3Utc;
};

// The period starts at 00:00 UTC, which is 08:00 in the test zone, hence 202401010800 in the name,
// while the entry written at 03:00 UTC shows 11:00+08:00. The keys of both entries come out in
// alphabetical order.
TEST_F(HttpLogTest, WritesSortedEntriesIntoTheFileOfThePeriod) {
    HttpLog log(dir_.string(), false, [this] { return At(now_); });
    log.Access(204, 1500, "10.0.0.5", "OPTIONS", "/vantoq/goods.list?x=1");
    log.Error(500, "POST", "/a", "x");
    EXPECT_EQ(Read("http.202401010800.log"),
              R"({"client_ip":"10.0.0.5","latency_time":1500,"level":"info","msg":"","req_method":"OPTIONS",)"
              R"("req_uri":"/vantoq/goods.list?x=1","status_code":204,"time":"2024-01-01T11:00:00+08:00"})"
              "\n"
              R"({"error":"x","level":"error","msg":"","req_method":"POST","req_uri":"/a","status":"ERROR",)"
              R"("status_code":500,"time":"2024-01-01T11:00:00+08:00"})"
              "\n");
    EXPECT_EQ(fs::read_symlink(dir_ / "http.lasted.log"), "http.202401010800.log");
}

// Age alone does not condemn a file: other.log is 30 days old and stays, because its name is not
// one of the log's own.
TEST_F(HttpLogTest, RotatesAtUtcMidnightAndRemovesWeekOldFiles) {
    Touch("http.202312200800.log", kJan1At3Utc - 10 * kDay);
    Touch("http.202312300800.log", kJan1At3Utc - 2 * kDay);
    Touch("other.log", kJan1At3Utc - 30 * kDay);
    RotatingFile file(dir_.string(), [this] { return At(now_); });

    ASSERT_TRUE(file.Write("a\n"));
    EXPECT_FALSE(fs::exists(dir_ / "http.202312200800.log"));
    EXPECT_TRUE(fs::exists(dir_ / "http.202312300800.log"));
    EXPECT_TRUE(fs::exists(dir_ / "other.log"));

    now_ = kJan1At3Utc + 21 * 3600 - 1;  // 23:59:59Z, already the 2nd in local time
    ASSERT_TRUE(file.Write("b\n"));
    EXPECT_EQ(Read("http.202401010800.log"), "a\nb\n");

    now_ = kJan1At3Utc + 21 * 3600;  // midnight UTC: a new period
    ASSERT_TRUE(file.Write("c\n"));
    EXPECT_EQ(Read("http.202401020800.log"), "c\n");
    EXPECT_EQ(fs::read_symlink(dir_ / "http.lasted.log"), "http.202401020800.log");
    EXPECT_EQ(Read("http.lasted.log"), "c\n");

    // The clock now stands at midnight UTC on 8 January. The 30 December file was stamped 03:00
    // UTC that day, so it is almost nine days old, while the file of 1 January must still be kept.
    now_ += 6 * kDay;  // the file of 30 December is now more than a week old
    ASSERT_TRUE(file.Write("d\n"));
    EXPECT_FALSE(fs::exists(dir_ / "http.202312300800.log"));
    EXPECT_TRUE(fs::exists(dir_ / "http.202401010800.log"));
}

// With a flush interval (an hour here, so that only the events below write) nothing is
// lost: a new period writes what the earlier one gathered into its own file, Flush and
// the destructor write the rest.
TEST_F(HttpLogTest, GatheredLinesReachTheirFileOnRotationFlushAndDestruction) {
    {
        HttpLog log(dir_.string(), false, [this] { return At(now_); });
        log.SetFlushInterval(std::chrono::hours(1));
        log.Access(200, 1, "a", "POST", "/1");
        EXPECT_EQ(Read("http.202401010800.log"), "");
        // Moves to the same hour of the next day. The write of /2 then has to push /1 out to the
        // old file first, while /2 itself stays in memory until Flush.
        now_ += kDay;
        log.Access(200, 1, "a", "POST", "/2");
        EXPECT_NE(Read("http.202401010800.log").find("\"/1\""), std::string::npos);
        EXPECT_EQ(Read("http.202401020800.log"), "");
        log.Flush();
        EXPECT_NE(Read("http.202401020800.log").find("\"/2\""), std::string::npos);
        // Left unflushed on purpose: the log's destructor at the end of this block has to write
        // it.
        log.Access(200, 1, "a", "POST", "/3");
    }
    const std::string second = Read("http.202401020800.log");
    EXPECT_NE(second.find("\"/3\""), std::string::npos);
    EXPECT_EQ(Read("http.202401010800.log").find("\"/2\""), std::string::npos);
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 2);
}

TEST_F(HttpLogTest, KeepsLinesWholeUnderConcurrentWriters) {
    HttpLog log(dir_.string());
    std::vector<std::thread> writers;
    // Eight threads with 200 entries each give the 1600 lines expected below. Each thread fills
    // its path with 300 copies of its own letter, so entries are long enough for interleaved
    // writes to show as broken lines.
    for (int t = 0; t < 8; ++t) {
        writers.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i)
                log.Access(200, i, "127.0.0.1", "POST", "/" + std::string(300, 'a' + t));
        });
    }
    for (auto& w : writers)
        w.join();
    std::ifstream in(log.File().CurrentPath());
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        ASSERT_TRUE(line.starts_with("{\"client_ip\"") && line.ends_with("\"}")) << line;
    }
    EXPECT_EQ(lines, 1600);
}

TEST_F(HttpLogTest, LosesEntriesQuietlyWhenTheFolderIsUnusable) {
    // A regular file takes the folder's name, so no log file can be created under it. Access
    // swallows the failure, while Write reports it as false.
    std::ofstream(dir_ / "blocked") << "a file where the folder should be";
    HttpLog log((dir_ / "blocked").string());
    log.Access(200, 1, "127.0.0.1", "GET", "/");  // must not throw
    EXPECT_FALSE(log.File().Write("x\n"));
}

TEST_F(HttpLogTest, WriteErrLogUsesTheRequest) {
    HttpLog log(dir_.string(), false, [this] { return At(now_); });
    Context ctx("POST", "/vantoq/x.get?a=1", {}, "", "");
    WriteErrLog(ctx, 500, "lost");  // no log attached: nothing happens
    ctx.SetHttpLogger(&log);
    // The entry takes its URI from the context, query included, and says ERROR for a 400 as well;
    // only status_code carries the number.
    WriteErrLog(ctx, 400, "bad");
    EXPECT_NE(Read("http.202401010800.log")
                  .find(R"("req_uri":"/vantoq/x.get?a=1","status":"ERROR","status_code":400)"),
              std::string::npos);
}

TEST_F(HttpLogTest, SecretsInTheQueryAreMaskedInEveryEntry) {
    // Parameter names are matched whatever their case and after percent-decoding, so to%6Ben
    // counts as token, yet the name is logged as it was sent. Only the value turns into *, and a
    // path that contains token is left alone.
    const struct {
        const char* target;
        const char* logged;
    } cases[] = {
        {"/openapi/bill.view?token=abc&id=7", "/openapi/bill.view?token=*&id=7"},
        {"/x?sign=s1&timestamp=1&nonce=n", "/x?sign=*&timestamp=1&nonce=n"},
        {"/x?id=1&password=hunter2", "/x?id=1&password=*"},
        {"/x?user=u1&pwd=hunter2", "/x?user=u1&pwd=*"},
        {"/x?PASSWD=hunter2&id=1", "/x?PASSWD=*&id=1"},
        {"/x?Signature=abc&AccessKey=k", "/x?Signature=*&AccessKey=*"},
        {"/x?to%6Ben=abc", "/x?to%6Ben=*"},
        {"/x?a=1&token", "/x?a=1&token"},  // no value to hide
        {"/files/token.txt?v=2", "/files/token.txt?v=2"},
    };
    for (const auto& c : cases) {
        // The index of the case names its folder, so entries of one case cannot satisfy the search
        // of another.
        const fs::path dir = dir_ / std::to_string(&c - cases);
        {
            HttpLog log(dir.string(), false, [this] { return At(now_); });
            log.Access(200, 1, "127.0.0.1", "GET", c.target);
            log.Error(500, "GET", c.target, "x");
        }
        std::ifstream in(dir / "http.202401010800.log");
        const std::string text(std::istreambuf_iterator<char>(in), {});
        // The log writes "&" as its JSON escape.
        const std::string logged = std::regex_replace(c.logged, std::regex("&"), "\\u0026");
        const std::string uri = std::string(R"("req_uri":")") + logged + "\"";
        // Both the access and the error entry.
        const size_t first = text.find(uri);
        ASSERT_NE(first, std::string::npos) << c.target << ": " << text;
        // Starting one past the first hit makes this find a second entry instead of the same one.
        EXPECT_NE(text.find(uri, first + 1), std::string::npos) << c.target << ": " << text;
    }
}

}  // namespace
}  // namespace httpsrv::httputil
