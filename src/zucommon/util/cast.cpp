/*
 * Turns loosely typed JSON values into strings, numbers, booleans, times, durations, lists and
 * maps, and prints times and doubles as text. CastValue picks the conversion from a type name. The
 * TryCast functions return nullopt when a value does not convert, while CastString, CastInt64 and
 * CastBool put an empty or zero value in its place. Time text goes through ParseTimeText, which
 * hands each layout to ParseLayout; that splits it with Lex and consumes the text token by token
 * into a CastTime, which Rfc3339 prints. The tables are constant, so calls do not depend on one
 * another.
 */
#include "zucommon/util/cast.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zucommon::util {
namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;

// Plain ASCII test, independent of the locale. Unlike std::isdigit it is defined for negative char
// values, which UTF-8 bytes can be.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Folds ASCII letters only; bytes of multi-byte characters pass through unchanged.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date (any year).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day is the last day of its year. Month lengths then follow one formula with no leap
    // case.
    y -= m <= 2;
    // Integer division cuts toward zero, so negative years are shifted by 399 to round down. Year
    // -1 gives era -1 and yoe 399, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March: (153 * k + 2) / 5 is the number of days before the k-th month after
    // March, for example 155 / 5 = 31 for April.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 2024-03-01: era 5, yoe 24, doy 0, doe 8766, so
    // 730485 + 8766 - 719468 = 19783.
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, using the same March-based years and 400-year eras. For 19783: the
// shifted day is 739251, era 5, doe 8766, yoe 8760 / 365 = 24, doy 0 and mp 0, which gives
// 2024-03-01.
void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days gathered so far in the era, so that dividing by 365
    // gives the right year even on the last day of a leap year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the previous year, so the calendar year is one higher
    // for them.
    y = yoe + era * 400 + (m <= 2);
}

// The month must be 1 to 12 because it indexes the table; ParseLayout has checked it before the
// call. Century years are leap years only when divisible by 400, so February has 29 days in 2000
// and 28 in 1900.
int DaysIn(int month, int64_t year) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

// Full names in calendar order: ParseLayout takes the month number from the index plus one and
// compares just the first three letters.
constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};

// ---- date-time layouts -------------------------------------------------------------------
// Layouts are written with the reference time Mon Jan 2 15:04:05 MST 2006 (-0700); each
// element of it stands for a field, everything else must match literally.

enum class Elem {
    kLiteral,
    kLongYear,     // 2006
    kYear,         // 06
    kZeroMonth,    // 01
    kMonthName,    // Jan
    kWeekday,      // Mon
    kLongWeekday,  // Monday
    kZeroDay,      // 02
    kUnderDay,     // _2
    kHour,         // 15
    kHour12,       // 3
    kZeroMinute,   // 04
    kZeroSecond,   // 05
    kPM,           // PM
    kZoneName,     // MST
    kIsoColonTz,   // Z07:00
    kIsoTz,        // Z0700
    kColonTz,      // -07:00
    kNumTz,        // -0700
    kFrac0,        // .000 … (exact digits)
    kFrac9,        // .999999999 (optional)
};

// One piece of a layout. The text is a view into either the layout or kElems, so a token must not
// outlive the layout it was cut from.
struct Token {
    Elem elem;
    std::string_view text;  // the literal, or the element's spelling
};

// Lex takes the first spelling that matches, so a longer spelling must stand before its own
// prefix: "Monday" before "Mon", and nine zeros before six before three. The array size must equal
// the number of rows: a spare row would hold an empty spelling, which matches anywhere without
// advancing, and Lex would never finish.
constexpr std::array<std::pair<std::string_view, Elem>, 22> kElems = {{
    {"Monday", Elem::kLongWeekday},
    {"2006", Elem::kLongYear},
    {"Z07:00", Elem::kIsoColonTz},
    {"-07:00", Elem::kColonTz},
    {"Z0700", Elem::kIsoTz},
    {"-0700", Elem::kNumTz},
    {".999999999", Elem::kFrac9},
    {".000000000", Elem::kFrac0},
    {".000000", Elem::kFrac0},
    {".000", Elem::kFrac0},
    {"Jan", Elem::kMonthName},
    {"Mon", Elem::kWeekday},
    {"MST", Elem::kZoneName},
    {"PM", Elem::kPM},
    {"01", Elem::kZeroMonth},
    {"02", Elem::kZeroDay},
    {"_2", Elem::kUnderDay},
    {"15", Elem::kHour},
    {"04", Elem::kZeroMinute},
    {"05", Elem::kZeroSecond},
    {"06", Elem::kYear},
    {"3", Elem::kHour12},
}};

// Cuts a layout into tokens from left to right. "02 Jan 06" becomes day, literal space, month
// name, literal space, two-digit year.
std::vector<Token> Lex(std::string_view layout) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < layout.size()) {
        bool found = false;
        for (const auto& [spelling, elem] : kElems) {
            // Near the end of the layout substr returns fewer characters, so a spelling that would
            // run past the end just does not match.
            if (layout.substr(i, spelling.size()) == spelling) {
                out.push_back({elem, spelling});
                i += spelling.size();
                found = true;
                break;
            }
        }
        if (found) continue;
        // Neighbouring literal characters are joined into one token by lengthening the view by one
        // character. This works only because both lie side by side in the same layout, which the
        // pointer comparison confirms.
        if (!out.empty() && out.back().elem == Elem::kLiteral &&
            out.back().text.data() + out.back().text.size() == layout.data() + i) {
            out.back().text = std::string_view(out.back().text.data(), out.back().text.size() + 1);
        } else {
            out.push_back({Elem::kLiteral, layout.substr(i, 1)});
        }
        ++i;
    }
    return out;
}

// Reads 1 or 2 digits (exactly 2 when `fixed`).
bool GetNum(std::string_view& v, bool fixed, int& out) {
    // The reading helpers share one contract: on success they remove what they read from the front
    // of v, and on failure they return false. ParseLayout gives up on the layout when a required
    // element fails.
    if (v.empty() || !IsDigit(v[0])) return false;
    if (v.size() < 2 || !IsDigit(v[1])) {
        if (fixed) return false;
        out = v[0] - '0';
        v.remove_prefix(1);
        return true;
    }
    out = (v[0] - '0') * 10 + (v[1] - '0');
    v.remove_prefix(2);
    return true;
}

// Reads exactly n digits. On failure v is untouched, but out may already hold a partial number, so
// callers must not use it then.
bool GetFixedDigits(std::string_view& v, size_t n, int& out) {
    if (v.size() < n) return false;
    out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!IsDigit(v[i])) return false;
        out = out * 10 + (v[i] - '0');
    }
    v.remove_prefix(n);
    return true;
}

// A fraction: '.' or ',' and then `digits` digits (all digits when 0); nanos from the first nine.
bool GetFraction(std::string_view& v, size_t digits, int32_t& nanos) {
    // Nothing is changed before a failure is returned. That matters because ParseLayout ignores
    // the result where a fraction is optional and goes on with the same v and nanos. A lone '.'
    // with no digit after it is not a fraction.
    if (v.size() < 2 || (v[0] != '.' && v[0] != ',') || !IsDigit(v[1])) return false;
    size_t n = 1;
    // With a fixed width the scan stops after that many digits. Further digits stay in v and make
    // the layout fail at its next token or at the end.
    while (n < v.size() && IsDigit(v[n]) && (digits == 0 || n <= digits))
        ++n;
    if (digits != 0 && n != digits + 1) return false;
    int64_t value = 0;
    // Pads to nine places, so ".25" gives 250000000. Digits after the ninth are consumed but
    // dropped, not rounded.
    for (size_t i = 1; i < 10; ++i)
        value = value * 10 + (i < n ? v[i] - '0' : 0);
    nanos = static_cast<int32_t>(value);
    v.remove_prefix(n);
    return true;
}

// Reads +hh:mm, or +hhmm without the colon, into seconds east of UTC: "-07:30" gives -27000. It
// works on a copy, so v and offset change only when the whole offset is valid.
bool GetOffset(std::string_view& v, bool colon, int32_t& offset) {
    if (v.empty() || (v[0] != '+' && v[0] != '-')) return false;
    const int sign = v[0] == '-' ? -1 : 1;
    std::string_view rest = v.substr(1);
    int hh = 0, mm = 0;
    if (!GetFixedDigits(rest, 2, hh)) return false;
    if (colon) {
        if (rest.empty() || rest[0] != ':') return false;
        rest.remove_prefix(1);
    }
    if (!GetFixedDigits(rest, 2, mm)) return false;
    if (hh > 24 || mm > 59) return false;
    offset = sign * (hh * 3600 + mm * 60);
    v = rest;
    return true;
}

// A zone abbreviation such as UTC, CST, PDT, ChST, or GMT+8. Only GMT±h carries an
// offset; other names are taken as UTC.
bool GetZoneName(std::string_view& v, int32_t& offset) {
    offset = 0;
    if (v.size() >= 4 && (v.substr(0, 4) == "ChST" || v.substr(0, 4) == "MeST")) {
        v.remove_prefix(4);
        return true;
    }
    if (v.substr(0, 3) == "GMT") {
        v.remove_prefix(3);
        if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
            const int sign = v[0] == '-' ? -1 : 1;
            size_t n = 1;
            int hours = 0;
            // At most two digits are read, so "GMT+8" gives 28800.
            while (n < v.size() && IsDigit(v[n]) && n < 3)
                hours = hours * 10 + (v[n++] - '0');
            if (n == 1 || hours > 23) return false;
            offset = sign * hours * 3600;
            v.remove_prefix(n);
        }
        return true;
    }
    size_t upper = 0;
    // Counting stops at six, so a run of six or more capitals is refused along with the other
    // lengths. Three or five capitals pass, and four only when the last is T.
    while (upper < v.size() && upper < 6 && v[upper] >= 'A' && v[upper] <= 'Z')
        ++upper;
    if (upper == 3 || upper == 5 || (upper == 4 && v[3] == 'T')) {
        v.remove_prefix(upper);
        return true;
    }
    return false;
}

// Matches the first len characters of a name without regard to case and removes them. With len 3,
// "Monday" leaves "day" behind for the next token to deal with.
bool GetName(std::string_view& v, std::string_view name, size_t len) {
    const std::string_view want = name.substr(0, len);
    if (v.size() < want.size() || !IEquals(v.substr(0, want.size()), want)) return false;
    v.remove_prefix(want.size());
    return true;
}

// Matches the whole text against one layout and returns nullopt at the first mismatch. Fields the
// layout lacks keep their defaults: year 0, 1 January, midnight, UTC. A text such as "3:04PM"
// therefore gives a time on 0000-01-01.
std::optional<CastTime> ParseLayout(std::string_view layout, std::string_view text) {
    const std::vector<Token> tokens = Lex(layout);
    std::string_view v = text;
    int64_t year = 0;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int32_t nanos = 0, offset = 0;
    bool pm = false, am = false, numeric_zone = false;
    for (size_t t = 0; t < tokens.size(); ++t) {
        const Token& tok = tokens[t];
        switch (tok.elem) {
            case Elem::kLiteral:
                if (v.substr(0, tok.text.size()) != tok.text) return std::nullopt;
                v.remove_prefix(tok.text.size());
                break;
            case Elem::kLongYear: {
                int y = 0;
                if (!GetFixedDigits(v, 4, y)) return std::nullopt;
                year = y;
                break;
            }
            case Elem::kYear: {
                int y = 0;
                if (!GetFixedDigits(v, 2, y)) return std::nullopt;
                // Two-digit years turn at 69: "69" is 1969 and "68" is 2068.
                year = y >= 69 ? 1900 + y : 2000 + y;
                break;
            }
            case Elem::kZeroMonth:
                // The range is checked here because DaysIn later uses the month as a table index.
                if (!GetNum(v, true, month) || month < 1 || month > 12) return std::nullopt;
                break;
            case Elem::kMonthName: {
                bool ok = false;
                for (size_t m = 0; m < kMonths.size() && !ok; ++m) {
                    if (GetName(v, kMonths[m], 3)) {
                        month = static_cast<int>(m) + 1;
                        ok = true;
                    }
                }
                if (!ok) return std::nullopt;
                break;
            }
            case Elem::kWeekday:
            case Elem::kLongWeekday: {
                bool ok = false;
                // The name is consumed but yields no field; the date comes from the other elements
                // alone.
                for (const std::string_view d : kDays)
                    if (!ok) ok = GetName(v, d, tok.elem == Elem::kWeekday ? 3 : d.size());
                if (!ok) return std::nullopt;
                break;
            }
            case Elem::kZeroDay:
            case Elem::kUnderDay:
                // A padded day has a space in place of its first digit, so "Jan  5" and "Jan 15"
                // both fit "Jan _2".
                if (tok.elem == Elem::kUnderDay && !v.empty() && v[0] == ' ') v.remove_prefix(1);
                if (!GetNum(v, tok.elem == Elem::kZeroDay, day) || day < 1) return std::nullopt;
                break;
            case Elem::kHour:
                if (!GetNum(v, false, hour) || hour > 23) return std::nullopt;
                break;
            case Elem::kHour12:
                if (!GetNum(v, false, hour) || hour > 12) return std::nullopt;
                break;
            case Elem::kZeroMinute:
                if (!GetNum(v, true, minute) || minute > 59) return std::nullopt;
                break;
            case Elem::kZeroSecond: {
                if (!GetNum(v, true, second) || second > 59) return std::nullopt;
                // A fraction after the seconds is read even when the layout has none.
                const bool layout_has_fraction =
                    t + 1 < tokens.size() &&
                    (tokens[t + 1].elem == Elem::kFrac0 || tokens[t + 1].elem == Elem::kFrac9);
                // When a fraction element comes next it must find the digits still there, so they
                // are left for it. Otherwise "08:00:00.25" fits a layout ending in 05 and sets
                // nanos to 250000000.
                if (!layout_has_fraction) GetFraction(v, 0, nanos);
                break;
            }
            case Elem::kPM:
                if (v.substr(0, 2) == "PM") {
                    pm = true;
                } else if (v.substr(0, 2) == "AM") {
                    am = true;
                } else {
                    return std::nullopt;
                }
                v.remove_prefix(2);
                break;
            case Elem::kZoneName: {
                // A numeric offset given beside the name is the one that counts.
                int32_t named = 0;
                if (!GetZoneName(v, named)) return std::nullopt;
                // In "-0700 MST" the number has already set the offset, and the name, which mostly
                // yields 0, must not overwrite it.
                if (!numeric_zone) offset = named;
                break;
            }
            case Elem::kIsoColonTz:
            case Elem::kIsoTz:
                if (!v.empty() && v[0] == 'Z') {
                    v.remove_prefix(1);
                    offset = 0;
                } else if (!GetOffset(v, tok.elem == Elem::kIsoColonTz, offset)) {
                    return std::nullopt;
                }
                numeric_zone = true;
                break;
            case Elem::kColonTz:
            case Elem::kNumTz:
                if (!GetOffset(v, tok.elem == Elem::kColonTz, offset)) return std::nullopt;
                numeric_zone = true;
                break;
            case Elem::kFrac0:
                if (!GetFraction(v, tok.text.size() - 1, nanos)) return std::nullopt;
                break;
            case Elem::kFrac9:
                // The result is ignored because this element may be absent from the text.
                GetFraction(v, 0, nanos);
                break;
        }
    }
    // Leftover text means the layout does not fit. Without this check a date-only layout would
    // accept a text with trailing characters.
    if (!v.empty()) return std::nullopt;
    // Converts the 12-hour clock: 3 PM becomes 15, 12 PM stays 12 and 12 AM becomes 0.
    if (pm && hour < 12) hour += 12;
    if (am && hour == 12) hour = 0;
    // The day is checked only now because the year may come after it in the layout, and February
    // depends on the year. Without a year, year 0 counts as a leap year, so 29 February passes.
    if (day > DaysIn(month, year)) return std::nullopt;
    CastTime out;
    // The fields are local time, so the offset is subtracted to reach UTC.
    // 2024-03-01T08:00:00+08:00 is 19783 * 86400 + 28800 - 28800 = 1709251200.
    out.unix_seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    out.nanos = nanos;
    out.offset_seconds = offset;
    return out;
}

// In the order they are tried; the first that fits the whole text wins.
constexpr std::array<std::string_view, 24> kTimeLayouts = {
    "2006-01-02T15:04:05Z07:00",                // RFC 3339
    "2006-01-02T15:04:05",                      // ISO 8601 without zone
    "Mon, 02 Jan 2006 15:04:05 -0700",          // RFC 1123 with numeric zone
    "Mon, 02 Jan 2006 15:04:05 MST",            // RFC 1123
    "02 Jan 06 15:04 -0700",                    // RFC 822 with numeric zone
    "02 Jan 06 15:04 MST",                      // RFC 822
    "Monday, 02-Jan-06 15:04:05 MST",           // RFC 850
    "2006-01-02 15:04:05.999999999 -0700 MST",  // the printed form of a time
    "2006-01-02T15:04:05-0700",
    "2006-01-02 15:04:05Z0700",
    "2006-01-02 15:04:05",
    "Mon Jan _2 15:04:05 2006",        // ANSI C
    "Mon Jan _2 15:04:05 MST 2006",    // Unix date
    "Mon Jan 02 15:04:05 -0700 2006",  // Ruby date
    "2006-01-02 15:04:05Z07:00",
    "2006-01-02",
    "02 Jan 2006",
    "2006-01-02 15:04:05 -07:00",
    "2006-01-02 15:04:05 -0700",
    "3:04PM",
    "Jan _2 15:04:05",
    "Jan _2 15:04:05.000",
    "Jan _2 15:04:05.000000",
    "Jan _2 15:04:05.000000000",
};

// ---- numbers -----------------------------------------------------------------------------

// Drops a fraction made only of zeros (at least one): "12.00" → "12"; "12." and "12.5" stay.
std::string_view TrimZeroDecimal(std::string_view s) {
    bool found_zero = false;
    // Walks back over trailing zeros until a dot or another character decides. "100" stops at the
    // 1 and "000" runs out of characters; both come back whole.
    for (size_t i = s.size(); i > 0; --i) {
        const char c = s[i - 1];
        if (c == '.') return found_zero ? s.substr(0, i - 1) : s;
        if (c != '0') return s;
        found_zero = true;
    }
    return s;
}

// Underscores only between digits (a base prefix counts as a digit).
bool UnderscoreOk(std::string_view s) {
    // Holds the kind of the last character: '^' at the start, '0' for a digit or base prefix, '_'
    // for an underscore, '!' for anything else. "0x_1F" and "1_000" pass; "_1", "1__0" and "1_" do
    // not.
    char saw = '^';
    size_t i = 0;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    bool hex = false;
    if (s.size() >= 2 && s[0] == '0' && (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
        i = 2;
        saw = '0';
        hex = Lower(s[1]) == 'x';
    }
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (IsDigit(c) || (hex && Lower(c) >= 'a' && Lower(c) <= 'f')) {
            saw = '0';
            continue;
        }
        if (c == '_') {
            if (saw != '0') return false;
            saw = '_';
            continue;
        }
        if (saw == '_') return false;
        saw = '!';
    }
    return saw != '_';
}

std::optional<int64_t> DoubleToInt64(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    const double t = std::trunc(d);
    // The upper bound is exclusive because 2^63 - 1 has no exact double; the next double up is
    // 2^63, which does not fit. The test runs before the cast because casting an out-of-range
    // double is undefined.
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(t);
}

// A number cut toward zero; one past 64 signed bits does not convert (a huge count read as a
// negative one would turn a limit or a state around).
std::optional<int64_t> WholeOfNumber(const Json& value) {
    if (value.is_int64()) return value.get_int64();
    if (value.is_uint64()) {
        if (value.get_uint64() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return static_cast<int64_t>(value.get_uint64());
    }
    return DoubleToInt64(value.get_double());
}

std::string FormatDouble(double d) {
    // Non-finite values are spelled out here because DecimalText returns nullopt for them.
    if (!std::isfinite(d)) return std::isnan(d) ? "NaN" : (d > 0 ? "+Inf" : "-Inf");
    return DecimalText(d).value_or("0");
}

std::optional<double> ParseFloatText(std::string_view text, bool single) {
    // strtod and strtof skip leading blanks by themselves, so texts starting with a space, tab or
    // newline are turned away first.
    if (text.empty() || text.front() == ' ' || text.front() == '\t' || text.front() == '\n')
        return std::nullopt;
    // The C functions need a terminating NUL, which a string_view does not promise.
    const std::string s(text);
    char* end = nullptr;
    errno = 0;
    if (single) {
        // Parses straight to float, so the text is rounded once and not first to double and then
        // to float.
        const float f = std::strtof(s.c_str(), &end);
        // The whole text must be consumed, so "1.5kg" fails, and so does a number outside the
        // range of the type.
        if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
        return f;
    }
    const double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
    return d;
}

// Rewrites integers as doubles in place, at any depth. Integers beyond 2^53 may lose their last
// digits.
void LoosenNumbersIn(Json& v) {
    if (v.is_int64()) {
        v = static_cast<double>(v.get_int64());
    } else if (v.is_uint64()) {
        v = static_cast<double>(v.get_uint64());
    } else if (v.is_array()) {
        for (Json& m : v.get_array())
            LoosenNumbersIn(m);
    } else if (v.is_object()) {
        for (auto& kv : v.get_object())
            LoosenNumbersIn(kv.value());
    }
}

// An object, or a text holding one (decoded the way request bodies are: numbers as doubles).
std::optional<JsonObject> ObjectOf(const Json& value) {
    // A real object is copied with its number kinds intact, while one parsed from text has doubles
    // throughout. TryCastBool does not accept doubles, so for "string_map_bool" the object {"a":1}
    // gives true, but the same object sent as text gives false.
    if (value.is_object()) return value.get_object();
    if (!value.is_string()) return std::nullopt;
    boost::system::error_code ec;
    Json parsed = boost::json::parse(std::string_view(value.get_string()), ec);
    if (ec || !parsed.is_object()) return std::nullopt;
    LoosenNumbersIn(parsed);
    return std::move(parsed.get_object());
}

// Converts to 64 bits first and then keeps the low bits of the narrower type: 300 as int8 gives
// 44. A value that does not convert gives 0.
template <class Narrow>
Json NarrowInt(const Json& value) {
    return Json(static_cast<int64_t>(static_cast<Narrow>(CastInt64(value))));
}

std::optional<uint64_t> TryCastUint64(const Json& value) {
    if (value.is_uint64()) return value.get_uint64();
    // Doubles are handled here and not through TryCastInt64, which would refuse those from 2^63 up
    // to 2^64. A NaN passes the sign test and is caught by isfinite.
    if (value.is_double()) {
        if (value.get_double() < 0 || !std::isfinite(value.get_double())) return std::nullopt;
        if (value.get_double() >= 18446744073709551616.0) return std::nullopt;
        return static_cast<uint64_t>(value.get_double());
    }
    // Whatever is left goes through the signed conversion, so a number in a text can reach 2^63 -
    // 1 at most.
    const auto v = TryCastInt64(value);
    if (!v || *v < 0) return std::nullopt;
    return static_cast<uint64_t>(*v);
}

// Negative input does not wrap: it fails in TryCastUint64 and becomes 0. Values too large for the
// narrow type keep their low bits, so 300 as uint8 gives 44.
template <class Narrow>
Json NarrowUint(const Json& value) {
    return Json(static_cast<uint64_t>(static_cast<Narrow>(TryCastUint64(value).value_or(0))));
}

template <class F>
Json ListOf(const Json& value, F convert) {
    JsonArray out;
    if (!value.is_array()) return out;
    for (const Json& member : value.get_array()) {
        auto converted = convert(member);
        // One member that does not convert empties the whole list: [1, "x", 3] as "int_slice"
        // gives [], not [1, 3].
        if (!converted) return JsonArray();
        out.emplace_back(*converted);
    }
    return out;
}

// Unlike ListOf, a member that does not convert keeps its key and gets the default from convert:
// {"a":"1","b":"x"} as "string_map_int" gives {"a":1,"b":0}. Input that is not an object gives an
// empty object.
template <class F>
Json MapOf(const Json& value, F convert) {
    JsonObject out;
    auto object = ObjectOf(value);
    if (!object) return out;
    for (const auto& kv : *object)
        out[kv.key()] = convert(kv.value());
    return out;
}

Json StringSliceJson(const Json& value) {
    JsonArray out;
    for (std::string& s : CastStringSlice(value))
        out.emplace_back(JsonString(s));
    return out;
}

}  // namespace

// Prints the local time at the stored offset, with "Z" for offset 0, a fraction only when nanos is
// set, and the offset in whole minutes.
std::string CastTime::Rfc3339() const {
    const int64_t local = unix_seconds + offset_seconds;
    int64_t days = local / 86400;
    int64_t secs = local % 86400;
    // Division cuts toward zero, so a time before 1970 leaves a negative remainder and has to
    // borrow a day. -1 becomes day -1 and second 86399, printed as 1969-12-31T23:59:59Z.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    int64_t y = 0;
    int m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(y), m, d,
                          static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                          static_cast<int>(secs % 60));
    std::string out(buf, static_cast<size_t>(n));
    if (nanos != 0) {
        n = std::snprintf(buf, sizeof buf, ".%09d", nanos);
        std::string frac(buf, static_cast<size_t>(n));
        // Ends at a non-zero digit, which exists because nanos is not 0: 500000000 is printed as
        // ".5".
        while (frac.back() == '0')
            frac.pop_back();
        out += frac;
    }
    if (offset_seconds == 0) return out + "Z";
    const int off = offset_seconds < 0 ? -offset_seconds : offset_seconds;
    n = std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset_seconds < 0 ? '-' : '+', off / 3600,
                      off / 60 % 60);
    return out + std::string(buf, static_cast<size_t>(n));
}

// Reads an integer with an optional sign, base prefix and underscores, after dropping a fraction
// of zeros: "12.00" gives 12, "0x1F" gives 31, and "12.5" fails. Overflow is a failure, not a
// clamp.
std::optional<int64_t> ParseIntText(std::string_view text) {
    std::string_view s = TrimZeroDecimal(text);
    if (s.empty()) return std::nullopt;
    const std::string_view whole = s;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() >= 1 && s[0] == '0') {
        if (s.size() >= 2 && Lower(s[1]) == 'x') {
            base = 16;
            s.remove_prefix(2);
        } else if (s.size() >= 2 && Lower(s[1]) == 'o') {
            base = 8;
            s.remove_prefix(2);
        } else if (s.size() >= 2 && Lower(s[1]) == 'b') {
            base = 2;
            s.remove_prefix(2);
        } else if (s.size() >= 2) {
            // A bare leading zero means octal, so "010" gives 8 and "08" fails because 8 is not an
            // octal digit. A single "0" stays decimal.
            base = 8;
            s.remove_prefix(1);
        }
    }
    if (s.empty()) return std::nullopt;
    bool underscores = false;
    uint64_t value = 0;
    // The negative side reaches one further, to 2^63, the magnitude of the smallest int64.
    const uint64_t limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (const char c : s) {
        if (c == '_') {
            underscores = true;
            continue;
        }
        int digit = 0;
        if (IsDigit(c)) {
            digit = c - '0';
        } else if (Lower(c) >= 'a' && Lower(c) <= 'z') {
            digit = Lower(c) - 'a' + 10;
        } else {
            return std::nullopt;
        }
        if (digit >= base) return std::nullopt;
        // Tests for overflow before multiplying. For 9223372036854775808 without a sign, the last
        // step compares 922337203685477580 with 922337203685477579 and fails; with a minus sign
        // the limit is one higher and it passes.
        if (value > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    // The underscore rule needs the sign and prefix, so it is checked on the untouched text.
    if (underscores && !UnderscoreOk(whole)) return std::nullopt;
    // 2^63 does not fit int64 before it is negated, so the smallest value is returned directly.
    if (negative)
        return value == 9223372036854775808ULL ? std::numeric_limits<int64_t>::min()
                                               : -static_cast<int64_t>(value);
    return static_cast<int64_t>(value);
}

// Layouts that lack a zone read the text as UTC. Each attempt starts again from the full text, so
// a failed layout leaves nothing behind for the next.
std::optional<CastTime> ParseTimeText(std::string_view text) {
    for (const std::string_view layout : kTimeLayouts)
        if (auto t = ParseLayout(layout, text)) return t;
    return std::nullopt;
}

// Adds up number and unit pairs to nanoseconds: "1h30m" gives 5400000000000. One sign may stand in
// front of the whole text, and a unit is required except for a plain "0".
std::optional<int64_t> ParseDurationText(std::string_view text) {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s == "0") return 0;
    if (s.empty()) return std::nullopt;
    struct Unit {
        std::string_view name;
        uint64_t nanos;
    };
    static constexpr std::array<Unit, 8> kUnits = {{{"ns", 1},
                                                    {"us", 1000},
                                                    {"\xC2\xB5s", 1000},  // U+00B5 micro sign
                                                    {"\xCE\xBCs", 1000},  // U+03BC Greek mu
                                                    {"ms", 1000000},
                                                    {"s", 1000000000},
                                                    {"m", 60000000000ULL},
                                                    {"h", 3600000000000ULL}}};
    // Totals are kept as magnitudes up to 2^63, a size that only a negative duration may use.
    constexpr uint64_t kLimit = 1ULL << 63;
    uint64_t total = 0;
    while (!s.empty()) {
        if (!(s[0] == '.' || IsDigit(s[0]))) return std::nullopt;
        uint64_t whole = 0;
        size_t i = 0;
        while (i < s.size() && IsDigit(s[i])) {
            // Checked before multiplying, so that ten times the number plus a digit still fits 64
            // unsigned bits.
            if (whole > (kLimit - 1) / 10) return std::nullopt;
            whole = whole * 10 + static_cast<uint64_t>(s[i] - '0');
            if (whole > kLimit) return std::nullopt;
            ++i;
        }
        const bool pre = i > 0;
        uint64_t frac = 0;
        double scale = 1;
        bool post = false;
        if (i < s.size() && s[i] == '.') {
            ++i;
            const size_t start = i;
            while (i < s.size() && IsDigit(s[i])) {
                // Further fraction digits are still consumed once frac is nearly full, but they no
                // longer count. Skipping both updates together keeps frac and scale in step.
                if (frac <= (std::numeric_limits<uint64_t>::max() - 9) / 10) {
                    frac = frac * 10 + static_cast<uint64_t>(s[i] - '0');
                    scale *= 10;
                }
                ++i;
            }
            post = i > start;
        }
        // At least one digit is needed on either side of the dot: ".5s" and "5.s" pass, ".s" does
        // not.
        if (!pre && !post) return std::nullopt;
        s.remove_prefix(i);
        size_t u = 0;
        // The unit runs up to the next digit or dot and is compared whole, so "ms" is never taken
        // for "m". In "1h 30m" the unit would be "h " with its space, which is unknown and fails.
        while (u < s.size() && s[u] != '.' && !IsDigit(s[u]))
            ++u;
        if (u == 0) return std::nullopt;
        const std::string_view unit_name = s.substr(0, u);
        s.remove_prefix(u);
        const Unit* unit = nullptr;
        for (const Unit& candidate : kUnits)
            if (candidate.name == unit_name) unit = &candidate;
        if (unit == nullptr) return std::nullopt;
        // Limits the product to 2^63 before it is computed.
        if (whole > kLimit / unit->nanos) return std::nullopt;
        uint64_t v = whole * unit->nanos;
        if (frac > 0) {
            // For "1.5s", whole gives 1000000000 and the fraction adds 5 * (1000000000 / 10), in
            // total 1500000000. Parts of a nanosecond are cut off.
            v +=
                static_cast<uint64_t>(static_cast<double>(frac) * (static_cast<double>(unit->nanos) / scale));
            if (v > kLimit) return std::nullopt;
        }
        total += v;
        if (total > kLimit) return std::nullopt;
    }
    if (negative) return total == kLimit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(total);
    if (total > kLimit - 1) return std::nullopt;
    return static_cast<int64_t>(total);
}

std::optional<std::string> TryCastString(const Json& value) {
    switch (value.kind()) {
        case boost::json::kind::string:
            return std::string(value.get_string());
        case boost::json::kind::bool_:
            return value.get_bool() ? "true" : "false";
        case boost::json::kind::int64:
            return std::to_string(value.get_int64());
        case boost::json::kind::uint64:
            return std::to_string(value.get_uint64());
        case boost::json::kind::double_:
            return FormatDouble(value.get_double());
        case boost::json::kind::null:
            // Null converts successfully to an empty text; only lists and objects fail.
            return std::string();
        default:
            return std::nullopt;
    }
}

// Null counts as 0 and booleans as 1 or 0. Doubles are cut toward zero, while a text must be
// whole, so 12.5 gives 12 but "12.5" fails.
std::optional<int64_t> TryCastInt64(const Json& value) {
    if (value.is_number()) return WholeOfNumber(value);
    switch (value.kind()) {
        case boost::json::kind::bool_:
            return value.get_bool() ? 1 : 0;
        case boost::json::kind::null:
            return 0;
        case boost::json::kind::string:
            return ParseIntText(std::string_view(value.get_string()));
        default:
            return std::nullopt;
    }
}

std::optional<bool> TryCastBool(const Json& value) {
    switch (value.kind()) {
        case boost::json::kind::bool_:
            return value.get_bool();
        case boost::json::kind::null:
            return false;
        case boost::json::kind::int64:
            return value.get_int64() != 0;
        case boost::json::kind::uint64:
            return value.get_uint64() != 0;
        case boost::json::kind::string: {
            const std::string_view s(value.get_string());
            // Only these exact spellings count; "yes" or "tRUE" does not convert.
            if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
            if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False")
                return false;
            return std::nullopt;
        }
        default:  // doubles of decoded JSON, lists and objects
            return std::nullopt;
    }
}

std::optional<double> TryCastFloat64(const Json& value) {
    switch (value.kind()) {
        case boost::json::kind::double_:
            return value.get_double();
        case boost::json::kind::int64:
            return static_cast<double>(value.get_int64());
        case boost::json::kind::uint64:
            return static_cast<double>(value.get_uint64());
        case boost::json::kind::bool_:
            return value.get_bool() ? 1.0 : 0.0;
        case boost::json::kind::null:
            return 0.0;
        case boost::json::kind::string:
            return ParseFloatText(std::string_view(value.get_string()), false);
        default:
            return std::nullopt;
    }
}

// Numbers are taken as nanoseconds. Null and booleans fail here, although TryCastInt64 accepts
// them.
std::optional<int64_t> TryCastDuration(const Json& value) {
    if (value.is_number()) return WholeOfNumber(value);
    switch (value.kind()) {
        case boost::json::kind::string: {
            const std::string_view s(value.get_string());
            // A text without any unit letter is a number of nanoseconds.
            if (s.find_first_of("nsum\xC2\xB5\xCE\xBCh") != std::string_view::npos)
                return ParseDurationText(s);
            return ParseDurationText(std::string(s) + "ns");
        }
        default:
            return std::nullopt;
    }
}

std::string CastString(const Json& value) {
    return TryCastString(value).value_or(std::string());
}

// A missing key and a null member both give an empty string, so callers cannot tell them apart.
std::string CastMemberString(const JsonObject& object, std::string_view key) {
    const Json* value = object.if_contains(key);
    return value == nullptr ? std::string() : CastString(*value);
}

int64_t CastInt64(const Json& value) {
    return TryCastInt64(value).value_or(0);
}

bool CastBool(const Json& value) {
    return TryCastBool(value).value_or(false);
}

namespace {

// The length of the white-space character at `i` (0 when there is none): the ASCII blanks and
// the Unicode space characters, as clients split words (a full-width U+3000 separates too).
size_t WhiteSpaceAt(std::string_view s, size_t i) {
    // The index i must be inside the text. Bytes are compared as unsigned because char may be
    // signed, and then 0xC2 would never match.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c == 0xC2 && i + 1 < s.size() && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;  // U+0085, U+00A0
    // The remaining characters take three bytes, so this keeps the reads below inside the text.
    if (i + 2 >= s.size()) return 0;
    const unsigned c1 = b(i + 1), c2 = b(i + 2);
    if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
    // Trailing UTF-8 bytes start at 0x80, so the upper bound is enough for the range. U+200B ends
    // in 0x8B and is not a separator.
    if (c == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
        return 3;                                         // U+2000-U+200A, U+2028, U+2029, U+202F
    if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
    return 0;
}

}  // namespace

std::vector<std::string> CastStringSlice(const Json& value) {
    std::vector<std::string> out;
    switch (value.kind()) {
        case boost::json::kind::array:
            // Members that do not convert become empty strings, so the result has as many entries
            // as the list.
            for (const Json& member : value.get_array())
                out.push_back(CastString(member));
            break;
        case boost::json::kind::string: {
            const std::string_view s(value.get_string());
            size_t i = 0;
            // Skips blanks, then collects a word, so repeated or outer blanks give no empty
            // entries. Moving on byte by byte inside a word is fine in UTF-8, because a trailing
            // byte never equals one of the lead bytes tested for.
            while (i < s.size()) {
                while (i < s.size() && WhiteSpaceAt(s, i) > 0)
                    i += WhiteSpaceAt(s, i);
                const size_t start = i;
                while (i < s.size() && WhiteSpaceAt(s, i) == 0)
                    ++i;
                if (i > start) out.emplace_back(s.substr(start, i - start));
            }
            break;
        }
        case boost::json::kind::bool_:
        case boost::json::kind::int64:
        case boost::json::kind::uint64:
        case boost::json::kind::double_:
            out.push_back(CastString(value));
            break;
        // Null gives an empty list here, not a list with one empty string.
        default:  // null, objects
            break;
    }
    return out;
}

// Integers are Unix seconds in UTC and texts go through ParseTimeText. Anything else gives a
// default CastTime, including doubles, unreadable texts and digits sent as text, such as
// "1700000000".
CastTime CastToTime(const Json& value) {
    if (value.is_int64()) return CastTime{value.get_int64(), 0, 0};
    if (value.is_uint64() && value.get_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return CastTime{static_cast<int64_t>(value.get_uint64()), 0, 0};
    if (value.is_string()) return ParseTimeText(std::string_view(value.get_string())).value_or(CastTime{});
    return CastTime{};
}

// Values that do not convert turn into the zero or empty value of the type, so the caller sees no
// error. An unknown type name returns the value unchanged.
Json CastValue(std::string_view type_name, const Json& value) {
    if (type_name == "string") return JsonString(CastString(value));
    if (type_name == "bool") return CastBool(value);
    if (type_name == "int" || type_name == "int64") return CastInt64(value);
    if (type_name == "int32") return NarrowInt<int32_t>(value);
    if (type_name == "int16") return NarrowInt<int16_t>(value);
    if (type_name == "int8") return NarrowInt<int8_t>(value);
    if (type_name == "uint" || type_name == "uint64") return NarrowUint<uint64_t>(value);
    if (type_name == "uint32") return NarrowUint<uint32_t>(value);
    if (type_name == "uint16") return NarrowUint<uint16_t>(value);
    if (type_name == "uint8") return NarrowUint<uint8_t>(value);
    if (type_name == "float64") return TryCastFloat64(value).value_or(0.0);
    if (type_name == "float32") {
        if (value.is_string())
            return ParseFloatText(std::string_view(value.get_string()), true).value_or(0.0);
        // Going through float drops the extra precision, so 0.1 comes out as 0.10000000149011612.
        return static_cast<double>(static_cast<float>(TryCastFloat64(value).value_or(0.0)));
    }
    if (type_name == "time") return JsonString(CastToTime(value).Rfc3339());
    // The result is a plain integer of nanoseconds, not a text like the one for "time".
    if (type_name == "duration") return TryCastDuration(value).value_or(0);
    if (type_name == "string_slice") return StringSliceJson(value);
    if (type_name == "bool_slice") return ListOf(value, [](const Json& m) { return TryCastBool(m); });
    if (type_name == "int_slice") return ListOf(value, [](const Json& m) { return TryCastInt64(m); });
    if (type_name == "duration_slice") return ListOf(value, [](const Json& m) { return TryCastDuration(m); });
    // Members are passed on as they are; a value that is not a list gives an empty one.
    if (type_name == "slice") return value.is_array() ? value : Json(JsonArray());
    if (type_name == "string_map") return Json(ObjectOf(value).value_or(JsonObject()));
    if (type_name == "string_map_string")
        return MapOf(value, [](const Json& m) { return Json(JsonString(CastString(m))); });
    if (type_name == "string_map_bool") return MapOf(value, [](const Json& m) { return Json(CastBool(m)); });
    if (type_name == "string_map_int" || type_name == "string_map_int64")
        return MapOf(value, [](const Json& m) { return Json(CastInt64(m)); });
    if (type_name == "string_map_string_slice") return MapOf(value, StringSliceJson);
    return value;
}

// Writes the shortest digits that read back as the same double, never with an exponent: 1e-7 gives
// "0.0000001". NaN and infinities give nullopt.
std::optional<std::string> DecimalText(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    // The longest fixed form of a double (the smallest subnormal) takes about 330 characters.
    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::fixed);
    if (res.ec != std::errc()) return std::nullopt;
    return std::string(buf.data(), res.ptr);
}

}  // namespace zucommon::util
