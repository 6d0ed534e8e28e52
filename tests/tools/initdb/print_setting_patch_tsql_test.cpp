// The installer on a database whose print_setting table comes from an older version.

#include <gtest/gtest.h>

#include "common/dbutil/db.h"
#include "support/tsql_engine.h"

namespace tools::initdb {
namespace {

class PrintSettingPatchTsql : public testsupport::TsqlTest {
protected:
    // Hides the base class's setup to skip the installer run, so the test can put the old table in
    // place first.
    static void SetUpTestSuite() { SetUpDatabase({.install = false}); }
};

TEST_F(PrintSettingPatchTsql, AddsTheNewerColumnsToAnOlderTableAndKeepsItsRows) {
    auto& db = Db();
    db.Exec("create schema vantoq");
    // Has none of the printer columns queried below. The row goes in before the install, so it
    // shows what an added column holds for existing data.
    db.Exec("create table vantoq.print_setting (id varchar(50) not null primary key, name varchar(100) not null, "
            "exec_after_saved varchar(50) not null default(''), print_times int not null default(1), "
            "page_size int not null default(58), print_type int not null default(0), "
            "include_goods bit not null default(0), order_index int not null default(0), title varchar(100), "
            "copies int)");
    db.Exec("insert into vantoq.print_setting (id, name, title, copies) values ('receipt', '收款单', '旧标题', 2)");

    ASSERT_EQ(Database().Install(), std::nullopt);
    ASSERT_EQ(Database().Install(), std::nullopt);  // a second run finds every column there

    // Naming qrcode_bottom is a check in itself: the query fails if the column was not added.
    const auto rows = db.Query(
        "select title, copies, printer_cmd, printer_type, printer_server_port, printer_server_ip, qrcode_bottom, "
        "walk_paper from vantoq.print_setting where id = 'receipt'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Text("title"), "旧标题");
    EXPECT_EQ(rows[0].Text("copies"), "2");
    // The insert never gave this row these values: esc, 0 and 9100 must be there once the columns
    // are added, while the two columns tested with IsNull stay null.
    EXPECT_EQ(rows[0].Text("printer_cmd"), "esc");
    EXPECT_EQ(rows[0].Text("printer_type"), "0");
    EXPECT_EQ(rows[0].Text("printer_server_port"), "9100");
    EXPECT_TRUE(rows[0].IsNull("printer_server_ip"));
    EXPECT_TRUE(rows[0].IsNull("walk_paper"));
    // Asks the catalog, since the type of an added column does not show in the row.
    EXPECT_EQ(db.QueryScalar("select data_type from information_schema.columns where table_schema = 'vantoq' and "
                             "table_name = 'print_setting' and column_name = 'paper_height'"),
              "int");
}

}  // namespace
}  // namespace tools::initdb
