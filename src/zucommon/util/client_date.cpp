/*
 * Reads client dates into a ClientDate and writes them back in one normal form. ReadClientDate
 * does the parsing: it trims blanks, takes the day, then hands what follows to ReadClockTime. The
 * helpers consume a string_view from the front, so each step sees only what the previous one left.
 * JSON members first become text through ClientDateMemberText and then take the same path. The
 * strict functions throw for text that does not read, while the loose one falls back to the zero
 * time.
 */
#include "zucommon/util/client_date.h"

#include <cstdio>

#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace zucommon::util {
namespace {

using namespace std::chrono;

bool IsDateDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads 1 … `most` digits (at least `least`) at the front of `s` into `out`.
bool DateDigits(std::string_view& s, size_t least, size_t most, int& out) {
    size_t n = 0;
    int value = 0;
    while (n < s.size() && n < most && IsDateDigit(s[n]))
        value = value * 10 + (s[n++] - '0');
    // On too few digits both `s` and `out` stay as they were. Callers ask for four digits at most,
    // so `value` cannot overflow.
    if (n < least) return false;
    s.remove_prefix(n);
    out = value;
    return true;
}

// Advances `s` only on a match, so optional parts can be tried by calling it.
bool TakeChar(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

// "hh:mi[:ss[.f…]]" and an optional zone ("Z", "+hh:mi", "+hhmi", "+hh"), to the end of `s`.
bool ReadClockTime(std::string_view s, ClientDate& d) {
    if (!DateDigits(s, 1, 2, d.hour) || !TakeChar(s, ':') || !DateDigits(s, 2, 2, d.minute)) return false;
    if (TakeChar(s, ':')) {
        if (!DateDigits(s, 2, 2, d.second)) return false;
        if (TakeChar(s, '.') || TakeChar(s, ',')) {
            size_t n = 0;
            int millis = 0;
            while (n < s.size() && IsDateDigit(s[n])) {
                // Digits past the third are cut, not rounded: ".1239" is 123 milliseconds. The
                // loop below scales short fractions, so ".5" becomes 500.
                if (n < 3) millis = millis * 10 + (s[n] - '0');
                ++n;
            }
            if (n == 0 || n > 9) return false;
            for (size_t k = n; k < 3; ++k)
                millis *= 10;
            d.millis = millis;
            s.remove_prefix(n);
        }
    }
    // Two digits can spell up to 99, so the ranges are tested here; 24:00 and a leap second of 60
    // are refused.
    if (d.hour > 23 || d.minute > 59 || d.second > 59) return false;
    if (s.empty() || s == "Z") return true;
    if (s.front() != '+' && s.front() != '-') return false;
    s.remove_prefix(1);
    int zh = 0, zm = 0;
    // The zone is only checked for form and range and never stored, so "10:00+08:00" keeps hour
    // 10.
    if (!DateDigits(s, 2, 2, zh) || zh > 14) return false;
    TakeChar(s, ':');
    if (!s.empty() && (!DateDigits(s, 2, 2, zm) || zm > 59)) return false;
    return s.empty();
}

std::string TwoDigits(int v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", v % 100);
    return buf;
}

}  // namespace

std::optional<ClientDate> ReadClientDate(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    std::string_view s = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    int y = 0, m = 0, dd = 0;
    // A digit in fifth place marks the compact form; the length test comes first so that s[4]
    // exists.
    if (s.size() >= 8 && IsDateDigit(s[4])) {
        // yyyymmdd: the separated forms have their separator here.
        if (!DateDigits(s, 4, 4, y) || !DateDigits(s, 2, 2, m) || !DateDigits(s, 2, 2, dd))
            return std::nullopt;
    } else {
        if (!DateDigits(s, 4, 4, y) || s.empty()) return std::nullopt;
        const char sep = s.front();
        if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
        s.remove_prefix(1);
        // The second separator must equal the first: "2024/4/1" reads, "2024-4/1" does not.
        if (!DateDigits(s, 1, 2, m) || !TakeChar(s, sep) || !DateDigits(s, 1, 2, dd)) return std::nullopt;
    }
    ClientDate d;
    d.day = year_month_day(year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(dd)));
    if (!d.day.ok() || y < 1753 || y > 9999) return std::nullopt;
    if (s.empty()) return d;
    if (s.front() != ' ' && s.front() != 'T') return std::nullopt;
    // Skips the "T" or the run of blanks. If nothing follows, as in "2024-04-01T", the text is no
    // date.
    const size_t at = s.find_first_not_of(' ', s.front() == 'T' ? 1 : 0);
    if (at == std::string_view::npos) return std::nullopt;
    // Set even for midnight, so ClientDayTime can tell "00:00" from a text without a time.
    d.has_time = true;
    if (!ReadClockTime(s.substr(at), d)) return std::nullopt;
    return d;
}

// "2024-04-01 noon" becomes "2024-04-01", while "2024-04-01 10:20" reads whole and stays. The ten
// bytes are copied into a new string before `value`, which owns them, is overwritten.
void KeepDayOfFirstTen(Json& value) {
    if (value.is_string() && value.get_string().size() > 10 && !ReadClientDate(value.get_string()))
        value = std::string(value.get_string().subview(0, 10));
}

std::string ClientDayText(const ClientDate& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.day.year()),
                  static_cast<unsigned>(d.day.month()), static_cast<unsigned>(d.day.day()));
    return buf;
}

std::string ClientDayTimeText(const ClientDate& d) {
    std::string out =
        ClientDayText(d) + " " + TwoDigits(d.hour) + ":" + TwoDigits(d.minute) + ":" + TwoDigits(d.second);
    if (d.millis != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%03d", d.millis);
        out += buf;
    }
    return out;
}

CastTime ClientDateTime(const ClientDate& d) {
    // Days since 1970-01-01, held in 64 bits so the seconds cannot overflow: 2024-04-01 is day
    // 19814, or 1711929600 seconds.
    const int64_t days = sys_days(d.day).time_since_epoch().count();
    return CastTime{days * 86400 + d.hour * 3600 + d.minute * 60 + d.second, d.millis * 1000000, 0};
}

std::optional<std::string> ClientDateMemberText(const Json& value) {
    if (value.is_null()) return std::string();
    if (value.is_string()) return std::string(value.get_string());
    if (value.is_int64()) return std::to_string(value.get_int64());
    if (value.is_uint64()) return std::to_string(value.get_uint64());
    if (value.is_double()) {
        const double d = value.get_double();
        // The range is tested before the cast, which is undefined for a double outside int64; NaN
        // fails it too. 20240401.0 gives "20240401", and 20240401.5 falls through to nullopt.
        if (d >= 0 && d < 1e15 && d == static_cast<double>(static_cast<int64_t>(d)))
            return std::to_string(static_cast<int64_t>(d));
    }
    return std::nullopt;
}

CastTime LooseClientTime(const Json& value) {
    const auto text = ClientDateMemberText(value);
    const auto d = text ? ReadClientDate(*text) : std::nullopt;
    return d ? ClientDateTime(*d) : CastTime{};
}

void ThrowInvalidDate(std::string_view key) {
    throw Error(std::string(kInvalidDateFormatText) + ": " + std::string(key), 400);
}

std::string ClientDay(std::string_view key, std::string_view text) {
    // Blank text is settled first, because ReadClientDate gives nullopt for it too and that would
    // throw.
    if (text.find_first_not_of(" \t") == std::string_view::npos) return {};
    const auto d = ReadClientDate(text);
    if (!d) ThrowInvalidDate(key);
    return ClientDayText(*d);
}

std::string ClientDayTime(std::string_view key, std::string_view text) {
    if (text.find_first_not_of(" \t") == std::string_view::npos) return {};
    const auto d = ReadClientDate(text);
    if (!d) ThrowInvalidDate(key);
    // "20240401 9:05" gives "2024-04-01 09:05:00", and "2024/4/1" gives "2024-04-01".
    return d->has_time ? ClientDayTimeText(*d) : ClientDayText(*d);
}

std::string ClientDay(std::string_view key, const Json* value) {
    if (value == nullptr) return {};
    // A JSON null becomes "" here, which the text overload returns as an empty day instead of
    // throwing.
    const auto text = ClientDateMemberText(*value);
    if (!text) ThrowInvalidDate(key);
    return ClientDay(key, *text);
}

std::string ClientDayTime(std::string_view key, const Json* value) {
    if (value == nullptr) return {};
    const auto text = ClientDateMemberText(*value);
    if (!text) ThrowInvalidDate(key);
    return ClientDayTime(key, *text);
}

int CompareClientDays(std::string_view a, std::string_view b) {
    const auto da = ReadClientDate(a), db = ReadClientDate(b);
    // Readable counts as 1 and unreadable as 0, so the difference puts unreadable text first and
    // makes two such texts equal.
    if (!da || !db) return (da ? 1 : 0) - (db ? 1 : 0);
    if (da->day == db->day) return 0;
    return da->day < db->day ? -1 : 1;
}

}  // namespace zucommon::util
