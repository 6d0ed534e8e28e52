/*
 * Translates a page's table names and price expressions into the form the shared bill reader
 * takes, then hands back its lines and size groups.
 */
#include "httpsrv/openapi/bill_goods.h"

#include "common/config/config.h"
#include "services/bill_read.h"

namespace httpsrv::openapi {

PageGoods ReadPageGoods(common::dbutil::Db& db, const PageGoodsTables& t, std::string_view bill_id,
                        std::string_view price_expr, std::string_view unit_price_expr) {
    services::BillReadTables tables{.goods_table = t.goods,
                                    .detail_table = t.detail,
                                    .bill_id_column = t.bill_id,
                                    .goods_key_column = t.line_key,
                                    .price_column = "UnitPrice",
                                    .price_expr = price_expr,
                                    .unit_price_expr = unit_price_expr,
                                    .avatar_ts = common::config::ReadConfig().custom.avatar_url_add_ts};
    services::BillGoods goods = services::ReadBillGoods(db, tables, bill_id, "unit_price");
    PageGoods out;
    out.detail = std::move(goods.detail);
    // Without lines `sizes` keeps its default null, whatever the reader returned, and callers can
    // tell an empty bill by it.
    if (!out.detail.empty()) out.sizes = std::move(goods.sizes);
    return out;
}

}  // namespace httpsrv::openapi
