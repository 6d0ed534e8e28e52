/*
 * Turns members of a request's JSON into money texts, numbers, flags, texts and lists, or throws a
 * 400 Error that names the member. The strict readers share one path: settle the absent case, hand
 * the value to a Read function that answers nullopt for what it cannot read, and throw on nullopt.
 * The loose readers fall back to a default value instead. Number texts for money and integers pass
 * through PlainDecimalOf, so both accept the same spellings.
 */
#include "zucommon/util/client_value.h"

#include <algorithm>
#include <cmath>

#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace zucommon::util {
namespace {

bool IsValueDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number with an optional exponent, written out without one: the sign, then the
// digits with the point moved. An exponent far beyond what money holds does not read.
std::optional<std::string> PlainDecimalOf(std::string_view s) {
    // The digits are gathered without their point, whose place is kept as a count, so an exponent
    // only has to move that count. "1.25e1" gives digits "125" and point 1; the exponent makes it
    // 2, and the text is cut into "12" and "5", which reads "12.5".
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::string digits;
    int point = -1;  // digits before the point
    size_t i = 0;
    for (; i < s.size() && (IsValueDigit(s[i]) || s[i] == '.'); ++i) {
        if (s[i] == '.') {
            if (point >= 0) return std::nullopt;
            point = static_cast<int>(digits.size());
        } else {
            digits += s[i];
        }
    }
    if (digits.empty()) return std::nullopt;
    if (point < 0) point = static_cast<int>(digits.size());
    const bool exponent = i < s.size();
    if (exponent) {
        if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
        ++i;
        bool exp_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
        if (i == s.size()) return std::nullopt;
        int exp = 0;
        for (; i < s.size(); ++i) {
            if (!IsValueDigit(s[i])) return std::nullopt;
            exp = exp * 10 + (s[i] - '0');
            // Testing inside the loop stops a long exponent before exp can overflow, and it also
            // bounds how many zeros the padding below adds.
            if (exp > 64) return std::nullopt;
        }
        point += exp_negative ? -exp : exp;
    }
    // Puts zeros in front until at least one digit stands before the point: "5e-3" has point -2,
    // becomes "0005" with point 1, and reads "0.005". The trimming of whole below relies on this,
    // since size() - 1 would wrap on an empty text.
    while (point <= 0) {
        digits.insert(digits.begin(), '0');
        ++point;
    }
    while (static_cast<int>(digits.size()) < point)
        digits += '0';
    std::string whole = digits.substr(0, static_cast<size_t>(point));
    std::string fraction = digits.substr(static_cast<size_t>(point));
    // Drops leading zeros but leaves the last digit, so "007" becomes "7" and "000" becomes "0";
    // for all zeros find_first_not_of gives npos, which min turns into the last position.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    // A fraction as written ("12.50") stays; one that an exponent shifted loses its trailing zeros.
    if (exponent)
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
    std::string out = whole;
    if (!fraction.empty()) out += "." + fraction;
    if (!FitsMoneyColumns(out)) return std::nullopt;
    if (negative && out != "0") out.insert(out.begin(), '-');
    return out;
}

}  // namespace

// Expects text already in plain form, as it counts characters without checking that they are
// digits. "0000123.45" counts three before the point and two after it.
bool FitsMoneyColumns(std::string_view plain) {
    if (!plain.empty() && (plain.front() == '-' || plain.front() == '+')) plain.remove_prefix(1);
    const size_t point = std::min(plain.find('.'), plain.size());
    const std::string_view whole = plain.substr(0, point);
    const size_t lead = std::min(whole.find_first_not_of('0'), whole.size());
    const size_t fraction = point < plain.size() ? plain.size() - point - 1 : 0;
    return whole.size() - lead <= 16 && fraction <= 22;
}

std::string NulInTextText(std::string_view key) {
    return std::string(key) + "不能包含空字符";
}

std::string InvalidParamText(std::string_view key) {
    return "无效的" + std::string(key) + "参数";
}

bool IsAbsent(const Json* value) {
    return value == nullptr || value->is_null();
}

// Integers go through PlainDecimalOf too, for its size limit, so a JSON integer of seventeen
// digits is refused like the same number sent as a text.
std::optional<std::string> ReadMoneyText(const Json& v) {
    if (v.is_int64()) return PlainDecimalOf(std::to_string(v.get_int64()));
    if (v.is_uint64()) return PlainDecimalOf(std::to_string(v.get_uint64()));
    if (v.is_double()) {
        const auto text = DecimalText(v.get_double());
        return text ? PlainDecimalOf(*text) : std::nullopt;
    }
    if (v.is_string()) return PlainDecimalOf(TrimSpace(v.get_string()));
    return std::nullopt;
}

std::string ClientMoney(std::string_view key, const Json* value, std::string_view absent) {
    if (value == nullptr || value->is_null()) return std::string(absent);
    if (auto text = ReadMoneyText(*value)) return std::move(*text);
    throw Error(InvalidParamText(key), 400);
}

std::string ClientMoneyOrBlank(std::string_view key, const Json* value, std::string_view absent) {
    // Blank text has to be caught here, because ClientMoney would find no digit in it and throw.
    if (value != nullptr && value->is_string() && TrimSpace(value->get_string()).empty())
        return std::string(absent);
    return ClientMoney(key, value, absent);
}

double ClientNumber(std::string_view key, const Json* value, double absent) {
    if (value == nullptr || value->is_null()) return absent;
    if (value->is_string() && TrimSpace(value->get_string()).empty()) return absent;
    if (const auto text = ReadMoneyText(*value)) return std::stod(*text);
    throw Error(InvalidParamText(key), 400);
}

std::optional<int64_t> ReadIntValue(const Json& v) {
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64()) {
        if (v.get_uint64() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(v.get_uint64());
    }
    if (v.is_double()) {
        const double d = v.get_double();
        // Up to 9e15, which is below 2^53, a double holds every whole number exactly, so the cast
        // loses nothing.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    if (!v.is_string()) return std::nullopt;
    // A text also meets the money limits here, so it reads at most sixteen whole digits, while a
    // JSON integer has the full int64 range.
    auto plain = PlainDecimalOf(TrimSpace(v.get_string()));
    if (!plain) return std::nullopt;
    // "12.00" is twelve; "12.5" is no integer.
    if (const size_t point = plain->find('.'); point != std::string::npos) {
        if (plain->find_first_not_of('0', point + 1) != std::string::npos) return std::nullopt;
        plain->resize(point);
    }
    if (plain->size() > 18) return std::nullopt;
    return std::stoll(*plain);
}

int64_t ClientInt(std::string_view key, const Json* value, int64_t absent) {
    if (value == nullptr || value->is_null()) return absent;
    if (value->is_string() && TrimSpace(value->get_string()).empty()) return absent;
    if (const auto n = ReadIntValue(*value)) return *n;
    throw Error(InvalidParamText(key), 400);
}

// The boolean is taken first because ReadIntValue refuses it. Null, lists and texts such as "12.5"
// match no branch and reach the final 0; only a double can be cut, so 2.7 gives 2 and -2.7 gives
// -2.
int64_t ClientLooseInt(const Json* value) {
    if (value == nullptr) return 0;
    if (value->is_bool()) return value->get_bool() ? 1 : 0;
    if (const auto n = ReadIntValue(*value)) return *n;
    // A number with a fraction is cut toward zero; one past what a whole number holds is none.
    if (value->is_double() && std::isfinite(value->get_double()) && std::fabs(value->get_double()) <= 9.0e15)
        return static_cast<int64_t>(std::trunc(value->get_double()));
    return 0;
}

double ClientLooseNumber(const Json* value) {
    if (value == nullptr || !(value->is_number() || value->is_string())) return 0;
    const double n = TryCastFloat64(*value).value_or(0);
    return std::isfinite(n) ? n : 0;
}

// Texts are compared exactly, without trimming, so " true" and "yes" give nullopt. The number 2 is
// yes, but the text "2" is no flag, and the number 0.5 is neither yes nor no.
std::optional<bool> ReadFlagValue(const Json& v) {
    if (v.is_bool()) return v.get_bool();
    if (v.is_string()) {
        const std::string_view s(v.get_string());
        if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
        if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
        return std::nullopt;
    }
    if (const auto n = v.is_number() ? ReadIntValue(v) : std::nullopt) return *n != 0;
    return std::nullopt;
}

bool ClientFlag(std::string_view key, const Json* value, bool absent) {
    if (value == nullptr || value->is_null()) return absent;
    // Only a text of no length counts as absent; one of blanks goes on to ReadFlagValue and
    // throws, unlike in ClientInt, which trims first.
    if (value->is_string() && value->get_string().empty()) return absent;
    if (const auto b = ReadFlagValue(*value)) return *b;
    throw Error(InvalidParamText(key), 400);
}

bool ClientLooseFlag(const Json* value) {
    return value != nullptr && ReadFlagValue(*value).value_or(false);
}

bool ClientFlagNotNumber(const Json* value) {
    return value != nullptr && (value->is_bool() || value->is_string()) && ClientLooseFlag(value);
}

std::vector<std::string> ClientTexts(std::string_view key, const Json* value) {
    if (value == nullptr || value->is_null()) return {};
    // Kinds are refused before CastStringSlice runs, so that a boolean or a nested list becomes an
    // error and not whatever that cast would make of it. A null inside a list is not refused here
    // and goes on to the cast.
    if (value->is_object() || value->is_bool()) throw Error(InvalidParamText(key), 400);
    if (value->is_array())
        for (const Json& m : value->get_array())
            if (m.is_array() || m.is_object() || m.is_bool()) throw Error(InvalidParamText(key), 400);
    if (value->is_string() && value->get_string().find('\0') != std::string_view::npos)
        throw Error(NulInTextText(key), 400);
    std::vector<std::string> out = CastStringSlice(*value);
    for (const std::string& text : out)
        if (text.find('\0') != std::string::npos) throw Error(NulInTextText(key), 400);
    return out;
}

std::vector<std::string> ClientFilterTexts(std::string_view key, const Json* value) {
    if (value != nullptr && value->is_object() && value->get_object().empty()) return {};
    return ClientTexts(key, value);
}

// Order and spelling come from the request: out keeps the first code as sent, and seen holds the
// folded forms only for comparing. The search is linear, so the cost grows with the square of the
// number of distinct codes.
std::vector<std::string> ClientKeys(std::string_view key, const Json* value) {
    std::vector<std::string> out;
    std::vector<std::string> seen;
    for (std::string& code : ClientTexts(key, value)) {
        std::string record = FoldId(code);
        if (std::find(seen.begin(), seen.end(), record) != seen.end()) continue;
        seen.push_back(std::move(record));
        out.push_back(std::move(code));
    }
    return out;
}

// The pointers lead into the request's own JSON and own nothing, so they are valid only while that
// value lives unchanged.
std::vector<const JsonObject*> ClientObjects(std::string_view key, const Json* value) {
    std::vector<const JsonObject*> out;
    if (IsAbsent(value)) return out;
    if (!value->is_array()) throw Error(InvalidParamText(key), 400);
    for (const Json& m : value->get_array()) {
        if (!m.is_object()) throw Error(InvalidParamText(key), 400);
        out.push_back(&m.get_object());
    }
    return out;
}

JsonObject ClientObject(std::string_view key, const Json* value) {
    if (IsAbsent(value)) return {};
    if (!value->is_object()) throw Error(InvalidParamText(key), 400);
    return value->get_object();
}

bool IsNonEmptyList(const Json* value) {
    return value != nullptr && value->is_array() && !value->get_array().empty();
}

std::string ClientText(std::string_view key, const Json* value) {
    if (value == nullptr || value->is_null()) return {};
    if (value->is_array() || value->is_object()) throw Error(InvalidParamText(key), 400);
    if (value->is_bool()) return value->get_bool() ? "true" : "false";
    if (!value->is_string()) return CastString(*value);
    std::string text(value->get_string());
    if (text.find('\0') != std::string::npos) throw Error(NulInTextText(key), 400);
    return text;
}

std::string ClientLooseText(std::string_view key, const Json* value) {
    if (value != nullptr && (value->is_array() || value->is_object())) return {};
    return ClientText(key, value);
}

std::string ClientTextOnly(std::string_view key, const Json* value) {
    if (value == nullptr || !value->is_string()) return std::string();
    return ClientText(key, value);
}

std::string ClientCode(std::string_view key, const Json* value) {
    return TrimSpace(ClientText(key, value));
}

// Walks depth first, passing down the key under which each value was found, with "data" standing
// for the top. {"a": {"b": ["x", "\0"]}} gives "b". The recursion goes as deep as the value is
// nested.
std::optional<std::string> FindNulMember(const Json& value) {
    struct Walk {
        static std::optional<std::string> In(const Json& v, std::string_view key) {
            if (v.is_string()) {
                if (v.get_string().find('\0') != std::string_view::npos) return std::string(key);
            } else if (v.is_array()) {
                for (const Json& m : v.get_array())
                    if (auto hit = In(m, key)) return hit;
            } else if (v.is_object()) {
                for (const auto& m : v.get_object()) {
                    // A name with a NUL is reported by the key of the object around it, so the key
                    // returned never holds the NUL itself.
                    if (m.key().find('\0') != std::string_view::npos) return std::string(key);
                    if (auto hit = In(m.value(), m.key())) return hit;
                }
            }
            return std::nullopt;
        }
    };
    return Walk::In(value, "data");
}

}  // namespace zucommon::util
