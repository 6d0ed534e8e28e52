#include "httpsrv/vantoq/request.h"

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
    if (db_ == nullptr) db_ = &common::dbutil::OpenOrmDBBase();
    return *db_;
}

bool Request::Require(std::string_view perm_id, std::string_view rule_id, std::string_view label) {
    return services::CheckPermissionEx(Db(), UserID(), perm_id, rule_id, label);
}

bool Request::RequireAny(const std::vector<std::string>& perm_ids, std::string_view rule_id,
                         std::string_view label) {
    return services::CheckPermissionBySomePermIdsEx(Db(), UserID(), perm_ids, rule_id, label);
}

bool Request::Has(std::string_view perm_id, std::string_view rule_id) {
    return services::HasPermission(Db(), UserID(), perm_id, rule_id).granted;
}

}  // namespace httpsrv::vantoq
