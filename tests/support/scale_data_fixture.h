#pragma once

// Handlers on the T-SQL engine over the tiny ERP data set of tools/erpscale, for test programs
// that link its generator.

#include <string>

#include "common/dbutil/sql_script.h"
#include "scale_data.h"
#include "support/handler_tsql_fixture.h"

namespace testsupport {

class ScaleDataTsqlTest : public HandlerTsqlTest {
protected:
    /// Loads the data set into the suite's database and gives its user every right, so that
    /// each route shows all its rows and columns and meets its checks past the rights.
    static void FillScaleData() {
        ::common::dbutil::RunSqlScript(Db(), erpscale::ScaleDataSql(erpscale::NamedSize("tiny"), "vantoq"));
        Db().Exec("update dbo.[Right] set SuperPower = 1 where UserNo = ?",
                  std::string(erpscale::kScaleUser));
        Db().Exec("update " + App("ztuser") + " set isadmin = 1 where id = ?",
                  std::string(erpscale::kScaleUser));
    }
};

}  // namespace testsupport
