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

/// `columns` with the audit group appended.
template <class R>
std::vector<ColumnDef> WithAudit(std::vector<ColumnDef> columns) {
    AddAudit<R>(columns);
    return columns;
}

}  // namespace dbmodel::detail
