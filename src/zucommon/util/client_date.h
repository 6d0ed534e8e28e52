#pragma once

// The one reader of the dates clients send (bill dates, list and report filters, record dates).
// It takes the forms SQL Server itself reads as a date, year first: "2024-04-01", "2024/4/1",
// "2024.04.01", "20240401", each with or without a clock time after a blank or a "T"
// ("2024-04-01 10:20", "2024-04-01T10:20:30.5Z"; a zone after the time is read and left out, the
// day and time being taken as written). What the server binds, stores and compares is the normal
// form "yyyy-mm-dd" (with " hh:mi:ss" where the member keeps a time), so that two texts of one
// day are one day to every guard. A day that does not exist, a year outside 1753 … 9999 (the
// ERP's datetime columns) or any other text does not read. A JSON number in a date member is read
// one way everywhere, strict members and loose ones alike: as the yyyymmdd it spells (20240401 is
// 2024-04-01, 20240230 no day); a boolean, a fraction, a list or an object is no date.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "zucommon/util/cast.h"
#include "zucommon/util/json_fwd.h"

namespace zucommon::util {

struct ClientDate {
    std::chrono::year_month_day day{};
    int hour = 0, minute = 0, second = 0, millis = 0;
    bool has_time = false;
};

/// The date `text` names (blanks around it ignored); nullopt when it does not read.
std::optional<ClientDate> ReadClientDate(std::string_view text);

/// "yyyy-mm-dd".
std::string ClientDayText(const ClientDate& d);
/// "yyyy-mm-dd hh:mi:ss", with ".mmm" when the time has milliseconds.
std::string ClientDayTimeText(const ClientDate& d);
/// The wall time of `d` as a time without zone (offset 0), as the date-range helpers take it.
CastTime ClientDateTime(const ClientDate& d);

/// ClientDateMemberText: the text a date member holds, as the date readers take it: a text as
/// sent; a whole JSON number as the digits it spells (20240401 is "20240401", read as yyyymmdd
/// like the text); "" for null. nullopt for any other value (a boolean, a fraction, a list, an
/// object): no date.
std::optional<std::string> ClientDateMemberText(const Json& value);

/// LooseClientTime: for the members a date reads loosely (a range's start and end): what
/// ReadClientDate reads from ClientDateMemberText as its ClientDateTime; the zero instant for
/// anything else.
CastTime LooseClientTime(const Json& value);

/// KeepDayOfFirstTen: for a member whose day is its first ten characters (year-month-day): a text
/// longer than ten that does not read as a date whole is cut to those ten, so that a day followed
/// by other words is that day; any other value is left as it is.
void KeepDayOfFirstTen(Json& value);

/// ClientDay: the normal form "yyyy-mm-dd" of the date a client sent under `key`; "" for an empty
/// or blank text (each caller has its own reading of no day). Throws Error "无效的日期格式: <key>"
/// (errcode 400) for a text that does not read.
std::string ClientDay(std::string_view key, std::string_view text);
/// The same for a member that keeps a clock time: "yyyy-mm-dd hh:mi:ss" (".mmm" with milliseconds)
/// when the text names a time, else "yyyy-mm-dd".
std::string ClientDayTime(std::string_view key, std::string_view text);

/// ClientDay and ClientDayTime of a member as the request holds it (nullptr when it lacks it):
/// "" when absent, null or blank; Error "无效的日期格式: <key>" (400) for a value that is no date.
std::string ClientDay(std::string_view key, const Json* value);
std::string ClientDayTime(std::string_view key, const Json* value);

/// The Error ClientDay throws for `key`.
[[noreturn]] void ThrowInvalidDate(std::string_view key);

/// Compares two days each in a form ReadClientDate reads (the time of day left out): <0, 0, >0.
/// An empty or unreadable text is before every day, and equal to another such text.
int CompareClientDays(std::string_view a, std::string_view b);

}  // namespace zucommon::util
