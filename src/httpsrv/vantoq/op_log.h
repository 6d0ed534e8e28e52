#pragma once

#include <string_view>
#include <vector>

#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq {

/// OperationLogAddBase for a handler: the request's address and path, and the user id and code
/// of the session the guard admitted (read by its key, without a second search); on `db`
/// (a transaction) or the request's database.
///
///   OperationLog(r, &values, kOpLogInsertSql, kOpLogNames, tx.get());
void OperationLog(Request& r, const httpbase::OpLogValues* values, std::string_view insert_sql,
                  const std::vector<httpbase::ApiSqlParam>& names, common::dbutil::Session* db = nullptr);

}  // namespace httpsrv::vantoq
