/*
 * Breaks a clock reading into server-local calendar fields for text, the date-only form being cut
 * from the date-time form.
 */
#include "services/local_time.h"

#include <ctime>

#include "zucommon/util/cast.h"

namespace services {

std::string LocalDateTimeText(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

std::string LocalRfc3339Text(std::chrono::system_clock::time_point at) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    zucommon::util::CastTime t;
    t.unix_seconds = ns / 1000000000;
    t.nanos = static_cast<int32_t>(ns % 1000000000);
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder: -0.5 s
    // gives 0 and -500000000, which becomes -1 and 500000000.
    if (t.nanos < 0) {
        t.nanos += 1000000000;
        --t.unix_seconds;
    }
    const std::time_t secs = static_cast<std::time_t>(t.unix_seconds);
    std::tm tm{};
    localtime_r(&secs, &tm);
    // The offset in force at that moment, daylight saving included, not today's.
    t.offset_seconds = static_cast<int32_t>(tm.tm_gmtoff);
    return t.Rfc3339();
}

std::string LocalDateText(std::chrono::system_clock::time_point at) {
    return LocalDateTimeText(at).substr(0, 10);
}

}  // namespace services
