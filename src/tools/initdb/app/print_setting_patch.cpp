/*
 * Extends print_setting in two passes: first with columns that carry full definitions, through
 * statements that test for the column inside the SQL, then with plain int columns through
 * TableAddField. Building the statements is kept apart from running them, so their text can be had
 * without a database.
 */
#include "tools/initdb/app/print_setting_patch.h"

#include <string_view>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/installer.h"

namespace tools::initdb::app {

namespace {

// The definition is everything that follows the column name in the add clause: type, nullability
// and default.
struct ColumnDef {
    std::string_view column, definition;
};

// Columns later versions added to print_setting, in the order they are added.
constexpr ColumnDef kPrintSettingColumns[] = {
    {"printer_cmd", "varchar(20) not null default('esc')"},
    {"title", "varchar(100) default('')"},
    {"tail", "varchar(300) default('')"},
    {"qrcode", "varchar(300) default('')"},
    {"qrcode_bottom", "varchar(100) default('')"},
    {"printer_type", "int not null default(0)"},
    {"printer_server_port", "int not null default(9100)"},
    {"printer_server_ip", "varchar(100)"},
    {"printer_device_id", "varchar(100) default('')"},
};

// These columns get the bare type int with no default given.
constexpr std::string_view kPrintSettingIntColumns[] = {"copies", "paper_width", "paper_height", "paper_type",
                                                        "walk_paper"};

}  // namespace

std::vector<std::string> PrintSettingPatchStatements() {
    const std::string table = common::dbutil::FullTableName("print_setting");
    std::vector<std::string> statements;
    for (const ColumnDef& c : kPrintSettingColumns) {
        const std::string column(c.column);
        // For title this gives: if col_length('T','title') is null alter table T add title
        // varchar(100) default(''), where T is the full table name. Since col_length returns null
        // for a missing column, a repeated run changes nothing.
        statements.push_back("if col_length('" + table + "','" + column + "') is null alter table " + table +
                             " add " + column + " " + std::string(c.definition));
    }
    return statements;
}

void CreatePrintSettingPatch(Installer& installer) {
    // Each statement is executed separately and no error is caught, so columns added before a
    // failure may already be in place; running the step again passes over them.
    for (const std::string& statement : PrintSettingPatchStatements())
        installer.db.Exec(statement);
    const std::string table = common::dbutil::FullTableName("print_setting");
    for (const std::string_view column : kPrintSettingIntColumns)
        base::TableAddField(installer.db, table, column, "int");
}

}  // namespace tools::initdb::app
