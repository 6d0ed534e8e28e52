/*
 * Checks the paging clause that each SQL Server dialect appends to a query, and which connection
 * strings select the 2008 dialect.
 */
#include "sqlserver2008/dialect.h"

#include <gtest/gtest.h>

namespace sqlserver2008 {
namespace {

using common::dbutil::SqlServerDialect;
using common::dbutil::WantsSqlServer2008;

TEST(DialectTest, StandardDialectWritesOrderOffsetAndFetch) {
    struct Case {
        const char* key;
        bool has_order;
        int64_t offset, limit;
        const char* sql;
    };
    // OFFSET is only valid after ORDER BY, so one is added when the query has none: by the key, or
    // by (SELECT NULL) without a key. A limit of -1 means no limit, and with offset 0 as well
    // nothing is appended.
    for (const Case c :
         {Case{R"("id")", false, 0, 1, R"( ORDER BY "id" OFFSET 0 ROW FETCH NEXT 1 ROWS ONLY)"},
          Case{"", false, 0, 10, " ORDER BY (SELECT NULL) OFFSET 0 ROW FETCH NEXT 10 ROWS ONLY"},
          Case{R"("id")", true, 20, 10, " OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY"},
          Case{R"("id")", false, 5, -1, R"( ORDER BY "id" OFFSET 5 ROWS)"},
          Case{R"("id")", false, 0, -1, ""}}) {
        EXPECT_EQ(SqlServerDialect().LimitOffset(c.key, c.has_order, c.offset, c.limit), c.sql);
        // SQL Server 2008 has no OFFSET or FETCH, so its dialect adds no clause for the same
        // input.
        EXPECT_EQ(SqlServer2008Dialect().LimitOffset(c.key, c.has_order, c.offset, c.limit), "");
    }
}

// The lower-case text must appear exactly, in either connection string form; other case or spaces
// around the equals sign leave the standard dialect.
TEST(DialectTest, OnlyTheExactTextChoosesThe2008Dialect) {
    EXPECT_TRUE(WantsSqlServer2008("server=erp;database=x;sqlserver2008=true"));
    EXPECT_TRUE(WantsSqlServer2008("sqlserver://sa:pw@erp?sqlserver2008=true&database=x"));
    EXPECT_FALSE(WantsSqlServer2008("server=erp;SQLSERVER2008=TRUE"));
    EXPECT_FALSE(WantsSqlServer2008("server=erp;sqlserver2008=false"));
    EXPECT_FALSE(WantsSqlServer2008("server=erp;sqlserver2008 = true"));
}

}  // namespace
}  // namespace sqlserver2008
