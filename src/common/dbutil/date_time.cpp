#include "common/dbutil/date_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace common::dbutil {

namespace {

bool Digits(std::string_view s, size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string Offset(int minutes, bool z_for_utc) {
    if (minutes == 0 && z_for_utc) return "Z";
    char buf[16];
    const int a = minutes < 0 ? -minutes : minutes;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
    return buf;
}

}  // namespace

DateTime DateTime::Now() {
    const auto now = std::chrono::system_clock::now();
    const auto since = now.time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
    const std::time_t t = static_cast<std::time_t>(secs.count());
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.nanos = static_cast<int>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs).count());
    d.offset_minutes = static_cast<int>(tm.tm_gmtoff / 60);
    return d;
}

std::optional<DateTime> DateTime::Parse(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    DateTime d;
    if (!Digits(s, 0, 4, d.year) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, d.month) ||
        s[7] != '-' || !Digits(s, 8, 2, d.day)) {
        return std::nullopt;
    }
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month)) {
        return std::nullopt;
    }
    size_t i = 10;
    if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
        ++i;
        if (!Digits(s, i, 2, d.hour) || i + 2 >= s.size() || s[i + 2] != ':' ||
            !Digits(s, i + 3, 2, d.minute)) {
            return std::nullopt;
        }
        i += 5;
        if (i < s.size() && s[i] == ':') {
            if (!Digits(s, i + 1, 2, d.second)) return std::nullopt;
            i += 3;
            if (i < s.size() && s[i] == '.') {
                ++i;
                int digits = 0;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    if (digits < 9) d.nanos = d.nanos * 10 + (s[i] - '0');
                    ++digits;
                    ++i;
                }
                if (digits == 0) return std::nullopt;
                for (int k = digits; k < 9; ++k)
                    d.nanos *= 10;
            }
        }
        if (d.hour > 23 || d.minute > 59 || d.second > 60) return std::nullopt;
    }
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i < s.size()) {
        if (s[i] == 'Z' && i + 1 == s.size()) return d;
        if (s[i] != '+' && s[i] != '-') return std::nullopt;
        const int sign = s[i] == '-' ? -1 : 1;
        int hh = 0, mm = 0;
        if (!Digits(s, i + 1, 2, hh)) return std::nullopt;
        size_t j = i + 3;
        if (j < s.size() && s[j] == ':') ++j;
        if (!Digits(s, j, 2, mm) || j + 2 != s.size() || hh > 23 || mm > 59) return std::nullopt;
        d.offset_minutes = sign * (hh * 60 + mm);
    }
    return d;
}

std::string DateTime::Rfc3339() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    std::string out = buf;
    if (nanos > 0) {
        char frac[16];
        std::snprintf(frac, sizeof frac, ".%09d", nanos);
        std::string f = frac;
        while (f.back() == '0')
            f.pop_back();
        out += f;
    }
    out += Offset(offset_minutes, true);
    return out;
}

std::string DateTime::SqlText() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%07d ", year, month, day, hour, minute,
                  second, nanos / 100);
    return buf + Offset(offset_minutes, false);
}

}  // namespace common::dbutil
