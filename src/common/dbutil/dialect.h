#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace common::dbutil {

/// How the mapper writes row limits and offsets. Everything else it writes (inserts with
/// OUTPUT INSERTED, updates, deletes, DDL, quoting, parameters) is the same for every dialect.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual std::string_view Name() const = 0;
    /// The clause that follows a query's WHERE (and ORDER BY when `has_order`) for an offset
    /// (none when <= 0) and a row limit (none when < 0); `key_column` is the quoted primary-key
    /// column the rows are ordered by, empty for a record without one.
    virtual std::string LimitOffset(std::string_view key_column, bool has_order, int64_t offset,
                                    int64_t limit) const = 0;
};

/// The standard SQL Server dialect: ORDER BY <key> (or (SELECT NULL)) unless the query orders
/// itself, OFFSET n ROWS, FETCH NEXT m ROWS ONLY (after OFFSET 0 ROW when there is no offset).
const Dialect& SqlServerDialect();

/// True when the connection text asks for the 2008 dialect: it holds "sqlserver2008=true"
/// (exactly so, case-sensitive) anywhere.
bool WantsSqlServer2008(std::string_view source);

}  // namespace common::dbutil
