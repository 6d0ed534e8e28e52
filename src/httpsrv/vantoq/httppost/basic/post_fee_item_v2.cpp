/*
 * Answers a picker request for fee items from one of two constant descriptions, the fee dictionary
 * or the items found on charges. The handler holds no logic: it passes the request and the
 * dictionary description to QuerySome. That description points to the other one and names the
 * request parameter and value that select it, so a new choice is made in the data and not in the
 * handler.
 */
#include "httpsrv/vantoq/httppost/basic/post_fee_item_v2.h"

#include "httpsrv/vantoq/query_some.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

// The fee items that the shops' fee bills use, each once (for=shop_fee).
const httpbase::PickerDef kShopFeeItems{.table = "dbo.ChargesEx",
                                        .fields = {{"id", "item"}, {"name", "item"}},
                                        .default_keyword_fields = {"id"},
                                        .default_query_fields = {"id", "name"},
                                        .group_by = "item",
                                        .default_order = "item",
                                        .extra_condition = "item is not null and item <> ''"};

// Without for=shop_fee the dictionary table is the source. Only the address of kShopFeeItems is
// kept here, so that description must be defined first and live as long as this one. Both offer id
// and name from a single column, so the item text is its own key.
const httpbase::PickerDef kFeeItemSome{.table = "dbo.DictFeeItem",
                                       .fields = {{"id", "FeeItem"}, {"name", "FeeItem"}},
                                       .default_keyword_fields = {"id"},
                                       .default_query_fields = {"id", "name"},
                                       .default_order = "FeeItem",
                                       .choice_param = "for",
                                       .choice_value = "shop_fee",
                                       .chosen = &kShopFeeItems};

}  // namespace

Reply FeeItemSome(Request& r) {
    return QuerySome(r, kFeeItemSome);
}

}  // namespace httpsrv::vantoq::httppost::basic
