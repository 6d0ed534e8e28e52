#pragma once

// What a handler is given: the request, the caller the route's guard admitted, the database,
// the clock and the permission checks. Handlers have the shape
//
//   // post_goods_base_year.h
//   Reply GoodsBaseYearGet(Request& r);
//
//   // post_goods_base_year.cpp
//   Reply GoodsBaseYearGet(Request& r) {
//       const auto in = r.Bind<zucommon::model::IDData>();   // errcode 400 when it fails
//       r.Require(kPermGoodsBaseYear, services::rule::kGet); // "没有查看权限"
//       return Reply::FirstRow(r.Db().Query(sql::kGoodsBaseYearGet, in.ID));
//   }
//
//   // the package's routes.cpp: the guard is the route's, never the handler's
//   {"/goods_base_year.get", Gated<GoodsBaseYearGet>},
//
// Expected failures are thrown as zucommon::util::Error (errcode 500 with its text unless it
// carries another code); the adapter answers them. Bind<T> needs T's BindRecord, declared
// with the record (zucommon/model/request.h for the shared ones).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "httpsrv/context.h"
#include "httpsrv/route_table.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "httpsrv/vantoq/reply.h"

namespace services {
class UserRights;
}

namespace httpsrv::vantoq {

class Request {
public:
    Request(Context& ctx, Guard guard) : ctx_(ctx), guard_(guard) {}
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    /// The HTTP request and the reply being built (headers, cookies, client address).
    Context& Http() { return ctx_; }
    const Context& Http() const { return ctx_; }
    /// The route path: the decoded path cut at its last "?" ("/vantoq/sale_outbound.list").
    std::string Path() const;
    /// The request target as received, query included (what the logs record).
    const std::string& Target() const { return ctx_.Target(); }
    const std::string& Body() const { return ctx_.Body(); }

    /// The body bound into a request record; throws zucommon::util::BindError (errcode 400).
    template <class T>
    T Bind() const {
        return ctx_.Bind<T>();
    }

    /// The route's guard, as applied before the handler ran.
    Guard GuardKind() const { return guard_; }
    /// True when the guard admitted a session (session routes, and session-or-signed routes
    /// called without `extra.from`).
    bool HasSession() const { return !session_.user_id.empty(); }
    /// The caller's session; throws Error "无效的会话，请重新登录" when the route admitted none.
    const httpbase::SessionUser& Session() const;
    /// Session().user_id.
    const std::string& UserID() const { return Session().user_id; }
    /// The signed caller's name (`extra.from`) on signed routes; empty otherwise.
    const std::string& SignedFrom() const { return signed_from_; }

    /// The shared database handle (OpenOrmDBBase).
    common::dbutil::Db& Db();
    /// The server's clock (fixed in tests).
    std::chrono::system_clock::time_point Now() const { return httpbase::GateNow(); }

    /// CheckPermissionEx for the session's user: throws Error "没有<label>权限" (the rule's own
    /// label when `label` is empty). Returns whether the user is an administrator.
    bool Require(std::string_view perm_id, std::string_view rule_id, std::string_view label = {});
    /// CheckPermissionBySomePermIdsEx: granted by the first perm id that holds the rule.
    bool RequireAny(const std::vector<std::string>& perm_ids, std::string_view rule_id,
                    std::string_view label = {});
    /// The right of an enable/disable endpoint: rule state1 labelled "启用" when `state` is not 0,
    /// else state0 labelled "停用".
    bool RequireStateRule(std::string_view perm_id, int64_t state);
    /// HasPermission: whether the user holds the rule (for hiding amounts, prices …).
    bool Has(std::string_view perm_id, std::string_view rule_id);
    /// The session user's rights as this request has read them so far (the checks above use
    /// them); the adapter lends them to the engines' checks by user id while the handler runs.
    services::UserRights& Rights();

    // Set by the adapter as the guard admits the caller.
    void AdmitSession(httpbase::SessionUser session) { session_ = std::move(session); }
    void AdmitSigned(std::string from) { signed_from_ = std::move(from); }

private:
    Context& ctx_;
    Guard guard_;
    httpbase::SessionUser session_;
    std::string signed_from_;
    common::dbutil::Db* db_ = nullptr;
};

}  // namespace httpsrv::vantoq
