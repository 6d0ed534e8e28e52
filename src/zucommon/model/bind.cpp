/*
 * Turns a request body into JSON and copies its members into typed record fields. ParseRequestBody
 * limits and parses the text; a RecordReader is then made over the value, one typed call is made
 * per member, and Finish comes last. A member of the wrong kind throws at once, while missing
 * required members are gathered and reported together by Finish. When a BindTrace is active and
 * the value is its body, the reader also notes the keys it was asked for.
 */
#include "zucommon/model/bind.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <boost/json/stream_parser.hpp>

#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"

namespace zucommon::model {
namespace {

using util::BindError;

// ASCII case folding is enough: every JSON key of the records is ASCII.
bool KeyMatches(std::string_view a, std::string_view b) {
    // Unequal lengths cannot match, and the check also keeps the index below within both texts.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The words appear in error texts; the three number kinds of the JSON library share one word,
// since clients do not tell them apart.
std::string_view KindName(const Json& v) {
    switch (v.kind()) {
        case boost::json::kind::null:
            return "null";
        case boost::json::kind::bool_:
            return "bool";
        case boost::json::kind::int64:
        case boost::json::kind::uint64:
        case boost::json::kind::double_:
            return "number";
        case boost::json::kind::string:
            return "string";
        case boost::json::kind::array:
            return "array";
        case boost::json::kind::object:
            return "object";
    }
    return "value";
}

// Whole numbers only; 5.0 counts as 5 because loosely typed objects carry every
// number as a double and records are also bound from those (date ranges in `filter`).
std::optional<int64_t> AsInt64(const Json& v) {
    if (v.is_int64()) return v.get_int64();
    // Larger unsigned values would not fit the signed result, so they fall through to nullopt.
    if (v.is_uint64() && v.get_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(v.get_uint64());
    if (v.is_double()) {
        const double d = v.get_double();
        // The bound lies a little under 2^63, about 9.223e18, so the cast cannot overflow. 5.5
        // fails the trunc test, NaN fails it too, and infinity fails the range.
        if (std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

}  // namespace

namespace {

// An upper bound of the values in a JSON text, without parsing it: every value but the
// first follows a comma or opens an array or object.
size_t CountValuesAtMost(std::string_view text) {
    // Example: {"a":[1,2]} starts at 1 and adds one each for the brace, the bracket and the comma,
    // giving 4: the object, the array and two numbers. An empty array counts one too many, which
    // an upper bound may do.
    size_t count = 1;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so that \" does not end the string and commas after it
            // are not counted.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == ',' || c == '[' || c == '{') {
            ++count;
        }
    }
    return count;
}

}  // namespace

Json ParseRequestBody(std::string_view body) {
    // A body of nothing but whitespace gets its own message instead of the parser's.
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw BindError(std::string(kInvalidBodyText), "invalid JSON: empty body");
    // Memory for a parsed value is many times its text: a body of countless tiny
    // values is refused before any of them is built.
    if (CountValuesAtMost(body) > kMaxBodyValues)
        throw BindError(std::string(kInvalidBodyText),
                        "invalid JSON: more than " + std::to_string(kMaxBodyValues) + " values");
    boost::json::parse_options options;
    // Bounds the nesting, which also bounds the recursion of LoosenNumbers over a parsed body.
    options.max_depth = kMaxBodyDepth;
    // The first complete value is the body; what follows it is not read, as the decoder the
    // clients were written against does.
    boost::json::stream_parser parser({}, options);
    boost::system::error_code ec;
    // write_some stops after the first complete value without complaining about the rest, whereas
    // write would report the extra text as an error.
    parser.write_some(body.data(), body.size(), ec);
    // A bare number such as 12 is complete only once the input is known to end, so finish has to
    // say so. For a body cut off in the middle the same call sets the error.
    if (!ec && !parser.done()) parser.finish(ec);
    if (ec) throw BindError(std::string(kInvalidBodyText), "invalid JSON: " + ec.message());
    return parser.release();
}

// Changes the value in place, down through arrays and objects. Whole numbers above 2^53 can lose
// their last digits: 9007199254740993 becomes 9007199254740992.
void LoosenNumbers(Json& value) {
    switch (value.kind()) {
        case boost::json::kind::int64:
            value = static_cast<double>(value.get_int64());
            break;
        case boost::json::kind::uint64:
            value = static_cast<double>(value.get_uint64());
            break;
        case boost::json::kind::array:
            for (auto& item : value.get_array())
                LoosenNumbers(item);
            break;
        case boost::json::kind::object:
            for (auto& kv : value.get_object())
                LoosenNumbers(kv.value());
            break;
        default:
            break;
    }
}

namespace {
// One pointer per thread, so that requests bound on different threads do not see each other's
// trace.
thread_local BindTrace* current_trace = nullptr;
}  // namespace

// Remembers the trace that was active, which makes traces nest like a stack.
BindTrace::BindTrace() : previous_(current_trace) {
    current_trace = this;
}

BindTrace::~BindTrace() {
    // Restores the outer trace. This is right only if traces end in reverse order of their
    // creation and on the thread that made them, as local variables do.
    current_trace = previous_;
}

BindTrace* BindTrace::Current() {
    return current_trace;
}

// The first kind noted for a key stays. Repeated notes are expected, for instance when OptionalInt
// notes a key and then calls Int, which notes it again.
void BindTrace::Note(std::string_view key, MemberKind kind) {
    for (const TracedMember& m : members_)
        if (m.key == key) return;
    members_.push_back({std::string(key), kind});
}

// Keeps a pointer into the value, which must therefore outlive the reader. A null value is
// accepted and reads like an object without members; other kinds throw.
RecordReader::RecordReader(const Json& value, std::string_view record) : record_(record) {
    // Only a reader over the traced body itself takes part, so the keys of nested records do not
    // mix with the body's own.
    if (BindTrace* trace = BindTrace::Current(); trace != nullptr && trace->IsBody(value)) trace_ = trace;
    if (value.is_object()) {
        object_ = &value.get_object();
    } else if (!value.is_null()) {
        throw BindError(std::string(kInvalidBodyText),
                        "json: cannot unmarshal " + std::string(KindName(value)) + " into value of type " + record_);
    }
}

// Keys match without regard to ASCII case and the last match wins: {"Id":1,"id":2} gives 2. Null
// is tested after the loop, so {"id":1,"ID":null} counts as absent.
const Json* RecordReader::Find(std::string_view key) const {
    if (object_ == nullptr) return nullptr;
    const Json* found = nullptr;
    for (const auto& kv : *object_) {
        if (KeyMatches(std::string_view(kv.key().data(), kv.key().size()), key)) found = &kv.value();
    }
    if (found != nullptr && found->is_null()) return nullptr;
    return found;
}

// Does not return. Callers rely on that and use the value right after the check.
void RecordReader::WrongKind(std::string_view key, const Json& value, std::string_view type) const {
    throw BindError(util::InvalidParamText(key), "json: cannot unmarshal " + std::string(KindName(value)) +
                                                     " into field " + record_ + "." + std::string(key) +
                                                     " of type " + std::string(type));
}

// Only records the failure, so that binding goes on and later gaps are found too. The first key is
// kept for the short message, while each failure adds a line to the detail.
void RecordReader::Missing(std::string_view field, std::string_view key) {
    if (missing_key_.empty()) missing_key_ = key;
    if (!failures_.empty()) failures_.push_back('\n');
    failures_ += "Key: '" + record_ + "." + std::string(field) + "' Error:Field validation for '" +
                 std::string(field) + "' failed on the 'required' tag";
}

// An absent or null member leaves the output as it was, so a preset default survives. Required is
// tested on the final text: an empty string fails like a missing one, and a non-empty default
// passes.
void RecordReader::Text(std::string_view field, std::string_view key, std::string& out, Need need) {
    Note(key, MemberKind::kText);
    if (const Json* v = Find(key)) {
        if (!v->is_string()) WrongKind(key, *v, "string");
        out.assign(v->get_string().data(), v->get_string().size());
    }
    if (need == Need::kRequired && out.empty()) Missing(field, key);
}

void RecordReader::Day(std::string_view field, std::string_view key, std::string& out, Need need) {
    Note(key, MemberKind::kText);
    // The conversion also gets the key along with the value. A result that is empty counts as
    // missing when the member is required.
    if (const Json* v = Find(key)) out = util::ClientDay(key, v);
    if (need == Need::kRequired && out.empty()) Missing(field, key);
}

void RecordReader::DayTime(std::string_view field, std::string_view key, std::string& out, Need need) {
    Note(key, MemberKind::kText);
    if (const Json* v = Find(key)) out = util::ClientDayTime(key, v);
    if (need == Need::kRequired && out.empty()) Missing(field, key);
}

// There is no required form here: an absent member simply keeps the preset number.
void RecordReader::Int64(std::string_view field, std::string_view key, int64_t& out) {
    Note(key, MemberKind::kNumber);
    const Json* v = Find(key);
    if (v == nullptr) return;
    const auto n = AsInt64(*v);
    if (!n) WrongKind(key, *v, "int64");
    out = *n;
}

void RecordReader::Int(std::string_view field, std::string_view key, int& out) {
    Note(key, MemberKind::kNumber);
    const Json* v = Find(key);
    if (v == nullptr) return;
    const auto n = AsInt64(*v);
    // Testing n first keeps the dereference valid. With a 32-bit int, 3000000000 passes AsInt64
    // but is refused here instead of being cut down.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        WrongKind(key, *v, "int");
    out = static_cast<int>(*n);
}

// Keeps "not sent" apart from zero: an absent or null member leaves the optional alone, while a
// sent 0 stores 0.
void RecordReader::OptionalInt(std::string_view field, std::string_view key, std::optional<int>& out) {
    Note(key, MemberKind::kNumber);
    if (Find(key) == nullptr) return;
    int n = 0;
    Int(field, key, n);
    out = n;
}

void RecordReader::Double(std::string_view field, std::string_view key, double& out) {
    Note(key, MemberKind::kNumber);
    const Json* v = Find(key);
    if (v == nullptr) return;
    // The parser stores 5 as an integer and 5.0 as a double, so all number kinds have to be
    // accepted for a fractional field.
    if (v->is_double()) {
        out = v->get_double();
    } else if (v->is_int64()) {
        out = static_cast<double>(v->get_int64());
    } else if (v->is_uint64()) {
        out = static_cast<double>(v->get_uint64());
    } else {
        WrongKind(key, *v, "float64");
    }
}

void RecordReader::Bool(std::string_view field, std::string_view key, bool& out) {
    Note(key, MemberKind::kBool);
    const Json* v = Find(key);
    if (v == nullptr) return;
    // No conversion takes place: 1 and "true" are refused.
    if (!v->is_bool()) WrongKind(key, *v, "bool");
    out = v->get_bool();
}

// Required means present and not null; an empty array satisfies it. A null result tells the caller
// to leave its output untouched.
const JsonArray* RecordReader::FindArray(std::string_view field, std::string_view key, Need need) {
    const Json* v = Find(key);
    if (v == nullptr) {
        if (need == Need::kRequired) Missing(field, key);
        return nullptr;
    }
    if (!v->is_array()) WrongKind(key, *v, "array");
    return &v->get_array();
}

void RecordReader::Texts(std::string_view field, std::string_view key, std::vector<std::string>& out,
                         Need need) {
    Note(key, MemberKind::kTexts);
    const JsonArray* items = FindArray(field, key, need);
    if (items == nullptr) return;
    out.clear();
    out.reserve(items->size());
    for (const auto& item : *items) {
        // A null item becomes an empty text, so the items keep their positions.
        if (item.is_null()) {
            out.emplace_back();
            continue;
        }
        if (!item.is_string()) WrongKind(key, item, "string");
        out.emplace_back(item.get_string().data(), item.get_string().size());
    }
}

void RecordReader::Values(std::string_view field, std::string_view key, JsonArray& out, Need need) {
    Note(key, MemberKind::kValues);
    const JsonArray* items = FindArray(field, key, need);
    if (items == nullptr) return;
    // The parsed body is read-only here, so the numbers are converted in a copy that is then moved
    // out.
    Json copy = *items;
    LoosenNumbers(copy);
    out = std::move(copy.get_array());
}

// Replaces the output as a whole and does not merge members into what it held. An empty object
// satisfies a required member.
void RecordReader::Object(std::string_view field, std::string_view key, JsonObject& out, Need need) {
    Note(key, MemberKind::kObject);
    const Json* v = Find(key);
    if (v == nullptr) {
        if (need == Need::kRequired) Missing(field, key);
        return;
    }
    if (!v->is_object()) WrongKind(key, *v, "object");
    Json copy = *v;
    LoosenNumbers(copy);
    out = std::move(copy.get_object());
}

void RecordReader::OptionalObject(std::string_view field, std::string_view key,
                                  std::optional<JsonObject>& out) {
    if (Find(key) == nullptr) {
        // Object is not called on this path, so the key has to be noted here for the trace to stay
        // complete.
        Note(key, MemberKind::kObject);
        return;
    }
    JsonObject object;
    Object(field, key, object);
    out = std::move(object);
}

void RecordReader::Objects(std::string_view field, std::string_view key, std::vector<JsonObject>& out,
                           Need need) {
    Note(key, MemberKind::kObjects);
    const JsonArray* items = FindArray(field, key, need);
    if (items == nullptr) return;
    out.clear();
    out.reserve(items->size());
    for (const auto& item : *items) {
        // As in Texts, a null item keeps its place, here as an empty object.
        if (item.is_null()) {
            out.emplace_back();
            continue;
        }
        // An item of the wrong kind is reported under the array's key, without its index. The
        // items before it are already in the output when this throws.
        if (!item.is_object()) WrongKind(key, item, "object");
        Json copy = item;
        LoosenNumbers(copy);
        out.push_back(std::move(copy.get_object()));
    }
}

void RecordReader::Any(std::string_view field, std::string_view key, Json& out) {
    Note(key, MemberKind::kAny);
    const Json* v = Find(key);
    // Null counts as absent here too, so the output keeps its earlier value rather than becoming
    // null.
    if (v == nullptr) return;
    out = *v;
    LoosenNumbers(out);
}

void RecordReader::BoolMap(std::string_view field, std::string_view key, std::map<std::string, bool>& out) {
    Note(key, MemberKind::kObject);
    const Json* v = Find(key);
    if (v == nullptr) return;
    if (!v->is_object()) WrongKind(key, *v, "object");
    out.clear();
    for (const auto& kv : v->get_object()) {
        const Json& item = kv.value();
        if (!item.is_null() && !item.is_bool()) WrongKind(key, item, "bool");
        // A null item is stored as false, so its key is still present in the map. Keys keep the
        // spelling the client sent.
        out[std::string(kv.key())] = item.is_bool() && item.get_bool();
    }
}

// Has to be called after the last member, since missing required members are reported nowhere
// else. The message names the first missing key, and the detail lists every failure, one per line.
void RecordReader::Finish() {
    if (!failures_.empty()) throw BindError("缺少" + missing_key_ + "参数", failures_);
}

}  // namespace zucommon::model
