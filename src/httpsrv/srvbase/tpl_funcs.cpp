/*
 * Supplies the functions that templates call: wrapping integer arithmetic, map lookup, trimming,
 * cutting, padding and amounts in Chinese capital numerals. BuildTable ties the template names to
 * functions that take their arguments as a span of Value, and an argument of the wrong kind ends
 * in Fail. TplValueText is the shared rule for turning a value into text, which is why cutting and
 * padding accept numbers too. Widths are measured in three ways: characters in Pad, UTF-8 bytes in
 * PadCenter, and GBK bytes in GbkPad through GbkLength, which keeps one converter per thread.
 */
#include "httpsrv/srvbase/tpl_funcs.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "httpsrv/srvbase/template_impl.h"
#include "zucommon/util/error.h"

namespace httpsrv::srvbase {
namespace {

using Args = std::span<const Value>;
using detail::AppendRune;
using detail::DecodeRune;
using detail::RuneCount;

// Receipt lines are tens of characters wide; a width beyond this is a broken
// template and must not make the server allocate gigabytes.
constexpr std::int64_t kMaxWidth = 1 << 20;

using detail::WantAtLeast;
using detail::WantExactly;

// Being [[noreturn]], it lets functions such as IntArg end in a failure without a return value.
[[noreturn]] void Fail(const std::string& message) {
    detail::FuncFail(message);
}

// An absent value has no type worth naming, so it gets a message of its own without the "got"
// part.
std::string WrongType(const Value& v, const char* expected) {
    if (v.IsAbsent()) return std::string("invalid value; expected ") + expected;
    return std::string("wrong type for value; expected ") + expected + "; got " + std::string(v.TypeName());
}

// A whole-number argument. Integral floats are taken too: numbers decoded from
// JSON text may be floats where the template's author had integers.
std::int64_t IntArg(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::kInt:
            return v.GetInt();
        case Value::Kind::kFloat: {
            const double d = v.GetFloat();
            // 3.0 passes as 3 while 3.5 fails. NaN fails the first comparison because it equals
            // nothing, and infinity fails the second. The bound lies just under 2^63, so the cast
            // cannot leave the int64 range.
            if (d == std::trunc(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
            break;
        }
        default:
            break;
    }
    Fail(WrongType(v, "int"));
}

// Only the upper end is checked. A zero or negative width goes through, and the padding functions
// then return the text unpadded because it is already long enough.
std::int64_t WidthArg(const Value& v) {
    const std::int64_t n = IntArg(v);
    if (n > kMaxWidth) Fail("width " + std::to_string(n) + " too large");
    return n;
}

// Go's int arithmetic wraps around on overflow.
std::int64_t Wrap(std::uint64_t u) {
    return static_cast<std::int64_t>(u);
}

// A double quotient as an int, held to the int range.
std::int64_t ToInt(double q) {
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so these cases
    // are settled before the cast. The limits are 2^63 and -2^63 as doubles.
    if (std::isnan(q)) return 0;
    if (q >= 9.2233720368547758e18) return INT64_MAX;
    if (q <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(q);
}

std::string_view TextArg(const Value& v) {
    if (v.kind() != Value::Kind::kString) Fail(WrongType(v, "string"));
    return v.GetString();
}

// No arguments give an empty text, so padCenter or a GBK padding function called with a width
// alone yields just that many blanks.
std::string JoinText(Args args) {
    std::string out;
    for (const auto& v : args)
        out += TplValueText(v);
    return out;
}

// The value as a double: texts parsed, true 1, absent or unreadable 0.
double ToNumber(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::kInt:
        case Value::Kind::kUint:
        case Value::Kind::kFloat:
            return v.ToDouble();
        case Value::Kind::kBool:
            return v.GetBool() ? 1 : 0;
        case Value::Kind::kString: {
            std::string_view s = v.GetString();
            // std::from_chars does not accept a leading plus sign, so "+12.5" is parsed as "12.5".
            if (s.starts_with('+')) s.remove_prefix(1);
            double d = 0;
            const auto res = std::from_chars(s.data(), s.data() + s.size(), d);
            // The whole text has to be a number: "12abc" stops at the 'a' and counts as 0, not 12.
            // A number outside the range of double also reports an error and gives 0.
            if (res.ec != std::errc() || res.ptr != s.data() + s.size() || s.empty()) return 0;
            return d;
        }
        default:
            return 0;
    }
}

// The code-point offsets of a text: starts[i] is the byte where character i begins.
std::vector<std::size_t> RuneStarts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size();) {
        starts.push_back(i);
        std::size_t len = 0;
        DecodeRune(s, i, &len);
        i += len;
    }
    // The end of the text is added as a last entry, so the vector holds one more entry than there
    // are characters. LeftOrRight relies on this when it subtracts 1; an empty text gives {0} and
    // a count of 0.
    starts.push_back(s.size());
    return starts;
}

Value Blanks(std::size_t front, std::string_view text, std::size_t back) {
    std::string out(front, ' ');
    out += text;
    out.append(back, ' ');
    return Value::String(std::move(out));
}

// Anything but an array, null included, has length 0 and is not an error.
Value ArrayLen(Args args) {
    WantExactly(args, 1, "arrayLen");
    const auto& v = args[0];
    return Value::Int(v.kind() == Value::Kind::kArray ? static_cast<std::int64_t>(v.GetArray().size()) : 0);
}

// The sum is formed in unsigned arithmetic, where overflow is defined to wrap; signed overflow
// would be undefined. Without arguments the result is 0, and MultiInt likewise gives 1.
Value AddInt(Args args) {
    std::uint64_t sum = 0;
    for (const auto& v : args)
        sum += static_cast<std::uint64_t>(IntArg(v));
    return Value::Int(Wrap(sum));
}

Value MultiInt(Args args) {
    std::uint64_t product = 1;
    for (const auto& v : args)
        product *= static_cast<std::uint64_t>(IntArg(v));
    return Value::Int(Wrap(product));
}

// Divides the first argument by the others in turn, in double, and leaves rounding to the caller,
// so it happens once on the final quotient. The caller must have ruled out an empty argument list,
// since args[0] is read unchecked.
double Quotient(Args args) {
    double q = static_cast<double>(IntArg(args[0]));
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::int64_t d = IntArg(args[i]);
        if (d == 0) Fail("integer divide by zero");
        q /= static_cast<double>(d);
    }
    return q;
}

// Rounds towards zero: 7 by 2 is 3 and -7 by 2 is -3. INT64_MIN by -1 gives 2^63, which ToInt
// holds to INT64_MAX.
Value DivideInt(Args args) {
    if (args.empty()) return Value::Int(0);
    return Value::Int(ToInt(std::trunc(Quotient(args))));
}

// Rounds up where DivideInt cuts off: 7 by 2 is 4, but -7 by 2 is still -3.
Value DivideInt2(Args args) {
    if (args.empty()) return Value::Int(0);
    return Value::Int(ToInt(std::ceil(Quotient(args))));
}

// The key is checked before the map, so a key that is not a text fails even when the map is
// absent. An absent map or a missing member gives null, which MapValStr turns into an empty text;
// any other non-object fails.
Value MapMember(Args args, const char* name) {
    WantExactly(args, 2, name);
    const auto& m = args[0];
    const auto key = TextArg(args[1]);
    if (m.IsAbsent()) return Value::Null();
    if (m.kind() != Value::Kind::kObject) Fail(WrongType(m, "map[string]interface {}"));
    Value member = m.Member(key);
    return member.IsMissing() ? Value::Null() : member;
}

Value MapVal(Args args) {
    return MapMember(args, "mapVal");
}

Value MapValStr(Args args) {
    return Value::String(TplValueText(MapMember(args, "mapValStr")));
}

Value EmptyZero(Args args) {
    WantExactly(args, 1, "emptyZero");
    const auto& v = args[0];
    // Only the zeros the server wrote itself are blanked; a 0 from the database
    // or from JSON text prints as 0.
    if (v.IsAbsent() || (v.kind() == Value::Kind::kString && v.GetString() == "0") ||
        (v.IsServerInt() && v.GetInt() == 0)) {
        return Value::String("");
    }
    return Value::String(TplValueText(v));
}

// Strips only the blank character; tabs and line breaks stay.
Value Trim(Args args) {
    WantExactly(args, 1, "trim");
    auto s = TextArg(args[0]);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return Value::String(std::string(s));
}

// Copies characters [from, to) of `s`, bytes that are not UTF-8 becoming U+FFFD.
std::string Characters(std::string_view s, const std::vector<std::size_t>& starts, std::size_t from,
                       std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        std::size_t len = 0;
        AppendRune(out, DecodeRune(s, starts[i], &len));
    }
    return out;
}

Value LeftOrRight(Args args, bool left) {
    WantExactly(args, 2, left ? "left" : "right");
    const std::string text = TplValueText(args[0]);
    const std::int64_t n = IntArg(args[1]);
    if (n < 0) Fail("negative count " + std::to_string(n));
    const auto starts = RuneStarts(text);
    const std::size_t count = starts.size() - 1;
    // A text that is short enough comes back byte for byte. Only a text that is really cut goes
    // through Characters, so only then are broken bytes replaced. The early return also keeps
    // count - k below from going under zero.
    if (count <= static_cast<std::uint64_t>(n)) return Value::String(text);
    const auto k = static_cast<std::size_t>(n);
    return Value::String(left ? Characters(text, starts, 0, k) : Characters(text, starts, count - k, count));
}

Value Left(Args args) {
    return LeftOrRight(args, true);
}
Value Right(Args args) {
    return LeftOrRight(args, false);
}

// Counts characters, not columns or bytes: "ab" padded to 5 gets three blanks, and a two-character
// Chinese text gets three as well.
Value Pad(Args args, bool left) {
    WantExactly(args, 2, left ? "padLeft" : "padRight");
    const std::string text = TplValueText(args[0]);
    const std::int64_t n = WidthArg(args[1]);
    const auto count = static_cast<std::int64_t>(RuneCount(text));
    if (count >= n) return Value::String(text);
    const auto blanks = static_cast<std::size_t>(n - count);
    return left ? Blanks(blanks, text, 0) : Blanks(0, text, blanks);
}

Value PadLeft(Args args) {
    return Pad(args, true);
}
Value PadRight(Args args) {
    return Pad(args, false);
}

// The width comes first and the remaining arguments are joined into one text. An odd blank goes
// behind: width 10 with the five bytes of "total" gives 2 blanks in front and 3 after.
Value PadCenter(Args args) {
    WantAtLeast(args, 1, "padCenter");
    const std::int64_t n = WidthArg(args[0]);
    const std::string text = JoinText(args.subspan(1));
    const auto len = static_cast<std::int64_t>(text.size());
    if (len >= n) return Value::String(text);
    const std::int64_t front = (n - len) / 2;
    return Blanks(static_cast<std::size_t>(front), text, static_cast<std::size_t>(n - len - front));
}

enum class Align { kLeft, kRight, kCenter };

// Align names the side on which the text ends up, so the blanks go to the other side: gbkPadLeft2
// uses kRight and puts them in front. The measure is GBK bytes, so width 10 with 金额 (4 bytes)
// leaves 6 blanks. When centred, an odd blank goes behind the text.
Value GbkPad(Args args, Align align, const char* name) {
    WantAtLeast(args, 1, name);
    const std::int64_t n = WidthArg(args[0]);
    const std::string text = JoinText(args.subspan(1));
    const std::int64_t d = n - static_cast<std::int64_t>(GbkLength(text));
    if (d <= 0) return Value::String(text);
    const auto blanks = static_cast<std::size_t>(d);
    switch (align) {
        case Align::kLeft:
            return Blanks(0, text, blanks);
        case Align::kRight:
            return Blanks(blanks, text, 0);
        case Align::kCenter:
            break;
    }
    return Blanks(blanks / 2, text, blanks - blanks / 2);
}

Value GbkPadRight2(Args args) {
    return GbkPad(args, Align::kLeft, "gbkPadRight2");
}
Value GbkPadLeft2(Args args) {
    return GbkPad(args, Align::kRight, "gbkPadLeft2");
}
Value GbkPadCenter2(Args args) {
    return GbkPad(args, Align::kCenter, "gbkPadCenter2");
}

Value Fixed2(Args args) {
    WantExactly(args, 1, "fixed2");
    return Value::String(detail::FormatFloat(ToNumber(args[0]), 'f', 2));
}

Value Empty(Args args) {
    WantExactly(args, 1, "empty");
    return args[0].IsAbsent() ? Value::String("") : args[0];
}

Value Num2Cny(Args args) {
    WantExactly(args, 1, "num2Cny");
    return Value::String(ConvertNumToCny(ToNumber(args[0])));
}

Value Unicode(Args args) {
    WantExactly(args, 1, "unicode");
    return Value::String(convertControlChars(TextArg(args[0])));
}

// The keys are the names written in templates, so changing one breaks the templates that call it;
// the C++ names can change freely.
FuncMap BuildTable() {
    return {
        {"arrayLen", ArrayLen},
        {"addInt", AddInt},
        {"multiInt", MultiInt},
        {"divideInt", DivideInt},
        {"divideInt2", DivideInt2},
        {"mapVal", MapVal},
        {"mapValStr", MapValStr},
        {"emptyZero", EmptyZero},
        {"trim", Trim},
        {"left", Left},
        {"right", Right},
        {"padLeft", PadLeft},
        {"padRight", PadRight},
        {"padCenter", PadCenter},
        {"gbkPadRight2", GbkPadRight2},
        {"gbkPadLeft2", GbkPadLeft2},
        {"gbkPadCenter2", GbkPadCenter2},
        {"fixed2", Fixed2},
        {"empty", Empty},
        {"num2Cny", Num2Cny},
        {"unicode", Unicode},
    };
}

// ---- Chinese capital numerals ----

using U32 = std::u32string;

// One pass from left to right that does not look again at what it has written, so a match formed
// by a replacement stays. `from` must not be empty: an empty one matches everywhere and the index
// would never advance.
void ReplaceAll(U32& s, const U32& from, const U32& to) {
    U32 out;
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
        } else {
            out += s[i++];
        }
    }
    s = std::move(out);
}

void ReplaceSuffix(U32& s, const U32& from, const U32& to) {
    if (s.size() >= from.size() && s.compare(s.size() - from.size(), from.size(), from) == 0) {
        s.replace(s.size() - from.size(), from.size(), to);
    }
}

std::string ToUtf8(const U32& s) {
    std::string out;
    for (char32_t r : s)
        AppendRune(out, r);
    return out;
}

// ---- GBK ----

class GbkCounter {
public:
    GbkCounter() : cd_(iconv_open("GBK", "UTF-8")) {}
    ~GbkCounter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    GbkCounter(const GbkCounter&) = delete;
    GbkCounter& operator=(const GbkCounter&) = delete;

    std::size_t Count(std::string_view text) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return CountWithoutIconv(text);
        // Puts the converter back in its initial state, since the descriptor is reused from text
        // to text.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::size_t total = 0;
        char* in = const_cast<char*>(text.data());
        std::size_t in_left = text.size();
        char buf[256];
        // The converted bytes are thrown away and only their number is added up, so one small
        // buffer serves texts of any length.
        while (in_left > 0) {
            char* out = buf;
            std::size_t out_left = sizeof(buf);
            const std::size_t rc = iconv(cd_, &in, &in_left, &out, &out_left);
            total += sizeof(buf) - out_left;
            if (rc != static_cast<std::size_t>(-1)) break;
            // The buffer was full, not the input bad. iconv has already moved `in` and `in_left`
            // past what it converted, so the next round goes on from there with an empty buffer.
            if (errno == E2BIG) continue;
            // A character GBK lacks (or a broken byte) would print as one '?'.
            std::size_t len = 0;
            // Any other error leaves `in` at the offending character. Stepping over exactly that
            // character lets the rest be counted, and without the step the loop would meet the
            // same error again.
            DecodeRune(std::string_view(in, in_left), 0, &len);
            in += len;
            in_left -= len;
            total += 1;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return total;
    }

private:
    static std::size_t CountWithoutIconv(std::string_view text) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t len = 0;
            DecodeRune(text, i, &len);
            total += len == 1 ? 1 : 2;
            i += len;
        }
        return total;
    }

    iconv_t cd_;
};

}  // namespace

FuncMap GetTplFuncMap() {
    return BuildTable();
}

const FuncMap& DefaultTplFuncMap() {
    // Built at the first call; the language makes this initialisation thread-safe. Callers share
    // the one table, whereas GetTplFuncMap hands out a table of the caller's own.
    static const FuncMap kTable = BuildTable();
    return kTable;
}

std::string TplValueText(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::kString:
            return std::string(v.GetString());
        case Value::Kind::kInt:
            return std::to_string(v.GetInt());
        case Value::Kind::kUint:
            return std::to_string(v.GetUint());
        case Value::Kind::kFloat:
            return detail::FormatFloat(v.GetFloat(), 'f', -1);
        case Value::Kind::kBool:
            return v.GetBool() ? "true" : "false";
        default:
            return "";
    }
}

// Writes a numeral and a unit for every digit of the fen amount, then applies replacement rules
// that remove the superfluous 零. The order of the rules matters, as each expects the text the
// earlier ones leave. Ties in the rounding go to the even fen: 0.125 is 12.5 fen, becomes 12 and
// reads 壹角贰分.
std::string ConvertNumToCny(double x) {
    // Infinity and NaN would not format as digits, which the lookup in kDigits below needs. They
    // can arrive from a template, as std::from_chars parses "inf" and "nan".
    if (!std::isfinite(x)) throw zucommon::util::Error("金额无效，无法转换为大写");
    const bool negative = std::signbit(x);
    // Fen, rounded to the nearest whole number with ties to even.
    const std::string fen = detail::FormatFloat(std::fabs(x) * 100, 'f', 0);
    // kUnits has 14 entries, one for each digit up to 仟 of 亿; a longer number would make
    // first_unit wrap below zero.
    if (fen.size() > 14) throw zucommon::util::Error("金额" + fen + "分超过14位，无法转换为大写");
    static const U32 kUnits = U"仟佰拾亿仟佰拾万仟佰拾元角分";
    static const U32 kDigits = U"零壹贰叁肆伍陆柒捌玖";
    U32 s;
    // Lines the digits up with the right end of kUnits, so the last is always 分. For 1001.01 the
    // digits are 100101, first_unit is 14 - 6 = 8 and the first digit gets 仟.
    const std::size_t first_unit = kUnits.size() - fen.size();
    for (std::size_t i = 0; i < fen.size(); ++i) {
        s += kDigits[static_cast<std::size_t>(fen[i] - '0')];
        s += kUnits[first_unit + i];
    }
    // Must precede the single 零角 rule: 1.00 is 壹元零角零分 and becomes 壹元整 here, while the other order
    // would leave a stray 零 before 整.
    ReplaceSuffix(s, U"零角零分", U"整");
    ReplaceAll(s, U"零角", U"零");
    ReplaceSuffix(s, U"零分", U"整");
    ReplaceAll(s, U"零仟", U"零");
    ReplaceAll(s, U"零佰", U"零");
    ReplaceAll(s, U"零拾", U"零");
    U32 collapsed;  // runs of 零 become one
    // Has to come before the 零亿, 零万 and 零元 rules, which each take away a single 零. Without it 1000
    // would end as 壹仟零零元整 instead of 壹仟元整.
    for (char32_t c : s) {
        if (c == U'零' && !collapsed.empty() && collapsed.back() == U'零') continue;
        collapsed += c;
    }
    s = std::move(collapsed);
    ReplaceAll(s, U"零亿", U"亿");
    ReplaceAll(s, U"零万", U"万");
    // After the collapse at most one 零 stands before 元; once it is gone, the
    // last rule of the table (零元 by 零) has nothing left to match.
    ReplaceAll(s, U"零元", U"元");
    // An all-zero ten-thousands group under the hundred millions leaves 亿万:
    // 壹亿元整 is how the amount is written.
    ReplaceAll(s, U"亿万", U"亿");
    // An amount that rounds to nothing, such as -0.001, gets no 负.
    const bool zero = fen.find_first_not_of('0') == std::string::npos;
    return (negative && !zero ? "负" : "") + ToUtf8(s);
}

std::string convertControlChars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        const char32_t r = DecodeRune(text, i, &len);
        i += len;
        if (r <= 0x1F || (r >= 0x7F && r <= 0x9F)) {
            char buf[8];
            std::snprintf(buf, sizeof(buf), "\\u%04X", static_cast<unsigned>(r));
            out += buf;
        } else {
            AppendRune(out, r);
        }
    }
    return out;
}

std::size_t GbkLength(std::string_view text) {
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Pure ASCII has one GBK byte per character, so the common case needs no converter.
    if (ascii) return text.size();
    // An iconv descriptor carries conversion state and must not be used by two threads at once,
    // hence one counter per thread.
    thread_local GbkCounter counter;
    return counter.Count(text);
}

}  // namespace httpsrv::srvbase
