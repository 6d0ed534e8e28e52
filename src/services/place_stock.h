#pragma once

// The current stock of one goods at one shop or warehouse by colour and size, as the ERP works it
// out: its stock procedure fills a `##` table in size columns, p_GetColDataFromSize turns it into
// one row per colour and size. Everything runs on the caller's transaction (one connection: the
// `##` tables are the session's).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace common::dbutil {
class Session;
}

namespace services {

/// (colour, size name) → quantity; a colour the ledger never saw has no entries.
using PlaceStock = std::map<std::pair<std::string, std::string>, int64_t>;

/// ReadPlaceGoodsStock: p_ReCalcStockByCustomer (`shop`) or p_ReCalcStockByWarehouse for the goods
/// at `place_id` as of `end_date` (yyyy-mm-dd), then p_GetColDataFromSize; the work tables are
/// dropped. Throws DbError.
PlaceStock ReadPlaceGoodsStock(common::dbutil::Session& tx, bool shop, std::string_view place_id,
                               std::string_view goods_id, std::string_view end_date);

}  // namespace services
