#pragma once

// The database interface every handler and service uses. Handlers see only
// these types; OdbcDb (odbc_db.h) implements them over unixODBC and the test
// FakeDb (tests/support/fake_db.h) implements them in memory.
//
//   auto& db = common::dbutil::OpenOrmDBBase();
//   Rows rows = db.Query("select id, name from goods_base_year where id = ?", id);
//   auto tx = db.Begin();
//   tx->Exec("update Delivery set Posted = 1 where DeliveryID = ? and isnull(Posted, 0) = 0", bill_id);
//   tx->Commit();                 // a Tx that is neither committed nor rolled back rolls back when destroyed
//
// Values always travel as bound `?` parameters (bound in order). Results are
// read completely before a call returns: every cell is NULL or text, and each
// column carries its database type name, which the row-set rules (rowset.h)
// and the record mapper (record.h) use to turn the text into a value.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/dbutil/date_time.h"
#include "zucommon/util/error.h"

namespace common::dbutil {

class Dialect;
class Tx;

/// An exact number as decimal text ("12.50", "-3"): how money reaches decimal columns.
struct Decimal {
    std::string text;
};

/// Bytes bound as varbinary.
struct Binary {
    std::string bytes;
};

/// One bound value: NULL, bool, 64-bit integer, double, text (UTF-8), decimal text, bytes or a
/// date-time (bound with its SQL type, datetimeoffset on SQL Server; its text is DateTime::SqlText).
class Value {
public:
    enum class Kind { kNull, kBool, kInt, kDouble, kText, kDecimal, kBinary, kDateTime };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(std::nullopt_t) {}
    Value(bool v) : kind_(Kind::kBool), int_(v ? 1 : 0) {}
    /// Integers of any width; unsigned values above INT64_MAX wrap.
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                            !std::is_same_v<T, char> && !std::is_same_v<T, char8_t>,
                                        int> = 0>
    Value(T v) : kind_(Kind::kInt), int_(static_cast<int64_t>(v)) {}
    Value(double v) : kind_(Kind::kDouble), double_(v) {}
    Value(float v) : kind_(Kind::kDouble), double_(v) {}
    /// A null pointer binds NULL.
    Value(const char* v);
    Value(std::string v) : kind_(Kind::kText), text_(std::move(v)) {}
    Value(std::string_view v) : kind_(Kind::kText), text_(v) {}
    Value(Decimal v) : kind_(Kind::kDecimal), text_(std::move(v.text)) {}
    Value(Binary v) : kind_(Kind::kBinary), text_(std::move(v.bytes)) {}
    Value(const DateTime& v) : kind_(Kind::kDateTime), text_(v.SqlText()), time_(v) {}
    /// An empty optional binds NULL.
    template <class T>
    Value(const std::optional<T>& v) : Value(v ? Value(*v) : Value()) {}

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::kNull; }
    bool AsBool() const { return int_ != 0; }
    int64_t AsInt() const { return int_; }
    double AsDouble() const { return double_; }
    /// The date-time of a kDateTime value; the zero value for the other kinds.
    const DateTime& AsDateTime() const { return time_; }
    /// The text of a text, decimal, binary or date-time value; empty for the other kinds.
    const std::string& text() const { return text_; }
    /// The value as a cell text: NULL → nullopt, bool "1"/"0", numbers in decimal (doubles shortest).
    std::optional<std::string> CellText() const;
    /// A readable form for messages and test output: NULL, true, 42, 1.5, 'it''s', decimal 12.50, 0x0a0b.
    std::string ToString() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    Kind kind_ = Kind::kNull;
    int64_t int_ = 0;
    double double_ = 0;
    std::string text_;
    DateTime time_;
};

std::ostream& operator<<(std::ostream& os, const Value& value);

/// A result column: its name as the result labels it (the alias when the query gives one) and its
/// database type name as the driver reports it (`SQL_DESC_TYPE_NAME`: "decimal", "money", "nvarchar" …).
struct Column {
    std::string name;
    std::string type;
};

/// One cell: nullopt for NULL, otherwise the value as text. Decimals and money are their decimal
/// text, date-times the driver's text ("2024-01-31 23:59:59.997"), bit "1"/"0", binary the raw bytes.
using Cell = std::optional<std::string_view>;

class Rows;

/// One row of a Rows; a light view that is valid while its Rows lives.
class Row {
public:
    Row(const Rows& rows, size_t index) : rows_(&rows), index_(index) {}

    size_t size() const;
    const std::vector<Column>& columns() const;
    Cell operator[](size_t column) const { return Get(column); }
    Cell Get(size_t column) const;
    /// The cell of the last column of that name (compared without regard to ASCII case).
    /// Throws zucommon::util::Error when the result has no such column.
    Cell Get(std::string_view column) const;
    bool IsNull(std::string_view column) const { return !Get(column); }
    /// The text of the cell, "" for NULL.
    std::string Text(std::string_view column) const;
    /// The cell read as a number ("12", "12.0000"); 0 for NULL. Throws Error on other text.
    int64_t Int(std::string_view column) const;
    double Double(std::string_view column) const;
    /// "1", "true" (any case) or a non-zero number → true; NULL, "0", "false" → false.
    bool Bool(std::string_view column) const;

private:
    const Rows* rows_;
    size_t index_;
};

/// One result set: its columns and rows, in the order the database delivered them.
class Rows {
public:
    Rows() = default;
    explicit Rows(std::vector<Column> columns);
    /// For tests: Rows({{"id", "varchar"}, {"amount", "decimal"}}).Add("A1", "12.5000").Add("A2", nullptr)
    Rows(std::initializer_list<Column> columns) : Rows(std::vector<Column>(columns)) {}

    const std::vector<Column>& columns() const { return columns_; }
    size_t size() const { return columns_.empty() ? 0 : ends_.size() / columns_.size(); }
    bool empty() const { return size() == 0; }
    Row operator[](size_t row) const { return Row(*this, row); }
    /// Index of the last column of that name (ASCII case ignored), or -1.
    int FindColumn(std::string_view name) const;

    /// Appends one row. Each cell is anything a Value is made from: nullptr or nullopt give NULL,
    /// bool "1"/"0", numbers their decimal text, texts and Decimal their text. Throws
    /// std::invalid_argument when the count differs from the columns'.
    template <class... C>
    Rows& Add(const C&... cells) {
        AddRow({Value(cells)...});
        return *this;
    }
    void AddRow(std::initializer_list<Value> cells);
    void AddRow(const std::vector<Value>& cells);

    /// The cell at (row, column), unchecked: the fast path of readers that walk every cell.
    Cell At(size_t row, size_t column) const {
        const size_t i = row * columns_.size() + column;
        const uint64_t end = ends_[i];
        if (end & kNullBit) return std::nullopt;
        const uint64_t begin = i == 0 ? 0 : ends_[i - 1] & ~kNullBit;
        return std::string_view(text_.data() + begin, end - begin);
    }

    // The fetch side: cells of a row are appended in column order.
    void AppendNull() { ends_.push_back(text_.size() | kNullBit); }
    void AppendText(std::string_view text) {
        text_.append(text);
        ends_.push_back(text_.size());
    }
    void Reserve(size_t rows, size_t text_bytes);
    /// Drops every row, keeping the columns (and the memory, for the next rows).
    void Clear() {
        text_.clear();
        ends_.clear();
    }
    /// Bytes of cell text held.
    size_t TextBytes() const { return text_.size(); }

    class const_iterator {
    public:
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        const_iterator(const Rows* rows, size_t index) : rows_(rows), index_(index) {}
        Row operator*() const { return Row(*rows_, index_); }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const Rows* rows_;
        size_t index_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    friend class Row;
    // Cell i is text_[end of cell i-1, ends_[i]); the top bit marks NULL.
    static constexpr uint64_t kNullBit = uint64_t{1} << 63;
    std::vector<Column> columns_;
    std::string text_;
    std::vector<uint64_t> ends_;
};

/// A named parameter of a procedure call; `output` marks an OUTPUT parameter, whose value comes
/// back in Result::outputs (its bound value is the initial one; its kind gives the SQL type, NULL → text).
struct Param {
    std::string name;  // with or without the leading '@'
    Value value;
    bool output = false;
    Value::Kind out_kind = Value::Kind::kText;
    /// The SQL type of an OUTPUT parameter as the procedure declares it ("varchar(30)",
    /// "decimal(18, 4)"); empty: the type of out_kind (bigint, bit, float, decimal(38, 10),
    /// nvarchar(4000)). Some servers hand a value back only to a variable of the declared type.
    std::string out_type;
};

/// An OUTPUT parameter of the given kind.
Param Out(std::string name, Value::Kind kind = Value::Kind::kText);
/// An input parameter.
Param In(std::string name, Value value);

/// Takes the rows of a statement's first result set as they are fetched (Statement::sink), so
/// that a large result is never held whole.
class RowSink {
public:
    virtual ~RowSink() = default;
    /// The columns of the first result set, before any of its rows. Comes once more when the
    /// statement goes out again (a retry): what came before is to be forgotten.
    virtual void Begin(const std::vector<Column>& columns) = 0;
    /// The next rows, in order; `rows` is valid only during the call.
    virtual void Add(const Rows& rows) = 0;
};

/// One statement as it reaches the database.
struct Statement {
    std::string sql;          // `?` placeholders, bound in order from args
    std::vector<Value> args;  // bound values
    struct OutParam {
        size_t arg;  // index into args of an OUTPUT parameter
        std::string name;
        Value::Kind kind = Value::Kind::kText;
        std::string type;  // the declared SQL type; empty: from kind
    };
    std::vector<OutParam> outputs;  // procedure calls only
    int timeout_seconds = 0;        // command time-out; 0: none
    // Not null: the rows of the first result set go there as they are fetched, and the result's
    // first set keeps only its columns. A session that reads results whole hands them over
    // afterwards (RunInto).
    RowSink* sink = nullptr;
};

/// What one statement gave back.
struct Result {
    std::vector<Rows> sets;  // result sets, in order
    int64_t affected = 0;    // rows affected, as the last statement of the batch that counted rows reported
    struct OutValue {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<OutValue> outputs;  // OUTPUT parameters after the call

    /// The first result set, or an empty one.
    const Rows& First() const;
    /// The value of an OUTPUT parameter (name with or without '@'); nullopt for NULL.
    /// Throws zucommon::util::Error when the call had no such parameter.
    std::optional<std::string> Output(std::string_view name) const;
};

/// A failure reported by the database or its driver. what() is the server's message (what clients
/// see in errmsg), detail() adds SQLSTATE, the native error and the statement for the log.
class DbError : public zucommon::util::Error {
public:
    DbError(const std::string& message, std::string sqlstate, int native_error, std::string detail);
    const std::string& sqlstate() const { return sqlstate_; }
    int native_error() const { return native_error_; }
    /// SQLSTATE class 08: the connection is gone; the pool discards it.
    bool IsConnectionFailure() const { return sqlstate_.rfind("08", 0) == 0; }

private:
    std::string sqlstate_;
    int native_error_;
};

/// Something that runs statements: the process handle (Db) or a transaction (Tx). Helpers that
/// "take the handle or a transaction" take a Session&. Every member throws DbError on a database
/// failure and zucommon::util::Error on misuse.
class Session {
public:
    virtual ~Session() = default;

    /// Runs one statement (a batch of several is allowed) and reads all its results.
    virtual Result Run(const Statement& statement) = 0;
    /// Begins a transaction on one connection; on a Tx, a nested one (a savepoint).
    virtual std::unique_ptr<Tx> Begin() = 0;
    /// The SQL dialect of the mapper (row limits).
    virtual const Dialect& dialect() const = 0;
    /// Names the database this session runs on, the same for a handle and its transactions and
    /// never reused by another handle in the process; 0 when the session names none (then nothing
    /// is kept about it, see DatabaseFact).
    virtual uint64_t DatabaseId() const { return 0; }

    /// The first result set of `sql` (an empty Rows when it returns none).
    Rows Query(std::string_view sql, std::vector<Value> args = {});
    template <class A, class... R>
    requires(!std::is_same_v<std::remove_cvref_t<A>, std::vector<Value>>) Rows
        Query(std::string_view sql, A&& arg, R&&... rest) {
        return Query(sql, std::vector<Value>{Value(std::forward<A>(arg)), Value(std::forward<R>(rest))...});
    }

    /// Runs `sql` and returns the rows affected.
    int64_t Exec(std::string_view sql, std::vector<Value> args = {});
    template <class A, class... R>
    requires(!std::is_same_v<std::remove_cvref_t<A>, std::vector<Value>>) int64_t
        Exec(std::string_view sql, A&& arg, R&&... rest) {
        return Exec(sql, std::vector<Value>{Value(std::forward<A>(arg)), Value(std::forward<R>(rest))...});
    }

    /// The first cell of the first row; nullopt when there is no row or the cell is NULL.
    std::optional<std::string> QueryScalar(std::string_view sql, std::vector<Value> args = {});
    template <class A, class... R>
    requires(!std::is_same_v<std::remove_cvref_t<A>, std::vector<Value>>)
        std::optional<std::string> QueryScalar(std::string_view sql, A&& arg, R&&... rest) {
        return QueryScalar(sql,
                           std::vector<Value>{Value(std::forward<A>(arg)), Value(std::forward<R>(rest))...});
    }

    /// Executes a stored procedure with named parameters as
    /// "exec <procedure> @a = ?, @b = ? output"; all result sets, the rows affected and the OUTPUT
    /// values come back. The procedure name (optionally schema-qualified) and the parameter names
    /// must be plain identifiers; anything else is refused before any SQL is sent.
    Result Call(std::string_view procedure, std::vector<Param> params, int timeout_seconds = 0);
};

/// A transaction: one pooled connection until it ends. Commit or Rollback ends it; a Tx destroyed
/// without either rolls back. A Tx is used by one thread at a time.
class Tx : public Session {
public:
    /// Makes the work permanent (a nested Tx releases its savepoint). Throws DbError; the Tx has
    /// ended afterwards either way (rolled back when the commit failed).
    virtual void Commit() = 0;
    /// Undoes the work (a nested Tx: back to its savepoint). Never needed on error paths: the
    /// destructor does it.
    virtual void Rollback() = 0;
};

/// The process handle: shared by every thread; each statement takes a pooled connection.
class Db : public Session {};

/// Runs `statement` with the rows of its first result set going to `sink` as they are fetched;
/// a session that does not stream (a test double) hands them over once it has read them. The
/// result's first set keeps its columns and no rows. Throws what Run throws; the sink may then
/// hold part of the rows.
Result RunInto(Session& db, Statement statement, RowSink& sink);

}  // namespace common::dbutil
