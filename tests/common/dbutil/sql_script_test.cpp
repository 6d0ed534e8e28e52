/*
 * Checks how a SQL script is cut into batches at GO lines and how the batches are then run against
 * a fake database. The first test compares the cut text exactly, line ends included. The second
 * reads the statements the fake recorded, which shows that nothing runs after a failure.
 */
#include "common/dbutil/sql_script.h"

#include <gtest/gtest.h>

#include "support/fake_db.h"

namespace common::dbutil {
namespace {

TEST(SplitSqlBatches, CutsAtLinesHoldingOnlyGo) {
    struct Case {
        const char* script;
        std::vector<std::string> batches;
    };
    // A separator line goes away together with its line end, while the batch before it keeps its
    // own. Blank batches are dropped, so three GO lines around one statement still give one batch.
    const Case cases[] = {
        {"select 1", {"select 1"}},
        {"select 1\nGO\nselect 2\n", {"select 1\n", "select 2\n"}},
        {"select 1\r\n go \r\nselect 2", {"select 1\r\n", "select 2"}},
        {"select 1\ngo -- next\nselect 2", {"select 1\n", "select 2"}},
        {"\xEF\xBB\xBFselect 1\nGo", {"select 1\n"}},
        // GO inside a line, a longer word, or a name is no separator.
        {"select 'GO'\ngoto_x:\nselect go\nGOOD", {"select 'GO'\ngoto_x:\nselect go\nGOOD"}},
        {"GO\n\n  \nGO\ncreate view v as select 1\nGO\n", {"create view v as select 1\n"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitSqlBatches(c.script), c.batches) << c.script;
    }
}

TEST(RunSqlScript, RunsBatchesInOrderAndNamesTheFailingOne) {
    testsupport::FakeDb db;
    // Both patterns match "select 2", and this failing one has to win there.
    db.On("^select 2").Fail("Invalid column name 'x'.");
    db.On("^select");
    try {
        RunSqlScript(db, "select 1\ngo\nselect 2\ngo\nselect 3\n");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(std::string(e.what()), "batch 2: Invalid column name 'x'.");
    }
    EXPECT_EQ(db.Sql(), (std::vector<std::string>{"select 1", "select 2"}));
}

}  // namespace
}  // namespace common::dbutil
