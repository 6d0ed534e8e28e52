#pragma once

#include <string_view>

namespace common::dbutil {
class Session;
}

namespace services {

/// Whether ERP bills name the customer (a wholesale customer or a shop): on the third generation
/// the ERP's own procedure answers, on 635 and 820 the bill tables are asked directly. Throws the
/// database's errors.
bool CustomerInUse(common::dbutil::Session& db, std::string_view code);

}  // namespace services
