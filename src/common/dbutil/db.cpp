#include "common/dbutil/db.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"

namespace common::dbutil {

namespace {

std::string DoubleText(double v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::string HexBytes(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "0x";
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

bool IsPlainIdentifier(std::string_view s) {
    if (s.empty()) return false;
    const auto first = static_cast<unsigned char>(s[0]);
    if (!(std::isalpha(first) || first == '_' || first == '#')) return false;
    for (unsigned char c : s) {
        if (!(std::isalnum(c) || c == '_' || c == '#' || c == '$')) return false;
    }
    return true;
}

// A procedure name: up to three dot-separated plain identifiers (database.schema.name).
bool IsProcedureName(std::string_view name) {
    int parts = 0;
    while (true) {
        const size_t dot = name.find('.');
        if (!IsPlainIdentifier(name.substr(0, dot))) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        name.remove_prefix(dot + 1);
    }
    return parts <= 3;
}

}  // namespace

Value::Value(const char* v) {
    if (v) {
        kind_ = Kind::kText;
        text_ = v;
    }
}

std::optional<std::string> Value::CellText() const {
    switch (kind_) {
        case Kind::kNull:
            return std::nullopt;
        case Kind::kBool:
            return std::string(int_ ? "1" : "0");
        case Kind::kInt:
            return std::to_string(int_);
        case Kind::kDouble:
            return DoubleText(double_);
        case Kind::kText:
        case Kind::kDecimal:
        case Kind::kBinary:
        case Kind::kDateTime:
            return text_;
    }
    return std::nullopt;
}

std::string Value::ToString() const {
    switch (kind_) {
        case Kind::kNull:
            return "NULL";
        case Kind::kBool:
            return int_ ? "true" : "false";
        case Kind::kInt:
            return std::to_string(int_);
        case Kind::kDouble:
            return DoubleText(double_);
        case Kind::kText:
            return QuoteLiteral(text_);
        case Kind::kDecimal:
            return "decimal " + text_;
        case Kind::kBinary:
            return HexBytes(text_);
        case Kind::kDateTime:
            return "datetime " + text_;
    }
    return {};
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Value::Kind::kNull:
            return true;
        case Value::Kind::kBool:
        case Value::Kind::kInt:
            return a.int_ == b.int_;
        case Value::Kind::kDouble:
            return a.double_ == b.double_;
        default:
            return a.text_ == b.text_;
    }
}

std::ostream& operator<<(std::ostream& os, const Value& value) {
    return os << value.ToString();
}

// ---- Rows and Row ----

Rows::Rows(std::vector<Column> columns) : columns_(std::move(columns)) {}

int Rows::FindColumn(std::string_view name) const {
    for (size_t i = columns_.size(); i-- > 0;) {
        if (EqualsIgnoreCase(columns_[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

void Rows::AddRow(std::initializer_list<Value> cells) {
    AddRow(std::vector<Value>(cells));
}

void Rows::AddRow(const std::vector<Value>& cells) {
    if (cells.size() != columns_.size()) {
        throw std::invalid_argument("Rows::Add: " + std::to_string(cells.size()) + " cells for " +
                                    std::to_string(columns_.size()) + " columns");
    }
    for (const Value& v : cells) {
        const auto text = v.CellText();
        if (text) {
            AppendText(*text);
        } else {
            AppendNull();
        }
    }
}

void Rows::Reserve(size_t rows, size_t text_bytes) {
    ends_.reserve(rows * columns_.size());
    text_.reserve(text_bytes);
}

size_t Row::size() const {
    return rows_->columns_.size();
}

const std::vector<Column>& Row::columns() const {
    return rows_->columns_;
}

Cell Row::Get(size_t column) const {
    const size_t n = rows_->columns_.size();
    if (column >= n) throw zucommon::util::Error("column index " + std::to_string(column) + " out of range");
    return rows_->At(index_, column);
}

Cell Row::Get(std::string_view column) const {
    const int i = rows_->FindColumn(column);
    if (i < 0) throw zucommon::util::Error("the result has no column " + std::string(column));
    return Get(static_cast<size_t>(i));
}

std::string Row::Text(std::string_view column) const {
    const Cell cell = Get(column);
    return cell ? std::string(*cell) : std::string();
}

int64_t Row::Int(std::string_view column) const {
    const Cell cell = Get(column);
    if (!cell) return 0;
    const auto parsed = ParseInt(*cell);
    if (!parsed) {
        throw zucommon::util::Error("column " + std::string(column) +
                                    " is not a number: " + std::string(*cell));
    }
    return *parsed;
}

double Row::Double(std::string_view column) const {
    const Cell cell = Get(column);
    if (!cell) return 0;
    const auto parsed = ParseDouble(*cell);
    if (!parsed) {
        throw zucommon::util::Error("column " + std::string(column) +
                                    " is not a number: " + std::string(*cell));
    }
    return *parsed;
}

bool Row::Bool(std::string_view column) const {
    const Cell cell = Get(column);
    if (!cell) return false;
    const auto parsed = ParseBool(*cell);
    if (!parsed) {
        throw zucommon::util::Error("column " + std::string(column) +
                                    " is not a boolean: " + std::string(*cell));
    }
    return *parsed;
}

// ---- Param, Result, DbError ----

Param In(std::string name, Value value) {
    Param p;
    p.name = std::move(name);
    p.value = std::move(value);
    return p;
}

Param Out(std::string name, Value::Kind kind) {
    Param p{std::move(name), Value(), true, kind};
    return p;
}

const Rows& Result::First() const {
    static const Rows kEmpty;
    return sets.empty() ? kEmpty : sets.front();
}

std::optional<std::string> Result::Output(std::string_view name) const {
    if (!name.empty() && name.front() == '@') name.remove_prefix(1);
    for (const auto& out : outputs) {
        if (EqualsIgnoreCase(out.name, name)) return out.value;
    }
    throw zucommon::util::Error("the call has no output parameter " + std::string(name));
}

DbError::DbError(const std::string& message, std::string sqlstate, int native_error, std::string detail)
    : zucommon::util::Error(message, 500, std::move(detail)),
      sqlstate_(std::move(sqlstate)),
      native_error_(native_error) {}

// ---- Session conveniences ----

namespace {

// Notes whether the session streamed the rows itself.
class NotingSink final : public RowSink {
public:
    explicit NotingSink(RowSink& to) : to_(to) {}
    void Begin(const std::vector<Column>& columns) override {
        begun = true;
        to_.Begin(columns);
    }
    void Add(const Rows& rows) override { to_.Add(rows); }
    bool begun = false;

private:
    RowSink& to_;
};

}  // namespace

Result RunInto(Session& db, Statement statement, RowSink& sink) {
    NotingSink noting(sink);
    statement.sink = &noting;
    Result res = db.Run(statement);
    if (!noting.begun && !res.sets.empty()) {
        Rows& first = res.sets.front();
        sink.Begin(first.columns());
        sink.Add(first);
        first = Rows(first.columns());
    }
    return res;
}

Rows Session::Query(std::string_view sql, std::vector<Value> args) {
    Statement st{std::string(sql), std::move(args), {}, 0};
    Result res = Run(st);
    if (res.sets.empty()) return Rows();
    return std::move(res.sets.front());
}

int64_t Session::Exec(std::string_view sql, std::vector<Value> args) {
    Statement st{std::string(sql), std::move(args), {}, 0};
    return Run(st).affected;
}

std::optional<std::string> Session::QueryScalar(std::string_view sql, std::vector<Value> args) {
    const Rows rows = Query(sql, std::move(args));
    if (rows.empty() || rows.columns().empty()) return std::nullopt;
    const Cell cell = rows[0].Get(size_t{0});
    if (!cell) return std::nullopt;
    return std::string(*cell);
}

namespace {

// "varchar(30)", "decimal(18, 4)", "nvarchar(max)" or empty: a type name that may stand in SQL text.
bool IsSqlTypeName(std::string_view type) {
    for (char c : type) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '(' || c == ')' || c == ',' || c == ' ';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

Result Session::Call(std::string_view procedure, std::vector<Param> params, int timeout_seconds) {
    if (!IsProcedureName(procedure)) {
        throw zucommon::util::Error("invalid procedure name: " + std::string(procedure));
    }
    Statement st;
    st.timeout_seconds = timeout_seconds;
    st.sql = "exec ";
    st.sql += procedure;
    for (size_t i = 0; i < params.size(); ++i) {
        Param& p = params[i];
        std::string_view name = p.name;
        if (!name.empty() && name.front() == '@') name.remove_prefix(1);
        if (!IsPlainIdentifier(name) || name.front() == '#') {
            throw zucommon::util::Error("invalid parameter name: " + p.name);
        }
        st.sql += i == 0 ? " @" : ", @";
        st.sql += name;
        st.sql += " = ?";
        if (p.output) {
            st.sql += " output";
            if (!IsSqlTypeName(p.out_type))
                throw zucommon::util::Error("invalid parameter type: " + p.out_type);
            st.outputs.push_back({st.args.size(), std::string(name), p.out_kind, p.out_type});
        }
        st.args.push_back(std::move(p.value));
    }
    return Run(st);
}

}  // namespace common::dbutil
