#pragma once

// The price at which a customer last received a goods on a posted outbound bill (Delivery of
// Type 1 or 2). With custom.use_same_parent_customer_last_out_price on, the bills of every
// customer settling under the same account customer count too. Every function throws the
// database's error unchanged (common::dbutil::DbError).

#include <string>
#include <string_view>
#include <vector>

namespace common::dbutil {
class Session;
class Value;
}  // namespace common::dbutil

namespace services {

struct LastOutboundPrice {
    std::string bill_date;            // yyyy-mm-dd; "" when no bill counts
    std::string bill_id;              // DeliveryID; ""
    std::string account_customer_id;  // the customer's AccountCustomer_ID without trailing blanks
    std::string customer_id;          // the bill's Customer_ID without trailing blanks; ""
    double price = 0;                 // UnitPrice of the bill's first line of the goods; 0
};

/// MorvayGetLastOutboundPrice: the latest counted bill of the goods (by day; on a tied day the
/// larger bill id), leaving out `excluded_bill_id` (the bill being edited; "" leaves out nothing).
LastOutboundPrice MorvayGetLastOutboundPrice(common::dbutil::Session& db, std::string_view customer_id,
                                             std::string_view goods_no, std::string_view excluded_bill_id);

/// MorvayLastOutboundPriceTable: a new work table "##<32 hex digits>" with, per goods of
/// `goods_table` that has a counted bill, every line of that goods on its latest bill: bill_id,
/// bill_date, customer_id, goods_id, price, accountCustomerID, useSameParentCustomerLastOutPrice.
/// `goods_table` is a table name or a parenthesised subquery of the caller's own with a Goods_No
/// column, whose `?` values come in `goods_args`. Returns the table's name; the caller reads it
/// on the same connection (pass the transaction) and drops it. Throws zucommon::util::Error for a
/// goods table of another form.
std::string MorvayLastOutboundPriceTable(common::dbutil::Session& db, std::string_view customer_id,
                                         std::string_view goods_table,
                                         const std::vector<common::dbutil::Value>& goods_args = {});

}  // namespace services
