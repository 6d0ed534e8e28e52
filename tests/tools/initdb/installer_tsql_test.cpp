// The installer on a real T-SQL server: the stand-in ERP, then RunInstaller, as -initdb does.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/record.h"
#include "support/tsql_engine.h"
#include "tools/initdb/data/seed_data.h"
#include "tools/initdb/registry.h"
#include "tools/initdb/tables.h"

namespace tools::initdb {
namespace {

using common::dbutil::Session;

// Everything the installer may make or change: objects with their kind, columns, indexes.
std::set<std::string> Snapshot(Session& db) {
    // Each entry is one string tagged object, column or index, so two snapshots compare with a
    // plain ==. The set sorts the entries, so the order in which the server returns rows has no
    // effect.
    std::set<std::string> out;
    for (const auto& row : db.Query("select schema_name(schema_id) s, name, type from sys.objects "
                                    "where is_ms_shipped = 0 and type in ('U', 'V', 'P', 'FN', 'TR')")) {
        out.insert("object " + row.Text("s") + "." + row.Text("name") + " " + row.Text("type"));
    }
    for (const auto& row : db.Query("select table_schema, table_name, column_name, data_type from "
                                    "information_schema.columns")) {
        out.insert("column " + row.Text("table_schema") + "." + row.Text("table_name") + "." +
                   row.Text("column_name") + " " + row.Text("data_type"));
    }
    // A heap has a row in sys.indexes with a null name; the filter leaves it out, as there is no
    // name to record.
    for (const auto& row : db.Query("select object_name(object_id) t, name from sys.indexes where name is not null")) {
        out.insert("index " + row.Text("t") + "." + row.Text("name"));
    }
    return out;
}

// Reads the row counts of the seven listed tables, keyed by bare table name so that the map
// compares directly with the expected one. value() throws if a count comes back empty.
std::map<std::string, int64_t> SeedCounts(Session& db) {
    std::map<std::string, int64_t> counts;
    for (const char* table : {"perm_rule", "option_setting_group", "option_setting", "print_setting", "ztuser",
                              "unaudit_bill_type", "output_field"}) {
        counts[table] = std::stoll(db.QueryScalar(std::string("select count(*) from vantoq.") + table).value());
    }
    return counts;
}

// Adds no setup of its own: the base fixture's default hands over a database the installer has
// already run on, which is why the first test queries without installing.
class InstallerTsql : public testsupport::TsqlTest {};

TEST_F(InstallerTsql, CreatesEveryObjectItCarriesOnTheBareStandInErp) {
    Session& db = Db();
    // Holds two sorts of key: a type code such as P with its tally, and "table " plus the
    // qualified name for each application table found.
    std::map<std::string, int> created;
    for (const auto& [name, object] : InstallerRegistry().Objects()) {
        // Batches make ERP tables in dbo.
        const std::string schema = object.kind == ObjectKind::kBatch ? "dbo"
                                   : object.schema.empty()           ? Database().AppSchema()
                                                                     : object.schema;
        // sys.objects.type is char(2), so a procedure reads as P and a blank; rtrim lets it equal
        // P. A missing object has a null object_id, matches no row and fails the comparison below.
        const auto type = db.QueryScalar("select rtrim(type) from sys.objects where object_id = object_id(?)",
                                         schema + "." + name);
        const char* expected = object.kind == ObjectKind::kProcedure ? "P"
                               : object.kind == ObjectKind::kFunction ? "FN"
                               : object.kind == ObjectKind::kView     ? "V"
                               : object.kind == ObjectKind::kTrigger  ? "TR"
                                                                      : "U";  // the ERP tables it adds
        EXPECT_EQ(type, expected) << schema << "." << name;
        ++created[expected];
    }
    // Application tables come from the table lists, not from the registry, so they need their own
    // pass. Asking object_id for kind U makes a view of the same name count as missing.
    for (const TableList* list : {&BaseTables(), &AppTables()}) {
        for (const auto& record : *list) {
            const std::string table = Database().AppSchema() + "." + record->Schema().table;
            if (db.QueryScalar("select object_id(?, 'U')", table)) created["table " + table] = 1;
            else ADD_FAILURE() << "missing table " << table;
        }
    }
    for (const char* trigger : {"vantoq_customer_delete_trigger", "vantoq_supply_delete_trigger"}) {
        EXPECT_TRUE(db.QueryScalar("select object_id(?, 'TR')", trigger)) << trigger;
    }
    size_t tables = 0;
    for (const auto& [key, n] : created) tables += key.starts_with("table ") ? 1 : 0;
    std::cout << "tsql-engine: the installer created " << created["P"] << " procedures, " << created["FN"]
              << " functions, " << created["V"] << " views, " << tables << " application tables and "
              << created["U"] << " ERP tables in " << Database().name() << " (engine start "
              << Engine().startup_ms() << " ms)\n";
}

TEST_F(InstallerTsql, SecondRunAddsNothingFailsOnNothingAndKeepsTheSeedCounts) {
    Session& db = Db();
    // Expected counts come from the seed lists themselves, so a new seed row needs no change here;
    // ztuser is the exception, with its one row written as a number.
    const std::map<std::string, int64_t> expected = {
        {"perm_rule", static_cast<int64_t>(data::PermRuleSeeds().size())},
        {"option_setting_group", static_cast<int64_t>(data::OptionGroupSeeds().size())},
        {"option_setting", static_cast<int64_t>(data::OptionSettingSeeds().size())},
        {"print_setting", static_cast<int64_t>(data::PrintSettingSeeds().size())},
        {"ztuser", 1},
        {"unaudit_bill_type", static_cast<int64_t>(data::UnauditBillTypeSeeds().size())},
        {"output_field", static_cast<int64_t>(data::CustomerOutputFieldSeeds().size())},
    };
    EXPECT_EQ(SeedCounts(db), expected);
    const std::set<std::string> before = Snapshot(db);

    std::vector<std::string> notices;
    // nullopt means the install reported no error. ASSERT ends the test otherwise, since comparing
    // the state after a broken run would say little.
    ASSERT_EQ(Database().Install(&notices), std::nullopt);

    EXPECT_EQ(Snapshot(db), before);
    EXPECT_EQ(SeedCounts(db), expected);
    EXPECT_EQ(notices, Database().install_notices());
}

}  // namespace
}  // namespace tools::initdb
