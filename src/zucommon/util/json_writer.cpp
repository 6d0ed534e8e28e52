/*
 * Writes JSON values as compact text, always appending to a string the caller owns. A recursive
 * walk over the value picks a writer by kind, and object keys go through the same string escaping
 * as text values. Strings are copied in runs, broken only where a character needs an escape.
 * Object members come out in the order they are stored, so a caller wanting ordered keys sorts the
 * object before writing it.
 */
#include "zucommon/util/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zucommon::util {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// ASCII bytes written as they are; everything else takes the slow path.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
    return plain;
}();

void AppendUnicodeEscape(std::string& out, unsigned code) {
    char buf[6] = {'\\', 'u', kHex[(code >> 12) & 0xF], kHex[(code >> 8) & 0xF], kHex[(code >> 4) & 0xF],
                   kHex[code & 0xF]};
    out.append(buf, 6);
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is invalid.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    const size_t n = s.size();
    // Tests the bounds before reading, so a sequence cut off by the end of the text is invalid
    // rather than read past it.
    auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(i + 1) || !cont(i + 2)) return 0;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
        if (b0 == 0xED && b1 > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if (b0 == 0xF0 && b1 < 0x90) return 0;
        if (b0 == 0xF4 && b1 > 0x8F) return 0;
        return 4;
    }
    return 0;
}

template <typename Int>
void AppendInteger(std::string& out, Int v) {
    // The longest 64-bit integers take 20 characters, sign included, so to_chars cannot run out of
    // room.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof(buf), v);
    out.append(buf, res.ptr);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
    out.push_back('"');
    // Bytes from start up to i are accepted but not yet copied. Each escape first writes that run
    // and then sets start behind the escaped character, otherwise text would be lost or doubled.
    size_t start = 0;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (kPlain[c]) {
            ++i;
            continue;
        }
        if (c < 0x80) {
            out.append(s.data() + start, i - start);
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                case '\b': out.append("\\b"); break;
                case '\f': out.append("\\f"); break;
                default: AppendUnicodeEscape(out, c); break;
            }
            start = ++i;
            continue;
        }
        const size_t len = Utf8SequenceLength(s, i);
        if (len == 0) {
            out.append(s.data() + start, i - start);
            out.append("\\ufffd");
            start = ++i;
            continue;
        }
        // U+2028 and U+2029 break JavaScript string literals.
        if (len == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
            out.append(s.data() + start, i - start);
            // The last byte is A8 or A9, and its lowest bit selects between 2028 and 2029.
            AppendUnicodeEscape(out, 0x2028 | (static_cast<unsigned char>(s[i + 2]) & 1));
            i += 3;
            start = i;
            continue;
        }
        // Other valid sequences stay in the pending run and are copied unchanged.
        i += len;
    }
    out.append(s.data() + start, n - start);
    out.push_back('"');
}

void AppendJsonDouble(std::string& out, double v) {
    // JSON has no notation for NaN or the infinities.
    if (!std::isfinite(v)) {
        out.append("null");
        return;
    }
    // Zero is handled before the size test below, which would otherwise send it to the scientific
    // form as "0e+00".
    if (v == 0) {
        out.append(std::signbit(v) ? "-0" : "0");
        return;
    }
    char buf[64];
    const double abs = std::fabs(v);
    // Very small and very large numbers use an exponent: 1e21 gives "1e+21", while 1e20 is written
    // out as 1 and twenty zeros. Both forms use the shortest digits that read back as the same
    // double.
    if (abs < 1e-6 || abs >= 1e21) {
        auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::scientific);
        // Exponents are written with at least one digit: 1e-07 becomes 1e-7.
        char* end = res.ptr;
        // 1e-10 keeps both digits because its first one is not 0. Positive exponents start at 21
        // here, so they have no leading zero to drop.
        if (end - buf >= 4 && end[-4] == 'e' && end[-3] == '-' && end[-2] == '0') {
            end[-2] = end[-1];
            --end;
        }
        out.append(buf, end);
        return;
    }
    auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed);
    out.append(buf, res.ptr);
}

void AppendJson(std::string& out, const Json& value) {
    switch (value.kind()) {
        case boost::json::kind::null: out.append("null"); break;
        case boost::json::kind::bool_: out.append(value.get_bool() ? "true" : "false"); break;
        case boost::json::kind::int64: AppendInteger(out, value.get_int64()); break;
        case boost::json::kind::uint64: AppendInteger(out, value.get_uint64()); break;
        case boost::json::kind::double_: AppendJsonDouble(out, value.get_double()); break;
        case boost::json::kind::string: {
            const auto& s = value.get_string();
            AppendJsonString(out, std::string_view(s.data(), s.size()));
            break;
        }
        case boost::json::kind::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : value.get_array()) {
                if (!first) out.push_back(',');
                first = false;
                // Nested values recurse, so the stack depth grows with the nesting of the value.
                AppendJson(out, item);
            }
            out.push_back(']');
            break;
        }
        case boost::json::kind::object: {
            out.push_back('{');
            bool first = true;
            for (const auto& kv : value.get_object()) {
                if (!first) out.push_back(',');
                first = false;
                AppendJsonString(out, std::string_view(kv.key().data(), kv.key().size()));
                out.push_back(':');
                AppendJson(out, kv.value());
            }
            out.push_back('}');
            break;
        }
    }
}

std::string ToJson(const Json& value) {
    std::string out;
    AppendJson(out, value);
    return out;
}

void SortKeys(JsonObject& object) {
    std::vector<std::pair<std::string, Json>> items;
    items.reserve(object.size());
    // The key is copied because it is a view into the object's own storage, which clear() below
    // releases; the value is moved out to avoid copying whole subtrees.
    for (auto& kv : object) items.emplace_back(std::string(kv.key()), std::move(kv.value()));
    // Keys compare by bytes, so "B" comes before "a". Objects nested inside the values keep their
    // order.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    object.clear();
    for (auto& item : items) object.emplace(item.first, std::move(item.second));
}

}  // namespace zucommon::util
