#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json.h"

// Lenient conversion of loosely typed values (filter members of request bodies,
// defaults declared in code) to the type a filter definition names. Numbers of
// decoded JSON are doubles; integers declared in code are int64 values, and a few
// rules tell the two apart (bool takes integers but not doubles).
namespace zucommon::util {

/// A point in time: seconds and nanoseconds since the Unix epoch (UTC) and the
/// offset east of UTC it was written with. The zero value is 0001-01-01 00:00:00 UTC.
struct CastTime {
    int64_t unix_seconds = -62135596800;
    int32_t nanos = 0;
    int32_t offset_seconds = 0;

    bool IsZero() const { return unix_seconds == -62135596800 && nanos == 0; }
    /// RFC 3339 with nanoseconds as needed, in the zone it was written with ("Z" for UTC).
    std::string Rfc3339() const;
    friend bool operator==(const CastTime&, const CastTime&) = default;
};

/// CastValue: `value` converted to the type named by `type_name` (string, bool, int,
/// int64 … int8, uint … uint8, float64, float32, time, duration, string_slice,
/// bool_slice, int_slice, duration_slice, slice, string_map, string_map_string,
/// string_map_bool, string_map_int, string_map_int64, string_map_string_slice).
/// Never fails: a value that does not convert gives the empty value of the type.
/// An unknown or empty name returns the value unchanged. The JSON form of the
/// results: integers as int64 (uint* as uint64), floats as double, a time as its
/// RFC 3339 text, a duration as int64 nanoseconds, slices as arrays, maps as objects.
Json CastValue(std::string_view type_name, const Json& value);

// The conversions one by one; the Try forms give nullopt where CastValue gives the
// empty value.
std::optional<std::string> TryCastString(const Json& value);
std::optional<int64_t> TryCastInt64(const Json& value);
std::optional<bool> TryCastBool(const Json& value);
std::optional<double> TryCastFloat64(const Json& value);
std::optional<int64_t> TryCastDuration(const Json& value);  // nanoseconds

std::string CastString(const Json& value);
/// The member `key` of `object` as CastString reads it; "" when there is no such member.
std::string CastMemberString(const JsonObject& object, std::string_view key);
int64_t CastInt64(const Json& value);
bool CastBool(const Json& value);
/// A list's members as texts; a text split at white space; a number or boolean as a list of one.
std::vector<std::string> CastStringSlice(const Json& value);
CastTime CastToTime(const Json& value);

/// The shortest plain decimal text that reads back as `d` ("12.5", "100", "-0.001"), never with
/// an exponent; nullopt when `d` is not finite (or when it could not be formatted). The one place
/// a double becomes plain decimal text: money bound as decimal, numbers shown as text.
std::optional<std::string> DecimalText(double d);

/// A text read as an integer the lenient way: a fraction of zeros dropped ("12.00"),
/// an optional sign, base prefixes 0x, 0o or a bare 0 (octal), 0b, and underscores
/// between digits. nullopt when it does not read or overflows.
std::optional<int64_t> ParseIntText(std::string_view text);

/// A text in one of the date-time layouts CastValue knows; nullopt when none fits.
std::optional<CastTime> ParseTimeText(std::string_view text);

/// A span such as "1h30m", "1.5s", "-300ms", "2us", or "0", in nanoseconds; nullopt
/// when it does not read or overflows.
std::optional<int64_t> ParseDurationText(std::string_view text);

}  // namespace zucommon::util
