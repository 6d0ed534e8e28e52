#pragma once

// The readers of the values clients send, one for each kind: money, integers and texts (dates
// have theirs in client_date.h). Each takes the member as the request holds it (nullptr when the
// request lacks it) and either gives the value in the form the server binds, or throws Error
// with errcode 400 in the server's own words before any SQL. A handler names the kind of a
// member; it never looks at a JSON value itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json_fwd.h"

namespace zucommon::util {

/// Whether the request lacks a member or sends it as null (a reader's `absent` case).
bool IsAbsent(const Json* value);

/// ReadMoneyText: the plain decimal text of a money value ("100", "-12.5"): a JSON number, or a
/// text of a number with the blanks around it trimmed, a leading "+" left out and an exponent
/// form written out ("1e3" is "1000"). nullopt for anything else (a boolean, a list, an object,
/// a text that is no number) and for a number that FitsMoneyColumns refuses. Bill lines, pay
/// lines and the money bills all read their money with it.
std::optional<std::string> ReadMoneyText(const Json& value);

/// Whether plain decimal text (no exponent, as ReadMoneyText gives it) fits where money goes: a
/// decimal(18,2) column holds sixteen digits before the point (leading zeros do not count), and
/// money is bound as decimal(38, its own scale), which leaves 22 after it.
bool FitsMoneyColumns(std::string_view plain);

/// ClientNumber: ReadMoneyText of member `key` as a number, for the figures that are not stored as
/// money (price rules, thresholds); `absent` when the request lacks it, sends null or an empty
/// text. Throws Error "无效的<key>参数" (errcode 400) for a value that is no number.
double ClientNumber(std::string_view key, const Json* value, double absent = 0);

/// ClientMoney: ReadMoneyText of member `key`; `absent` when the request lacks it or sends null.
/// Throws Error "无效的<key>参数" (errcode 400) for a value that is no money.
std::string ClientMoney(std::string_view key, const Json* value, std::string_view absent = "0");

/// ClientMoneyOrBlank: ClientMoney, with an empty or blank text read as `absent` too, for the
/// money members whose readings take an empty value as none. Throws as ClientMoney.
std::string ClientMoneyOrBlank(std::string_view key, const Json* value, std::string_view absent = "0");

/// ReadIntValue: a whole number: a JSON integer, a number without fraction, or a text of one
/// (blanks trimmed, "12.00" read as 12). nullopt for anything else.
std::optional<int64_t> ReadIntValue(const Json& value);

/// ClientInt: ReadIntValue of member `key`; `absent` when the request lacks it, sends null or an
/// empty text. Throws Error "无效的<key>参数" (errcode 400) otherwise.
int64_t ClientInt(std::string_view key, const Json* value, int64_t absent = 0);

/// ClientLooseInt: a whole number for the members a reading converts loosely: what ReadIntValue
/// reads (so a value the strict reader takes reads the same), a boolean as 1 or 0, a number with
/// a fraction cut toward zero, and 0 for anything else (absent, null, "12.5", "abc", a list, an
/// object, a number past 9e15). Filters and the period object cast theirs with CastInt64, as an
/// integer cast reads a text ("010" is 8, " 100" is 0).
int64_t ClientLooseInt(const Json* value);

/// ClientLooseNumber: a number for the members a reading converts loosely: a JSON number, or a text
/// that reads as one; 0 for anything else (a boolean, a list, an object, a text of no number), for
/// none and for a value no float column holds.
double ClientLooseNumber(const Json* value);

/// ReadFlagValue: a yes or no: a JSON boolean, a whole number (0 is no), or one of the texts
/// "1", "t", "T", "true", "True", "TRUE" and "0", "f", "F", "false", "False", "FALSE". nullopt for
/// anything else.
std::optional<bool> ReadFlagValue(const Json& value);

/// ClientFlag: ReadFlagValue of member `key`; `absent` when the request lacks it, sends null or an
/// empty text. Throws Error "无效的<key>参数" (errcode 400) otherwise.
bool ClientFlag(std::string_view key, const Json* value, bool absent = false);

/// ClientLooseFlag: a yes or no for the members a reading converts loosely: ReadFlagValue, and
/// no for anything it does not read (a text that is no flag, a list, an object) or absent.
bool ClientLooseFlag(const Json* value);

/// ClientFlagNotNumber: a yes or no for the members a reading takes as a boolean or a text of one
/// only: yes for the JSON value true and for a text that ReadFlagValue reads as yes; a number, even
/// 1, and any other value or none is no.
bool ClientFlagNotNumber(const Json* value);

/// ClientTexts: member `key` as a list of texts (ids, codes, names): a list of texts or numbers,
/// each as ClientText reads it; a text as its words split at white space; a number as a list of
/// one; empty when absent or null. Throws Error "无效的<key>参数" (errcode 400) for an object, a
/// boolean or a list holding a list, an object or a boolean, and the NUL text for a U+0000.
std::vector<std::string> ClientTexts(std::string_view key, const Json* value);

/// ClientFilterTexts: a list filter's ids (a report's customers, warehouses, shops) as every list
/// filter reads them: ClientTexts, except that an empty object, like null, is the empty list (it
/// names no ids; an object that holds members is refused, since it names ids no list can read).
std::vector<std::string> ClientFilterTexts(std::string_view key, const Json* value);

/// ClientKeys: member `key` as a list of record codes that rows are keyed by (roles, tags, staff):
/// ClientTexts with a code named again (as the database compares keys, FoldId) left out, the first kept, so
/// that a code sent twice is one row and never a duplicate key. Throws as ClientTexts.
std::vector<std::string> ClientKeys(std::string_view key, const Json* value);

/// ClientObjects: member `key` as a list of objects (lines, pay ways): each member of the list;
/// empty when absent or null. Throws Error "无效的<key>参数" (errcode 400) for a value that is no
/// list, or a list with a member that is no object, which would otherwise be left out unseen.
std::vector<const JsonObject*> ClientObjects(std::string_view key, const Json* value);

/// ClientObject: member `key` as an object (a range, a filter); an empty object when absent or
/// null. Throws Error "无效的<key>参数" (errcode 400) for any other value.
JsonObject ClientObject(std::string_view key, const Json* value);

/// Whether member `value` is a list with at least one member (the bills' "no lines" checks, each
/// answering in its own words).
bool IsNonEmptyList(const Json* value);

/// ClientText: member `key` as text: a text as sent, a number as its decimal text, a boolean as
/// "true"/"false"; "" when absent or null. Throws Error "无效的<key>参数" (errcode 400) for a list
/// or an object and Error "<key>不能包含空字符" (400) for a text holding U+0000.
std::string ClientText(std::string_view key, const Json* value);

/// ClientLooseText: ClientText for the members whose reading counts a value that cannot be read
/// as text as empty: a list or an object reads as "". Throws the NUL text as ClientText.
std::string ClientLooseText(std::string_view key, const Json* value);

/// ClientTextOnly: member `key` for the members whose reading takes only a text: a text as sent,
/// any other value (a number, a boolean, a list, an object, none) the empty text. Throws the NUL
/// text as ClientText.
std::string ClientTextOnly(std::string_view key, const Json* value);

/// ClientCode: member `key` as the code or key of a record: ClientText without the blanks around
/// it, since records are looked up by their trimmed code. Throws as ClientText.
std::string ClientCode(std::string_view key, const Json* value);

/// The text ClientText throws for a NUL in member `key`.
std::string NulInTextText(std::string_view key);
/// The text the readers throw for a value of another kind in member `key`.
std::string InvalidParamText(std::string_view key);

/// The key of the first member (at any depth; a list's members go by the list's key) whose text
/// or name holds U+0000; nullopt when none does.
std::optional<std::string> FindNulMember(const Json& value);

}  // namespace zucommon::util
