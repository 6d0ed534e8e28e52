// Go's fmt printing of template values (Sprint, Sprintln, Sprintf, %v) and
// strconv's float formats, as templates written for Go expect them: 1e+06 for
// a float million, map[a:1 b:2] for objects, %!d(string=x) for a wrong verb.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "httpsrv/srvbase/template.h"
#include "httpsrv/srvbase/template_impl.h"

namespace httpsrv::srvbase {
namespace detail {
namespace {

// Turns template values into text following Go's fmt rules. The four public functions at the end
// each bind a Printer to their output string; PrintArg handles absent values and %T, PrintValue
// branches on the value's kind, and the Fmt methods build one operand's text and usually finish in
// Pad, which applies the width. The flags of the current verb are shared state: Sprintf resets
// them at each percent sign, and methods that change one put it back, because the same flags serve
// the next element of a list or map. Formatting problems are written into the output as %! markers
// instead of being thrown.
constexpr char kLowerHex[] = "0123456789abcdefx";
// Index 16 of both tables holds the letter of the 0x or 0X prefix, so passing one table selects
// the case of digits and prefix together.
constexpr char kUpperHex[] = "0123456789ABCDEFX";

// A negative precision asks std::to_chars for the shortest text that reads back as the same
// double. Exponents come out with at least two digits in scientific form, as Go writes them, but
// without that padding in hex form.
std::string ToChars(double v, std::chars_format fmt, int prec) {
    char buf[400];
    const auto res = prec < 0 ? std::to_chars(buf, buf + sizeof(buf), v, fmt)
                              : std::to_chars(buf, buf + sizeof(buf), v, fmt, prec);
    if (res.ec != std::errc()) {
        // Only a huge fixed precision overflows the buffer; fall back to a big one.
        std::vector<char> big(static_cast<std::size_t>(prec) + 400);
        const auto r2 = std::to_chars(big.data(), big.data() + big.size(), v, fmt, prec);
        return std::string(big.data(), r2.ptr);
    }
    return std::string(buf, res.ptr);
}

// The significant digits of v rounded to `prec` digits (shortest when -1), with
// trailing zeros dropped, and the decimal point position: v = 0.DIGITS x 10^dp.
void Digits(double v, int prec, std::string* digits, int* dp) {
    // Scientific form has one digit before the point, so `prec` significant digits need prec - 1
    // decimals. The sign is dropped here; callers format v itself again when they need it.
    const std::string s = ToChars(std::fabs(v), std::chars_format::scientific, prec < 0 ? -1 : prec - 1);
    const auto e = s.find('e');
    digits->clear();
    for (std::size_t i = 0; i < e; ++i) {
        if (s[i] != '.') digits->push_back(s[i]);
    }
    // One digit is kept so that the result is never empty.
    while (digits->size() > 1 && digits->back() == '0')
        digits->pop_back();
    int exp = 0;
    // std::from_chars accepts a minus sign but not a plus, so a plus is stepped over. For 1234.5
    // the text is 1.2345e+03: digits 12345, exponent 3, and dp 4, since 0.12345 x 10^4 is 1234.5.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
    *dp = exp + 1;
}

// Chooses between fixed and scientific form from the decimal exponent of the rounded digits, then
// formats v afresh with just enough decimals. Shortest output of 100000 has exponent 5 and stays
// fixed; 1000000 has exponent 6 and becomes 1e+06.
std::string FormatG(double v, int prec, bool upper) {
    // Zero has no leading significant digit to measure, so it is answered at once, keeping the
    // sign of negative zero.
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    const bool shortest = prec < 0;
    if (prec == 0) prec = 1;
    std::string digits;
    int dp = 0;
    Digits(v, shortest ? -1 : prec, &digits, &dp);
    const int nd = static_cast<int>(digits.size());
    int eprec = prec;
    if (eprec > nd && nd >= dp) eprec = nd;
    // The shortest form has no precision of its own to compare with, so 6 serves as the limit for
    // switching to an exponent, however many digits are printed: 123456789 gives 1.23456789e+08.
    if (shortest) eprec = 6;
    const int exp = dp - 1;
    std::string out;
    if (exp < -4 || exp >= eprec) {
        // Dropped trailing zeros must not come back, so the decimals follow the digits that are
        // left. With precision 3, 1234.5 has digits 123 and exponent 3, which reaches the limit,
        // and prints as 1.23e+03.
        const int decimals = (shortest ? nd : std::min(prec, nd)) - 1;
        out = ToChars(v, std::chars_format::scientific, decimals);
        if (upper) std::replace(out.begin(), out.end(), 'e', 'E');
        return out;
    }
    // Digits beyond the decimal point number nd - dp: 0.012345 at precision 3 has digits 123 and
    // dp -1, so four decimals give 0.0123. The maximum with 0 covers whole numbers such as 1000,
    // where nd is below dp.
    return ToChars(v, std::chars_format::fixed, shortest ? -1 : std::max(nd - dp, 0));
}

// std::to_chars writes neither the 0x prefix nor a padded exponent, so the text is taken apart at
// the p and rebuilt. The absolute value goes in so that the minus can stand before the prefix: 10
// arrives as 1.4p+3 and leaves as 0x1.4p+03.
std::string FormatHex(double v, int prec, bool upper) {
    std::string s = ToChars(std::fabs(v), std::chars_format::hex, prec);
    const auto p = s.find('p');
    std::string mant = s.substr(0, p);
    const char sign = s[p + 1];
    std::string exp = s.substr(p + 2);
    if (exp.size() < 2) exp.insert(0, 2 - exp.size(), '0');
    std::string out = std::signbit(v) ? "-" : "";
    out += "0x" + mant + "p" + sign + exp;
    if (upper) {
        for (auto& c : out)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Writes the value as an integer mantissa times a power of two, both in decimal. For 1.0 the
// mantissa is 2^52 and the exponent 1023 - 1023 - 52, giving 4503599627370496p-52.
std::string FormatBinary(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    int exp = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mant = bits & ((std::uint64_t{1} << 52) - 1);
    // Subnormal numbers and zero have no implicit leading bit and share the exponent of the
    // smallest normal numbers, hence 1 in place of the stored 0.
    if (exp == 0) {
        ++exp;
    } else {
        mant |= std::uint64_t{1} << 52;
    }
    exp += -1023 - 52;
    std::string out = (bits >> 63) ? "-" : "";
    out += std::to_string(mant) + "p" + (exp >= 0 ? "+" : "") + std::to_string(exp);
    return out;
}

// Options of one verb. The present fields separate an explicit 0 from no number at all, which
// matters for precision: %.0f rounds to a whole number while %f uses six decimals. Sprintf keeps
// `minus` and `zero` from both being set.
struct Flags {
    bool minus = false;
    bool plus = false;
    bool sharp = false;
    bool space = false;
    bool zero = false;
    bool plus_v = false;
    bool sharp_v = false;
    bool wid_present = false;
    bool prec_present = false;
    int wid = 0;
    int prec = 0;
};

// Appends formatted values to a string owned by the caller. It holds no text of its own, so
// Sprintf can mix its own writes to the same string with calls to the printer and the order is
// kept.
class Printer {
public:
    explicit Printer(std::string& buf) : buf_(buf) {}

    Flags f;

    // Entry point for a whole operand. Absent values are dealt with first because they have no
    // type name: %v and %T both print <nil>, padded to the width, and other verbs give the bad
    // verb marker.
    void PrintArg(const Value& v, char32_t verb) {
        if (v.IsAbsent()) {
            if (verb == 'T' || verb == 'v') {
                PadString("<nil>");
            } else {
                BadVerb(v, verb);
            }
            return;
        }
        if (verb == 'T') {
            FmtS(v.TypeName());
            return;
        }
        PrintValue(v, verb, 0);
    }

    // Formats by kind and calls itself for the parts of lists and objects. `depth` is 0 for the
    // operand itself and greater inside a container.
    void PrintValue(const Value& v, char32_t verb, int depth) {
        switch (v.kind()) {
            case Value::Kind::kMissing:
            case Value::Kind::kNull:
                if (depth == 0) {
                    PrintArg(v, verb);
                } else {
                    // Inside a container an absent value is written directly, whatever the verb
                    // and without padding, so a null in a list printed with %d is <nil> and not an
                    // error marker.
                    buf_ += f.sharp_v ? "interface {}(nil)" : "<nil>";
                }
                return;
            case Value::Kind::kBool:
                if (verb == 't' || verb == 'v') {
                    PadString(v.GetBool() ? "true" : "false");
                } else {
                    BadVerb(v, verb);
                }
                return;
            case Value::Kind::kInt:
                // Signed values travel as their 64-bit pattern, and the flag next to it tells
                // FmtIntegerBase to read the sign back from the top bit.
                FmtInteger(static_cast<std::uint64_t>(v.GetInt()), true, verb, v);
                return;
            case Value::Kind::kUint:
                FmtInteger(v.GetUint(), false, verb, v);
                return;
            case Value::Kind::kFloat:
                FmtFloat(v.GetFloat(), verb, v);
                return;
            case Value::Kind::kString:
                FmtString(v.GetString(), verb, v);
                return;
            case Value::Kind::kArray: {
                const auto n = v.GetArray().size();
                buf_ += f.sharp_v ? "[]interface {}{" : "[";
                for (std::size_t i = 0; i < n; ++i) {
                    if (i > 0) buf_ += f.sharp_v ? ", " : " ";
                    // Verb and flags apply to each element and not to the list as a whole, so %02d
                    // on a list of the integers 1 and 2 gives [01 02].
                    PrintValue(v.Element(i), verb, depth + 1);
                }
                buf_ += f.sharp_v ? "}" : "]";
                return;
            }
            case Value::Kind::kObject: {
                const auto& obj = v.GetObject();
                std::vector<const boost::json::key_value_pair*> members;
                members.reserve(obj.size());
                for (const auto& kv : obj)
                    members.push_back(&kv);
                // Members print in key order, not in the order the object stores them, so the
                // output does not depend on how the object was built. Pointers are sorted to avoid
                // copying the members; they stay valid because the object is not changed
                // meanwhile.
                std::sort(members.begin(), members.end(),
                          [](const auto* a, const auto* b) { return a->key() < b->key(); });
                buf_ += f.sharp_v ? "map[string]interface {}{" : "map[";
                bool first = true;
                for (const auto* kv : members) {
                    if (!first) buf_ += f.sharp_v ? ", " : " ";
                    first = false;
                    // Keys go through the same verb as the values, so %d on an object with the key
                    // a and the integer 1 yields map[%!d(string=a):1].
                    PrintValue(Value::String(std::string(kv->key())), verb, depth + 1);
                    buf_ += ':';
                    PrintValue(v.Member(kv->key()), verb, depth + 1);
                }
                buf_ += f.sharp_v ? "}" : "]";
                return;
            }
        }
    }

    // Writes the marker for a verb that does not suit the value, such as %!d(string=x). The value
    // is printed with v under the flags still in force, so a width pads inside the parentheses.
    // This cannot recurse without end, since each kind accepts v.
    void BadVerb(const Value& v, char32_t verb) {
        buf_ += "%!";
        AppendRune(buf_, verb);
        buf_ += '(';
        if (v.IsAbsent()) {
            buf_ += "<nil>";
        } else {
            buf_ += v.TypeName();
            buf_ += '=';
            PrintArg(v, 'v');
        }
        buf_ += ')';
    }

    // Fills with zeros or blanks according to the zero flag. Callers whose text must not get
    // leading zeros clear the flag around the call. A count of 0 or less writes nothing, so
    // callers need not check that the text is shorter than the width.
    void WritePadding(int n) {
        if (n <= 0) return;
        buf_.append(static_cast<std::size_t>(n), f.zero ? '0' : ' ');
    }

    void Pad(std::string_view s) {
        if (!f.wid_present || f.wid == 0) {
            buf_ += s;
            return;
        }
        // Width counts code points, not bytes, so a two-byte letter takes one column. Text longer
        // than the width is never cut.
        const int width = f.wid - static_cast<int>(RuneCount(s));
        if (!f.minus) {
            WritePadding(width);
            buf_ += s;
        } else {
            buf_ += s;
            WritePadding(width);
        }
    }

    void PadString(std::string_view s) { Pad(s); }

    // Precision on text is a limit in code points, so a cut never splits a valid UTF-8 sequence.
    // An invalid byte decodes with length 1 and counts as one. The result is a view into `s`, not
    // a copy.
    std::string_view Truncate(std::string_view s) const {
        if (!f.prec_present) return s;
        std::size_t i = 0;
        for (int n = 0; n < f.prec && i < s.size(); ++n) {
            std::size_t len = 0;
            DecodeRune(s, i, &len);
            i += len;
        }
        return s.substr(0, i);
    }

    void FmtS(std::string_view s) { PadString(Truncate(s)); }

    void FmtQ(std::string_view s) {
        s = Truncate(s);
        // The sharp flag asks for a raw backquoted string, which has no escapes; text that cannot
        // be written that way falls through to ordinary quotes. There the plus flag limits the
        // output to ASCII.
        if (f.sharp && CanBackquote(s)) {
            std::string quoted(1, '`');
            quoted.append(s).push_back('`');
            PadString(quoted);
            return;
        }
        std::string q;
        AppendQuoted(q, s, f.plus);
        Pad(q);
    }

    static bool CanBackquote(std::string_view s) {
        for (std::size_t i = 0; i < s.size();) {
            std::size_t len = 0;
            const char32_t r = DecodeRune(s, i, &len);
            // Length 1 tells an invalid byte from a real U+FFFD in the text, which takes three
            // bytes and is allowed.
            if (len == 1 && r == 0xFFFD) return false;
            if (r == '`' || r == 0xFEFF) return false;
            // Tab is the one control character accepted; a newline therefore forces the escaped
            // form.
            if (r < 0x80 && r != '\t' && (r < 0x20 || r == 0x7F)) return false;
            i += len;
        }
        return true;
    }

    // Hex dump of the bytes of a text. Unlike in Truncate, precision counts bytes here. The output
    // width is worked out beforehand, since the digits go straight into the buffer and left
    // padding has to come first.
    void FmtSx(std::string_view s, const char* digits) {
        std::size_t length = s.size();
        if (f.prec_present && static_cast<std::size_t>(f.prec) < length)
            length = static_cast<std::size_t>(f.prec);
        int width = static_cast<int>(2 * length);
        if (width > 0) {
            // For two bytes, the plain form 6162 is 4 wide and the sharp form 0x6162 is 6. With
            // the space flag, 61 62 is 4 + 1 = 5, and with both flags 0x61 0x62 is 8 + 1 = 9,
            // because the prefix is repeated for each byte.
            if (f.space) {
                if (f.sharp) width *= 2;
                width += static_cast<int>(length) - 1;
            } else if (f.sharp) {
                width += 2;
            }
        } else {
            // With no bytes to show, not even the prefix is written, only the padding.
            if (f.wid_present) WritePadding(f.wid);
            return;
        }
        if (f.wid_present && f.wid > width && !f.minus) WritePadding(f.wid - width);
        if (f.sharp) {
            buf_ += '0';
            buf_ += digits[16];
        }
        for (std::size_t i = 0; i < length; ++i) {
            if (f.space && i > 0) {
                buf_ += ' ';
                if (f.sharp) {
                    buf_ += '0';
                    buf_ += digits[16];
                }
            }
            const auto c = static_cast<unsigned char>(s[i]);
            buf_ += digits[c >> 4];
            buf_ += digits[c & 0xF];
        }
        if (f.wid_present && f.wid > width && f.minus) WritePadding(f.wid - width);
    }

    void FmtString(std::string_view s, char32_t verb, const Value& v) {
        switch (verb) {
            case 'v':
                // Sprintf has already moved the sharp flag into sharp_v, so FmtQ sees it unset and
                // uses double quotes, not backquotes.
                if (f.sharp_v) {
                    FmtQ(s);
                } else {
                    FmtS(s);
                }
                return;
            case 's':
                FmtS(s);
                return;
            case 'x':
                FmtSx(s, kLowerHex);
                return;
            case 'X':
                FmtSx(s, kUpperHex);
                return;
            case 'q':
                FmtQ(s);
                return;
            default:
                BadVerb(v, verb);
                return;
        }
    }

    // Builds the number backwards, lowest digit first, so that zeros, prefix and sign can simply
    // be appended, and reverses it at the end. For -42 with %05d the steps are 24, 2400, 2400- and
    // finally -0042.
    void FmtIntegerBase(std::uint64_t u, int base, bool is_signed, char32_t verb, const char* digits) {
        const bool negative = is_signed && static_cast<std::int64_t>(u) < 0;
        // Negating in unsigned arithmetic also works for the smallest 64-bit integer, whose
        // magnitude 2^63 does not fit the signed type.
        if (negative) u = 0 - u;
        int prec = 0;
        if (f.prec_present) {
            prec = f.prec;
            // An explicit precision of 0 prints the value 0 as no digits at all; only blanks for
            // the width remain.
            if (prec == 0 && u == 0) {
                const bool old_zero = f.zero;
                f.zero = false;
                WritePadding(f.wid);
                f.zero = old_zero;
                return;
            }
        } else if (f.zero && f.wid_present) {
            // Zero padding becomes a minimum digit count, so the zeros land between sign and
            // digits. One place is given up when a sign or a blank will be added. An explicit
            // precision takes the other branch, and the width is then filled with blanks.
            prec = f.wid;
            if (negative || f.plus || f.space) --prec;
        }
        std::string rev;
        do {
            rev += digits[u % static_cast<unsigned>(base)];
            u /= static_cast<unsigned>(base);
        } while (u != 0);
        while (static_cast<int>(rev.size()) < prec)
            rev += '0';
        if (f.sharp) {
            if (base == 2) {
                rev += "b0";
            } else if (base == 8) {
                // The last character of the reversed text is the leading digit, so the octal
                // prefix is left out if the number already starts with 0.
                if (rev.back() != '0') rev += '0';
            } else if (base == 16) {
                rev += digits[16];
                rev += '0';
            }
        }
        if (verb == 'O') rev += "o0";
        if (negative) {
            rev += '-';
        } else if (f.plus) {
            rev += '+';
        } else if (f.space) {
            rev += ' ';
        }
        std::reverse(rev.begin(), rev.end());
        const bool old_zero = f.zero;
        // The zeros are already part of the digits; anything Pad still adds must be blanks, or
        // zeros would end up before the sign.
        f.zero = false;
        Pad(rev);
        f.zero = old_zero;
    }

    void FmtInteger(std::uint64_t u, bool is_signed, char32_t verb, const Value& v) {
        switch (verb) {
            case 'v':
                // %#v shows unsigned integers in hex with a prefix, so 42 becomes 0x2a, while
                // signed ones stay decimal. The sharp flag is raised just for this call and then
                // restored for later elements.
                if (f.sharp_v && !is_signed) {
                    const bool sharp = f.sharp;
                    f.sharp = true;
                    FmtIntegerBase(u, 16, false, 'v', kLowerHex);
                    f.sharp = sharp;
                } else {
                    FmtIntegerBase(u, 10, is_signed, verb, kLowerHex);
                }
                return;
            case 'd':
                FmtIntegerBase(u, 10, is_signed, verb, kLowerHex);
                return;
            case 'b':
                FmtIntegerBase(u, 2, is_signed, verb, kLowerHex);
                return;
            case 'o':
            case 'O':
                FmtIntegerBase(u, 8, is_signed, verb, kLowerHex);
                return;
            case 'x':
                FmtIntegerBase(u, 16, is_signed, verb, kLowerHex);
                return;
            case 'X':
                FmtIntegerBase(u, 16, is_signed, verb, kUpperHex);
                return;
            case 'c': {
                std::string s;
                // Negative integers arrive as huge unsigned numbers, so this one comparison
                // replaces them as well as values past the last code point.
                AppendRune(s, u > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(u));
                Pad(s);
                return;
            }
            case 'q': {
                char32_t r = u > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(u);
                // Surrogates are not characters on their own and are quoted as U+FFFD.
                if (r >= 0xD800 && r <= 0xDFFF) r = 0xFFFD;
                std::string rune;
                AppendRune(rune, r);
                std::string q;
                AppendQuotedWith(q, rune, '\'', f.plus);
                Pad(q);
                return;
            }
            case 'U': {
                char hex[20];
                std::snprintf(hex, sizeof(hex), "%llX", static_cast<unsigned long long>(u));
                std::string s = "U+";
                // At least four hex digits are shown and a precision can only raise that number:
                // 65 gives U+0041, and with the sharp flag U+0041 'A'.
                const int prec = f.prec_present && f.prec > 4 ? f.prec : 4;
                for (int i = static_cast<int>(std::strlen(hex)); i < prec; ++i)
                    s += '0';
                s += hex;
                if (f.sharp && u <= 0x10FFFF && IsPrintRune(static_cast<char32_t>(u))) {
                    s += " '";
                    AppendRune(s, static_cast<char32_t>(u));
                    s += "'";
                }
                const bool old_zero = f.zero;
                f.zero = false;
                Pad(s);
                f.zero = old_zero;
                return;
            }
            default:
                BadVerb(v, verb);
                return;
        }
    }

    void FmtFloat(double d, char32_t verb, const Value& v) {
        switch (verb) {
            case 'v':
                FmtFloatWith(d, 'g', -1);
                return;
            case 'b':
            case 'g':
            case 'G':
            case 'x':
            case 'X':
                FmtFloatWith(d, static_cast<char>(verb), -1);
                return;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
                // These verbs default to six decimals, whereas the group above defaults to the
                // shortest exact form. A precision in the format overrides both. FormatFloat knows
                // only the lowercase f, so F is mapped to it.
                FmtFloatWith(d, verb == 'F' ? 'f' : static_cast<char>(verb), 6);
                return;
            default:
                BadVerb(v, verb);
                return;
        }
    }

    void FmtFloatWith(double d, char verb, int prec) {
        if (f.prec_present) prec = f.prec;
        std::string num = FormatFloat(d, verb, prec);
        // From here on num[0] is always a sign and num[1] the first character of the number, which
        // the checks below rely on. A plus that was not asked for is removed at the end.
        if (num[0] == '-' || num[0] == '+') {
            // keep the sign
        } else {
            num.insert(num.begin(), '+');
        }
        if (f.space && num[0] == '+' && !f.plus) num[0] = ' ';
        // Infinity and NaN are recognised by their first letter and never padded with zeros.
        // Infinity keeps its plus sign even without the flag; NaN shows one only on request.
        if (num[1] == 'I' || num[1] == 'N') {
            const bool old_zero = f.zero;
            f.zero = false;
            if (num[1] == 'N' && !f.space && !f.plus) num.erase(0, 1);
            Pad(num);
            f.zero = old_zero;
            return;
        }
        // The sharp flag keeps the decimal point and, for g, the trailing zeros. `digits` counts
        // the significant digits still owed: 1.5 starts with 6, uses two, and gets four zeros to
        // become 1.50000.
        if (f.sharp && verb != 'b') {
            int digits = 0;
            if (verb == 'v' || verb == 'g' || verb == 'G' || verb == 'x') digits = prec == -1 ? 6 : prec;
            std::string tail;
            bool has_point = false;
            bool saw_nonzero = false;
            for (std::size_t i = 1; i < num.size(); ++i) {
                const char c = num[i];
                if (c == '.') {
                    // An exponent is cut off and put back after the zeros, so 1e+06 becomes
                    // 1.00000e+06. In hex formats e is a digit and does not start an exponent.
                    has_point = true;
                } else if (c == 'p' || c == 'P' || ((c == 'e' || c == 'E') && verb != 'x' && verb != 'X')) {
                    tail = num.substr(i);
                    num.resize(i);
                    break;
                } else {
                    if (c != '0') saw_nonzero = true;
                    if (saw_nonzero) --digits;
                }
            }
            if (!has_point) {
                // A lone 0 counts as one of the significant digits although the loop skipped it,
                // so zero gives 0.00000.
                if (num.size() == 2 && num[1] == '0') --digits;
                num += '.';
            }
            while (digits-- > 0)
                num += '0';
            num += tail;
        }
        if (f.plus || num[0] != '+') {
            // The sign has to come before the zeros, so it is written first and the rest after the
            // padding: 3.14159 with %+08.2f gives +0003.14.
            if (f.zero && f.wid_present && f.wid > static_cast<int>(num.size())) {
                buf_ += num[0];
                WritePadding(f.wid - static_cast<int>(num.size()));
                buf_.append(num, 1);
                return;
            }
            Pad(num);
            return;
        }
        // The plus was added only to make the layout uniform and is left out here.
        Pad(std::string_view(num).substr(1));
    }

private:
    // A reference, so the string must outlive the printer.
    std::string& buf_;
};

// Limit for widths and precisions; one million itself is still allowed.
bool TooLarge(int x) {
    return x > 1000000 || x < -1000000;
}

// Reads a decimal number at s[i..end): (number, found, new i).
int ParseNum(std::string_view s, std::size_t* i, std::size_t end, bool* found) {
    int num = 0;
    *found = false;
    if (*i >= end) return 0;
    for (; *i < end && s[*i] >= '0' && s[*i] <= '9'; ++*i) {
        // The check runs before the multiplication, so `num` is at most 1000000 there and the
        // result cannot overflow an int. On failure the position jumps to `end`, which makes
        // Sprintf report a missing verb for an oversized literal width.
        if (TooLarge(num)) {
            *found = false;
            *i = end;
            return 0;
        }
        num = num * 10 + (s[*i] - '0');
        *found = true;
    }
    return num;
}

}  // namespace

std::string FormatFloat(double v, char fmt, int prec) {
    // to_chars has its own spellings for these, so they are handled before any formatter sees
    // them. FmtFloatWith depends on the capital first letters.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    switch (fmt) {
        case 'e':
        case 'E': {
            std::string s = ToChars(v, std::chars_format::scientific, prec);
            if (fmt == 'E') std::replace(s.begin(), s.end(), 'e', 'E');
            return s;
        }
        case 'f':
            return ToChars(v, std::chars_format::fixed, prec);
        case 'g':
        case 'G':
            return FormatG(v, prec, fmt == 'G');
        case 'x':
        case 'X':
            return FormatHex(v, prec, fmt == 'X');
        case 'b':
            return FormatBinary(v);
        default:
            return std::string{'%', fmt};
    }
}

// Walks the text by code point and escapes what is not printable. Only the quote character in use
// gets a backslash, so an apostrophe stays as it is within double quotes.
void AppendQuotedWith(std::string& out, std::string_view s, char quote, bool ascii_only) {
    out += quote;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 0;
        const char32_t r = DecodeRune(s, i, &len);
        // An invalid byte keeps its value as \x and two hex digits instead of turning into U+FFFD.
        // The continue also skips the code point escapes below, which would lose the original
        // byte.
        if (len == 1 && r == 0xFFFD && static_cast<unsigned char>(s[i]) >= 0x80) {
            const auto c = static_cast<unsigned char>(s[i]);
            out += "\\x";
            out += kLowerHex[c >> 4];
            out += kLowerHex[c & 0xF];
            i += 1;
            continue;
        }
        i += len;
        if (r == static_cast<char32_t>(quote) || r == '\\') {
            out += '\\';
            AppendRune(out, r);
            continue;
        }
        if (ascii_only ? (r < 0x80 && IsPrintRune(r)) : IsPrintRune(r)) {
            AppendRune(out, r);
            continue;
        }
        switch (r) {
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\v':
                out += "\\v";
                break;
            default:
                if (r < ' ' || r == 0x7F) {
                    out += "\\x";
                    out += kLowerHex[(r >> 4) & 0xF];
                    out += kLowerHex[r & 0xF];
                } else if (r < 0x10000) {
                    out += "\\u";
                    // Takes four bits at a time from the top down, which gives a fixed four digits
                    // including leading zeros; the branch below does the same with eight.
                    for (int sh = 12; sh >= 0; sh -= 4)
                        out += kLowerHex[(r >> sh) & 0xF];
                } else {
                    out += "\\U";
                    for (int sh = 28; sh >= 0; sh -= 4)
                        out += kLowerHex[(r >> sh) & 0xF];
                }
        }
    }
    out += quote;
}

void AppendQuoted(std::string& out, std::string_view s, bool ascii_only) {
    AppendQuotedWith(out, s, '"', ascii_only);
}

}  // namespace detail

// Appends in place, with no flags set, exactly what %v would print.
void AppendValue(std::string& out, const Value& value) {
    detail::Printer p(out);
    p.PrintArg(value, 'v');
}

std::string Sprint(std::span<const Value> args) {
    std::string out;
    detail::Printer p(out);
    bool prev_string = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool is_string = args[i].kind() == Value::Kind::kString;
        // A blank goes only between two neighbours that are both not strings: the operands a, 1, 2
        // and b print as a1 2b. Sprintln, in contrast, separates every pair.
        if (i > 0 && !is_string && !prev_string) out += ' ';
        p.PrintArg(args[i], 'v');
        prev_string = is_string;
    }
    return out;
}

std::string Sprintln(std::span<const Value> args) {
    std::string out;
    detail::Printer p(out);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ' ';
        p.PrintArg(args[i], 'v');
    }
    out += '\n';
    return out;
}

// Copies literal text and, for each percent sign, reads flags, width, precision and verb in that
// order, with an optional [n] before a star or the verb. `arg_num` is the next operand and moves
// on after each use, so after %[2]d an unindexed verb takes the third.
std::string Sprintf(std::string_view format, std::span<const Value> args) {
    using detail::Flags;
    std::string out;
    detail::Printer p(out);
    const std::size_t end = format.size();
    const int num_args = static_cast<int>(args.size());
    int arg_num = 0;
    bool after_index = false;
    // Set once any index is seen and kept for the whole format, since operands may then be skipped
    // on purpose and the check for extra ones no longer makes sense.
    bool reordered = false;
    bool good_arg_num = true;

    // Reads an explicit argument index [n] at format[*i].
    auto arg_number = [&](std::size_t* i) {
        if (*i >= end || format[*i] != '[') return false;
        reordered = true;
        std::size_t close = *i + 1;
        while (close < end && format[close] != ']')
            ++close;
        // With no closing bracket or no room for a number, only the opening bracket is skipped,
        // and scanning goes on with the character after it.
        if (close >= end || end - *i < 3) {
            ++*i;
            good_arg_num = false;
            return false;
        }
        std::size_t k = *i + 1;
        bool found = false;
        const int n = detail::ParseNum(format, &k, close, &found);
        *i = close + 1;
        if (!found || k != close) {
            good_arg_num = false;
            return false;
        }
        if (n - 1 >= 0 && n - 1 < num_args) {
            arg_num = n - 1;
            return true;
        }
        // A well-formed index outside the operands still counts as an index, so the result is
        // true, but the verb will print BADINDEX. `arg_num` stays where it was.
        good_arg_num = false;
        return true;
    };
    // Fetches a width or precision given as a star. Only a signed integer value of at most one
    // million in size is accepted; any other operand yields 0 and false but is still consumed, so
    // the following verbs keep their places.
    auto int_from_arg = [&](int* num) {
        bool is_int = false;
        *num = 0;
        if (arg_num < num_args) {
            const Value& a = args[static_cast<std::size_t>(arg_num)];
            if (a.kind() == Value::Kind::kInt && a.GetInt() >= INT32_MIN && a.GetInt() <= INT32_MAX) {
                *num = static_cast<int>(a.GetInt());
                is_int = true;
            }
            ++arg_num;
            if (detail::TooLarge(*num)) {
                *num = 0;
                is_int = false;
            }
        }
        return is_int;
    };

    std::size_t i = 0;
    while (i < end) {
        good_arg_num = true;
        const std::size_t last = i;
        while (i < end && format[i] != '%')
            ++i;
        if (i > last) out.append(format.substr(last, i - last));
        if (i >= end) break;
        ++i;
        // Flags belong to one verb, so they start afresh here.
        p.f = Flags{};
        for (; i < end; ++i) {
            const char c = format[i];
            if (c == '#') {
                p.f.sharp = true;
            } else if (c == '0') {
                // A minus wins over a zero in either order, because zeros on the right would
                // change the number.
                p.f.zero = !p.f.minus;
            } else if (c == '+') {
                p.f.plus = true;
            } else if (c == '-') {
                p.f.minus = true;
                p.f.zero = false;
            } else if (c == ' ') {
                p.f.space = true;
            } else {
                break;
            }
        }
        after_index = arg_number(&i);
        if (i < end && format[i] == '*') {
            ++i;
            p.f.wid_present = int_from_arg(&p.f.wid);
            if (!p.f.wid_present) out += "%!(BADWIDTH)";
            // A negative width from an operand means left alignment: -5 and 42 with %*d give 42
            // followed by three blanks.
            if (p.f.wid < 0) {
                p.f.wid = -p.f.wid;
                p.f.minus = true;
                p.f.zero = false;
            }
            // The star has used up the index, so another one may stand before the precision or the
            // verb.
            after_index = false;
        } else {
            p.f.wid = detail::ParseNum(format, &i, end, &p.f.wid_present);
            // An index must stand directly before a star or the verb; a literal width after it, as
            // in %[3]2d, makes the verb a BADINDEX.
            if (after_index && p.f.wid_present) good_arg_num = false;
        }
        if (i + 1 < end && format[i] == '.') {
            ++i;
            if (after_index) good_arg_num = false;
            after_index = arg_number(&i);
            if (i < end && format[i] == '*') {
                ++i;
                p.f.prec_present = int_from_arg(&p.f.prec);
                if (p.f.prec < 0) {
                    p.f.prec = 0;
                    p.f.prec_present = false;
                }
                if (!p.f.prec_present) out += "%!(BADPREC)";
                after_index = false;
            } else {
                p.f.prec = detail::ParseNum(format, &i, end, &p.f.prec_present);
                // A point without digits means precision 0, so %.f prints 2.7 as 3.
                if (!p.f.prec_present) {
                    p.f.prec = 0;
                    p.f.prec_present = true;
                }
            }
        }
        if (!after_index) after_index = arg_number(&i);
        if (i >= end) {
            out += "%!(NOVERB)";
            break;
        }
        std::size_t len = 1;
        char32_t verb = static_cast<unsigned char>(format[i]);
        // The verb may be any character, so a multibyte one is decoded whole and can be repeated
        // intact in an error marker.
        if (verb >= 0x80) verb = detail::DecodeRune(format, i, &len);
        i += len;
        // Tested before the operand checks: a literal percent sign uses no operand and ignores
        // flags and bad indexes.
        if (verb == '%') {
            out += '%';
        } else if (!good_arg_num) {
            out += "%!";
            detail::AppendRune(out, verb);
            out += "(BADINDEX)";
        } else if (arg_num >= num_args) {
            out += "%!";
            detail::AppendRune(out, verb);
            out += "(MISSING)";
        } else {
            if (verb == 'v') {
                // For v these flags change meaning: sharp selects Go syntax and plus no longer
                // asks for a sign. Clearing the plain flags keeps the number formatters from
                // acting on them, so %+v prints 5 without a plus.
                p.f.sharp_v = p.f.sharp;
                p.f.sharp = false;
                p.f.plus_v = p.f.plus;
                p.f.plus = false;
            }
            p.PrintArg(args[static_cast<std::size_t>(arg_num)], verb);
            ++arg_num;
        }
    }
    // Operands left over are listed with type and value: %d with 1 and the string x gives
    // 1%!(EXTRA string=x). The flags are cleared first so that the last verb's width does not
    // affect the list.
    if (!reordered && arg_num < num_args) {
        p.f = Flags{};
        out += "%!(EXTRA ";
        for (int k = arg_num; k < num_args; ++k) {
            if (k > arg_num) out += ", ";
            const Value& a = args[static_cast<std::size_t>(k)];
            if (a.IsAbsent()) {
                out += "<nil>";
            } else {
                out += a.TypeName();
                out += '=';
                p.PrintArg(a, 'v');
            }
        }
        out += ')';
    }
    return out;
}

}  // namespace httpsrv::srvbase
