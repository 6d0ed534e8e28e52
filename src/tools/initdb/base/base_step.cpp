/*
 * Prepares the database for the rest of the installation: schemas first, then the base functions
 * and procedures, then the base tables, and last the columns that existing tables may lack.
 * InitBegin sets this order, and the later stages depend on the earlier ones. TableAddField is
 * also open to other steps that add a column.
 */
#include "tools/initdb/base/base_step.h"

#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/tables.h"

namespace tools::initdb::base {

namespace dbutil = common::dbutil;

namespace {

// Each name must also be registered by RegisterBaseObjects, because InitBaseFunc looks them up in
// the registry.
constexpr std::string_view kBaseObjects[] = {
    "f_current_database", "p_clearrptdata", "p_cleardata", "f_is_used_static_file", "f_url_add_timestamp",
};

// The user's two daily working windows, read by the working-hours gate.
constexpr std::string_view kWorkWindowColumns[] = {"work1b", "work1e", "work2b", "work2e"};

void InitBaseFunc(Installer& installer) {
    for (const std::string_view name : kBaseObjects)
        CreateObject(installer, installer.registry.Get(name));
}

void InitTable(Installer& installer) {
    for (const auto& table : BaseTables())
        dbutil::CreateTable(installer.db, *table);
}

void InitPatch(Installer& installer) {
    // The space each kept run takes, which the runner keeps inside its budget.
    TableAddField(installer.db, dbutil::FullTableName("rpttable"), "rptbytes", "bigint not null default(0)");
    for (const std::string_view column : kWorkWindowColumns) {
        // Columns are tested one by one, so a table that has only some of the four gets just the
        // missing ones.
        if (dbutil::ExistColumn(installer.db, installer.settings.app_schema, "ztuser", column)) continue;
        installer.db.Exec("alter table " + dbutil::FullTableName("ztuser") + " add " + std::string(column) +
                          " varchar(5) null");
    }
}

}  // namespace

void InitBegin(Installer& installer) {
    // SQL Server databases already have dbo, so only another application schema has to be created.
    if (installer.settings.app_schema != "dbo")
        dbutil::CreateSchema(installer.db, installer.settings.app_schema);
    dbutil::CreateSchema(installer.db, dbutil::kRptSchemaName);
    // The functions come before the patches because ExistColumn calls dbo.f_current_database.
    BeginStep(installer, "基础函数");
    InitBaseFunc(installer);
    BeginStep(installer, "基础表");
    InitTable(installer);
    BeginStep(installer, "基础表补丁");
    InitPatch(installer);
}

void TableAddField(dbutil::Session& db, std::string_view table, std::string_view column,
                   std::string_view type) {
    // The split parts serve the existence check only.
    const auto [schema, name] = dbutil::SplitTableNameBase(table);
    if (dbutil::ExistColumn(db, schema, name, column)) return;
    db.Exec("alter table " + std::string(table) + " add " + std::string(column) + " " + std::string(type));
}

}  // namespace tools::initdb::base
