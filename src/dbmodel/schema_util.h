#pragma once

// Column groups that many application-schema records share; for the record sources only.

#include <vector>

#include "common/dbutil/record.h"

namespace dbmodel::detail {

using common::dbutil::Col;
using common::dbutil::ColumnDef;

/// The id expression: a new GUID as 32 upper-case hexadecimal characters.
inline constexpr const char* kNewIdExpr = "replace(cast(newid() as varchar(100)),'-','')";

/// cuserid, uuserid (indexed), created_at (database time, indexed), updated_at (server time).
template <class R>
void AddAudit(std::vector<ColumnDef>& cols) {
    cols.push_back(Col<&R::cuserid>("cuserid").Type("varchar(100)").Index());
    cols.push_back(Col<&R::uuserid>("uuserid").Type("varchar(100)").Index());
    cols.push_back(Col<&R::created_at>("created_at").NotNull().DefaultExpr("getdate()").Index());
    cols.push_back(Col<&R::updated_at>("updated_at").AutoNow());
}

/// avatar_url, and static_file_id (not null, default '', indexed).
template <class R>
void AddPicture(std::vector<ColumnDef>& cols, const char* avatar_type = nullptr) {
    auto avatar = Col<&R::avatar_url>("avatar_url");
    if (avatar_type) avatar.Type(avatar_type);
    cols.push_back(avatar);
    cols.push_back(Col<&R::static_file_id>("static_file_id").NotNull().Default("''").Index());
}

/// `columns` with the audit group appended.
template <class R>
std::vector<ColumnDef> WithAudit(std::vector<ColumnDef> columns) {
    AddAudit<R>(columns);
    return columns;
}

}  // namespace dbmodel::detail
