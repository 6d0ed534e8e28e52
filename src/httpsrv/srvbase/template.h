#pragma once

// A text-template engine with the semantics of Go's text/template, which the
// installed print layouts, UI files and T-SQL texts are written in: actions in
// double braces with {{- -}} trimming, comments, pipelines, variables, if /
// else if / else, range (objects in sorted key order), with, define / template /
// block, break / continue and the built-in functions (and or not eq ne lt le gt
// ge len index slice print printf println html js urlquery call). Values print
// the way Go's %v prints them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "zucommon/util/json.h"

namespace httpsrv::srvbase {

using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

/// What a key that an object lacks yields (Go's missingkey option).
enum class MissingKey {
    kDefault,  // "no value": prints <no value>; a field of it is again no value
    kZero,     // the zero value of an object member, null: prints <no value>, a field of it is an error
    kError,    // an execution error
};

/// One value during execution: a reference into the data, or a value a
/// constant or a function made. Integers carry whether the server itself made
/// them (a Go `int`: constants, counters, range indexes, unsigned JSON
/// integers) or they came from the database (signed JSON integers, Go `int64`);
/// only `emptyZero` and type names in messages tell the two apart.
class Value {
public:
    enum class Kind : std::uint8_t { kMissing, kNull, kBool, kInt, kUint, kFloat, kString, kArray, kObject };

    Value() = default;  // missing: the result of a key no object holds
    static Value Null();
    static Value Bool(bool b);
    static Value Int(std::int64_t i, bool server_int = true);
    static Value Uint(std::uint64_t u);
    static Value Float(double d);
    static Value String(std::string s);
    /// Refers to `json`, which must outlive the value unless `keep` owns it.
    static Value Ref(const Json& json, std::shared_ptr<const Json> keep = {});
    static Value Own(Json json);

    Kind kind() const { return kind_; }
    bool IsMissing() const { return kind_ == Kind::kMissing; }
    /// Missing or null: what a function receives as "no value".
    bool IsAbsent() const { return kind_ == Kind::kMissing || kind_ == Kind::kNull; }
    bool IsNumber() const { return kind_ == Kind::kInt || kind_ == Kind::kUint || kind_ == Kind::kFloat; }
    bool IsServerInt() const { return kind_ == Kind::kInt && server_int_; }

    bool GetBool() const { return scalar_.b; }
    std::int64_t GetInt() const { return scalar_.i; }
    std::uint64_t GetUint() const { return scalar_.u; }
    double GetFloat() const { return scalar_.d; }
    /// Any number as a double.
    double ToDouble() const;
    std::string_view GetString() const;
    const JsonArray& GetArray() const { return ref_->get_array(); }
    const JsonObject& GetObject() const { return ref_->get_object(); }

    /// The member `key` of an object value, missing when absent.
    Value Member(std::string_view key) const;
    /// The element `i` of an array value (i must be in range).
    Value Element(std::size_t i) const;
    /// A JSON copy of the value (missing becomes null).
    Json ToJson() const;
    /// Go's name of the value's type, for messages: string, int, int64, float64, ...
    std::string_view TypeName() const;

private:
    Kind kind_ = Kind::kMissing;
    bool server_int_ = false;
    union {
        bool b;
        std::int64_t i;
        std::uint64_t u;
        double d;
    } scalar_{};
    const Json* ref_ = nullptr;         // strings, arrays and objects from JSON
    std::shared_ptr<const Json> keep_;  // owner of *ref_ when the data does not own it
    std::string str_;                   // strings made during execution
};

/// A named template function. It throws (zucommon::util::Error or another
/// std::exception) to end the execution with that message.
using Func = std::function<Value(std::span<const Value> args)>;
using FuncMap = std::map<std::string, Func, std::less<>>;

class Template {
public:
    struct Impl;

    /// Parses `text` as the template `name`. `funcs` are the named functions
    /// the text may call besides the built-in ones (they win over a built-in of
    /// the same name); the table is copied. Throws zucommon::util::Error
    /// "template: <name>:<line>: <what>" when the text does not parse.
    static std::shared_ptr<const Template> Parse(std::string_view name, std::string_view text,
                                                 const FuncMap* funcs = nullptr,
                                                 MissingKey missing_key = MissingKey::kDefault);

    /// Runs the template with `data` as its starting value and returns the output.
    /// Throws zucommon::util::Error naming template, line and column on failure.
    std::string Execute(const Json& data) const;
    /// Appends the output of the template `name` (this template when empty) to
    /// `out`; on failure `out` is left as it was and the error is thrown.
    void Execute(std::string& out, const Json& data, std::string_view name = {}) const;

    const std::string& Name() const;
    /// Whether this template or one it defines is called `name`.
    bool Has(std::string_view name) const;
    MissingKey missing_key() const;

    explicit Template(std::shared_ptr<const Impl> impl);
    ~Template();

private:
    std::shared_ptr<const Impl> impl_;
};

/// Go's fmt.Sprint, fmt.Sprintln and fmt.Sprintf over template values.
std::string Sprint(std::span<const Value> args);
std::string Sprintln(std::span<const Value> args);
std::string Sprintf(std::string_view format, std::span<const Value> args);
/// Appends `value` as Go's %v prints it.
void AppendValue(std::string& out, const Value& value);

}  // namespace httpsrv::srvbase
