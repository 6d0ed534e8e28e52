#pragma once

// What the shop and the warehouse gain/loss bills share: the ERP Balance header of a place, and
// their lists. Both are the stock-bill frame on their bill-kind entries; only the place differs.

#include <string>
#include <string_view>
#include <vector>

#include "services/list_def.h"

namespace common::dbutil {
class Session;
}

namespace httpsrv::vantoq::httppost {
struct StockBillInput;
}

namespace httpsrv::vantoq::httppost::stock {

inline constexpr std::string_view kBalanceLinesRequired = "损益明细不能为空";

/// Inserts (add) or updates (set) the Balance header of bill `id` of `type`, its place
/// `place_key` of the request stored in `place_column`.
void WriteBalanceHeader(common::dbutil::Session& tx, const std::string& id, const StockBillInput& in,
                        bool add, std::string_view place_key, std::string_view place_column, int type);

/// The list of a gain/loss bill kind whose place shows as `code`/`name`, with the filters its
/// procedure was installed with.
services::ListDef BalanceList(std::string api_name, std::string procedure, std::string_view code,
                              std::string_view code_title, std::string_view name, std::string_view name_title,
                              const std::vector<services::FilterDecl>& filters);

}  // namespace httpsrv::vantoq::httppost::stock
