#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common::dbutil {

/// A date-time as the database holds it: the fields and the offset east of UTC, with no
/// conversion to another zone. The zero value is 0001-01-01 00:00:00 UTC.
struct DateTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int nanos = 0;           // 0 .. 999 999 999
    int offset_minutes = 0;  // east of UTC

    bool IsZero() const { return *this == DateTime{}; }
    /// The current time in the local zone, with its offset.
    static DateTime Now();
    /// Reads "YYYY-MM-DD", optionally followed by " HH:MM[:SS[.fraction]]" (or "T…") and an offset
    /// ("Z", "+08:00", " +0800"). Digits below the nanosecond are cut.
    static std::optional<DateTime> Parse(std::string_view text);
    /// RFC 3339 with as many fractional digits as needed (none when whole) and "Z" for offset 0:
    /// "2024-01-31T23:59:59.997+08:00".
    std::string Rfc3339() const;
    /// The text SQL Server reads into datetimeoffset: "2024-01-31 23:59:59.9970000 +08:00".
    std::string SqlText() const;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

}  // namespace common::dbutil
