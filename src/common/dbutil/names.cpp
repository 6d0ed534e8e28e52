/*
 * Builds the names of database objects and the SQL text that has to carry them, then asks the
 * server whether objects exist, drops them, or runs templated batches. Where a value can be bound,
 * as in most existence tests, it travels as a parameter; DDL cannot bind a name, so the create and
 * drop helpers pass it through IsSafeObjectName before writing it into the text. Names without a
 * schema take the application schema or dbo, depending on the function. The only state kept
 * between calls is the schema override for tests and the column answers remembered by
 * HasColumnOnce.
 */
#include "common/dbutil/names.h"

#include <atomic>
#include <cctype>
#include <mutex>

#include "common/config/config.h"
#include "common/dbutil/database_facts.h"
#include "common/dbutil/db.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/srvbase/template.h"
#include "zucommon/util/error.h"

namespace common::dbutil {

namespace {

// Guards schema_override. The atomic flag beside it lets AppSchemaName skip the lock while no
// override is set.
std::mutex schema_override_mu;
std::atomic<bool> has_schema_override{false};
std::string schema_override;

// Runs a query that yields one number; no cell, or a cell that is not an integer, counts as 0, so
// the existence tests read it as absent. A failing query still throws.
int64_t Count(Session& db, std::string_view sql, std::vector<Value> args) {
    const auto cell = db.QueryScalar(sql, std::move(args));
    return cell ? ParseInt(*cell).value_or(0) : 0;
}

void RequireSafeName(std::string_view name) {
    if (!IsSafeObjectName(name)) {
        throw zucommon::util::Error("invalid object name: " + QuoteLiteral(name));
    }
}

// The type is object_id's second argument, so an object of the same name but another type is left
// alone. For dbo.v1 with "v" and "view" the batch reads: if object_id('dbo.v1','v') is not null
// drop view dbo.v1. The name check must come first, because the name stands unquoted in the text.
void DropObject(Session& db, std::string_view name, std::string_view type, std::string_view keyword) {
    RequireSafeName(name);
    std::string sql = "if object_id('";
    sql += name;
    sql += "','";
    sql += type;
    sql += "') is not null drop ";
    sql += keyword;
    sql += ' ';
    sql += name;
    db.Exec(sql);
}

}  // namespace

std::string AppSchemaName() {
    if (has_schema_override.load(std::memory_order_acquire)) {
        std::lock_guard lock(schema_override_mu);
        // Looked at again under the lock, since the override may have been taken away between the
        // first test and the lock.
        if (has_schema_override.load(std::memory_order_relaxed)) {
            return schema_override.empty() ? "dbo" : schema_override;
        }
    }
    const std::string& schema = config::ReadConfig().database.schema;
    return schema.empty() ? "dbo" : schema;
}

void SetAppSchemaForTest(std::optional<std::string> schema) {
    std::lock_guard lock(schema_override_mu);
    // An empty schema still counts as an override and makes AppSchemaName answer dbo; only nullopt
    // clears the flag and returns to the configuration.
    schema_override = schema.value_or("");
    has_schema_override.store(schema.has_value(), std::memory_order_release);
}

std::string FullTableName(std::string_view name) {
    std::string out = AppSchemaName();
    out += '.';
    out += name;
    return out;
}

std::string FullFuncName(std::string_view name) {
    return FullTableName(name);
}

std::pair<std::string, std::string> SplitTableName(std::string_view name) {
    // Only the first dot cuts: "a.b.c" gives ("a", "b.c"), so a database prefix would be taken for
    // the schema.
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {AppSchemaName(), std::string(name)};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::pair<std::string, std::string> SplitTableNameBase(std::string_view name) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {"dbo", std::string(name)};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string RptDataTableName(std::string_view tag) {
    std::string out(kRptSchemaName);
    // The letter keeps the table part from starting with a digit, which IsSafeObjectName refuses:
    // tag "12" gives r12.
    out += ".r";
    out += tag;
    return out;
}

// Double quotes delimit a name only while QUOTED_IDENTIFIER is on, which SqlServerSessionSettings
// sets; with it off the server reads the result as a string.
std::string QuoteIdent(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string QuoteQualified(std::string_view name) {
    std::string out;
    while (true) {
        const size_t dot = name.find('.');
        // Without a further dot, substr up to npos takes the whole rest, so the last part is
        // quoted before the loop ends. An empty part comes out as a pair of quotes.
        out += QuoteIdent(name.substr(0, dot));
        if (dot == std::string_view::npos) break;
        out += '.';
        name.remove_prefix(dot + 1);
    }
    return out;
}

std::string QuoteLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string SQLInStr(const std::vector<std::string>& items) {
    // An empty pair of parentheses is not valid after `in`, so the caller has to handle an empty
    // list itself.
    if (items.empty()) return {};
    std::string out = "(";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += QuoteLiteral(items[i]);
    }
    out += ')';
    return out;
}

bool IsSafeObjectName(std::string_view name) {
    if (name.empty()) return false;
    size_t part_len = 0;
    // Runs one step past the end so that the last part is closed like one followed by a dot; this
    // is how "dbo." and a lone "." are refused.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '.') {
            if (part_len == 0) return false;
            part_len = 0;
            continue;
        }
        const auto c = static_cast<unsigned char>(name[i]);
        const bool ok = std::isalnum(c) || c == '_' || c == '#' || c == '@' || c == '$';
        // A digit is refused only as the first character of a part: "dbo.a1" passes, "dbo.1a" does
        // not.
        if (!ok || (part_len == 0 && std::isdigit(c))) return false;
        ++part_len;
    }
    return true;
}

// The existence tests read object_id and schema_id: the same answers as information_schema in the
// current database, at a cost that does not grow with its tables (those views read the whole
// catalogue on some engines).
bool HasTable(Session& db, std::string_view name) {
    // Both parts are bound twice because each `?` takes its own value, once for the table test and
    // once for the view test. quotename makes each part a single identifier, so a dot left in the
    // table part does not split it further.
    auto [schema, table] = SplitTableName(name);
    return Count(db,
                 "select case when object_id(quotename(?) + '.' + quotename(?), 'U') is null "
                 "and object_id(quotename(?) + '.' + quotename(?), 'V') is null then 0 else 1 end",
                 {schema, table, schema, table}) > 0;
}

bool ExistTable(Session& db, std::string_view name) {
    // The name goes to object_id as written: without a schema the server resolves it by its own
    // rules, not through AppSchemaName as HasTable does.
    return db.QueryScalar("select object_id(?,'u') int1", {std::string(name)}).has_value();
}

bool ExistView(Session& db, std::string_view schema, std::string_view view) {
    return Count(db, "select case when object_id(quotename(?) + '.' + quotename(?), 'V') is null then 0 else 1 end",
                 {std::string(schema.empty() ? "dbo" : schema), std::string(view)}) > 0;
}

Rows QueryTableColumns(Session& db, std::string_view table, std::string_view select) {
    // A table made by select ... into or create table has at most 1024 column ids. col_name gives
    // no name for the id of a dropped column; some engines name it "........pg.dropped.<id>........".
    static constexpr std::string_view kWalk =
        "declare @table nvarchar(600), @column_id int, @column_name sysname "
        "declare @columns table (column_id int not null primary key, name sysname not null) "
        "select @table = ?, @column_id = 0 "
        "while @column_id < 1024 "
        "begin "
        "set @column_id = @column_id + 1 "
        "set @column_name = col_name(object_id(@table), @column_id) "
        "if @column_name not like N'........pg.dropped.%' "
        "insert into @columns (column_id, name) values (@column_id, @column_name) "
        "end ";
    // Both texts go out as one batch because a table variable lives no longer than its batch. Only
    // the table name is bound, so `select` cannot hold a `?` of its own. Ids past the last column,
    // or a table that is missing, give a null name; `not like` is then not true and nothing is
    // inserted.
    return db.Query(std::string(kWalk) + std::string(select), {std::string(table)});
}

// A missing table gives null just as a missing column does, so both answer false. The column is
// passed bare, since col_length takes it as a plain name rather than a quoted one.
bool ExistColumn(Session& db, std::string_view schema, std::string_view table, std::string_view column) {
    // col_length rather than information_schema: the same answer in the current database, at a
    // cost that does not grow with its tables.
    return Count(db, "select case when col_length(quotename(?) + '.' + quotename(?), ?) is null then 0 else 1 end",
                 {std::string(schema.empty() ? "dbo" : schema), std::string(table), std::string(column)}) > 0;
}

bool HasColumnOnce(Session& db, std::string_view schema, std::string_view table, std::string_view column) {
    static DatabaseFacts<bool> known;
    // The schema defaults as in ExistColumn, so an empty schema and "dbo" share one entry, for
    // example dbo.goods.id.
    const std::string name = std::string(schema.empty() ? "dbo" : schema) + '.' + std::string(table) + '.' +
                             std::string(column);
    return known.Get(db, name, [&] { return ExistColumn(db, schema, table, column); });
}

bool ExistIndex(Session& db, std::string_view index, std::string_view table) {
    return Count(db, "select count(1) from sys.sysindexes WHERE name = ? AND id = OBJECT_ID(?)",
                 {std::string(index), std::string(table)}) > 0;
}

void CreateSchema(Session& db, std::string_view schema) {
    RequireSafeName(schema);
    // The test is a call of its own because T-SQL wants create schema to be the first statement of
    // its batch, so it cannot follow an `if`.
    if (Count(db, "select case when schema_id(?) is null then 0 else 1 end", {std::string(schema)}) > 0) {
        return;
    }
    db.Exec("create schema " + std::string(schema));
}

void DropTable(Session& db, std::string_view name) {
    DropObject(db, name, "u", "table");
}

void DropWorkTable(Session& db, std::string_view name) {
    RequireSafeName(name);
    // Temporary tables live in tempdb, and object_id would look for a bare "#work" in the current
    // database; hence it is asked for "tempdb..#work" while the drop uses the short name.
    db.Exec("if object_id(?) is not null drop table " + std::string(name), "tempdb.." + std::string(name));
}

void DropWorkTableQuietly(Session& db, std::string_view name) {
    RequireSafeName(name);
    try {
        DropWorkTable(db, name);
    } catch (const DbError&) {
        // The table goes with the session anyway; a failed drop must not fail the caller.
    }
}

// The guard keeps a reference to the session, which must outlive it. A refused name throws here,
// and since the object was never built its destructor does not run.
WorkTableGuard::WorkTableGuard(Session& db, std::string name) : db_(db), name_(std::move(name)) {
    RequireSafeName(name_);
}

WorkTableGuard::~WorkTableGuard() {
    // Nothing may leave a destructor: on a transaction that has already ended (committed before
    // the guard goes) the drop cannot run, and the table goes with its connection's session.
    try {
        DropWorkTableQuietly(db_, name_);
    } catch (const std::exception&) {
    }
}

void DropProc(Session& db, std::string_view name) {
    DropObject(db, name, "p", "proc");
}
void DropView(Session& db, std::string_view name) {
    DropObject(db, name, "v", "view");
}
void DropTrigger(Session& db, std::string_view name) {
    DropObject(db, name, "tr", "trigger");
}
void DropFunction(Session& db, std::string_view name) {
    DropObject(db, name, "fn", "function");
}

std::string GetNewID(Session& db) {
    return db.QueryScalar("select cast(newid() as varchar(100)) text1").value_or("");
}

std::string ParseTplSql(std::string_view text, const TplVars& vars) {
    TplVars data;
    data["RptSchemaName"] = std::string(kRptSchemaName);
    // Read anew for each template, so a changed override shows in the next batch. The caller's
    // variables are copied after the built-in ones so that theirs win.
    data["AppSchemaName"] = AppSchemaName();
    for (const auto& [key, value] : vars)
        data[key] = value;
    return RenderSqlTemplate(text, data);
}

void ExecTplSql(Session& db, std::string_view text, const TplVars& vars) {
    const std::string sql = ParseTplSql(text, vars);
    db.Exec(sql);
}

std::string RenderSqlTemplate(std::string_view text, const TplVars& data) {
    zucommon::util::JsonObject vars;
    for (const auto& [key, value] : data)
        vars[key] = value;
    return httpsrv::srvbase::Template::Parse("sql", text)->Execute(vars);
}

}  // namespace common::dbutil
