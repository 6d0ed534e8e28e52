/*
 * Turns records into SQL statements and result rows back into records, driven by the column list
 * of each record's schema. Every step walks that list and reaches the members through FieldRef,
 * choosing the C++ type by the column's kind. Writers build the statement text and its bound
 * values side by side, so the order of the values must match the order of the "?" marks. Reads go
 * through SelectRows and then RecordReader, which matches result columns to fields once and then
 * fills records row by row.
 */
#include "common/dbutil/record.h"

#include <map>

#include "common/dbutil/dialect.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "zucommon/util/error.h"

namespace common::dbutil {

namespace {

// The member's address comes back as void*, so T must be the very type that c.kind stands for; Col
// sets both from the same member. The const_cast is there because `field` takes a mutable record;
// callers holding a const record must only read through the result.
template <class T>
T& FieldRef(const ColumnDef& c, const IDBModel& r) {
    return *static_cast<T*>(c.field(const_cast<IDBModel&>(r)));
}

// Zero, false and empty text count as empty, so a value set to 0 on purpose cannot be told from
// one never set. Insert relies on this to decide what the database fills in.
bool IsEmptyValue(const ColumnDef& c, const IDBModel& r) {
    switch (c.kind) {
        case FieldKind::kText:
            return FieldRef<std::string>(c, r).empty();
        case FieldKind::kInt:
            return FieldRef<int64_t>(c, r) == 0;
        case FieldKind::kUint:
            return FieldRef<uint64_t>(c, r) == 0;
        case FieldKind::kDouble:
            return FieldRef<double>(c, r) == 0;
        case FieldKind::kBool:
            return !FieldRef<bool>(c, r);
        case FieldKind::kTime:
            return FieldRef<DateTime>(c, r).IsZero();
        case FieldKind::kOptTime:
            return !FieldRef<std::optional<DateTime>>(c, r).has_value();
        case FieldKind::kJson:
            return FieldRef<zucommon::util::Json>(c, r).is_null();
    }
    return true;
}

Value FieldValue(const ColumnDef& c, const IDBModel& r) {
    switch (c.kind) {
        case FieldKind::kText:
            return Value(FieldRef<std::string>(c, r));
        case FieldKind::kInt:
            return Value(FieldRef<int64_t>(c, r));
        case FieldKind::kUint:
            return Value(FieldRef<uint64_t>(c, r));
        case FieldKind::kDouble:
            return Value(FieldRef<double>(c, r));
        case FieldKind::kBool:
            return Value(FieldRef<bool>(c, r));
        case FieldKind::kTime:
            return Value(FieldRef<DateTime>(c, r));
        case FieldKind::kOptTime: {
            const auto& t = FieldRef<std::optional<DateTime>>(c, r);
            return t ? Value(*t) : Value();
        }
        case FieldKind::kJson:
            break;
    }
    // JSON fields end here: they have no SQL value, so a schema must mark them NoColumn.
    throw zucommon::util::Error("field " + c.name + " is not a column");
}

// The value of a column as it stands in SQL: a mark for a bound value, or NULL for an absent
// date-time, written out because a NULL parameter has a type of its own (varchar), which a
// datetimeoffset column does not take on every server.
std::string Mark(const ColumnDef& c, const IDBModel& r, std::vector<Value>& args) {
    if (c.kind == FieldKind::kOptTime && !FieldRef<std::optional<DateTime>>(c, r).has_value()) return "NULL";
    // A value is added only when a "?" is written, which keeps both in step. For 5, an absent
    // date-time and "x" the marks are ?, NULL, ? and the values are 5 and "x".
    args.push_back(FieldValue(c, r));
    return "?";
}

// Does nothing for kinds other than the two date-time ones, so auto_now on a number or text has no
// effect.
void SetNow(const ColumnDef& c, IDBModel& r) {
    if (c.kind == FieldKind::kTime) FieldRef<DateTime>(c, r) = DateTime::Now();
    if (c.kind == FieldKind::kOptTime) FieldRef<std::optional<DateTime>>(c, r) = DateTime::Now();
}

void ClearField(const ColumnDef& c, IDBModel& r) {
    switch (c.kind) {
        case FieldKind::kText:
            FieldRef<std::string>(c, r).clear();
            break;
        case FieldKind::kInt:
            FieldRef<int64_t>(c, r) = 0;
            break;
        case FieldKind::kUint:
            FieldRef<uint64_t>(c, r) = 0;
            break;
        case FieldKind::kDouble:
            FieldRef<double>(c, r) = 0;
            break;
        case FieldKind::kBool:
            FieldRef<bool>(c, r) = false;
            break;
        case FieldKind::kTime:
            FieldRef<DateTime>(c, r) = DateTime{};
            break;
        case FieldKind::kOptTime:
            FieldRef<std::optional<DateTime>>(c, r).reset();
            break;
        case FieldKind::kJson:
            FieldRef<zucommon::util::Json>(c, r) = nullptr;
            break;
    }
}

[[noreturn]] void BadCell(const ColumnDef& c, std::string_view cell, const char* what) {
    throw zucommon::util::Error("cannot read column " + c.name + " value " + QuoteLiteral(cell) + " as " +
                                what);
}

// A NULL cell sets the field to its zero value, so NULL and 0 look the same in a number field;
// only an optional date-time keeps the difference. A cell that cannot be parsed throws before its
// field is changed.
void SetField(const ColumnDef& c, IDBModel& r, Cell cell) {
    if (!cell) {
        ClearField(c, r);
        return;
    }
    const std::string_view text = *cell;
    switch (c.kind) {
        case FieldKind::kText:
            FieldRef<std::string>(c, r).assign(text);
            return;
        case FieldKind::kInt: {
            const auto v = ParseInt(text);
            if (!v) BadCell(c, text, "a whole number");
            FieldRef<int64_t>(c, r) = *v;
            return;
        }
        case FieldKind::kUint: {
            const auto v = ParseInt(text);
            if (!v || *v < 0) BadCell(c, text, "an unsigned number");
            FieldRef<uint64_t>(c, r) = static_cast<uint64_t>(*v);
            return;
        }
        case FieldKind::kDouble: {
            const auto v = ParseDouble(text);
            if (!v) BadCell(c, text, "a number");
            FieldRef<double>(c, r) = *v;
            return;
        }
        case FieldKind::kBool: {
            const auto v = ParseBool(text);
            if (!v) BadCell(c, text, "a boolean");
            FieldRef<bool>(c, r) = *v;
            return;
        }
        case FieldKind::kTime:
        case FieldKind::kOptTime: {
            const auto v = DateTime::Parse(text);
            if (!v) BadCell(c, text, "a date-time");
            if (c.kind == FieldKind::kTime) {
                FieldRef<DateTime>(c, r) = *v;
            } else {
                FieldRef<std::optional<DateTime>>(c, r) = *v;
            }
            return;
        }
        case FieldKind::kJson:
            return;
    }
}

// The pointers lead into schema.columns, so the schema must outlive the result and its list must
// not change meanwhile.
std::vector<const ColumnDef*> KeyColumns(const RecordSchema& schema) {
    std::vector<const ColumnDef*> keys;
    for (const auto& c : schema.columns) {
        if (c.column && c.key) keys.push_back(&c);
    }
    return keys;
}

// Guards the statements that address one row: without a key the condition would be empty and the
// SQL would end in a bare WHERE.
std::vector<const ColumnDef*> RequireKeys(const RecordSchema& schema) {
    auto keys = KeyColumns(schema);
    if (keys.empty()) throw zucommon::util::Error("table " + schema.table + " has no key");
    return keys;
}

// Appends to `args` instead of starting anew, because UpdateColumns has already put its SET values
// there and their marks come first in the text. Two keys a and b give "a = ? AND b = ?", with the
// names quoted.
std::string KeyCondition(const std::vector<const ColumnDef*>& keys, const IDBModel& record,
                         std::vector<Value>& args) {
    std::string sql;
    for (const ColumnDef* k : keys) {
        if (!sql.empty()) sql += " AND ";
        sql += QuoteIdent(k->name) + " = ?";
        args.push_back(FieldValue(*k, record));
    }
    return sql;
}

// The condition text may carry its own ordering, as in "state=? ORDER BY id". This is a plain text
// search, so the words count wherever they stand.
bool HasOwnOrder(std::string_view where) {
    return ToLowerAscii(where).find("order by") != std::string::npos;
}

// Callers put the schema's spelling of the name into the SQL, not the text they were given. A
// field of the JSON form only is refused like an unknown name.
const ColumnDef& ColumnOf(const RecordSchema& schema, std::string_view name) {
    const ColumnDef* c = schema.Find(name);
    if (!c || !c->column)
        throw zucommon::util::Error("table " + schema.table + " has no column " + std::string(name));
    return *c;
}

std::string IndexName(const std::string& table, const std::string& column) {
    return "idx_" + table + "_" + column;
}

}  // namespace

RecordSchema RecordSchema::Extend(const RecordSchema& base, std::vector<ColumnDef> own) {
    RecordSchema s{base.table, base.columns};
    for (auto& c : own)
        s.columns.push_back(std::move(c));
    return s;
}

// Letter case is ignored and the first match wins, so after Extend a base field hides a field of
// the same name in `own`.
const ColumnDef* RecordSchema::Find(std::string_view column) const {
    for (const auto& c : columns) {
        if (EqualsIgnoreCase(c.name, column)) return &c;
    }
    return nullptr;
}

std::string IDBModel::TableName() const {
    return FullTableName(Schema().table);
}

zucommon::util::JsonObject IDBModel::ToJson() const {
    return RecordToJson(*this);
}

std::string SqlType(const ColumnDef& c) {
    // An explicit type is used as it stands, so an auto-increment column with its own type gets
    // IDENTITY only if that text contains it.
    if (!c.sql_type.empty()) return c.sql_type;
    switch (c.kind) {
        case FieldKind::kText:
            // SQL Server does not accept nvarchar(max) as an index key column, hence the bounded
            // length for every text that is part of a key or an index.
            return c.key || c.indexed || !c.unique_index.empty() ? "nvarchar(256)" : "nvarchar(max)";
        case FieldKind::kInt:
        case FieldKind::kUint:
            return c.auto_increment ? "bigint IDENTITY(1,1)" : "bigint";
        case FieldKind::kDouble:
            return "float";
        case FieldKind::kBool:
            return "bit";
        case FieldKind::kTime:
        case FieldKind::kOptTime:
            return "datetimeoffset";
        case FieldKind::kJson:
            break;
    }
    return "nvarchar(max)";
}

// The table statement comes first, as the indexes need it, then the unique indexes by name, then
// the plain ones in column order. An auto-increment key id and an indexed text name give, names
// unquoted, "id bigint IDENTITY(1,1) NOT NULL,name nvarchar(256),PRIMARY KEY (id)" and one CREATE
// INDEX.
std::vector<std::string> CreateTableSql(const IDBModel& record) {
    const RecordSchema& schema = record.Schema();
    const std::string table = QuoteQualified(record.TableName());
    std::string sql = "CREATE TABLE " + table + " (";
    std::string keys;
    std::map<std::string, std::vector<std::string>> unique;
    std::vector<std::string> indexes;
    bool first = true;
    for (const auto& c : schema.columns) {
        if (!c.column) continue;
        if (!first) sql += ',';
        first = false;
        sql += QuoteIdent(c.name) + " " + SqlType(c);
        if (c.key || c.not_null) sql += " NOT NULL";
        if (!c.default_sql.empty()) {
            sql += " DEFAULT ";
            sql += c.default_is_expr ? "(" + c.default_sql + ")" : c.default_sql;
        }
        if (c.key) {
            if (!keys.empty()) keys += ',';
            keys += QuoteIdent(c.name);
        }
        if (c.indexed) {
            indexes.push_back("CREATE INDEX " + QuoteIdent(IndexName(schema.table, c.name)) + " ON " + table +
                              " (" + QuoteIdent(c.name) + ")");
        }
        // Columns that share an index name form one index over all of them, in schema order.
        if (!c.unique_index.empty()) unique[c.unique_index].push_back(QuoteIdent(c.name));
    }
    if (!keys.empty()) sql += ",PRIMARY KEY (" + keys + ")";
    sql += ")";
    std::vector<std::string> out{sql};
    for (const auto& [name, cols] : unique) {
        std::string list;
        for (const auto& col : cols) {
            if (!list.empty()) list += ',';
            list += col;
        }
        out.push_back("CREATE UNIQUE INDEX " + QuoteIdent(name) + " ON " + table + " (" + list + ")");
    }
    for (auto& s : indexes)
        out.push_back(std::move(s));
    return out;
}

void CreateTable(Session& db, const IDBModel& record) {
    // An existing table is left as it is: its columns are not compared with the schema and no
    // index is added.
    if (HasTable(db, record.TableName())) return;
    for (const std::string& sql : CreateTableSql(record))
        db.Exec(sql);
}

// Sorts the columns into those the record supplies and those the database fills. With id and
// created_at empty and name "x", where id is auto-increment and created_at has an expression
// default, the text is, names unquoted, "(name) OUTPUT INSERTED.id,INSERTED.created_at VALUES
// (?)".
void Insert(Session& db, IDBModel& record) {
    const RecordSchema& schema = record.Schema();
    std::string columns;
    std::string marks;
    std::string output;
    std::vector<Value> args;
    for (const auto& c : schema.columns) {
        if (!c.column) continue;
        const bool empty = IsEmptyValue(c, record);
        // This test comes before auto_now, so an empty column with both settings gets the
        // database's value. A literal default does not count here: a column with default 1 and
        // value 0 is stored as 0. An auto-increment value already set is written, which SQL Server
        // takes only while IDENTITY_INSERT is on for the table.
        if ((c.auto_increment || c.default_is_expr) && empty) {
            output += output.empty() ? "INSERTED." : ",INSERTED.";
            output += QuoteIdent(c.name);
            continue;
        }
        // The time goes into the record itself, so it needs no reading back, and it stays there
        // even if the insert fails.
        if (c.auto_now && empty) SetNow(c, record);
        if (!columns.empty()) columns += ',';
        columns += QuoteIdent(c.name);
        if (!marks.empty()) marks += ',';
        marks += Mark(c, record, args);
    }
    std::string sql = "INSERT INTO " + QuoteQualified(record.TableName());
    if (!columns.empty()) sql += " (" + columns + ")";
    if (!output.empty()) sql += " OUTPUT " + output;
    // SQL has no form with empty column and value lists, so a record left wholly to the database
    // needs DEFAULT VALUES.
    sql += columns.empty() ? " DEFAULT VALUES" : " VALUES (" + marks + ")";
    const Result res = db.Run(Statement{sql, std::move(args), {}, 0});
    // The result holds just the OUTPUT columns, so the fields that were sent keep the values they
    // had.
    if (!output.empty() && !res.First().empty()) RecordReader(res.First(), schema).Read(0, record);
}

// Every non-key column is overwritten, so the record should be loaded first; fields left unset
// would replace stored values with zero values.
int64_t Update(Session& db, IDBModel& record) {
    const RecordSchema& schema = record.Schema();
    std::vector<std::string> names;
    for (const auto& c : schema.columns) {
        if (!c.column || c.key || c.auto_increment) continue;
        // Set whatever the field holds, unlike in Insert, which fills only empty ones. The record
        // keeps the new time even when no row matches.
        if (c.auto_now) SetNow(c, record);
        names.push_back(c.name);
    }
    return UpdateColumns(db, record, names);
}

// Writes just what is named and leaves auto-now columns alone unless they are in the list. For
// name and an absent closed_at the text is, unquoted, "SET name=?,closed_at=NULL WHERE id = ?",
// with the values name and id. An empty list returns 0 without a statement, but a table without a
// key throws even then.
int64_t UpdateColumns(Session& db, const IDBModel& record, const std::vector<std::string>& columns) {
    const RecordSchema& schema = record.Schema();
    const auto keys = RequireKeys(schema);
    if (columns.empty()) return 0;
    std::vector<Value> args;
    std::string sql = "UPDATE " + QuoteQualified(record.TableName()) + " SET ";
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& c = ColumnOf(schema, columns[i]);
        if (i) sql += ',';
        sql += QuoteIdent(c.name);
        sql += "=" + Mark(c, record, args);
    }
    sql += " WHERE " + KeyCondition(keys, record, args);
    return db.Exec(sql, std::move(args));
}

int64_t DeleteByKey(Session& db, const IDBModel& record) {
    const auto keys = RequireKeys(record.Schema());
    std::vector<Value> args;
    const std::string where = KeyCondition(keys, record, args);
    return db.Exec("DELETE FROM " + QuoteQualified(record.TableName()) + " WHERE " + where, std::move(args));
}

int64_t DeleteFrom(Session& db, std::string_view table, std::string_view where, std::vector<Value> args) {
    std::string sql = "DELETE FROM " + QuoteQualified(table);
    // An empty `where` drops the whole clause, and every row of the table is deleted.
    if (!where.empty()) sql += " WHERE " + std::string(where);
    return db.Exec(sql, std::move(args));
}

bool FindByKey(Session& db, IDBModel& record) {
    const auto keys = RequireKeys(record.Schema());
    std::vector<Value> args;
    const std::string where = KeyCondition(keys, record, args);
    const Rows rows = SelectRows(db, record.Schema(), record.TableName(), where, std::move(args), true);
    // The key values are already copied into `args`, so clearing cannot disturb the search. It
    // waits until the query has succeeded, so a query that throws leaves the record as it was.
    // Fields that are no column of the result end up empty.
    ClearRecord(record);
    if (rows.empty()) return false;
    RecordReader(rows, record.Schema()).Read(0, record);
    return true;
}

// `where` is placed right after WHERE, so it must begin with a condition; an ordering may follow
// but cannot stand alone. `schema` matters only with `first`, to find the key column.
Rows SelectRows(Session& db, const RecordSchema& schema, std::string_view source, std::string_view where,
                std::vector<Value> args, bool first) {
    std::string sql = "SELECT * FROM " + QuoteQualified(source);
    if (!where.empty()) sql += " WHERE " + std::string(where);
    if (first) {
        // The dialect is told the first key column, or empty text if there is none, and whether
        // `where` already orders the rows, so that it can write a limit that fits.
        const auto keys = KeyColumns(schema);
        const std::string key = keys.empty() ? std::string() : QuoteIdent(keys.front()->name);
        sql += db.dialect().LimitOffset(key, HasOwnOrder(where), 0, 1);
    }
    return db.Query(sql, std::move(args));
}

// Matching names once here spares a search per row. Result columns ID, extra, name against fields
// id and name give the plan (0, id), (2, name). The reader keeps a reference to the rows and
// pointers into the schema, so both must outlive it.
RecordReader::RecordReader(const Rows& rows, const RecordSchema& schema) : rows_(rows) {
    const auto& cols = rows.columns();
    for (size_t i = 0; i < cols.size(); ++i) {
        const ColumnDef* c = schema.Find(cols[i].name);
        if (c && c->column) plan_.emplace_back(i, c);
    }
}

// The record must be of the class the schema describes, since each field function casts to that
// class. A cell that throws midway leaves the fields before it already changed. `row` must be
// below the number of rows.
void RecordReader::Read(size_t row, IDBModel& record) const {
    const Row r = rows_[row];
    for (const auto& [index, column] : plan_)
        SetField(*column, record, r.Get(index));
}

// Includes the fields that are no column. Defaults of the schema are not applied: a number with
// default 1 becomes 0.
void ClearRecord(IDBModel& record) {
    for (const auto& c : record.Schema().columns)
        ClearField(c, record);
}

zucommon::util::JsonObject RecordToJson(const IDBModel& record) {
    zucommon::util::JsonObject obj;
    for (const auto& c : record.Schema().columns) {
        // Only the `json` flag counts here, so fields without a column appear too.
        if (!c.json) continue;
        switch (c.kind) {
            case FieldKind::kText:
                obj[c.name] = FieldRef<std::string>(c, record);
                break;
            case FieldKind::kInt:
                obj[c.name] = FieldRef<int64_t>(c, record);
                break;
            case FieldKind::kUint:
                obj[c.name] = FieldRef<uint64_t>(c, record);
                break;
            case FieldKind::kDouble:
                obj[c.name] = FieldRef<double>(c, record);
                break;
            case FieldKind::kBool:
                obj[c.name] = FieldRef<bool>(c, record);
                break;
            case FieldKind::kTime:
                obj[c.name] = FieldRef<DateTime>(c, record).Rfc3339();
                break;
            case FieldKind::kOptTime: {
                const auto& t = FieldRef<std::optional<DateTime>>(c, record);
                if (t) {
                    obj[c.name] = t->Rfc3339();
                } else {
                    // The key is written even without a value, so readers find the same set of
                    // keys in every record of a type.
                    obj[c.name] = nullptr;
                }
                break;
            }
            case FieldKind::kJson:
                obj[c.name] = FieldRef<zucommon::util::Json>(c, record);
                break;
        }
    }
    return obj;
}

}  // namespace common::dbutil
