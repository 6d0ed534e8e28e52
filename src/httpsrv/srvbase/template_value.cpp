/*
 * Wraps JSON data as template values and converts them back to JSON, numbers, Go type names and
 * truth values. Scalars are copied into a Value; a JSON string, array or object is only pointed
 * at, with a shared owner carried along if there is one. Member and Element pass that owner on, so
 * walking into a document copies no containers. The detail functions decode and encode UTF-8 one
 * code point at a time, with U+FFFD standing for malformed input.
 */
#include <utility>

#include "httpsrv/srvbase/template.h"
#include "httpsrv/srvbase/template_impl.h"

namespace httpsrv::srvbase {

Value Value::Null() {
    Value v;
    v.kind_ = Kind::kNull;
    return v;
}

Value Value::Bool(bool b) {
    Value v;
    v.kind_ = Kind::kBool;
    v.scalar_.b = b;
    return v;
}

Value Value::Int(std::int64_t i, bool server_int) {
    Value v;
    v.kind_ = Kind::kInt;
    v.scalar_.i = i;
    v.server_int_ = server_int;
    return v;
}

// Values that fit a signed 64-bit integer become kInt, so kUint holds only those above INT64_MAX:
// 5 turns into Int(5), while 9223372036854775808 stays unsigned.
Value Value::Uint(std::uint64_t u) {
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return Int(static_cast<std::int64_t>(u));
    Value v;
    v.kind_ = Kind::kUint;
    v.scalar_.u = u;
    return v;
}

Value Value::Float(double d) {
    Value v;
    v.kind_ = Kind::kFloat;
    v.scalar_.d = d;
    return v;
}

Value Value::String(std::string s) {
    Value v;
    v.kind_ = Kind::kString;
    v.str_ = std::move(s);
    return v;
}

// Null, booleans and numbers are copied and need neither json nor keep afterwards. For the other
// kinds the address of json is stored, so with a null keep the caller must let json outlive this
// Value and whatever is reached from it.
Value Value::Ref(const Json& json, std::shared_ptr<const Json> keep) {
    switch (json.kind()) {
        case boost::json::kind::null:
            return Null();
        case boost::json::kind::bool_:
            return Bool(json.get_bool());
        // Signed integers are what the database layer delivers (Go's int64);
        // unsigned ones are the server's own counters (Go's int).
        case boost::json::kind::int64:
            return Int(json.get_int64(), false);
        case boost::json::kind::uint64:
            return Uint(json.get_uint64());
        case boost::json::kind::double_:
            return Float(json.get_double());
        case boost::json::kind::string:
        case boost::json::kind::array:
        case boost::json::kind::object:
            break;
    }
    Value v;
    // Only string, array and object leave the switch through break, so the last alternative can
    // only be an object.
    v.kind_ = json.is_string() ? Kind::kString : json.is_array() ? Kind::kArray : Kind::kObject;
    v.ref_ = &json;
    v.keep_ = std::move(keep);
    return v;
}

Value Value::Own(Json json) {
    auto owned = std::make_shared<const Json>(std::move(json));
    // The reference is taken before the call because argument evaluation order is unspecified:
    // with *owned written in the call itself, owned could already be moved from and null. Moving
    // the pointer leaves the Json at the same address.
    const Json& ref = *owned;
    return Ref(ref, std::move(owned));
}

// Kinds other than the three numeric ones give 0, which looks like a real zero, so check the kind
// first where that matters. Integers beyond 2^53 may be rounded: 9007199254740993 becomes
// 9007199254740992.
double Value::ToDouble() const {
    switch (kind_) {
        case Kind::kInt:
            return static_cast<double>(scalar_.i);
        case Kind::kUint:
            return static_cast<double>(scalar_.u);
        case Kind::kFloat:
            return scalar_.d;
        default:
            return 0;
    }
}

// The view points either into the referenced JSON or into this Value's own str_. In the second
// case it must not be used after the Value is changed or destroyed.
std::string_view Value::GetString() const {
    if (ref_ != nullptr) {
        const auto& s = ref_->get_string();
        return {s.data(), s.size()};
    }
    return str_;
}

// Call this only on an object, as ref_ is followed unchecked. An absent key gives a default Value,
// whereas a key holding JSON null gives Null().
Value Value::Member(std::string_view key) const {
    const auto* member = ref_->get_object().if_contains(key);
    return member ? Ref(*member, keep_) : Value();
}

// Needs an array and an index below its size; neither is checked here.
Value Value::Element(std::size_t i) const {
    return Ref(ref_->get_array()[i], keep_);
}

Json Value::ToJson() const {
    switch (kind_) {
        case Kind::kMissing:
        case Kind::kNull:
            return nullptr;
        case Kind::kBool:
            return scalar_.b;
        case Kind::kInt:
            // Non-negative server integers go back as uint64, the kind Ref reads them from, so 5
            // survives a round trip unsigned. A negative one has no unsigned form and stays int64.
            if (server_int_ && scalar_.i >= 0) return static_cast<std::uint64_t>(scalar_.i);
            return scalar_.i;
        case Kind::kUint:
            return scalar_.u;
        case Kind::kFloat:
            return scalar_.d;
        case Kind::kString:
            return Json(GetString());
        case Kind::kArray:
        case Kind::kObject:
            // Copies the whole subtree, so the result no longer depends on the referenced
            // document.
            return *ref_;
    }
    return nullptr;
}

std::string_view Value::TypeName() const {
    switch (kind_) {
        case Kind::kMissing:
        case Kind::kNull:
            return "<nil>";
        case Kind::kBool:
            return "bool";
        case Kind::kInt:
            return server_int_ ? "int" : "int64";
        case Kind::kUint:
            return "uint64";
        case Kind::kFloat:
            return "float64";
        case Kind::kString:
            return "string";
        case Kind::kArray:
            return "[]interface {}";
        case Kind::kObject:
            return "map[string]interface {}";
    }
    return "<nil>";
}

namespace detail {

// Emptiness and zero decide, not the text: "0" and "false" are true because they are non-empty
// strings. NaN is true as well, since it compares unequal to 0.
bool IsTrue(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::kMissing:
        case Value::Kind::kNull:
            return false;
        case Value::Kind::kBool:
            return v.GetBool();
        case Value::Kind::kInt:
            return v.GetInt() != 0;
        case Value::Kind::kUint:
            return v.GetUint() != 0;
        case Value::Kind::kFloat:
            return v.GetFloat() != 0;
        case Value::Kind::kString:
            return !v.GetString().empty();
        case Value::Kind::kArray:
            return !v.GetArray().empty();
        case Value::Kind::kObject:
            return !v.GetObject().empty();
    }
    return false;
}

// The index i must be below s.size(). Malformed input yields U+FFFD with *len left at 1, so
// callers always advance and retry at the next byte; a genuine U+FFFD in the text reports length
// 3.
char32_t DecodeRune(std::string_view s, std::size_t i, std::size_t* len) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const std::size_t n = s.size();
    const unsigned c0 = b(i);
    *len = 1;
    if (c0 < 0x80) return c0;
    // The bound is tested before the byte is read, so a sequence cut off at the end of s fails
    // instead of reading past it.
    auto cont = [&](std::size_t k) { return k < n && (b(k) & 0xC0) == 0x80; };
    // Lead bytes C0 and C1 are left out because they could only encode ASCII in overlong form. C3
    // A9 gives (3 << 6) | 0x29 = 0xE9.
    if (c0 >= 0xC2 && c0 <= 0xDF && cont(i + 1)) {
        *len = 2;
        return ((c0 & 0x1F) << 6) | (b(i + 1) & 0x3F);
    }
    if (c0 >= 0xE0 && c0 <= 0xEF && cont(i + 1) && cont(i + 2)) {
        const char32_t r = ((c0 & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
        // Rejects overlong forms such as E0 80 80, which computes to 0, and surrogates such as ED
        // A0 80, which computes to 0xD800.
        if (r >= 0x800 && (r < 0xD800 || r > 0xDFFF)) {
            *len = 3;
            return r;
        }
        return 0xFFFD;
    }
    if (c0 >= 0xF0 && c0 <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        const char32_t r =
            ((c0 & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
        // F0 8F BF BF computes to 0xFFFF, which is overlong here, and F4 90 80 80 to 0x110000,
        // past the last code point; both fall through to U+FFFD.
        if (r >= 0x10000 && r <= 0x10FFFF) {
            *len = 4;
            return r;
        }
    }
    return 0xFFFD;
}

// Surrogates and values above 0x10FFFF are replaced first, so the branches below see only
// encodable code points. U+20AC takes the three-byte branch and appends E2 82 AC.
void AppendRune(std::string& out, char32_t r) {
    if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = 0xFFFD;
    if (r < 0x80) {
        out.push_back(static_cast<char>(r));
    } else if (r < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (r >> 6)));
        out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
    } else if (r < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (r >> 12)));
        out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (r >> 18)));
        out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
    }
}

// Each malformed byte counts as one: a truncated E2 82 counts as 2, the complete E2 82 AC as 1.
std::size_t RuneCount(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        std::size_t len = 0;
        DecodeRune(s, i, &len);
        i += len;
    }
    return count;
}

// Works by exclusion: above ASCII, whatever no range below names counts as printable, unassigned
// code points included. The plain space is the only space accepted.
bool IsPrintRune(char32_t r) {
    if (r < 0x80) return r >= 0x20 && r < 0x7F;
    if (r <= 0xA0 || r == 0xAD) return false;
    if (r == 0x061C || r == 0x1680 || r == 0x180E) return false;
    if (r >= 0x2000 && r <= 0x200F) return false;
    if (r >= 0x2028 && r <= 0x202F) return false;
    if (r >= 0x205F && r <= 0x206F) return false;
    if (r == 0x3000 || r == 0xFEFF) return false;
    if (r >= 0xD800 && r <= 0xF8FF) return false;  // surrogates, private use
    if (r >= 0xFFF9 && r <= 0xFFFB) return false;
    if (r == 0xFFFE || r == 0xFFFF) return false;
    if (r >= 0xE0000) return false;  // tags, private use planes
    return r <= 0x10FFFF;
}

}  // namespace detail
}  // namespace httpsrv::srvbase
