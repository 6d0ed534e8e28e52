#pragma once

// The goods preview of bill rows: each row of a bill list carries the distinct goods of its bill
// (number, name, picture) from v_goods. A bill list passes the table of its goods lines and the
// column of the bill number there, so sale, return, purchase and retail lists share it:
//
//   services::GoodsPreview(db, {"dbo.DeliveryGoods", "DeliveryID"}, rows, timeout);
//   services::GoodsPreview(db, {"dbo.PuReceiptGoods", "PuReceiptID"}, rows, timeout);

#include <string>
#include <string_view>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

/// Where a bill's goods lines are: the line table ("dbo.DeliveryGoods") and its bill number
/// column ("DeliveryID"); both are plain object names (refused otherwise), never request values.
struct GoodsPreviewSource {
    std::string line_table;
    std::string bill_column;
    // Non-empty: only the goods whose brand this user may see (a RightBrand row of the user for
    // the brand or for 全部); the user is bound, never SQL text.
    std::string brand_right_user;
};

/// GoodsPreview: sets `goods` of every object of `rows` to the goods of the bill that its
/// `id_key` member names, each once ({id, code, name, avatar_url} of v_goods, code and name
/// without trailing blanks), in no defined order; a row without that member, or whose bill has no
/// goods that v_goods knows, gets []. One query per row, each under `timeout_seconds` (0: the
/// handle's own). Throws zucommon::util::Error for a source name that is not a plain object name
/// and DbError.
void GoodsPreview(common::dbutil::Session& db, const GoodsPreviewSource& source,
                  zucommon::util::JsonArray& rows, int timeout_seconds = 0, std::string_view id_key = "id");

}  // namespace services
