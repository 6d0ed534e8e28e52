#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tools/initdb/embedded_sql.h"

namespace tools::initdb {
namespace {

// The rule of f_url_add_timestamp, step by step as its T-SQL takes it; `now` stands for
// the seconds since 1970-01-01 08:00 of the server's clock.
std::string UrlAddTimestamp(const std::optional<std::string>& url, std::int64_t now) {
    std::string s = url.value_or("");
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    if (s.empty()) return "";
    if (s.find("_ts=") != std::string::npos) return s;
    return s + (s.find('?') != std::string::npos ? "&" : "?") + "_ts=" + std::to_string(now);
}

TEST(UrlAddTimestamp, AppendsTheStampOnceWithTheRightSeparator) {
    constexpr std::int64_t kNow = 1700000000;
    struct Case {
        std::optional<std::string> url;
        std::string want;
    };
    for (const Case& c :
         {Case{std::nullopt, ""}, Case{"", ""}, Case{"   ", ""}, Case{"a.jpg", "a.jpg?_ts=1700000000"},
          Case{"a.jpg  ", "a.jpg?_ts=1700000000"}, Case{"a.jpg?x=1", "a.jpg?x=1&_ts=1700000000"},
          Case{"a.jpg?_ts=5", "a.jpg?_ts=5"}, Case{"a.jpg?x=1&_ts=5", "a.jpg?x=1&_ts=5"}}) {
        EXPECT_EQ(UrlAddTimestamp(c.url, kNow), c.want) << c.url.value_or("NULL");
    }
}

// The T-SQL follows the same steps: trim and null, the "_ts=" test, the separator, the stamp.
TEST(UrlAddTimestamp, TextTakesTheSameSteps) {
    const std::string text(FindEmbeddedSql("f_url_add_timestamp").value());
    for (const char* step : {"set @s = rtrim(isnull(@url, ''))", "if @s = ''", "if charindex('_ts=', @s) > 0",
                             "case when charindex('?', @s) > 0 then '&' else '?' end", "'_ts=' + cast(@ts as",
                             "- 28800", "cast(@days as bigint) * 86400", "returns varchar(500)"}) {
        EXPECT_NE(text.find(step), std::string::npos) << step;
    }
}

}  // namespace
}  // namespace tools::initdb
