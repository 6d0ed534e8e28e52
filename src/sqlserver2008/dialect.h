#pragma once

#include "common/dbutil/dialect.h"

namespace sqlserver2008 {

/// The dialect for servers without OFFSET and FETCH: it writes nothing for row limits and
/// offsets, so a one-row lookup reads the first row of the full result.
const common::dbutil::Dialect& SqlServer2008Dialect();

}  // namespace sqlserver2008
