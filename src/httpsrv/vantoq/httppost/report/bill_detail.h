#pragma once

// The colour x size detail of one bill of a bill list (wholesale sales and customer returns,
// purchase receipts and returns): its header, its goods lines with their goods from v_goods and each
// line's own cells. A bill kind is one BillTables value; a bill the list would not show the user
// answers like an unknown one.

#include <string>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/color_size_cells.h"

namespace httpsrv::vantoq::httppost::report {

/// The other side of a bill kind: the customer of a sale, the supplier of a purchase. Every member
/// is code-made, never a request value.
struct BillParty {
    std::string key;     // stem of the document's keys: "customer" gives customer_id … customer_group
    std::string table;   // "dbo.Customer"
    std::string column;  // the number column of the bill and of the table: "Customer_ID"
    std::string name;    // the name over the party alias p: "p.Customer_Na"
    std::string rights;  // the user's rights table over `column`: "dbo.RightCust"
};

struct BillTables {
    std::string head;   // the bill table: "dbo.Delivery"
    std::string bill;   // the bill number column of the header and the lines: "DeliveryID"
    std::string date;   // the bill date: "Delivery_Date"
    std::string price;  // the line price of every amount: "UnitPrice"
    services::ColorSizeSource cells;
    BillParty party;
    std::string kind;  // the bill kind's terms over the header a (" and a.[Type] = 1"), or ""
};

/// The wholesale customer of a sale or return bill, named by custom.customer_abbrev_as_name.
BillParty CustomerParty();
/// The supplier of a purchase bill.
BillParty SupplierParty();

/// The detail reply of the bill that the body's `id` (blanks at both ends removed) names: {} for a
/// number of no bill of `t`'s kind, a bill without lines, or one outside the user's warehouse and
/// party rights.
Reply BillDetail(Request& r, const BillTables& t);

}  // namespace httpsrv::vantoq::httppost::report
