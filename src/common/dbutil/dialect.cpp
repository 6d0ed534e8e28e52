/*
 * Builds the paging clause of a SQL Server query through one shared, stateless dialect object, and
 * looks for the 2008 switch in connection text.
 */
#include "common/dbutil/dialect.h"

namespace common::dbutil {

namespace {

class StandardDialect final : public Dialect {
public:
    std::string_view Name() const override { return "sqlserver"; }

    std::string LimitOffset(std::string_view key_column, bool has_order, int64_t offset,
                            int64_t limit) const override {
        if (offset <= 0 && limit < 0) return {};
        std::string sql;
        // SQL Server takes OFFSET and FETCH only after ORDER BY; (SELECT NULL) meets that rule but
        // fixes no row order.
        if (!has_order) {
            sql += " ORDER BY ";
            sql += key_column.empty() ? std::string_view("(SELECT NULL)") : key_column;
        }
        if (offset > 0) {
            sql += " OFFSET " + std::to_string(offset) + " ROWS";
        }
        if (limit >= 0) {
            // FETCH needs an OFFSET before it: offset 0, limit 10 gives " OFFSET 0 ROW FETCH NEXT
            // 10 ROWS ONLY".
            if (offset <= 0) sql += " OFFSET 0 ROW";
            sql += " FETCH NEXT " + std::to_string(limit) + " ROWS ONLY";
        }
        return sql;
    }
};

}  // namespace

const Dialect& SqlServerDialect() {
    static const StandardDialect dialect;
    return dialect;
}

bool WantsSqlServer2008(std::string_view source) {
    return source.find("sqlserver2008=true") != std::string_view::npos;
}

}  // namespace common::dbutil
