/*
 * Runs the installation as a fixed sequence: a check for foreign tables, the base step, the
 * application step, then the seed data. An Installer carries the session, registry, settings and
 * callbacks through all of them. SQL objects are looked up in the registry by name, dropped and
 * created again from their rendered text, so a run can be repeated. Steps signal failure by
 * throwing; RunInstaller turns that into a returned text, and InstallOnProcessDb turns the text
 * back into an exception.
 */
#include "tools/initdb/installer.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <set>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "common/dbutil/record.h"
#include "tools/initdb/app/app_step.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/data/seed.h"
#include "tools/initdb/tables.h"

namespace tools::initdb {

namespace dbutil = common::dbutil;

namespace {

// An object with its own schema gets "schema.name"; one without is left to FullFuncName. The drops
// use this name.
std::string QualifiedName(const SqlObject& object) {
    return object.schema.empty() ? dbutil::FullFuncName(object.name) : object.schema + "." + object.name;
}

// The application tables share the ERP's database. In a schema that already holds a table of
// the same name (in dbo a case-insensitive ERP has Goods, Customer, Warehouse …) the table
// step would keep that table as if it were ours and a later object would fail on it. A table of
// ours is known by the key column its record declares; one without it belongs to someone else.
void CheckAppTablesAreFree(Installer& installer) {
    const std::string& schema = installer.settings.app_schema;
    std::set<std::string> seen;
    std::vector<std::string> taken;
    for (const TableList* list : {&BaseTables(), &AppTables()}) {
        for (const auto& record : *list) {
            const dbutil::RecordSchema& rs = record->Schema();
            // A table declared by several records, or present in both lists, is checked and
            // reported once.
            if (!seen.insert(rs.table).second) continue;
            if (!dbutil::HasTable(installer.db, schema + "." + rs.table)) continue;
            auto key =
                std::find_if(rs.columns.begin(), rs.columns.end(), [](const auto& c) { return c.key; });
            // A record that marks no key column is recognised by its first column instead; one
            // with no columns at all gives nothing to test and is passed over.
            if (key == rs.columns.end()) key = rs.columns.begin();
            if (key == rs.columns.end()) continue;
            const auto count = installer.db.QueryScalar(
                "select count(1) from information_schema.columns where table_schema = ? and table_name = ? "
                "and column_name = ?",
                schema, rs.table, key->name);
            // The count arrives as text. "1" means the key column is there and the table is ours;
            // "0", or no value at all, lets the table fall through to the taken list.
            if (count && *count != "0") continue;
            // As the database spells it.
            const auto name = installer.db.QueryScalar(
                "select table_name from information_schema.tables where table_schema = ? and table_name = ?",
                schema, rs.table);
            taken.push_back(name.value_or(rs.table));
        }
    }
    if (taken.empty()) return;
    std::sort(taken.begin(), taken.end());
    std::string list;
    for (const std::string& t : taken)
        list += (list.empty() ? "" : ", ") + t;
    // Thrown before the base step, so at this point the run has created nothing.
    throw zucommon::util::Error("Schema " + schema + " 中已有与应用表同名的其他表: " + list +
                                "。请在 vantoqsrv.toml 中把 database.schema 设为另一个 Schema (当前为 " +
                                (schema == "dbo" ? std::string("空, 即 dbo") : schema) +
                                ") 后再执行 -initdb");
}

}  // namespace

void PrintNotice(std::string_view line) {
    std::cout << "\r" << line << "\r\n" << std::flush;
}

void BeginStep(Installer& installer, std::string_view name) {
    // Only step may be empty. RunCreators calls notice without such a test, so a caller has to
    // supply one.
    if (installer.step) installer.step(name);
}

std::string SkipNotice(std::string_view name) {
    return "跳过 " + std::string(name) + " (尚未实现)";
}

void ExecObject(Installer& installer, const SqlObject& object) {
    installer.db.Exec(installer.registry.Render(object, installer.settings));
}

namespace {

// The object's kind chooses the DROP form. A kind added to ObjectKind needs a case here, or its
// objects would not be dropped before they are created again.
void DropObject(Installer& installer, const SqlObject& object) {
    const std::string name = QualifiedName(object);
    switch (object.kind) {
        case ObjectKind::kProcedure:
            dbutil::DropProc(installer.db, name);
            break;
        case ObjectKind::kFunction:
            dbutil::DropFunction(installer.db, name);
            break;
        case ObjectKind::kView:
            dbutil::DropView(installer.db, name);
            break;
        case ObjectKind::kTrigger:
            dbutil::DropTrigger(installer.db, name);
            break;
        // A batch is not dropped by name; CreateObject just runs its text again.
        case ObjectKind::kBatch:
            break;
    }
}

}  // namespace

void CreateObject(Installer& installer, const SqlObject& object) {
    // The drop has to come first, since a plain CREATE fails on a name already in use. If the new
    // text then fails, the old object is already gone until a later run creates it.
    DropObject(installer, object);
    ExecObject(installer, object);
}

void RunCreators(Installer& installer, const std::vector<Creator>& creators) {
    for (const Creator& creator : creators) {
        for (const std::string& name : creator.objects) {
            // A name the registry lacks does not stop the run: the remaining objects are still
            // created.
            if (const SqlObject* object = installer.registry.Find(name)) {
                CreateObject(installer, *object);
            } else {
                installer.notice(SkipNotice(name));
            }
        }
    }
}

void DropCreated(Installer& installer, const std::vector<Creator>& creators) {
    // Both loops run backwards. Creators {a, b} and {c} are dropped as c, b, a; reversing the
    // outer loop alone would give c, a, b.
    for (auto creator = creators.rbegin(); creator != creators.rend(); ++creator)
        for (auto name = creator->objects.rbegin(); name != creator->objects.rend(); ++name)
            if (const SqlObject* object = installer.registry.Find(*name)) DropObject(installer, *object);
}

std::optional<std::string> RunInstaller(dbutil::Session& db, const Registry& registry,
                                        const InstallSettings& settings, const Notice& notice,
                                        const Notice& step) {
    Installer installer{db, registry, settings, notice, step};
    try {
        BeginStep(installer, "检查应用表");
        CheckAppTablesAreFree(installer);
        base::InitBegin(installer);
        app::InitBegin(installer);
        BeginStep(installer, "初始数据");
        data::InitData(installer);
    } catch (const std::exception& e) {
        // Nothing is rolled back: a run after the cause is mended completes the installation.
        return std::string(e.what());
    }
    return std::nullopt;
}

std::optional<std::string> RunInstaller(dbutil::Session& db, const common::config::Config& config,
                                        const Notice& notice, const Notice& step) {
    const Registry* registry = nullptr;
    try {
        registry = &InstallerRegistry();
    } catch (const std::exception& e) {
        // A registry that cannot be built is reported like a failed step, before the database is
        // used.
        return std::string(e.what());
    }
    return RunInstaller(db, *registry, SettingsFromConfig(config), notice, step);
}

void InstallOnProcessDb(const Notice& notice, const Notice& step) {
    // Errors from reading the configuration or opening the handle leave here directly, while those
    // of the steps come back as text and are rethrown as Error.
    const common::config::Config& config = common::config::ReadConfig();
    dbutil::Db& db = dbutil::OpenOrmDBBase();
    if (const auto error = RunInstaller(db, config, notice, step)) throw zucommon::util::Error(*error);
}

}  // namespace tools::initdb
