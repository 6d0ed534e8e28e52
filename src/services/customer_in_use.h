#pragma once

#include <string_view>

#include "services/bill_names.h"

namespace common::dbutil {
class Session;
}

namespace services {

/// How to ask whether bills name a master record: the ERP's check procedure of the later
/// generations (`procedure` with the input `@<input>` and the bit output `@<output>`, read back
/// as `alias`; 635 and 820 lack it), and on every generation the columns of `kind` in the bill
/// tables the server writes (NamedByBills), which the ERP's procedure need not know.
struct BillUseCheck {
    std::string_view procedure;
    std::string_view input;
    std::string_view output;
    std::string_view alias;
    NamedKind kind;
};

/// Whether bills name `code` by `check`: the ERP's procedure where there is one, else (or when it
/// finds none) the server's own bill tables. Throws the database's errors.
bool UsedByBills(common::dbutil::Session& db, const BillUseCheck& check, std::string_view code);

/// Whether bills name the customer (a wholesale customer or a shop, in any of its columns).
bool CustomerInUse(common::dbutil::Session& db, std::string_view code);

}  // namespace services
