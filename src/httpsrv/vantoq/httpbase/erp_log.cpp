/*
 * Writes the records of who did what: rows in the ERP's own log tables, operation-log rows through
 * an insert the caller supplies, and the print count of a bill. The ERP path takes a filled entry,
 * cuts its texts and inserts them through the caller's database session. The operation-log path
 * merges request and session data into named values, then binds them in the order the caller's
 * parameter list gives. Counting a print ends by writing an ERP log entry, after its own
 * transaction has committed.
 */
#include "httpsrv/vantoq/httpbase/erp_log.h"

#include <utility>

#include "common/config/config.h"
#include "common/dbutil/column_widths.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/orm.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/httputil/session_context.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "zucommon/util/logger.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httpbase {
namespace {

using common::dbutil::Value;

constexpr std::string_view kServerName = "vantoqsrv";
constexpr std::string_view kLogDataVersion = "1.1.43";

// The session's user id and code into the values: from the session the gate found when
// given, else looked up from the cookie.
void ApplySession(const Context& ctx, const SessionUser* session, OpLogValues& values) {
    const auto store = httputil::DefaultSessionStore();
    std::string key;
    if (session != nullptr && !session->key.empty()) {
        key = session->key;
    } else {
        const std::string cookie = httputil::RequestCookie(ctx, httputil::kSessionCookie);
        // With neither a session key nor a cookie this throws, so the operation-log row is not
        // written. An empty key or user id further down only returns, leaving the caller's values
        // as they were.
        if (cookie.empty()) throw zucommon::util::Error(std::string(httputil::kInvalidSessionText));
        key = store.GetSessionRedisKey(httputil::kSessionCookie, cookie);
    }
    if (key.empty()) return;
    const std::string user_id = store.ReadSessionField(key, "user_id").value_or(std::string());
    if (user_id.empty()) return;
    const std::string user_code = store.ReadSessionField(key, "user_code").value_or(std::string());
    const auto it = values.find("user_id");
    // Only a text value can match. If the caller set text "7" and the session says "7", the
    // caller's user_code stays; a value of another kind counts as a different user, and both
    // fields are replaced together so that id and code belong to one person.
    const bool same_user =
        it != values.end() && it->second.kind() == Value::Kind::kText && it->second.text() == user_id;
    if (same_user) {
        values.try_emplace("user_code", user_code);  // a code the caller set is kept
        return;
    }
    values.insert_or_assign("user_id", Value(user_id));
    values.insert_or_assign("user_code", Value(user_code));
}

}  // namespace

void MorvaySysLogAddBase(const Context* ctx, common::dbutil::Session& db, const SysLogEntry& entry) {
    // A log entry never fails the business write it records: each text is cut to its column
    // (the widths of the ERP's SysLog and LogData), by whole characters.
    const auto fit = [](std::string_view text, size_t bytes) {
        return std::string(zucommon::util::FitVarcharWidth(text, bytes));
    };
    // With no ClientHost and no context, the host is stored as an empty string.
    const std::string host =
        fit(entry.ClientHost.empty() && ctx != nullptr ? ctx->ClientIP() : entry.ClientHost, 100);
    const std::string remark = fit(entry.Remark.empty() ? std::string(kServerName) : entry.Remark, 500);
    const std::string user = fit(entry.UserNo, 50), module = fit(entry.ModuleName, 100),
                      action = fit(entry.Action, 100), f1 = fit(entry.F1, 100);
    db.Exec(
        "insert into SysLog(ClientHost,UserNo,LogTime,ModuleName,Action,Remark,F1,F2,F3,F4) "
        "values(?,?,getdate(),?,?,?,?,?,?,?)",
        host, user, module, action, remark, f1, fit(entry.F2, 100), fit(entry.F3, 100), fit(entry.F4, 100));
    // These two versions get the SysLog row only.
    if (common::dbutil::IsVersion820() || common::dbutil::IsVersion635()) return;
    // The lookup uses the uncut UserNo, and a user without a row gets an empty name. The brackets
    // are needed because RIGHT is a T-SQL keyword.
    const std::string user_name =
        fit(db.QueryScalar("select UserName text1 from [right] where userno = ?", entry.UserNo)
                .value_or(std::string()),
            50);
    // Arguments bind by position: F1 lands in BillNo and the remark in Message, while the server
    // name fills PcID, PcName, Location, FileName and Source.
    db.Exec(
        "insert into LogData(LogTime,PcID,PcName,IP,Location,LogTypeID,UserNo,FileName,Source,Module,Action,"
        "BillNo,Message,UserName,Version) values(getdate(),?,?,?,?,0,?,?,?,?,?,?,?,?,?)",
        kServerName, kServerName, host, kServerName, user, kServerName, kServerName, module, action, f1,
        remark, user_name, kLogDataVersion);
}

// Passes no session, so the user is looked up from the request's cookie.
void OperationLogAddBase(const Context& ctx, const OpLogValues* values, common::dbutil::Session* db,
                         std::string_view insert_sql, const std::vector<ApiSqlParam>& names) {
    OperationLogAddBase(ctx, nullptr, values, db, insert_sql, names);
}

void OperationLogAddBase(const Context& ctx, const SessionUser* session, const OpLogValues* values,
                         common::dbutil::Session* db, std::string_view insert_sql,
                         const std::vector<ApiSqlParam>& names) {
    // Returns before the session is looked at, so a missing cookie raises no error while the log
    // is switched off.
    if (common::config::ReadConfig().httpServer.ignore_oplog) return;
    // Works on a copy, so the caller's map stays unchanged; ip and request_uri replace entries of
    // the same name.
    OpLogValues map = values != nullptr ? *values : OpLogValues();
    map.insert_or_assign("ip", Value(ctx.ClientIP()));
    map.insert_or_assign("request_uri", Value(ctx.Target()));
    try {
        ApplySession(ctx, session, map);
        std::vector<Value> args;
        args.reserve(names.size());
        for (const ApiSqlParam& name : names) {
            const auto it = map.find(name.field);
            // A name without a value still binds a default Value, which keeps later arguments
            // aligned with their placeholders.
            args.push_back(it == map.end() ? Value() : it->second);
        }
        common::dbutil::Session& target = db != nullptr ? *db : common::dbutil::OpenOrmDBBase();
        target.Exec(insert_sql, std::move(args));
    } catch (const zucommon::util::Error& e) {
        zucommon::util::MainLog().Error("operation log", {{"error", e.what()}, {"uri", ctx.Target()}});
        // The error is logged and passed on, so callers must expect this function to throw.
        throw;
    }
}

void CountPrint(const Context& ctx, common::dbutil::Session& db, std::string_view user_id,
                std::string_view given_no, std::string_view bill_type, std::string_view module_name,
                const std::function<std::string(common::dbutil::Session& tx)>& find) {
    std::string found_no(given_no);
    {
        // One step under the bill's lock: a second print of the same bill cannot insert a second
        // row between the update and the insert.
        auto tx = db.Begin();
        // The lookup runs inside the transaction and its result replaces given_no. The view below
        // must be taken after this assignment, since it points into found_no.
        if (find) found_no = find(*tx);
        const std::string_view bill_no = found_no;
        common::dbutil::HoldKeyLock(*tx, "BillPrint", {std::string(bill_type) + "|" + std::string(bill_no)});
        // The compound statement below is not one the database layer measures itself.
        common::dbutil::CheckColumnValue(*tx, "dbo.BillPrint", "BillNo",
                                         common::dbutil::Value(std::string(bill_no)), "id");
        // The first print updates no row and inserts Quantity 1; the second raises it to 2. The IF
        // must directly follow the UPDATE, as @@ROWCOUNT reflects the last statement. The
        // parameter order flips between the two: number then type, then type before number.
        tx->Exec(
            "UPDATE BillPrint WITH (UPDLOCK, HOLDLOCK) SET Quantity=Quantity+1 WHERE BillNo=? AND "
            "BillType=?\n"
            "IF @@ROWCOUNT = 0 INSERT INTO BillPrint(BillType,BillNo,Quantity) VALUES(?, ?, 1)",
            bill_no, bill_type, bill_type, bill_no);
        tx->Commit();
    }
    // Runs after the commit, so a failure here does not undo the count.
    MorvaySysLogAddBase(
        &ctx, db, SysLogOf(std::string(user_id), std::string(module_name), "打印", std::string(found_no)));
}

// ClientHost and Remark are not set here, so an entry logged as returned falls back to the
// client's IP and the server name.
SysLogEntry SysLogOf(std::string user, std::string module, std::string action, std::string f1, std::string f2,
                     std::string f3, std::string f4) {
    SysLogEntry e;
    e.UserNo = std::move(user);
    e.ModuleName = std::move(module);
    e.Action = std::move(action);
    e.F1 = std::move(f1);
    e.F2 = std::move(f2);
    e.F3 = std::move(f3);
    e.F4 = std::move(f4);
    return e;
}

}  // namespace httpsrv::vantoq::httpbase
