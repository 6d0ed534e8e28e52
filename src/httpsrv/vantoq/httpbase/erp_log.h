#pragma once

// What users do through this server, recorded where the ERP and the application look for it:
// the ERP's SysLog and LogData, and the application's operation_log.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httpbase/gate.h"

namespace httpsrv {
class Context;
}

namespace httpsrv::vantoq::httpbase {

/// One ERP system-log entry, named after the ERP columns it feeds; empty means not given.
struct SysLogEntry {
    std::string ClientHost;  // empty: the client address of the request
    std::string UserNo;
    std::string ModuleName;
    std::string Action;
    std::string Remark;  // empty: "vantoqsrv"
    std::string F1;      // the bill number or item id
    std::string F2;
    std::string F3;
    std::string F4;
};

/// The entry of `user` doing `action` in `module` on the bill or item `f1`, with the details
/// `f2`..`f4`; the client address and remark are left to MorvaySysLogAddBase.
SysLogEntry SysLogOf(std::string user, std::string module, std::string action, std::string f1,
                     std::string f2 = {}, std::string f3 = {}, std::string f4 = {});

/// MorvaySysLogAddBase: inserts the SysLog row and, unless the ERP version is "820" or "635",
/// the LogData row (with the operator's UserName from [right]), both through `db`, so that a
/// caller inside a transaction logs inside it; each text is cut to its column's width first
/// (FitVarcharWidth). `ctx` may be null. Throws DbError; a SysLog
/// failure leaves no LogData row.
void MorvaySysLogAddBase(const Context* ctx, common::dbutil::Session& db, const SysLogEntry& entry);

/// One value name of an operation-log insert: `field` is the key of the value in the map.
struct ApiSqlParam {
    std::string name;
    std::string field;
};

/// Operation-log values by name.
using OpLogValues = std::map<std::string, common::dbutil::Value, std::less<>>;

/// OperationLogAddBase: runs `insert_sql` (with `?` marks) bound with the values of `names` in
/// order (a name missing from the map binds NULL), on `db` or the shared handle when null. The
/// map (may be null) gets `ip` and `request_uri` of the request and `user_id` / `user_code` of
/// the session. Does nothing when httpserver.ignore_oplog is set. Throws Error
/// "无效的会话，请重新登录" without the session cookie, and Redis or database failures; failures
/// are also written to the main log.
void OperationLogAddBase(const Context& ctx, const OpLogValues* values, common::dbutil::Session* db,
                         std::string_view insert_sql, const std::vector<ApiSqlParam>& names);
/// The same with the session the gate already found (`session` may be null: looked up from
/// the cookie), so that no second search of Redis is made.
void OperationLogAddBase(const Context& ctx, const SessionUser* session, const OpLogValues* values,
                         common::dbutil::Session* db, std::string_view insert_sql,
                         const std::vector<ApiSqlParam>& names);

/// One more print of bill `bill_no` under `bill_type` in BillPrint (one atomic step), and the
/// "打印" entry of SysLog under `module_name` for the user. `find`, when given, runs first in the
/// step and answers the number to count (it holds and finds the bill, or throws Error). Throws
/// DbError.
void CountPrint(const Context& ctx, common::dbutil::Session& db, std::string_view user_id,
                std::string_view bill_no, std::string_view bill_type, std::string_view module_name,
                const std::function<std::string(common::dbutil::Session& tx)>& find = {});

}  // namespace httpsrv::vantoq::httpbase
