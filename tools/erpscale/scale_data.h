#pragma once

// A deterministic data set of the stand-in ERP at the size of a real site, for benchmarks: the
// dictionaries, goods with colours and size classes, customers and shops, warehouses, stock of
// the warehouses and the shops, sale outbound bills with their lines and size cells, suppliers,
// the further wholesale, purchase and shop purchase bills (`kind_bills` of each kind, lines and
// size cells as the sale outbound bills have them; the customer returns' lines also where the
// newer ERP generations keep them as received), the accounting rows with which the server's audit
// books the audited sales, distributions and customer returns on their customers, so that a
// customer's statement closes at its running debt, un-audit applications, retail sale bills of
// the shops with their lines, cells and payments, and a user with roles, brand rights and every
// supplier, warehouse and customer. The same size always gives the same rows. The script is
// set-based (each table filled by one insert from a numbers expression), so 50,000 goods load in
// one statement per table, and it first deletes what an earlier run of it left (its keys all
// start with "Z"), so a database can be reloaded at another size.

#include <string>

namespace erpscale {

struct ScaleSize {
    int goods = 5000;
    int colours_per_goods = 3;  // of the 20 colours
    int customers = 500;        // the first `shops` of them are the company's own shops
    int shops = 20;
    int warehouses = 10;
    int bill_lines = 50000;  // sale outbound lines, `lines_per_bill` to a bill
    int lines_per_bill = 10;
    int suppliers = 50;
    // Of each further kind: purchase orders, purchase receipts and returns, sale orders,
    // distribution bills, customer returns, shop purchase receipts and returns (the last two only
    // with shops); `lines_per_bill` lines each.
    int kind_bills = 500;
    int unaudit_applies = 200;
    int retail_lines = 10000;  // retail sale lines of the shops, `retail_lines_per_bill` to a bill
    int retail_lines_per_bill = 3;
};

/// The sizes benchmarks name: "tiny" (40 goods, 200 lines, 8 bills of each further kind, 60
/// retail lines: for CI), "5k" (5,000 goods, 50,000 lines, 500 bills of each further kind, 10,000
/// retail lines), "50k" (50,000 goods, 500,000 lines, 5,000 bills of each further kind, 100,000
/// retail lines). Throws std::invalid_argument for others.
ScaleSize NamedSize(const std::string& name);

/// The user the data set grants: rights on 9 of its 10 brands (nine goods in ten are visible)
/// and a role holding every goods rule.
inline constexpr const char* kScaleUser = "ZU1";

/// The T-SQL that loads `size` into a database holding the stand-in ERP and the installer's
/// objects in `app_schema`: batches separated by lines holding only GO.
std::string ScaleDataSql(const ScaleSize& size, const std::string& app_schema);

}  // namespace erpscale
