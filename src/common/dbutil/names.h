#pragma once

// Names of the application's database objects, quoting of names and literals for the few places
// where SQL text must hold them, existence tests, DDL helpers and templated T-SQL.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common::dbutil {

class Session;
class Rows;
class IDBModel;

/// The fixed schema of report result tables.
inline constexpr std::string_view kRptSchemaName = "kxrpt";

/// The application schema: database.schema as configured, "dbo" when that is empty.
std::string AppSchemaName();

/// For tests: use `schema` in place of database.schema (nullopt: back to the configuration).
void SetAppSchemaForTest(std::optional<std::string> schema);

/// "<application schema>.<name>", unquoted: FullTableName("rpttable") == "dbo.rpttable".
std::string FullTableName(std::string_view name);
/// The same text as FullTableName, for procedures, functions and views.
std::string FullFuncName(std::string_view name);
/// (schema, table): cut at the first dot; without a dot (application schema, name).
std::pair<std::string, std::string> SplitTableName(std::string_view name);
/// Like SplitTableName, but a name without a dot gives ("dbo", name).
std::pair<std::string, std::string> SplitTableNameBase(std::string_view name);
/// "kxrpt.r<tag>": the table that holds the rows of one report run.
std::string RptDataTableName(std::string_view tag);

/// The name in double quotes, each double quote inside doubled.
std::string QuoteIdent(std::string_view name);
/// Each dot-separated part quoted: `dbo.goods` → `"dbo"."goods"`.
std::string QuoteQualified(std::string_view name);
/// The text in single quotes, each single quote inside doubled.
std::string QuoteLiteral(std::string_view text);
/// "('a','b''c')"; an empty list gives "".
std::string SQLInStr(const std::vector<std::string>& items);

/// True when `name` may stand unquoted in SQL text as an object name: dot-separated parts made of
/// letters, digits and `_ # @ $`, none empty, not starting with a digit.
bool IsSafeObjectName(std::string_view name);

// Existence tests. Each throws DbError when its query fails.

/// The table or view exists (SplitTableName of `name`) in the current database.
bool HasTable(Session& db, std::string_view name);
/// object_id(name, 'u') is not null.
bool ExistTable(Session& db, std::string_view name);
/// The view exists in `schema` ("dbo" when empty) of the current database.
bool ExistView(Session& db, std::string_view schema, std::string_view view);
/// The rows of `select`, a query of the table variable @columns (column_id int, name sysname): the
/// columns the table named `table` has as it stands, by column id. Each id is read with col_name and
/// col_length, whose cost does not grow with the tables of the database as a read of sys.columns or
/// information_schema does on some engines (the report schema keeps thousands of runs). Throws
/// DbError.
Rows QueryTableColumns(Session& db, std::string_view table, std::string_view select);
/// The column exists in `schema`.`table` ("dbo" when the schema is empty).
bool ExistColumn(Session& db, std::string_view schema, std::string_view table, std::string_view column);
/// sys.sysindexes has an index of that name on the table.
bool ExistIndex(Session& db, std::string_view index, std::string_view table);
/// ExistColumn, read once per database (Session::DatabaseId): the ERP generation a server runs on
/// does not change while it serves, and a write that chooses its statements by the answer must not
/// ask the catalogue again inside its transaction. A session that names no database asks each time.
bool HasColumnOnce(Session& db, std::string_view schema, std::string_view table, std::string_view column);

// Creating and dropping. Names are written into the SQL text and must pass IsSafeObjectName;
// anything else is refused (zucommon::util::Error) before any SQL is sent.

/// Creates the schema unless the current database has it.
void CreateSchema(Session& db, std::string_view schema);
/// Creates the record's table with its indexes unless HasTable finds it (then sends no DDL).
void CreateTable(Session& db, const IDBModel& record);
void DropTable(Session& db, std::string_view name);
/// Drops the temporary work table `name` ("#…" or "##…") when tempdb has it. The test comes first
/// because inside a transaction a failing drop would end the transaction.
void DropWorkTable(Session& db, std::string_view name);
/// DropWorkTable for a table that goes with the session anyway: a database error of the drop is
/// swallowed, so it never fails the work around it. A name IsSafeObjectName refuses still throws.
void DropWorkTableQuietly(Session& db, std::string_view name);

/// Drops the work table `name` quietly (DropWorkTableQuietly) when it goes out of scope, after the
/// work or while the work's error unwinds. The name is checked when the guard is made. Made on a
/// transaction, the guard must go before the commit to drop the table; after it, nothing happens.
class WorkTableGuard {
public:
    WorkTableGuard(Session& db, std::string name);
    ~WorkTableGuard();
    WorkTableGuard(const WorkTableGuard&) = delete;
    WorkTableGuard& operator=(const WorkTableGuard&) = delete;

private:
    Session& db_;
    std::string name_;
};
void DropProc(Session& db, std::string_view name);
void DropView(Session& db, std::string_view name);
void DropTrigger(Session& db, std::string_view name);
/// Drops a scalar function (object type 'fn'); a table-valued function is left alone.
void DropFunction(Session& db, std::string_view name);

/// A new GUID from the database, 36 characters with dashes.
std::string GetNewID(Session& db);

/// Variables of templated T-SQL.
using TplVars = std::map<std::string, std::string, std::less<>>;

/// Fills `text` as a template: {{.AppSchemaName}}, {{.RptSchemaName}} and the caller's variables
/// (which replace built-in ones of the same name). A variable that is not set gives "<no value>".
/// Throws zucommon::util::Error with the template's error when the text does not parse.
std::string ParseTplSql(std::string_view text, const TplVars& vars = {});
/// Fills `text` as ParseTplSql does and executes it as one batch with no parameters; nothing is
/// sent when filling fails.
void ExecTplSql(Session& db, std::string_view text, const TplVars& vars = {});

/// Renders `text` with `data` through the template engine: the one place that turns templated SQL
/// into SQL.
std::string RenderSqlTemplate(std::string_view text, const TplVars& data);

}  // namespace common::dbutil
