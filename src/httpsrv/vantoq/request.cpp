/*
 * Gives handlers the caller, the database and the permission checks of one request. The checks go
 * through Rights(), which needs an admitted session and keeps what it has read in the context, so
 * later checks in the same request can reuse it.
 */
#include "httpsrv/vantoq/request.h"

#include <any>
#include <memory>

#include "common/dbutil/orm.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/router.h"
#include "services/permission.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq {

std::string Request::Path() const {
    return RoutePath(ctx_);
}

const httpbase::SessionUser& Request::Session() const {
    if (session_.user_id.empty()) throw zucommon::util::Error(std::string(httputil::kInvalidSessionText));
    return session_;
}

common::dbutil::Db& Request::Db() {
    // Opened on first use, so a handler that never asks for the database does not open it.
    if (db_ == nullptr) db_ = &common::dbutil::OpenOrmDBBase();
    return *db_;
}

namespace {

// The session user's rights, kept with the request so that its checks read each module once.
services::UserRights& RequestRights(Context& ctx, const std::string& user_id) {
    using Kept = std::shared_ptr<services::UserRights>;
    constexpr std::string_view kKey = "vantoq.rights";
    if (const std::any* kept = ctx.Value(kKey)) {
        const Kept& rights = std::any_cast<const Kept&>(*kept);
        // Kept rights serve only the user they were read for; for another id a new object replaces
        // them.
        if (rights->user_id() == user_id) return *rights;
    }
    auto rights = std::make_shared<services::UserRights>(user_id);
    ctx.SetValue(std::string(kKey), rights);
    return *rights;
}

}  // namespace

// Rights() is evaluated before Db(), so a request without a session fails before the database is
// opened.
bool Request::Require(std::string_view perm_id, std::string_view rule_id, std::string_view label) {
    return Rights().Require(Db(), perm_id, rule_id, label);
}

bool Request::RequireAny(const std::vector<std::string>& perm_ids, std::string_view rule_id,
                         std::string_view label) {
    return Rights().RequireAny(Db(), perm_ids, rule_id, label);
}

// Any nonzero state counts as enabling: 1 and 2 both check state1, and only 0 checks state0.
bool Request::RequireStateRule(std::string_view perm_id, int64_t state) {
    return state != 0 ? Require(perm_id, services::rule::kState1, "启用")
                      : Require(perm_id, services::rule::kState0, "停用");
}

bool Request::Has(std::string_view perm_id, std::string_view rule_id) {
    return Rights().Has(Db(), perm_id, rule_id).granted;
}

services::UserRights& Request::Rights() {
    return RequestRights(ctx_, UserID());
}

}  // namespace httpsrv::vantoq
