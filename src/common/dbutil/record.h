#pragma once

// The record mapper. A record is a plain struct deriving from IDBModel whose Schema() lists its
// columns once (name, member, SQL type, key, default, index); insert, update, delete, reads and
// CREATE TABLE are written here once for every record.
//
//   dbmodel::RptTable row;                       // id left empty: the database makes it
//   row.name = "brand.list";
//   Insert(tx, row);                             // row.id, row.created_at now hold the stored values
//   dbmodel::custom::CustomerEx c;
//   if (!FirstIn(db, c, FullTableName("v_customer"), "id=?", id)) { /* no such customer */ }

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/dbutil/date_time.h"
#include "common/dbutil/db.h"
#include "zucommon/util/json.h"

namespace common::dbutil {

class IDBModel;

/// What C++ type a field has: std::string, int64_t, uint64_t, double, bool, DateTime,
/// std::optional<DateTime> (NULL when absent) or a JSON value (never a column).
enum class FieldKind { kText, kInt, kUint, kDouble, kBool, kTime, kOptTime, kJson };

/// One field of a record and, unless `column` is false, its column.
struct ColumnDef {
    std::string name;
    FieldKind kind = FieldKind::kText;
    void* (*field)(IDBModel&) = nullptr;  // the member inside a record
    std::string sql_type;                 // empty: from the kind (see SqlType)
    std::string default_sql;              // DEFAULT text, empty: none
    bool default_is_expr = false;         // an SQL expression: left to the database when the value is empty
    bool key = false;
    bool not_null = false;
    bool indexed = false;
    bool auto_increment = false;
    bool auto_now = false;  // set to the server's current time on insert when empty
    bool column = true;     // false: a field of the JSON form only
    bool json = true;       // false: left out of the JSON form
    std::string unique_index;

    ColumnDef& Type(std::string t) {
        sql_type = std::move(t);
        return *this;
    }
    ColumnDef& Key() {
        key = true;
        return *this;
    }
    ColumnDef& NotNull() {
        not_null = true;
        return *this;
    }
    ColumnDef& Index() {
        indexed = true;
        return *this;
    }
    /// A literal default as SQL writes it: "0", "1", "''", "'esc'".
    ColumnDef& Default(std::string literal) {
        default_sql = std::move(literal);
        default_is_expr = false;
        return *this;
    }
    /// An expression default such as "getdate()"; the insert leaves the column to the database
    /// when the record's value is empty and reads the stored value back.
    ColumnDef& DefaultExpr(std::string expr) {
        default_sql = std::move(expr);
        default_is_expr = true;
        return *this;
    }
    ColumnDef& AutoIncrement() {
        auto_increment = true;
        return *this;
    }
    ColumnDef& AutoNow() {
        auto_now = true;
        return *this;
    }
    ColumnDef& NoColumn() {
        column = false;
        return *this;
    }
    ColumnDef& NoJson() {
        json = false;
        return *this;
    }
    ColumnDef& UniqueIndex(std::string name) {
        unique_index = std::move(name);
        return *this;
    }
};

/// The table (unqualified) and the fields of a record, in record order.
struct RecordSchema {
    std::string table;
    std::vector<ColumnDef> columns;

    /// A joined record: the base record's fields first, then `own`; the same table.
    static RecordSchema Extend(const RecordSchema& base, std::vector<ColumnDef> own);
    const ColumnDef* Find(std::string_view column) const;
};

/// The one interface of the data-access layer: every application-schema record implements it.
class IDBModel {
public:
    virtual ~IDBModel() = default;
    /// FullTableName(<table>): "<application schema>.<table>", built on every call.
    virtual std::string TableName() const;
    virtual const RecordSchema& Schema() const = 0;
    /// The JSON form: keys = column names in record order; date-times RFC 3339, absent ones null.
    virtual zucommon::util::JsonObject ToJson() const;

protected:
    IDBModel() = default;
    IDBModel(const IDBModel&) = default;
    IDBModel& operator=(const IDBModel&) = default;
};

namespace detail {
template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};
template <class T>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<T, std::string>)
        return FieldKind::kText;
    else if constexpr (std::is_same_v<T, int64_t>)
        return FieldKind::kInt;
    else if constexpr (std::is_same_v<T, uint64_t>)
        return FieldKind::kUint;
    else if constexpr (std::is_same_v<T, double>)
        return FieldKind::kDouble;
    else if constexpr (std::is_same_v<T, bool>)
        return FieldKind::kBool;
    else if constexpr (std::is_same_v<T, DateTime>)
        return FieldKind::kTime;
    else if constexpr (std::is_same_v<T, std::optional<DateTime>>)
        return FieldKind::kOptTime;
    else if constexpr (std::is_same_v<T, zucommon::util::Json>)
        return FieldKind::kJson;
    else
        static_assert(sizeof(T) == 0, "unsupported record field type");
}
}  // namespace detail

/// The column of member `M`: Col<&ZtUser::email>("email").Type("varchar(300)").Index()
template <auto M>
ColumnDef Col(std::string name) {
    using Traits = detail::MemberOf<decltype(M)>;
    using Class = typename Traits::Class;
    static_assert(std::is_base_of_v<IDBModel, Class>);
    ColumnDef c;
    c.name = std::move(name);
    c.kind = detail::KindOf<typename Traits::Type>();
    c.field = +[](IDBModel& r) -> void* { return &(static_cast<Class&>(r).*M); };
    return c;
}

/// The SQL type of a column: its own, else nvarchar(256) for a key or indexed text and
/// nvarchar(max) for other texts, bigint for numbers (IDENTITY(1,1) when auto-increment), bit,
/// float, datetimeoffset.
std::string SqlType(const ColumnDef& column);

/// CREATE TABLE and CREATE INDEX statements of the record's table.
std::vector<std::string> CreateTableSql(const IDBModel& record);

/// Inserts the record: every column except auto-increment ones and those with an expression
/// default whose value is empty; empty auto-now columns get the server's current time. The values
/// the database filled come back (OUTPUT INSERTED) into the record.
void Insert(Session& db, IDBModel& record);
/// Writes every non-key column of the row with the record's key; auto-now columns get the current
/// time. Returns the rows affected.
int64_t Update(Session& db, IDBModel& record);
/// Writes the named columns of the row with the record's key. Returns the rows affected.
int64_t UpdateColumns(Session& db, const IDBModel& record, const std::vector<std::string>& columns);
/// Deletes the row with the record's key. Returns the rows affected.
int64_t DeleteByKey(Session& db, const IDBModel& record);
/// DELETE FROM <table> WHERE <where> (the condition is the caller's fixed text, values bound).
int64_t DeleteFrom(Session& db, std::string_view table, std::string_view where, std::vector<Value> args);
/// Reads the row with the record's key values into it; false (record emptied) when there is none.
bool FindByKey(Session& db, IDBModel& record);

/// SELECT * FROM <source> [WHERE <where>] with the dialect's one-row limit when `first`.
Rows SelectRows(Session& db, const RecordSchema& schema, std::string_view source, std::string_view where,
                std::vector<Value> args, bool first);

/// Reads rows into records: columns matched to fields by name (ASCII case ignored; the later of
/// two equal names wins), columns without a field ignored, fields without a column untouched.
class RecordReader {
public:
    RecordReader(const Rows& rows, const RecordSchema& schema);
    /// Throws zucommon::util::Error when a cell does not fit its field (text in a number field).
    void Read(size_t row, IDBModel& record) const;

private:
    const Rows& rows_;
    std::vector<std::pair<size_t, const ColumnDef*>> plan_;
};

/// Sets every field of the record to its zero value.
void ClearRecord(IDBModel& record);

/// The JSON form of a record (IDBModel::ToJson's default).
zucommon::util::JsonObject RecordToJson(const IDBModel& record);

/// Records of the rows of `source` (a qualified table or view name) that match `where`.
template <class R, class... A>
std::vector<R> FindIn(Session& db, std::string_view source, std::string_view where, A&&... args) {
    R proto;
    const Rows rows = SelectRows(db, proto.Schema(), source, where, {Value(std::forward<A>(args))...}, false);
    const RecordReader reader(rows, proto.Schema());
    std::vector<R> out(rows.size());
    for (size_t i = 0; i < out.size(); ++i)
        reader.Read(i, out[i]);
    return out;
}

/// Records of the record's own table that match `where`.
template <class R, class... A>
std::vector<R> Find(Session& db, std::string_view where, A&&... args) {
    return FindIn<R>(db, R().TableName(), where, std::forward<A>(args)...);
}

/// The first row of `source` matching `where` into `out`; false (and `out` empty) when none.
template <class R, class... A>
bool FirstIn(Session& db, R& out, std::string_view source, std::string_view where, A&&... args) {
    out = R();
    const Rows rows = SelectRows(db, out.Schema(), source, where, {Value(std::forward<A>(args))...}, true);
    if (rows.empty()) return false;
    RecordReader(rows, out.Schema()).Read(0, out);
    return true;
}

/// The first row of the record's own table matching `where`.
template <class R, class... A>
bool First(Session& db, R& out, std::string_view where, A&&... args) {
    return FirstIn(db, out, out.TableName(), where, std::forward<A>(args)...);
}

/// Inserts each record in turn.
template <class R>
void InsertAll(Session& db, std::vector<R>& records) {
    for (R& r : records)
        Insert(db, r);
}

/// DELETE FROM the record's table WHERE <where>.
template <class R, class... A>
int64_t Delete(Session& db, std::string_view where, A&&... args) {
    return DeleteFrom(db, R().TableName(), where, {Value(std::forward<A>(args))...});
}

}  // namespace common::dbutil
