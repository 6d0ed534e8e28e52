#pragma once

// A T-SQL text of the source tree: each src/<package>/sql/<name>.sql is compiled into the
// constant k<Name> of the generated header <package>/sql/<name>.h, so that long statements
// live as .sql files and not as C++ literals:
//
//   #include "httpsrv/vantoq/httppost/goods/sql/goods_base_year_get.h"
//   rows = r.Db().Query(sql::kGoodsBaseYearGet, in.ID);   // {{.AppSchemaName}} filled
//
// The text may hold {{.AppSchemaName}} and {{.RptSchemaName}}; they are filled once (again
// only when the schema setting changes) and the filled text is kept for the process.

#include <string_view>

namespace common::dbutil {

struct SqlText {
    std::string_view name;  // the file name without ".sql"
    std::string_view raw;   // the file's text

    /// The text with the schema names filled. Throws zucommon::util::Error when it does not
    /// parse as a template.
    std::string_view Filled() const;
    operator std::string_view() const { return Filled(); }
};

}  // namespace common::dbutil
