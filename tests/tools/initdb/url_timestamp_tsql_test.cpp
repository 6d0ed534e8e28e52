// f_url_add_timestamp as the installer makes it, run on a T-SQL server.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "common/dbutil/db.h"
#include "support/tsql_engine.h"

namespace tools::initdb {
namespace {

// Calls the function in the vantoq schema of the test database, so the installed T-SQL itself
// gives the results.
class UrlTimestampTsql : public testsupport::TsqlTest {
protected:
    std::string Stamped(const std::optional<std::string>& url) {
        // A missing url is written as a literal null in the statement. A NULL result becomes
        // "<null>", so it cannot pass for the empty text the function should return.
        const auto text = url ? Db().QueryScalar("select vantoq.f_url_add_timestamp(?) text1", *url)
                              : Db().QueryScalar("select vantoq.f_url_add_timestamp(null) text1");
        return text.value_or("<null>");
    }
};

TEST_F(UrlTimestampTsql, AppendsTheStampOnceWithTheRightSeparator) {
    struct Case {
        std::optional<std::string> url;
        std::string want;  // "…" stands for the stamp
    };
    for (const Case& c : {Case{std::nullopt, ""}, Case{"", ""}, Case{"   ", ""}, Case{"a.jpg", "a.jpg?_ts=…"},
                          Case{"a.jpg  ", "a.jpg?_ts=…"}, Case{"a.jpg?x=1", "a.jpg?x=1&_ts=…"},
                          Case{"a.jpg?_ts=5", "a.jpg?_ts=5"}, Case{"a.jpg?x=1&_ts=5", "a.jpg?x=1&_ts=5"}}) {
        const std::string got = Stamped(c.url);
        // The mark's position also holds in the result, as the text before it is fixed:
        // "a.jpg?_ts=" is 10 bytes, so the digits start at 10.
        const size_t mark = c.want.find("…");
        if (mark == std::string::npos) {
            EXPECT_EQ(got, c.want) << c.url.value_or("NULL");
            continue;
        }
        // An ASSERT, because an equal beginning guarantees that got is long enough for the substr
        // below.
        ASSERT_EQ(got.substr(0, mark), c.want.substr(0, mark)) << got;
        const std::string digits = got.substr(mark);
        ASSERT_FALSE(digits.empty());
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << got;
    }
}

// The stamp counts seconds from 1970-01-01 08:00 of the server's local clock: the Unix time
// plus the server's offset from UTC, less eight hours.
TEST_F(UrlTimestampTsql, TheStampIsCountedFromEightOClockLocalTime) {
    const std::string got = Stamped("a.jpg");
    const int64_t stamp = std::stoll(got.substr(got.find("_ts=") + 4));
    // The server's offset from UTC in seconds. At UTC+8 it is 28800, which cancels the eight hours
    // and leaves plain Unix time.
    const int64_t offset = std::stoll(Db().QueryScalar("select datediff(second, getutcdate(), getdate()) text1").value());
    const int64_t unix_now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Five seconds allow for the time between the calls; the clocks of server and test machine
    // must agree that closely.
    EXPECT_NEAR(static_cast<double>(stamp), static_cast<double>(unix_now + offset - 28800), 5.0);
}

}  // namespace
}  // namespace tools::initdb
