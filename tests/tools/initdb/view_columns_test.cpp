/*
 * Checks that the columns five shared SQL views read through a table alias exist in the table
 * behind that alias. Columns of application tables come from the record schemas in BaseTables and
 * AppTables; columns of ERP tables come from the scripts under tools/erpdb/tables, joined with
 * what the two patch lists add. The test then scans the embedded text of each view, one alias at a
 * time, and looks up the names it finds. Both sides are lowered first, so a difference in case
 * alone does not fail the test.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "common/dbutil/record.h"
#include "tools/initdb/app/master_data.h"
#include "tools/initdb/app/patches.h"
#include "tools/initdb/embedded_sql.h"
#include "tools/initdb/tables.h"

namespace tools::initdb {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The columns of an application table as its record declares them.
std::set<std::string> RecordColumns(const std::string& table) {
    // Stays empty when no schema carries this table name, which the test reports through its own
    // assertion.
    std::set<std::string> columns;
    for (const TableList* list : {&BaseTables(), &AppTables()}) {
        for (const auto& record : *list) {
            if (record->Schema().table != table) continue;
            for (const auto& c : record->Schema().columns) {
                // Entries without the column flag are left out, so a view that reads one of them
                // fails the test.
                if (c.column) columns.insert(Lower(c.name));
            }
        }
    }
    return columns;
}

// The columns of a stand-in ERP table, with those the installer's patches add.
std::set<std::string> ErpColumns(const std::string& table) {
    std::ifstream in(std::filesystem::path(VANTOQ_SOURCE_DIR) / "tools/erpdb/tables" / (table + ".sql"));
    std::ostringstream text;
    text << in.rdbuf();
    std::set<std::string> columns;
    const std::string body = text.str();
    // A column is an indented name at the start of a line, in brackets or not, followed by one
    // space and one of these types: a line "  [code] varchar(20)" gives code. A column of a type
    // not listed here would be missed and then reported as absent.
    const std::regex line(R"(\n\s+\[?(\w+)\]? (varchar|char|int|bit|decimal|datetime))");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), line); it != std::sregex_iterator(); ++it) {
        columns.insert(Lower((*it)[1]));
    }
    // The first group is the table and the second the new column, so "alter table dbo.Goods add x
    // int" adds x to Goods. The table name is compared with its case, unlike the column names.
    const std::regex added(R"(^alter table dbo\.(\w+) add (\w+) )");
    for (const std::string& statement : app::MorvayBaseStatements()) {
        std::smatch m;
        if (std::regex_search(statement, m, added) && m[1] == table) columns.insert(Lower(m[2]));
    }
    for (const app::ErpColumnPatch& c : app::MasterDataErpColumns()) {
        if (c.table == table) columns.insert(Lower(std::string(c.column)));
    }
    return columns;
}

// Each column a shared view reads through an alias exists in the table behind that alias,
// so that the view can be created on the stand-in ERP schema.
TEST(SharedViews, ReadOnlyColumnsTheirTablesHave) {
    struct Source {
        const char* alias;
        std::set<std::string> columns;
    };
    struct Case {
        const char* view;
        std::vector<Source> sources;
    };
    const Case cases[] = {
        {"v_customer",
         {{"a", ErpColumns("Customer")},
          {"b", RecordColumns("customer")},
          {"c", RecordColumns("customer_base_category")}}},
        {"v_goods", {{"a", ErpColumns("Goods")}, {"b", RecordColumns("goods")}, {"s", ErpColumns("Supply")}}},
        {"v_warehouse",
         {{"a", ErpColumns("Warehouse")}, {"b", RecordColumns("warehouse")}, {"c", ErpColumns("Company")}}},
        {"v_supplier", {{"a", ErpColumns("Supply")}, {"b", RecordColumns("supplier")}}},
        {"v_user",
         {{"a", ErpColumns("Right")},
          {"b", RecordColumns("ztuser")},
          {"c", ErpColumns("Customer")},
          {"w", ErpColumns("Warehouse")},
          {"u", ErpColumns("Right")}}},
    };
    for (const Case& c : cases) {
        const std::string text(FindEmbeddedSql(c.view).value());
        for (const Source& source : c.sources) {
            // Stops here when a table name or script gave nothing, instead of reporting each
            // column of that alias as missing.
            ASSERT_FALSE(source.columns.empty()) << c.view << " " << source.alias;
            // The word boundary keeps alias a from matching the end of a longer name, as in
            // data.code. Brackets are optional, so a.code and a.[code] both give code.
            const std::regex ref(std::string(R"(\b)") + source.alias + R"(\.\[?(\w+)\]?)");
            for (auto it = std::sregex_iterator(text.begin(), text.end(), ref); it != std::sregex_iterator();
                 ++it) {
                EXPECT_TRUE(source.columns.contains(Lower((*it)[1])))
                    << c.view << " reads " << source.alias << "." << (*it)[1];
            }
        }
    }
}

}  // namespace
}  // namespace tools::initdb
