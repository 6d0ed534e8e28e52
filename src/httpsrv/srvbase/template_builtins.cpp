// The built-in functions of the template language. and / or are evaluated by
// the executor, as they do not evaluate all their arguments.

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "httpsrv/srvbase/template.h"
#include "httpsrv/srvbase/template_impl.h"

namespace httpsrv::srvbase::detail {
namespace {

using Args = std::span<const Value>;

// Never returning lets a switch case or a value-returning function below end in this call without
// a break or a return.
[[noreturn]] void Fail(const std::string& message) {
    FuncFail(message);
}

// ---- comparisons ----

enum class Basic { kInvalid, kBool, kNumber, kString, kComposite };

// Folding the three number kinds into one lets an integer and a float reach CompareNumbers instead
// of failing as incompatible. Missing and null also share one result, so the comparisons cannot
// tell them apart.
Basic BasicKind(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::kMissing:
        case Value::Kind::kNull:
            return Basic::kInvalid;
        case Value::Kind::kBool:
            return Basic::kBool;
        case Value::Kind::kInt:
        case Value::Kind::kUint:
        case Value::Kind::kFloat:
            return Basic::kNumber;
        case Value::Kind::kString:
            return Basic::kString;
        default:
            return Basic::kComposite;
    }
}

// Numbers compare by value whatever their kinds: the data's integers and
// floats do not always have the types they had where the template was written
// (a JSON 1 is an integer here), so eq 1.0 and eq 1 must agree. Returns -2 when
// unordered (NaN).
int CompareNumbers(const Value& a, const Value& b) {
    const bool a_float = a.kind() == Value::Kind::kFloat;
    const bool b_float = b.kind() == Value::Kind::kFloat;
    if (!a_float && !b_float) {
        // The signs are settled before any cast to unsigned. Cast directly, -1 would become
        // 18446744073709551615 and rank above every smaller unsigned value.
        const bool a_neg = a.kind() == Value::Kind::kInt && a.GetInt() < 0;
        const bool b_neg = b.kind() == Value::Kind::kInt && b.GetInt() < 0;
        if (a_neg != b_neg) return a_neg ? -1 : 1;
        // Only a kInt can be negative, so when both are, GetInt reads the active member on either
        // side.
        if (a_neg) return a.GetInt() < b.GetInt() ? -1 : a.GetInt() > b.GetInt() ? 1 : 0;
        // Both values are zero or more here, so the cast keeps them exact, and a kUint beyond the
        // int64 range still compares correctly with a kInt.
        const std::uint64_t ua =
            a.kind() == Value::Kind::kUint ? a.GetUint() : static_cast<std::uint64_t>(a.GetInt());
        const std::uint64_t ub =
            b.kind() == Value::Kind::kUint ? b.GetUint() : static_cast<std::uint64_t>(b.GetInt());
        return ua < ub ? -1 : ua > ub ? 1 : 0;
    }
    // Where long double has a 64-bit mantissa, every 64-bit integer converts exactly. The integer
    // 9007199254740993 then stays above the float 9007199254740992, while a conversion to double
    // would make them equal.
    const auto wide = [](const Value& v) -> long double {
        switch (v.kind()) {
            case Value::Kind::kInt:
                return static_cast<long double>(v.GetInt());
            case Value::Kind::kUint:
                return static_cast<long double>(v.GetUint());
            default:
                return static_cast<long double>(v.GetFloat());
        }
    };
    const long double x = wide(a);
    const long double y = wide(b);
    // The result -2 is neither 0 nor -1, the two values that Equal and Less test for, so both give
    // false when a NaN is involved.
    if (std::isnan(x) || std::isnan(y)) return -2;
    return x < y ? -1 : x > y ? 1 : 0;
}

// Decides by basic kind before reading a value, because each getter fits only its own kind. Unlike
// Less it accepts absent values and booleans.
bool Equal(const Value& a, const Value& b) {
    const Basic ka = BasicKind(a);
    const Basic kb = BasicKind(b);
    // This comes before the checks that throw, so comparing an absent value with anything is
    // allowed: null equals missing, and null against an array or a number is simply false.
    if (ka == Basic::kInvalid || kb == Basic::kInvalid) return ka == kb;
    // Two arrays or objects fail here, even when they are the same one. A single composite against
    // a scalar falls through to the incompatible types message.
    if (ka == Basic::kComposite && kb == Basic::kComposite) Fail("non-comparable types");
    if (ka != kb) Fail("incompatible types for comparison");
    switch (ka) {
        case Basic::kBool:
            return a.GetBool() == b.GetBool();
        case Basic::kNumber:
            return CompareNumbers(a, b) == 0;
        case Basic::kString:
            return a.GetString() == b.GetString();
        default:
            // The checks above leave only bool, number and string, so this default is not reached;
            // it closes the last path that would have no return.
            Fail("non-comparable types");
    }
}

// Stricter than Equal: an absent operand on either side is an error here, not a false result.
bool Less(const Value& a, const Value& b) {
    const Basic ka = BasicKind(a);
    const Basic kb = BasicKind(b);
    if (ka == Basic::kInvalid || kb == Basic::kInvalid || ka == Basic::kComposite ||
        kb == Basic::kComposite) {
        Fail("invalid type for comparison");
    }
    if (ka != kb) Fail("incompatible types for comparison");
    switch (ka) {
        case Basic::kNumber:
            // Testing for exactly -1 keeps the unordered result -2 from counting as less.
            return CompareNumbers(a, b) == -1;
        case Basic::kString:
            // The order is by bytes, not by number or language: "10" sorts before "9", and "Z"
            // before "a".
            return a.GetString() < b.GetString();
        default:
            Fail("invalid type for comparison");
    }
}

// Compares the first argument with each later one and stops at the first match. Arguments behind a
// match are not checked: eq 1 1 "a" is true, while eq 1 "a" 1 fails on the incompatible string.
Value Eq(Args args) {
    if (args.empty()) Fail("wrong number of args for eq: want at least 1 got 0");
    if (args.size() < 2) Fail("missing argument for comparison");
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (Equal(args[0], args[i])) return Value::Bool(true);
    }
    return Value::Bool(false);
}

Value Ne(Args args) {
    WantExactly(args, 2, "ne");
    return Value::Bool(!Equal(args[0], args[1]));
}

Value Lt(Args args) {
    WantExactly(args, 2, "lt");
    return Value::Bool(Less(args[0], args[1]));
}

Value Le(Args args) {
    WantExactly(args, 2, "le");
    // Less runs first, so operands without an order, such as two booleans or two nulls, fail here
    // although Equal alone would accept them.
    return Value::Bool(Less(args[0], args[1]) || Equal(args[0], args[1]));
}

Value Gt(Args args) {
    WantExactly(args, 2, "gt");
    // Built from the same two tests as le, so it rejects the same operands with the same messages.
    return Value::Bool(!(Less(args[0], args[1]) || Equal(args[0], args[1])));
}

Value Ge(Args args) {
    WantExactly(args, 2, "ge");
    return Value::Bool(!Less(args[0], args[1]));
}

// ---- containers ----

std::int64_t IndexArg(const Value& index, std::size_t cap) {
    std::int64_t x = 0;
    switch (index.kind()) {
        case Value::Kind::kInt:
            x = index.GetInt();
            break;
        case Value::Kind::kUint:
            Fail("index out of range: " + std::to_string(index.GetUint()));
        case Value::Kind::kFloat:
            // A JSON integer may arrive as a float; a whole one indexes like an int.
            if (index.GetFloat() != std::trunc(index.GetFloat()) || std::fabs(index.GetFloat()) > 9e15) {
                // A float of 2.0 indexes as 2, while 2.5 fails. NaN fails the comparison with its
                // truncated self and infinity fails the size limit, so the cast below only sees
                // whole numbers that fit an int64.
                Fail("cannot index slice/array with type float64");
            }
            x = static_cast<std::int64_t>(index.GetFloat());
            break;
        case Value::Kind::kMissing:
        case Value::Kind::kNull:
            Fail("cannot index slice/array with nil");
        default:
            Fail("cannot index slice/array with type " + std::string(index.TypeName()));
    }
    // The negative test comes first so that the cast cannot wrap. A value equal to cap passes
    // because a slice may end at the length; Index, which needs an element there, rejects that
    // case itself.
    if (x < 0 || static_cast<std::uint64_t>(x) > cap) Fail("index out of range: " + std::to_string(x));
    return x;
}

// Each further argument goes one level deeper: index x 1 "a" takes element 1 of x and then its
// member a. With no index the item itself comes back.
Value Index(Args args) {
    WantAtLeast(args, 1, "index");
    Value item = args[0];
    if (item.IsAbsent()) Fail("index of untyped nil");
    for (std::size_t i = 1; i < args.size(); ++i) {
        const Value& index = args[i];
        switch (item.kind()) {
            case Value::Kind::kMissing:
            case Value::Kind::kNull:
                // The starting item was checked above, so this is reached only when an earlier
                // index gave null, such as a lacking member, and more indexes follow.
                Fail("index of nil pointer");
            case Value::Kind::kArray: {
                const std::size_t n = item.GetArray().size();
                const auto x = static_cast<std::size_t>(IndexArg(index, n));
                // IndexArg lets the length itself through, and reading there would be one past the
                // last element.
                if (x == n) Fail("index out of range: " + std::to_string(x));
                item = item.Element(x);
                break;
            }
            case Value::Kind::kString: {
                const auto s = item.GetString();
                const auto x = static_cast<std::size_t>(IndexArg(index, s.size()));
                if (x == s.size()) Fail("index out of range: " + std::to_string(x));
                // Indexing a string gives the byte as a number: index "abc" 1 is 98. The cast
                // through unsigned char keeps bytes from 0x80 up from turning negative.
                item = Value::Int(static_cast<unsigned char>(s[x]));
                break;
            }
            case Value::Kind::kObject:
                if (index.IsAbsent()) Fail("value is nil; should be of type string");
                if (index.kind() != Value::Kind::kString) {
                    Fail("value has type " + std::string(index.TypeName()) + "; should be string");
                }
                item = item.Member(index.GetString());
                // A key the object lacks yields null here, whatever missing-key option the
                // template was parsed with, since that option does not reach this function.
                if (item.IsMissing()) item = Value::Null();
                break;
            default:
                Fail("can't index item of type " + std::string(item.TypeName()));
        }
    }
    return item;
}

Value Slice(Args args) {
    WantAtLeast(args, 1, "slice");
    const Value& item = args[0];
    if (item.IsAbsent()) Fail("slice of untyped nil");
    const std::size_t n_idx = args.size() - 1;
    if (n_idx > 3) Fail("too many slice indexes: " + std::to_string(n_idx));
    std::size_t len = 0;
    if (item.kind() == Value::Kind::kString) {
        // The count is checked before any index is read, so a string with three indexes fails with
        // this message even if one of them is also out of range.
        if (n_idx == 3) Fail("cannot 3-index slice a string");
        len = item.GetString().size();
    } else if (item.kind() == Value::Kind::kArray) {
        len = item.GetArray().size();
    } else {
        Fail("can't slice item of type " + std::string(item.TypeName()));
    }
    // Indexes left out keep these defaults, the whole item. For slice "abcdef" 1 3 the array
    // becomes {1, 3, 6} and the result is "bc".
    std::size_t idx[3] = {0, len, len};
    for (std::size_t i = 0; i < n_idx; ++i)
        idx[i] = static_cast<std::size_t>(IndexArg(args[i + 1], len));
    // Each index is already within 0 and the length, but their order is not. Reversed bounds would
    // wrap the substr length below and give the array copy an invalid iterator range.
    if (idx[0] > idx[1])
        Fail("invalid slice index: " + std::to_string(idx[0]) + " > " + std::to_string(idx[1]));
    // The third index is only validated; it does not change which elements are returned.
    if (n_idx == 3 && idx[1] > idx[2]) {
        Fail("invalid slice index: " + std::to_string(idx[1]) + " > " + std::to_string(idx[2]));
    }
    if (item.kind() == Value::Kind::kString) {
        // Positions count bytes, so a bound inside a multi-byte UTF-8 character cuts it apart.
        return Value::String(std::string(item.GetString().substr(idx[0], idx[1] - idx[0])));
    }
    const auto& arr = item.GetArray();
    // The elements are copied into a new array that the result owns, so it does not depend on the
    // lifetime of the sliced item.
    JsonArray part(arr.begin() + static_cast<std::ptrdiff_t>(idx[0]),
                   arr.begin() + static_cast<std::ptrdiff_t>(idx[1]));
    return Value::Own(Json(std::move(part)));
}

Value Len(Args args) {
    WantExactly(args, 1, "len");
    const Value& v = args[0];
    switch (v.kind()) {
        case Value::Kind::kString:
            // The length of a string is in bytes, so "é" in UTF-8 counts as 2.
            return Value::Int(static_cast<std::int64_t>(v.GetString().size()));
        case Value::Kind::kArray:
            return Value::Int(static_cast<std::int64_t>(v.GetArray().size()));
        case Value::Kind::kObject:
            return Value::Int(static_cast<std::int64_t>(v.GetObject().size()));
        case Value::Kind::kMissing:
        case Value::Kind::kNull:
            Fail("len of nil pointer");
        default:
            Fail("len of type " + std::string(v.TypeName()));
    }
}

Value Not(Args args) {
    WantExactly(args, 1, "not");
    return Value::Bool(!IsTrue(args[0]));
}

// No Value kind holds a function, so every use ends in an error; the checks only choose the
// message.
Value Call(Args args) {
    WantAtLeast(args, 1, "call");
    if (args[0].IsAbsent()) Fail("call of nil");
    Fail("non-function of type " + std::string(args[0].TypeName()));
}

// ---- printing and escaping ----

Value Print(Args args) {
    return Value::String(Sprint(args));
}
Value Println(Args args) {
    return Value::String(Sprintln(args));
}

Value Printf(Args args) {
    WantAtLeast(args, 1, "printf");
    // An absent format is refused here too, since only a real string can be read as one.
    if (args[0].kind() != Value::Kind::kString) {
        Fail("wrong type for value; expected string; got " + std::string(args[0].TypeName()));
    }
    return Value::String(Sprintf(args[0].GetString(), args.subspan(1)));
}

// The text the escapers work on: one text argument as it is, anything else as
// print would write it, with no value written as <no value>.
std::string EscaperInput(Args args) {
    if (args.size() == 1 && args[0].kind() == Value::Kind::kString) return std::string(args[0].GetString());
    // The arguments are read-only, so absent values are replaced in a copy. The replacement is
    // then escaped like other text: html of null gives &lt;no value&gt;.
    std::vector<Value> printable(args.begin(), args.end());
    for (auto& v : printable) {
        if (v.IsAbsent()) v = Value::String("<no value>");
    }
    return Sprint(printable);
}

Value Html(Args args) {
    const std::string s = EscaperInput(args);
    std::string out;
    out.reserve(s.size());
    // Works byte by byte in a single pass. Bytes of multi-byte UTF-8 characters are all 0x80 or
    // above and pass through unchanged, and the ampersands added to the output are not escaped
    // again.
    for (char c : s) {
        switch (c) {
            case '\0':
                // A NUL byte is replaced by U+FFFD, written as its three UTF-8 bytes.
                out += "\xEF\xBF\xBD";
                break;
            case '"':
                out += "&#34;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return Value::String(std::move(out));
}

Value Js(Args args) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string s = EscaperInput(args);
    std::string out;
    out.reserve(s.size());
    // The loop header has no increment because the step varies: one byte for ASCII, otherwise the
    // length DecodeRune reports.
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '\\':
                    out += "\\\\";
                    break;
                case '\'':
                    out += "\\'";
                    break;
                case '"':
                    out += "\\\"";
                    break;
                case '<':
                    // With angle brackets written as escapes, the output never contains a literal
                    // closing script tag, which an HTML parser would take as the end of the
                    // script.
                    out += "\\u003C";
                    break;
                case '>':
                    out += "\\u003E";
                    break;
                case '&':
                    out += "\\u0026";
                    break;
                case '=':
                    out += "\\u003D";
                    break;
                default:
                    if (c < ' ') {
                        out += "\\u00";
                        out += kHex[c >> 4];
                        out += kHex[c & 0xF];
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        std::size_t len = 0;
        const char32_t r = DecodeRune(s, i, &len);
        // A genuine U+FFFD takes three bytes in UTF-8, so length 1 with that rune stands for a
        // byte that did not decode. It is copied through unchanged instead of being written as an
        // escape.
        if (IsPrintRune(r) || (len == 1 && r == 0xFFFD)) {
            out.append(s, i, len);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof(buf), "\\u%04X", static_cast<unsigned>(r));
            out += buf;
        }
        i += len;
    }
    return Value::String(std::move(out));
}

Value UrlQuery(Args args) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string s = EscaperInput(args);
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        // Explicit ASCII ranges keep the result independent of the C locale, which isalnum would
        // not.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            // A space becomes a plus sign, while a literal plus takes the branch below and becomes
            // %2B, so the two stay distinct. Other bytes are escaped singly: "é" in UTF-8 gives
            // %C3%A9.
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return Value::String(std::move(out));
}

}  // namespace

// Carries the bare message without a template position. Throwing a std::exception is how a Func
// ends the execution.
void FuncFail(const std::string& message) {
    throw std::runtime_error(message);
}

// Must run before the caller reads args by position, because indexing a span past its end is
// undefined behavior.
void WantExactly(Args args, std::size_t n, const char* name) {
    if (args.size() != n) {
        FuncFail(std::string("wrong number of args for ") + name + ": want " + std::to_string(n) + " got " +
                 std::to_string(args.size()));
    }
}

void WantAtLeast(Args args, std::size_t n, const char* name) {
    if (args.size() < n) {
        FuncFail(std::string("wrong number of args for ") + name + ": want at least " + std::to_string(n) +
                 " got " + std::to_string(args.size()));
    }
}

std::string QuoteGo(std::string_view s) {
    std::string out;
    AppendQuoted(out, s, false);
    return out;
}

const FuncMap& BuiltinFuncs() {
    // Built once on the first call, which C++ makes thread-safe, and constant afterwards, so the
    // returned reference can be shared between threads.
    static const FuncMap kFuncs = {
        {"call", Call},         {"eq", Eq},         {"ge", Ge},           {"gt", Gt},
        {"html", Html},         {"index", Index},   {"js", Js},           {"le", Le},
        {"len", Len},           {"lt", Lt},         {"ne", Ne},           {"not", Not},
        {"print", Print},       {"printf", Printf}, {"println", Println}, {"slice", Slice},
        {"urlquery", UrlQuery},
    };
    return kFuncs;
}

}  // namespace httpsrv::srvbase::detail
