/*
 * Passes the request and its caller to the shared log routine, with a null user where Session()
 * would throw for lack of one.
 */
#include "httpsrv/vantoq/op_log.h"

namespace httpsrv::vantoq {

void OperationLog(Request& r, const httpbase::OpLogValues* values, std::string_view insert_sql,
                  const std::vector<httpbase::ApiSqlParam>& names, common::dbutil::Session* db) {
    httpbase::OperationLogAddBase(r.Http(), r.HasSession() ? &r.Session() : nullptr, values,
                                  db != nullptr ? db : &r.Db(), insert_sql, names);
}

}  // namespace httpsrv::vantoq
