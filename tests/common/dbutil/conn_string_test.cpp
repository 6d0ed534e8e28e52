#include "common/dbutil/conn_string.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "zucommon/util/error.h"

namespace common::dbutil {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Translation {
    const char* source;
    const char* driver;
    const char* odbc;
    bool sqlserver2008;
};

void PrintTo(const Translation& t, std::ostream* os) {
    *os << t.source;
}

class TranslateSourceTest : public ::testing::TestWithParam<Translation> {};

TEST_P(TranslateSourceTest, GivesTheDriverItsConnectionString) {
    const Translation& t = GetParam();
    const OdbcSource s = TranslateSource(t.source, t.driver);
    EXPECT_EQ(s.connection_string, t.odbc);
    EXPECT_EQ(s.sqlserver2008, t.sqlserver2008);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TranslateSourceTest,
    ::testing::Values(
        Translation{"sqlserver://sa:p%40ss;w@10.0.0.5:1433?database=morvay&encrypt=disable", "FreeTDS",
                    "Driver={FreeTDS};Server=10.0.0.5;Port=1433;Database=morvay;UID=sa;PWD={p@ss;w};"
                    "Encryption=off;ClientCharset=UTF-8",
                    false},
        Translation{"sqlserver://sa:pw@erp/SQL2008?database=morvay&sqlserver2008=true&app+name=vantoq",
                    "FreeTDS",
                    "Driver={FreeTDS};Server=erp\\SQL2008;Database=morvay;UID=sa;PWD=pw;APP=vantoq;"
                    "ClientCharset=UTF-8",
                    true},
        Translation{
            "server=10.0.0.5,1433;user id=sa;password=pw;database=morvay;sqlserver2008=true", "FreeTDS",
            "Driver={FreeTDS};Server=10.0.0.5;Port=1433;Database=morvay;UID=sa;PWD=pw;ClientCharset=UTF-8",
            true},
        Translation{
            "Server=tcp:erp;Port=1500;User ID=sa;Password={a}}b};Initial Catalog=morvay;TDS_Version=7.3;",
            "FreeTDS",
            "Driver={FreeTDS};Server=erp;Port=1500;Database=morvay;UID=sa;PWD={a}}b};TDS_Version=7.3;"
            "ClientCharset=UTF-8",
            false},
        Translation{"server=erp;user id=sa;password=pw;database=morvay;SQLSERVER2008=TRUE", "FreeTDS",
                    "Driver={FreeTDS};Server=erp;Database=morvay;UID=sa;PWD=pw;ClientCharset=UTF-8", false},
        Translation{
            "server=erp\\inst,1433;uid=sa;pwd=pw;database=morvay;encrypt=true",
            "ODBC Driver 18 for SQL Server",
            "Driver={ODBC Driver 18 for SQL Server};Server=erp\\inst,1433;Database=morvay;UID=sa;PWD=pw;"
            "Encrypt=yes",
            false},
        Translation{"driver=ODBC Driver 17 for SQL Server;server=(local);uid=sa;pwd=pw", "FreeTDS",
                    "Driver={ODBC Driver 17 for SQL Server};Server=localhost;UID=sa;PWD=pw", false}));

TEST(TranslateSourceTest, KeepsTheLoginTimeoutAndThePasswordApart) {
    const OdbcSource s = TranslateSource("sqlserver://sa:secret@erp?connection+timeout=7&dial+timeout=3");
    EXPECT_EQ(s.login_timeout_seconds, 7);
    EXPECT_EQ(s.password, "secret");
}

TEST(TranslateSourceTest, MalformedSourcesAreRefusedWithoutShowingThem) {
    for (const char* bad :
         {"", "   ", "server=;user id=sa;password=hunter22", "user id=sa;password=hunter22",
          "server=erp;password=hunter22;database", "server=erp,99999;password=hunter22",
          "sqlserver://sa:hunter22@/db", "sqlserver://sa:hunter22%zz@erp", "mysql://sa:hunter22@erp",
          "server=erp;password={hunter22;database=x", "server=erp;password=hunter22;encrypt=maybe"}) {
        try {
            TranslateSource(bad);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const zucommon::util::Error& e) {
            EXPECT_THAT(e.what(), HasSubstr("database.source"));
            EXPECT_THAT(e.what(), Not(HasSubstr("hunter22")));
            EXPECT_THAT(e.detail(), Not(HasSubstr("hunter22")));
        }
    }
}

TEST(OdbcQuoteTest, BracesOnlyWhatNeedsThem) {
    EXPECT_EQ(OdbcQuote("plain"), "plain");
    EXPECT_EQ(OdbcQuote("a;b"), "{a;b}");
    EXPECT_EQ(OdbcQuote("x}y"), "{x}}y}");
    EXPECT_EQ(OdbcQuote(" lead"), "{ lead}");
}

}  // namespace
}  // namespace common::dbutil
