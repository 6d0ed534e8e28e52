#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json.h"

namespace zucommon::model {

using util::Json;
using util::JsonArray;
using util::JsonObject;

/// Values a request body may hold, and how deeply they may nest.
inline constexpr size_t kMaxBodyValues = 500000;
inline constexpr int kMaxBodyDepth = 64;

/// What a client is told of a body that is no JSON object it can bind; the parser's and the
/// binder's own words go to the log (the error's detail), never into a reply.
inline constexpr std::string_view kInvalidBodyText = "无效的请求";

/// Parses a request body as one JSON value. Throws util::BindError ("无效的请求"; the parser's
/// words, "invalid JSON: ...", in its detail)
/// when the body is empty, not JSON, or holds more values or deeper nesting than the
/// budget above.
Json ParseRequestBody(std::string_view body);

/// Turns every number inside `value` into a double: loosely typed members (objects such
/// as `filter` or `data`, lists of values, `request`) carry numbers that way.
void LoosenNumbers(Json& value);

enum class Need { kOptional, kRequired };

/// The JSON kinds a record member takes.
enum class MemberKind { kText, kNumber, kBool, kTexts, kValues, kObject, kObjects, kAny };

/// One member a record read from a request body.
struct TracedMember {
    std::string key;
    MemberKind kind;
};

/// While one lives on a thread, the request bodies bound there (BindBody) note the members their
/// records read from the body's top level, so that a walk over the routes knows what each route
/// reads. Not for serving: nothing installs one outside tests.
class BindTrace {
public:
    BindTrace();
    ~BindTrace();
    BindTrace(const BindTrace&) = delete;
    BindTrace& operator=(const BindTrace&) = delete;

    /// The members noted so far, in reading order (a key read twice is noted once).
    const std::vector<TracedMember>& members() const { return members_; }
    void Clear() { members_.clear(); }

    /// The trace of this thread, or nullptr.
    static BindTrace* Current();
    /// BindBody: the body being bound (nullptr when done).
    void SetBody(const Json* body) { body_ = body; }
    bool IsBody(const Json& value) const { return body_ == &value; }
    void Note(std::string_view key, MemberKind kind);

private:
    BindTrace* previous_;
    const Json* body_ = nullptr;
    std::vector<TracedMember> members_;
};

/// Reads the members of one record from a JSON object. Keys match case-insensitively
/// and the last of several matching keys wins; unknown keys are ignored; a missing key
/// or null leaves the member as it is. A member of the wrong JSON kind throws
/// util::BindError "无效的<key>参数" at once; missing required members are collected and thrown by
/// Finish as "缺少<key>参数" (the first of them). The binder's own account is the error's detail.
class RecordReader {
public:
    /// `record` names the record in messages. Throws util::BindError when `value` is
    /// neither an object nor null.
    RecordReader(const Json& value, std::string_view record);

    void Text(std::string_view field, std::string_view key, std::string& out, Need need = Need::kOptional);
    /// A day, read by the date reader (util::ClientDay: a text in a form SQL Server reads, or a
    /// number spelling yyyymmdd) into "yyyy-mm-dd"; throws util::Error "无效的日期格式: <key>"
    /// (errcode 400) for any other value. Blank is no day.
    void Day(std::string_view field, std::string_view key, std::string& out, Need need = Need::kOptional);
    /// The same for a member that keeps the clock time it was sent with (util::ClientDayTime):
    /// "yyyy-mm-dd hh:mi:ss" when the text names a time, else "yyyy-mm-dd".
    void DayTime(std::string_view field, std::string_view key, std::string& out, Need need = Need::kOptional);
    void Int(std::string_view field, std::string_view key, int& out);
    void Int64(std::string_view field, std::string_view key, int64_t& out);
    void Double(std::string_view field, std::string_view key, double& out);
    void Bool(std::string_view field, std::string_view key, bool& out);
    /// Absent or null leaves `out` empty, which differs from a present 0.
    void OptionalInt(std::string_view field, std::string_view key, std::optional<int>& out);
    void Texts(std::string_view field, std::string_view key, std::vector<std::string>& out,
               Need need = Need::kOptional);
    void Values(std::string_view field, std::string_view key, JsonArray& out, Need need = Need::kOptional);
    void Object(std::string_view field, std::string_view key, JsonObject& out, Need need = Need::kOptional);
    /// The same, where an absent or null member (left empty) differs from a present empty object.
    void OptionalObject(std::string_view field, std::string_view key, std::optional<JsonObject>& out);
    void Objects(std::string_view field, std::string_view key, std::vector<JsonObject>& out,
                 Need need = Need::kOptional);
    /// Any JSON value, numbers loosened; absent stays null.
    void Any(std::string_view field, std::string_view key, Json& out);
    void BoolMap(std::string_view field, std::string_view key, std::map<std::string, bool>& out);

    /// A list of records, each bound with its own `BindRecord(const Json&, T&)`.
    template <class T>
    void Records(std::string_view field, std::string_view key, std::vector<T>& out,
                 Need need = Need::kOptional) {
        Note(key, MemberKind::kObjects);
        const JsonArray* items = FindArray(field, key, need);
        if (items == nullptr) return;
        out.clear();
        out.resize(items->size());
        for (size_t i = 0; i < items->size(); ++i)
            BindRecord((*items)[i], out[i]);
    }

    /// A record nested in member `key`, read by `bind(const Json&)` (with its own RecordReader) from
    /// the member's object, or from null when the member is absent or null, so that the nested
    /// record's required members are missing then. A member of another kind throws as WrongKind.
    template <class Bind>
    void Nested(std::string_view key, const Bind& bind) {
        Note(key, MemberKind::kObject);
        const Json* v = Find(key);
        if (v != nullptr && !v->is_null() && !v->is_object()) WrongKind(key, *v, "object");
        bind(v != nullptr ? *v : Json());
    }

    /// Throws util::BindError "缺少<key>参数" for the first required member that was missing; the
    /// detail names every one, one line each.
    void Finish();

private:
    const Json* Find(std::string_view key) const;
    const JsonArray* FindArray(std::string_view field, std::string_view key, Need need);
    [[noreturn]] void WrongKind(std::string_view key, const Json& value, std::string_view type) const;
    void Missing(std::string_view field, std::string_view key);

    // A member read, for the thread's BindTrace when this record reads a body's top level.
    void Note(std::string_view key, MemberKind kind) const {
        if (trace_ != nullptr) trace_->Note(key, kind);
    }

    const JsonObject* object_ = nullptr;
    std::string record_;
    std::string failures_;
    std::string missing_key_;
    BindTrace* trace_ = nullptr;
};

/// Binds a request body into `out` with the record's BindRecord; throws util::BindError.
template <class T>
void BindBody(std::string_view body, T& out) {
    const Json value = ParseRequestBody(body);
    BindTrace* trace = BindTrace::Current();
    if (trace == nullptr) {
        BindRecord(value, out);
        return;
    }
    trace->SetBody(&value);
    try {
        BindRecord(value, out);
    } catch (...) {
        trace->SetBody(nullptr);
        throw;
    }
    trace->SetBody(nullptr);
}

}  // namespace zucommon::model
