#pragma once

#include <string_view>

namespace common::dbutil {
class Session;
}

namespace services {

/// How to ask whether ERP bills name a master record: the ERP's check procedure of the later
/// generations (`procedure` with the input `@<input>` and the bit output `@<output>`, read back
/// as `alias`), and on 635 and 820, which lack it, `fallback`: a select of one 0/1 column over
/// the bill tables, the code bound for each `?`.
struct BillUseCheck {
    std::string_view procedure;
    std::string_view input;
    std::string_view output;
    std::string_view alias;
    std::string_view fallback;
};

/// Whether ERP bills name `code` by `check`. Throws the database's errors.
bool UsedByBills(common::dbutil::Session& db, const BillUseCheck& check, std::string_view code);

/// Whether ERP bills name the customer (a wholesale customer or a shop).
bool CustomerInUse(common::dbutil::Session& db, std::string_view code);

}  // namespace services
