/*
 * Registers the base functions and procedures, and generates the body of the function that tells
 * whether a static file is still in use. That body is built from the table definitions, so a table
 * declared with a static_file_id column is covered without an edit here.
 */
#include <set>
#include <string>

#include "common/dbutil/record.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/registry.h"
#include "tools/initdb/settings.h"
#include "tools/initdb/tables.h"

namespace tools::initdb::base {

namespace {

// Every application table the server creates that has a static_file_id column, in creation order.
std::vector<std::string> StaticFileTables() {
    std::vector<std::string> tables;
    std::set<std::string> seen;
    for (const TableList* list : {&BaseTables(), &AppTables()}) {
        for (const auto& record : *list) {
            const auto& schema = record->Schema();
            // Duplicates are recognised by table name alone, and insert runs only for tables that
            // have the column. The set filters while the vector keeps the order.
            if (schema.Find("static_file_id") && seen.insert(schema.table).second)
                tables.push_back(schema.table);
        }
    }
    return tables;
}

void CompleteIsUsedStaticFile(const InstallSettings& settings, TplVars& vars) {
    std::string checks;
    for (const std::string& table : StaticFileTables()) {
        // Each table adds one early exit. For schema app and table t the text is "if exists
        // (select 1 from app.t where static_file_id = @fileId) return 1", so the first match ends
        // the function.
        checks += "    if exists (select 1 from " + settings.app_schema + "." + table +
                  " where static_file_id = @fileId)\n        return 1\n";
    }
    vars["StaticFileChecks"] = checks;
}

}  // namespace

void RegisterBaseObjects(Registry& registry) {
    // ExistView and ExistColumn call it as dbo.f_current_database whatever the application schema.
    registry.AddFunction("f_current_database").InSchema("dbo");
    registry.AddProcedure("p_clearrptdata");
    registry.AddProcedure("p_cleardata");
    registry.AddFunction("f_is_used_static_file").CompletedBy(CompleteIsUsedStaticFile);
    registry.AddFunction("f_url_add_timestamp");
}

}  // namespace tools::initdb::base
