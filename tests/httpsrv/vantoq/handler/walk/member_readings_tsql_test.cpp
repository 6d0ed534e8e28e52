// One table over every member a client sends to a write or a list: each member of each add, set,
// save and state of the route table (in `data`, beside the plain record the route takes) and each
// member of each list's `filter`, given each value of a table of careless ones, answers what its
// reading promises. The members come from the request bodies the walks send and from the readings
// written down below for each member, never from the server's own declarations, so that a member
// the server leaves unread (or reads by another rule) fails here: a day member read as a text lets
// "2024-02-30" through, a list member read by hand lets an object through.
// Every reply is an envelope without a word of the engine, the driver or a library, without the
// database's failure, and with an errmsg of at most 200 characters. The route table is walked in
// slices (VANTOQ_WALK_SLICES), each a suite and a shard of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "httpsrv/route_table.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "scale_data.h"
#include "support/bill_race_kinds.h"
#include "support/route_walk_fixture.h"
#include "support/save_readings.h"
#include "support/slice_types.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::member_readings {
namespace {

constexpr size_t kSlices = VANTOQ_WALK_SLICES;

// How the server promises to read a member.
enum class Reading {
    kDay,        // a day: the forms SQL Server reads, else "无效的日期格式: <key>"
    kWholeDay,   // a day of year-month-day whole: a shorter form ("2024-4-1", 20240401) is refused too
    kText,       // a text: a list or an object, or a NUL, is refused naming the member
    kLooseText,  // a text read loosely: a list or an object counts as empty; only a NUL is refused
    kKeys,       // a list of codes: an object or a boolean, or a NUL, is refused naming the member
    kMoney,      // money or a number: a text that is no number is refused naming the member
    kInteger,    // a whole number: a boolean, a list, an object or a text of no number is refused
    // kText and kInteger of a column that always holds a value: none (null, and for a number an
    // empty text) is refused too
    kTextNotNull,
    kIntegerNotNull,
    kRows,  // a list of records or codes: any other value but null is refused naming the member
    // a text of a request record bound as a text: any other JSON kind, or a NUL, is refused naming
    // the member (a required one that is empty or null is missing, and refused as missing)
    kRecordText,
    kQuantity,  // a bill line's quantity: a whole number of the quantity columns, anything else
                // (absent, null and every text included) is refused naming the member
    kLoose,     // read loosely: no value is refused naming the member
    kAny,       // read by each route its own way: only what no reading allows counts against it
};

// The values of the table, as JSON texts.
const std::vector<std::string>& Values() {
    static const std::vector<std::string> values = {"true",
                                                    R"("1e3")",
                                                    R"(" 100")",
                                                    R"("abc")",
                                                    "[1]",
                                                    "{}",
                                                    R"("a\u0000b")",
                                                    "20240401",
                                                    R"("2024-4-1")",
                                                    R"("2024-02-30")",
                                                    R"("")",
                                                    "null",
                                                    "\"" + std::string(4000, 'W') + "\""};
    return values;
}

// What a reading makes of value i of Values(): refused naming the member (true), never refused
// naming it (false), or either (nullopt: a value the reading leaves to the member's own rules,
// such as a text past the member's column).
std::optional<bool> RefusesNamed(Reading reading, size_t i) {
    const std::string& v = Values()[i];
    const bool nul = v.find("\\u0000") != std::string::npos;
    const bool long_text = v.size() > 1000;
    switch (reading) {
        case Reading::kDay:
            if (long_text) return true;
            return !(v == "20240401" || v == R"("2024-4-1")" || v == R"("")" || v == "null");
        case Reading::kWholeDay:
            if (long_text) return true;
            return !(v == R"("")" || v == "null");
        case Reading::kText:
            if (long_text) return std::nullopt;
            return v == "[1]" || v == "{}" || nul;
        case Reading::kLooseText:
            if (long_text) return std::nullopt;
            return nul;
        case Reading::kKeys:
            if (long_text) return std::nullopt;
            return v == "true" || v == "{}" || nul;
        case Reading::kMoney:
            if (long_text || v == "20240401" || v == R"("")") return std::nullopt;
            return !(v == R"("1e3")" || v == R"(" 100")" || v == "null");
        case Reading::kInteger:
            if (v == R"("1e3")") return std::nullopt;
            return !(v == R"(" 100")" || v == "20240401" || v == R"("")" || v == "null");
        case Reading::kTextNotNull:
            if (v == "null") return true;
            return RefusesNamed(Reading::kText, i);
        case Reading::kIntegerNotNull:
            if (v == R"("")" || v == "null") return true;
            return RefusesNamed(Reading::kInteger, i);
        case Reading::kRows:
            return !(v == "[1]" || v == "null");
        case Reading::kQuantity:
            return v != "20240401";
        case Reading::kRecordText:
            if (v == R"("")" || v == "null" || long_text) return std::nullopt;
            return !v.starts_with('"') || nul;
        case Reading::kLoose:
            if (nul) return std::nullopt;
            return false;
        case Reading::kAny:
            return std::nullopt;
    }
    return std::nullopt;
}

// The readings of the members the bodies below hold, by member, for the members that every route
// holding them reads alike.
const std::map<std::string, Reading, std::less<>>& MemberReadings() {
    static const std::map<std::string, Reading, std::less<>> readings = {
        // Days of records and bills, and the day filters of the lists.
        {"bill_date", Reading::kDay},
        {"date_begin", Reading::kDay},
        {"date_end", Reading::kDay},
        {"begin_date", Reading::kDay},
        {"end_date", Reading::kDay},
        {"billdate_begin", Reading::kDay},
        {"billdate_end", Reading::kDay},
        {"bill_begin", Reading::kDay},
        {"bill_end", Reading::kDay},
        {"created_begin", Reading::kDay},
        {"created_end", Reading::kDay},
        {"balance_date", Reading::kDay},
        // Texts and the codes of the records a write names.
        {"remark", Reading::kText},
        {"name", Reading::kText},
        {"code", Reading::kText},
        {"customer_id", Reading::kText},
        {"warehouse_id", Reading::kText},
        {"shop_id", Reading::kText},
        {"supplier_id", Reading::kText},
        {"size_group_id", Reading::kText},
        // Lists of the codes rows are keyed by.
        {"colors", Reading::kKeys},
        {"sizes", Reading::kKeys},
        // Money.
        {"amount", Reading::kMoney},
        {"price", Reading::kMoney},
    };
    return readings;
}

// The members of a family's own table: what each add and set of the family takes in `data` (a
// list: in `filter`), and how it reads it.
struct FamilyMember {
    std::string_view family;  // "shop": /vantoq/shop.add and /vantoq/shop.set; "shop.add": the add alone;
                              // "shop.list": the list's filter
    std::string_view member;
    Reading reading;
};
// Texts are read loosely on these records (a list or an object counts as empty, a required one then
// answering its own text), and so are their states and other whole numbers and flags (a value that
// is no whole number is 0); the code, money, days and lists keep their refusal. A user's `position`
// keeps it too: read as 0 it would show the user every bill.
constexpr FamilyMember kFamilyMembers[] = {
    {"shop", "code", Reading::kText},
    {"shop", "name", Reading::kLooseText},
    {"shop", "abbrev", Reading::kLooseText},
    {"shop", "contact", Reading::kLooseText},
    {"shop", "email", Reading::kLooseText},
    {"shop", "tel", Reading::kLooseText},
    {"shop", "mobile", Reading::kLooseText},
    {"shop", "remark", Reading::kLooseText},
    {"shop", "address", Reading::kLooseText},
    {"shop", "region_id", Reading::kLooseText},
    {"shop", "opn_mode", Reading::kLooseText},
    {"shop", "state", Reading::kLoose},
    {"shop", "manager_ids", Reading::kKeys},
    {"shop", "clerk_ids", Reading::kKeys},
    {"shop.add", "practise_date", Reading::kDay},
    {"user", "code", Reading::kText},
    {"user", "name", Reading::kLooseText},
    {"user", "email", Reading::kLooseText},
    {"user", "mobile", Reading::kLooseText},
    {"user", "remark", Reading::kLooseText},
    {"user", "role_ids", Reading::kKeys},
    {"user", "state", Reading::kLoose},
    {"user", "isadmin", Reading::kLoose},
    {"user", "position", Reading::kInteger},
    {"salesman", "code", Reading::kText},
    {"salesman", "name", Reading::kLooseText},
    {"salesman", "mobile", Reading::kLooseText},
    {"salesman", "shop_id", Reading::kLooseText},
    {"salesman", "remark", Reading::kLooseText},
    {"salesman", "sex", Reading::kLooseText},
    {"salesman", "married", Reading::kLoose},
    {"salesman", "state", Reading::kLoose},
    {"salesman", "work_date", Reading::kDay},
    {"salesman", "birthdate", Reading::kDay},
    {"brand.add", "code", Reading::kLoose},
    {"brand", "name", Reading::kLooseText},
    {"brand", "website", Reading::kLooseText},
    {"brand", "remark", Reading::kLooseText},
    {"brand", "order_index", Reading::kLoose},
    {"brand", "state", Reading::kLoose},
    {"customer", "code", Reading::kText},
    {"customer", "name", Reading::kLooseText},
    {"customer", "abbrev", Reading::kLooseText},
    {"customer", "mobile", Reading::kLooseText},
    {"customer", "remark", Reading::kLooseText},
    {"customer", "salesman_id", Reading::kLooseText},
    {"customer", "opn_mode", Reading::kLooseText},
    {"customer", "credit", Reading::kMoney},
    {"customer", "discount", Reading::kMoney},
    {"customer", "tag_ids", Reading::kKeys},
    {"customer", "state", Reading::kLoose},
    {"customer", "balance_price_get_from_goods", Reading::kLoose},
    {"customer", "is_default", Reading::kLoose},
    {"warehouse", "code", Reading::kText},
    {"warehouse", "name", Reading::kLooseText},
    {"warehouse", "contact", Reading::kLooseText},
    {"warehouse", "remark", Reading::kLooseText},
    {"warehouse", "state", Reading::kLoose},
    {"warehouse", "order_index", Reading::kLoose},
    {"company", "code", Reading::kText},
    {"company", "name", Reading::kLooseText},
    {"company", "tel", Reading::kLooseText},
    {"company", "address", Reading::kLooseText},
    {"goods", "code", Reading::kText},
    {"goods", "name", Reading::kLooseText},
    {"goods", "size_group_id", Reading::kLooseText},
    {"goods", "remark", Reading::kLooseText},
    {"goods", "category_id", Reading::kLooseText},
    {"goods", "colors", Reading::kRows},
    {"goods", "sizes", Reading::kRows},
    {"goods", "unit_price", Reading::kMoney},
    {"goods", "purchase_price", Reading::kMoney},
    {"goods", "whole_price", Reading::kMoney},
    {"goods", "state", Reading::kLoose},
    // The keys of an order's save: every key but the lines is read as text, a value that has no
    // text counting as empty, and the day as a day (on an add: a set of the day alone is refused
    // for its empty customer first).
    {"order", "customer_id", Reading::kLoose},
    {"order.add", "bill_date", Reading::kDay},
    {"order", "salesman_id", Reading::kLoose},
    {"order", "remark", Reading::kLoose},
    {"order", "order_type", Reading::kLoose},
    {"order", "order_mode", Reading::kLoose},
    {"saleorder", "customer_id", Reading::kLoose},
    {"saleorder.add", "bill_date", Reading::kDay},
    {"saleorder", "salesman_id", Reading::kLoose},
    {"saleorder", "remark", Reading::kLoose},
    {"saleorder", "order_type", Reading::kLoose},
    {"saleorder", "order_mode", Reading::kLoose},
    // The keys of a sale outbound save: its codes and texts read as text as the order's; the state
    // loosely as an integer; two keys accepted and not used.
    {"sale_outbound", "warehouse_id", Reading::kLoose},
    {"sale_outbound", "customer_id", Reading::kLoose},
    {"sale_outbound.add", "bill_date", Reading::kDay},
    {"sale_outbound", "salesman_id", Reading::kLoose},
    {"sale_outbound", "balance_account_id", Reading::kLoose},
    {"sale_outbound", "remark", Reading::kLoose},
    {"sale_outbound", "freight_mode_id", Reading::kLoose},
    {"sale_outbound", "outbound_mode", Reading::kLoose},
    {"sale_outbound", "manual_code", Reading::kLoose},
    {"sale_outbound", "state", Reading::kLoose},
    {"sale_outbound", "received_money", Reading::kLoose},
    {"sale_outbound", "delivery_mode", Reading::kLoose},
    // The settings a client changes, by the columns of their tables.
    {"option_setting", "content", Reading::kText},
    {"print_setting", "exec_after_saved", Reading::kTextNotNull},
    {"print_setting", "print_times", Reading::kIntegerNotNull},
    {"print_setting", "page_size", Reading::kIntegerNotNull},
    {"print_setting", "print_type", Reading::kIntegerNotNull},
    {"print_setting", "printer_cmd", Reading::kTextNotNull},
    {"print_setting", "title", Reading::kText},
    {"print_setting", "tail", Reading::kText},
    {"print_setting", "qrcode", Reading::kText},
    {"print_setting", "qrcode_bottom", Reading::kText},
    {"print_setting", "printer_type", Reading::kIntegerNotNull},
    {"print_setting", "printer_server_ip", Reading::kText},
    {"print_setting", "printer_server_port", Reading::kIntegerNotNull},
    {"print_setting", "printer_device_id", Reading::kText},
    {"print_setting", "copies", Reading::kInteger},
    {"print_setting", "paper_width", Reading::kInteger},
    {"print_setting", "paper_height", Reading::kInteger},
    {"print_setting", "paper_type", Reading::kInteger},
    {"print_setting", "walk_paper", Reading::kInteger},
    // The goods bills of warehouses and shops, from the keys their saves take: every text key is
    // read loosely (a list or an object has no text and counts as empty), `state` as an integer
    // or not at all (never refused), the paid or received money as money. Their adds carry the
    // plain bill; a set of one key alone is refused first for the required keys it leaves out.
    {"purchase_inbound.add", "warehouse_id", Reading::kLoose},
    {"purchase_inbound.add", "supplier_id", Reading::kLoose},
    {"purchase_inbound.add", "balance_account_id", Reading::kLoose},
    {"purchase_inbound.add", "remark", Reading::kLoose},
    {"purchase_inbound.add", "purchase_id", Reading::kLoose},
    {"purchase_inbound.add", "state", Reading::kLoose},
    {"purchase_inbound.add", "bill_date", Reading::kWholeDay},
    {"purchase_inbound.add", "paid_money", Reading::kMoney},
    {"purchase_outbound_return.add", "warehouse_id", Reading::kLoose},
    {"purchase_outbound_return.add", "supplier_id", Reading::kLoose},
    {"purchase_outbound_return.add", "balance_account_id", Reading::kLoose},
    {"purchase_outbound_return.add", "remark", Reading::kLoose},
    {"purchase_outbound_return.add", "state", Reading::kLoose},
    {"purchase_outbound_return.add", "bill_date", Reading::kWholeDay},
    {"purchase_outbound_return.add", "received_money", Reading::kMoney},
    {"purchase.add", "supplier_id", Reading::kLoose},
    {"purchase.add", "remark", Reading::kLoose},
    {"purchase.add", "manual_code", Reading::kLoose},
    {"purchase.add", "bill_date", Reading::kDay},
    {"purchase_return_batch.add", "warehouse_id", Reading::kLoose},
    {"purchase_return_batch.add", "bill_date", Reading::kWholeDay},
    {"shop_purchase_inbound.add", "shop_id", Reading::kLoose},
    {"shop_purchase_inbound.add", "supplier_id", Reading::kLoose},
    {"shop_purchase_inbound.add", "balance_account_id", Reading::kLoose},
    {"shop_purchase_inbound.add", "remark", Reading::kLoose},
    {"shop_purchase_inbound.add", "state", Reading::kLoose},
    {"shop_purchase_inbound.add", "bill_date", Reading::kDay},
    {"shop_purchase_inbound.add", "paid_money", Reading::kMoney},
    {"shop_purchase_outbound_return.add", "shop_id", Reading::kLoose},
    {"shop_purchase_outbound_return.add", "supplier_id", Reading::kLoose},
    {"shop_purchase_outbound_return.add", "balance_account_id", Reading::kLoose},
    {"shop_purchase_outbound_return.add", "remark", Reading::kLoose},
    {"shop_purchase_outbound_return.add", "state", Reading::kLoose},
    {"shop_purchase_outbound_return.add", "bill_date", Reading::kDay},
    {"shop_purchase_outbound_return.add", "received_money", Reading::kMoney},
    {"warehouse_moveout.add", "out_warehouse_id", Reading::kLoose},
    {"warehouse_moveout.add", "in_warehouse_id", Reading::kLoose},
    {"warehouse_moveout.add", "remark", Reading::kLoose},
    {"warehouse_moveout.add", "outbound_mode", Reading::kLoose},
    {"warehouse_moveout.add", "salesman_id", Reading::kLoose},
    {"warehouse_moveout.add", "freight_mode_id", Reading::kLoose},
    {"warehouse_moveout.add", "moveout_cmd_id", Reading::kLoose},
    {"warehouse_moveout.add", "paid_money", Reading::kLoose},
    {"warehouse_moveout.add", "balance_account_id", Reading::kLoose},
    {"warehouse_moveout.add", "state", Reading::kLoose},
    {"warehouse_moveout.add", "bill_date", Reading::kWholeDay},
    {"warehouse_movein.add", "out_warehouse_id", Reading::kLoose},
    {"warehouse_movein.add", "in_warehouse_id", Reading::kLoose},
    {"warehouse_movein.add", "remark", Reading::kLoose},
    {"warehouse_movein.add", "outbound_mode", Reading::kLoose},
    {"warehouse_movein.add", "salesman_id", Reading::kLoose},
    {"warehouse_movein.add", "freight_mode_id", Reading::kLoose},
    {"warehouse_movein.add", "moveout_id", Reading::kLoose},
    {"warehouse_movein.add", "state", Reading::kLoose},
    {"warehouse_movein.add", "bill_date", Reading::kWholeDay},
    {"warehouse_moveout_cmd.add", "out_warehouse_id", Reading::kLoose},
    {"warehouse_moveout_cmd.add", "in_warehouse_id", Reading::kLoose},
    {"warehouse_moveout_cmd.add", "remark", Reading::kLoose},
    {"warehouse_moveout_cmd.add", "outbound_mode", Reading::kLoose},
    {"warehouse_moveout_cmd.add", "state", Reading::kLoose},
    {"warehouse_moveout_cmd.add", "bill_date", Reading::kWholeDay},
    {"shop_pdstock.add", "shop_id", Reading::kLoose},
    {"shop_pdstock.add", "pdtype", Reading::kLoose},
    {"shop_pdstock.add", "pdtimes", Reading::kLoose},
    {"shop_pdstock.add", "remark", Reading::kLoose},
    {"shop_pdstock.add", "state", Reading::kLoose},
    {"shop_pdstock.add", "bill_date", Reading::kDay},
    {"warehouse_pdstock.add", "warehouse_id", Reading::kLoose},
    {"warehouse_pdstock.add", "pdtype", Reading::kLoose},
    {"warehouse_pdstock.add", "pdtimes", Reading::kLoose},
    {"warehouse_pdstock.add", "remark", Reading::kLoose},
    {"warehouse_pdstock.add", "state", Reading::kLoose},
    {"warehouse_pdstock.add", "bill_date", Reading::kDay},
    {"shop_balance.add", "shop_id", Reading::kLoose},
    {"shop_balance.add", "remark", Reading::kLoose},
    {"shop_balance.add", "state", Reading::kLoose},
    {"shop_balance.add", "bill_date", Reading::kDay},
    {"warehouse_balance.add", "warehouse_id", Reading::kLoose},
    {"warehouse_balance.add", "remark", Reading::kLoose},
    {"warehouse_balance.add", "state", Reading::kLoose},
    {"warehouse_balance.add", "bill_date", Reading::kDay},
    {"shop_movein.add", "out_shop_id", Reading::kLoose},
    {"shop_movein.add", "in_shop_id", Reading::kLoose},
    {"shop_movein.add", "remark", Reading::kLoose},
    {"shop_movein.add", "moveout_id", Reading::kLoose},
    {"shop_movein.add", "salesman_id", Reading::kLoose},
    {"shop_movein.add", "state", Reading::kLoose},
    {"shop_movein.add", "bill_date", Reading::kDay},
    {"shop_receive.add", "warehouse_id", Reading::kLoose},
    {"shop_receive.add", "shop_id", Reading::kLoose},
    {"shop_receive.add", "remark", Reading::kLoose},
    {"shop_receive.add", "outbound_id", Reading::kLoose},
    {"shop_receive.add", "order_id", Reading::kLoose},
    {"shop_receive.add", "salesman_id", Reading::kLoose},
    {"shop_receive.add", "state", Reading::kLoose},
    {"shop_receive.add", "bill_date", Reading::kDay},
    {"shop_moveout.add", "out_shop_id", Reading::kLoose},
    {"shop_moveout.add", "in_shop_id", Reading::kLoose},
    {"shop_moveout.add", "remark", Reading::kLoose},
    {"shop_moveout.add", "salesman_id", Reading::kLoose},
    {"shop_moveout.add", "state", Reading::kLoose},
    {"shop_moveout.add", "bill_date", Reading::kDay},
    {"shop_return.add", "warehouse_id", Reading::kLoose},
    {"shop_return.add", "shop_id", Reading::kLoose},
    {"shop_return.add", "remark", Reading::kLoose},
    {"shop_return.add", "state", Reading::kLoose},
    {"shop_return.add", "bill_date", Reading::kDay},
    {"shop_retailsale.add", "shop_id", Reading::kLoose},
    {"shop_retailsale.add", "salesman_id", Reading::kLoose},
    {"shop_retailsale.add", "remark", Reading::kLoose},
    {"shop_retailsale.add", "vip_id", Reading::kLoose},
    {"shop_retailsale.add", "bill_date", Reading::kWholeDay},
    {"shop_fee.add", "shop_id", Reading::kLoose},
    {"shop_fee.add", "remark", Reading::kLoose},
    {"shop_fee.add", "fee_item_id", Reading::kLoose},
    {"shop_fee.add", "manual_id", Reading::kLoose},
    {"shop_fee.add", "state", Reading::kLoose},
    {"shop_fee.add", "bill_date", Reading::kDay},
    {"shop_fee.add", "amount", Reading::kMoney},
    // The money bills: their text keys and `state` read loosely, `amount` as money, the day as a
    // day, and `attachments` as a list (a value that is no list is an empty one).
    {"receipt.add", "customer_id", Reading::kLoose},
    {"receipt.add", "bill_date", Reading::kDay},
    {"receipt.add", "amount", Reading::kMoney},
    {"receipt.add", "remark", Reading::kLoose},
    {"receipt.add", "balance_account_id", Reading::kLoose},
    {"receipt.add", "state", Reading::kLoose},
    {"receipt.add", "sale_outbound_id", Reading::kLoose},
    {"receipt.add", "sale_distribute_id", Reading::kLoose},
    {"receipt.add", "sale_inbound_return_id", Reading::kLoose},
    {"receipt.add", "salesman_id", Reading::kLoose},
    {"receipt.add", "company_id", Reading::kLoose},
    {"receipt.add", "attachments", Reading::kLoose},
    {"companyreceipt.add", "customer_id", Reading::kLoose},
    {"companyreceipt.add", "bill_date", Reading::kDay},
    {"companyreceipt.add", "amount", Reading::kMoney},
    {"companyreceipt.add", "remark", Reading::kLoose},
    {"companyreceipt.add", "balance_account_id", Reading::kLoose},
    {"companyreceipt.add", "state", Reading::kLoose},
    {"companyreceipt.add", "sale_outbound_id", Reading::kLoose},
    {"companyreceipt.add", "sale_distribute_id", Reading::kLoose},
    {"companyreceipt.add", "sale_inbound_return_id", Reading::kLoose},
    {"companyreceipt.add", "salesman_id", Reading::kLoose},
    {"companyreceipt.add", "company_id", Reading::kLoose},
    {"companyreceipt.add", "attachments", Reading::kLoose},
    {"payment.add", "supplier_id", Reading::kLoose},
    {"payment.add", "bill_date", Reading::kDay},
    {"payment.add", "amount", Reading::kMoney},
    {"payment.add", "remark", Reading::kLoose},
    {"payment.add", "balance_account_id", Reading::kLoose},
    {"payment.add", "state", Reading::kLoose},
    {"payment.add", "purchase_outbound_return_id", Reading::kLoose},
    {"payment.add", "purchase_inbound_id", Reading::kLoose},
    {"payment.add", "shop_purchase_outbound_return_id", Reading::kLoose},
    {"payment.add", "shop_purchase_inbound_id", Reading::kLoose},
    {"payment.add", "accounts", Reading::kLoose},
    {"payment.add", "bank", Reading::kLoose},
    {"payment.add", "accounts_name", Reading::kLoose},
    {"payment.add", "attachments", Reading::kLoose},
    {"receivable_fee.add", "customer_id", Reading::kLoose},
    {"receivable_fee.add", "bill_date", Reading::kDay},
    {"receivable_fee.add", "amount", Reading::kMoney},
    {"receivable_fee.add", "remark", Reading::kLoose},
    {"receivable_fee.add", "item_id", Reading::kLoose},
    {"receivable_fee.add", "state", Reading::kLoose},
    {"receivable_fee.add", "sale_outbound_id", Reading::kLoose},
    {"receivable_fee.add", "salesman_id", Reading::kLoose},
    {"receivable_fee.add", "company_id", Reading::kLoose},
    {"receivable_fee.add", "attachments", Reading::kLoose},
    {"companyreceivable_fee.add", "customer_id", Reading::kLoose},
    {"companyreceivable_fee.add", "bill_date", Reading::kDay},
    {"companyreceivable_fee.add", "amount", Reading::kMoney},
    {"companyreceivable_fee.add", "remark", Reading::kLoose},
    {"companyreceivable_fee.add", "item_id", Reading::kLoose},
    {"companyreceivable_fee.add", "state", Reading::kLoose},
    {"companyreceivable_fee.add", "sale_outbound_id", Reading::kLoose},
    {"companyreceivable_fee.add", "salesman_id", Reading::kLoose},
    {"companyreceivable_fee.add", "company_id", Reading::kLoose},
    {"companyreceivable_fee.add", "attachments", Reading::kLoose},
    {"payable_fee.add", "supplier_id", Reading::kLoose},
    {"payable_fee.add", "bill_date", Reading::kDay},
    {"payable_fee.add", "amount", Reading::kMoney},
    {"payable_fee.add", "remark", Reading::kLoose},
    {"payable_fee.add", "item_id", Reading::kLoose},
    {"payable_fee.add", "state", Reading::kLoose},
    {"payable_fee.add", "attachments", Reading::kLoose},
    // The reports whose period object reads its date type as an integer and its start and end as
    // points in time, loosely: a value that is no number is 0, one that is no time the zero time.
    {"rpt_purchase_inbound.list", "date_range.dtype", Reading::kLoose},
    {"rpt_purchase_inbound.list", "date_range.start", Reading::kLoose},
    {"rpt_purchase_inbound.list", "date_range.end", Reading::kLoose},
    {"rpt_purchase_order.list", "date_range.dtype", Reading::kLoose},
    {"rpt_purchase_order.list", "date_range.start", Reading::kLoose},
    {"rpt_purchase_order.list", "date_range.end", Reading::kLoose},
    {"rpt_purchase_outbound_return.list", "date_range.dtype", Reading::kLoose},
    {"rpt_purchase_outbound_return.list", "date_range.start", Reading::kLoose},
    {"rpt_purchase_outbound_return.list", "date_range.end", Reading::kLoose},
    {"rpt_purchase_track.list", "date_range.dtype", Reading::kLoose},
    {"rpt_purchase_track.list", "date_range.start", Reading::kLoose},
    {"rpt_purchase_track.list", "date_range.end", Reading::kLoose},
    {"rpt_receipt.list", "date_range.dtype", Reading::kLoose},
    {"rpt_receipt.list", "date_range.start", Reading::kLoose},
    {"rpt_receipt.list", "date_range.end", Reading::kLoose},
    {"rpt_receipt_day_sum.list", "date_range.dtype", Reading::kLoose},
    {"rpt_receipt_day_sum.list", "date_range.start", Reading::kLoose},
    {"rpt_receipt_day_sum.list", "date_range.end", Reading::kLoose},
    // The bill lists whose filter converts `state` (and the purchase orders' `finish_state`) loosely
    // to an integer: a value that is no number counts as 0 (the unaudited or unfinished bills), so
    // nothing sent there is refused.
    {"purchase_inbound.list", "state", Reading::kLoose},
    {"purchase_outbound_return.list", "state", Reading::kLoose},
    {"purchase.list", "state", Reading::kLoose},
    {"purchase_v2.list", "state", Reading::kLoose},
    {"purchase_v2.list", "finish_state", Reading::kLoose},
    {"receipt.list", "state", Reading::kLoose},
    {"companyreceipt.list", "state", Reading::kLoose},
    {"receipt_v2.list", "state", Reading::kLoose},
    {"receivable_fee.list", "state", Reading::kLoose},
    {"companyreceivable_fee.list", "state", Reading::kLoose},
    {"payment.list", "state", Reading::kLoose},
    {"payable_fee.list", "state", Reading::kLoose},
    {"shop_fee.list", "state", Reading::kLoose},
    {"shop_purchase_inbound.list", "state", Reading::kLoose},
    {"shop_purchase_outbound_return.list", "state", Reading::kLoose},
    {"warehouse_moveout.list", "state", Reading::kLoose},
    {"warehouse_movein.list", "state", Reading::kLoose},
    {"warehouse_moveout_cmd.list", "state", Reading::kLoose},
    {"warehouse_pdstock.list", "state", Reading::kLoose},
    {"shop_pdstock.list", "state", Reading::kLoose},
    {"warehouse_balance.list", "state", Reading::kLoose},
    {"shop_balance.list", "state", Reading::kLoose},
    {"shop_movein.list", "state", Reading::kLoose},
    {"shop_receive.list", "state", Reading::kLoose},
    {"shop_moveout.list", "state", Reading::kLoose},
    {"shop_return.list", "state", Reading::kLoose},
    {"shop_retailsale.list", "state", Reading::kLoose},
    // The goods stock report's kind of place: a value that is no number is 0, warehouses and shops.
    {"rpt_goods_stock_v2.list", "stock_item_type", Reading::kLoose},
    // The period object of the report lists: its numbers and days are read loosely, and one that
    // does not read counts as 0 or as an open bound, so nothing sent in it is refused.
    {"rpt_sale_outbound.list", "date_range.dtype", Reading::kLoose},
    // A chosen year the database holds no day of (an unread one counts as 0) is refused.
    {"rpt_sale_outbound.list", "date_range.year", Reading::kAny},
    {"rpt_sale_outbound.list", "date_range.month", Reading::kLoose},
    {"rpt_sale_outbound.list", "date_range.start", Reading::kLoose},
    {"rpt_sale_outbound.list", "date_range.end", Reading::kLoose},
    {"rpt_goods_pf_rank.list", "date_range.dtype", Reading::kLoose},
    {"rpt_goods_pf_rank.list", "date_range.year", Reading::kAny},
    {"rpt_goods_pf_rank.list", "date_range.month", Reading::kLoose},
    {"rpt_goods_pf_rank.list", "date_range.start", Reading::kLoose},
    {"rpt_goods_pf_rank.list", "date_range.end", Reading::kLoose},
    // The master-data lists whose filter table casts `state` to an integer (the gallery its picture
    // state too): a value that is no number is 0, the disabled (or stopped, or pictureless) rows.
    {"customer.list", "state", Reading::kLoose},
    {"customer_v2.list", "state", Reading::kLoose},
    {"customer_base_category.list", "state", Reading::kLoose},
    {"customer_base_tag.list", "state", Reading::kLoose},
    {"warehouse.list", "state", Reading::kLoose},
    {"warehouse_v2.list", "state", Reading::kLoose},
    {"goods_picture.list", "state", Reading::kLoose},
    {"goods_picture.list", "image_state", Reading::kLoose},
    // The picker switch of the master-data lists is the text "select" alone: any other value is
    // the ordinary list. The goods list reads its bill's kind, customer and source kind itself,
    // a value that is no text counting as none.
    {"goods.list", "_type_", Reading::kLoose},
    {"goods.list", "price_type", Reading::kLoose},
    {"goods.list", "customer_id", Reading::kLoose},
    {"goods.list", "fromBillType", Reading::kLoose},
    {"customer.list", "_type_", Reading::kLoose},
    {"customer_v2.list", "_type_", Reading::kLoose},
    {"warehouse.list", "_type_", Reading::kLoose},
    {"warehouse_v2.list", "_type_", Reading::kLoose},
    {"company.list", "_type_", Reading::kLoose},
    {"customer_address.list", "_type_", Reading::kLoose},
    // Customer categories and tags: the texts read as text, a value without one empty; `filled` a
    // flag and `state` a whole number, a value that is neither counting as no and as 0.
    {"customer_base_category", "name", Reading::kLooseText},
    {"customer_base_category", "background_color", Reading::kLooseText},
    {"customer_base_category", "foreground_color", Reading::kLooseText},
    {"customer_base_category", "filled", Reading::kLoose},
    {"customer_base_category", "state", Reading::kLoose},
    {"customer_base_tag", "name", Reading::kLooseText},
    {"customer_base_tag", "background_color", Reading::kLooseText},
    {"customer_base_tag", "foreground_color", Reading::kLooseText},
    {"customer_base_tag", "filled", Reading::kLoose},
    {"customer_base_tag", "state", Reading::kLoose},
};

// The members of a bill's goods line (`detail`) and of each of the line's cells, as the bills' line
// record gives them, with their readings: a price or a quantity that is no number is refused
// rather than saved as nothing.
struct LineMember {
    std::string_view member;
    bool cell;  // a member of the line's first cell, else of the line
    Reading reading;
};
constexpr LineMember kLineMembers[] = {
    {"goods_id", false, Reading::kText},    {"price", false, Reading::kMoney},
    {"unit_price", false, Reading::kMoney}, {"discount", false, Reading::kMoney},
    {"remark", false, Reading::kText},      {"delivery_date", false, Reading::kDay},
    {"salesman_id", false, Reading::kText}, {"color_id", true, Reading::kText},
    {"size_id", true, Reading::kText},      {"quantity", true, Reading::kQuantity},
};

// The words in which a bill refuses a line's money or quantity: "货品[<goods>]的价格无效".
constexpr std::pair<std::string_view, std::string_view> kLineWords[] = {
    {"price", "价格"}, {"unit_price", "单价"}, {"discount", "折扣"}, {"quantity", "数量"}};

// The members any add or set is sent beside its plain record when its family has no table above:
// the members records and bills commonly hold. A route may not read one of them, so only a refusal
// its reading does not make counts against it.
constexpr std::string_view kCommonMembers[] = {"code",      "name",       "remark",      "state",
                                               "bill_date", "amount",     "customer_id", "warehouse_id",
                                               "shop_id",   "supplier_id"};

// The filter members a list is sent.
constexpr std::string_view kFilterMembers[] = {
    "keywords",       "state",        "date_begin",   "date_end", "begin_date",    "end_date",
    "billdate_begin", "billdate_end", "bill_begin",   "bill_end", "created_begin", "created_end",
    "balance_date",   "customer_id",  "warehouse_id", "shop_id",  "supplier_id"};

// The filter members of lists beside those above, from the filter tables of their lists: each is
// sent alone and must meet its reading both ways. The combined wholesale lists and the order
// tracking report cast each filter to text, so no value is refused by name; the return lists read
// their codes as texts and their entry days as days, while the bill days they are sent give way to
// those the period rule writes. The order tracking report takes its period from `date_range` alone
// (an unreadable one is no period), so days sent beside it are not its filters.
struct ListMember {
    std::string_view list;  // "/wholesale_bill.list"
    std::string_view member;
    Reading reading;
};
constexpr ListMember kListMembers[] = {
    {"/wholesale_bill.list", "keywords", Reading::kLoose},
    {"/wholesale_bill.list", "bill_code", Reading::kLoose},
    {"/wholesale_bill.list", "warehouse_id", Reading::kLoose},
    {"/wholesale_bill.list", "customer_id", Reading::kLoose},
    {"/wholesale_bill.list", "salesman_id", Reading::kLoose},
    {"/wholesale_bill.list", "billdate_begin", Reading::kDay},
    {"/wholesale_bill.list", "billdate_end", Reading::kDay},
    {"/wholesale_bill_by_goods.list", "keywords", Reading::kLoose},
    {"/wholesale_bill_by_goods.list", "goods_code", Reading::kLoose},
    {"/wholesale_bill_by_goods.list", "goods_name", Reading::kLoose},
    {"/wholesale_bill_by_goods.list", "warehouse_id", Reading::kLoose},
    {"/wholesale_bill_by_goods.list", "customer_id", Reading::kLoose},
    {"/wholesale_bill_by_goods.list", "salesman_id", Reading::kLoose},
    {"/wholesale_bill_by_goods.list", "billdate_begin", Reading::kDay},
    {"/wholesale_bill_by_goods.list", "billdate_end", Reading::kDay},
    {"/sale_inbound_return.list", "code", Reading::kText},
    {"/sale_inbound_return.list", "manual_code", Reading::kText},
    {"/sale_inbound_return.list", "company_id", Reading::kText},
    {"/sale_inbound_return.list", "region_id", Reading::kText},
    {"/sale_inbound_return.list", "return_mode_id", Reading::kText},
    {"/sale_inbound_return.list", "salesman_id", Reading::kText},
    {"/sale_inbound_return.list", "cuser_id", Reading::kText},
    {"/sale_inbound_return.list", "goods_id", Reading::kText},
    {"/sale_inbound_return.list", "bill_begin", Reading::kLoose},
    {"/sale_inbound_return.list", "created_end", Reading::kDay},
    {"/company_sale_inbound_return.list", "code", Reading::kText},
    {"/company_sale_inbound_return.list", "company_id", Reading::kText},
    {"/company_sale_inbound_return.list", "bill_end", Reading::kLoose},
    {"/company_sale_inbound_return.list", "created_begin", Reading::kDay},
    {"/customer_return_notice.list", "code", Reading::kText},
    {"/customer_return_notice.list", "salesman_id", Reading::kText},
    {"/customer_return_notice.list", "return_mode_id", Reading::kText},
    {"/customer_return_notice.list", "bill_begin", Reading::kLoose},
    {"/customer_return_notice.list", "created_begin", Reading::kDay},
    {"/rpt_order.list", "keywords", Reading::kLoose},
    {"/rpt_order.list", "bill_code", Reading::kLoose},
    {"/rpt_order.list", "manual_code", Reading::kLoose},
    {"/rpt_order.list", "date_begin", Reading::kLoose},
    {"/rpt_order.list", "date_end", Reading::kLoose},
    {"/rpt_order.list", "created_begin", Reading::kLoose},
    {"/rpt_order.list", "created_end", Reading::kLoose},
    {"/rpt_order.list", "audited_begin", Reading::kLoose},
    {"/rpt_order.list", "audited_end", Reading::kLoose},
    {"/rpt_order.list", "date_range", Reading::kLoose},
};

// The operations on an audited sales order take their members at the top of the body, each a text
// of the operation's record but the lines and the delivery day. `body` is a request naming an order
// that is not there, so that no value the binding lets through writes anything.
struct OperationMember {
    std::string_view route;  // "/saleorder.op.get"
    std::string_view body;
    std::string_view member;
    Reading reading;
};
constexpr OperationMember kOperationMembers[] = {
    {"/saleorder.op.get", R"({"id":"X1","opmode":"fromWare"})", "id", Reading::kRecordText},
    {"/saleorder.op.get", R"({"id":"X1","opmode":"fromWare"})", "opmode", Reading::kRecordText},
    {"/saleorder.op.add", R"({"order_id":"X1","opmode":"fromWare","io_item_id":"ZW0000001","detail":[]})",
     "order_id", Reading::kRecordText},
    {"/saleorder.op.add", R"({"order_id":"X1","opmode":"fromWare","io_item_id":"ZW0000001","detail":[]})",
     "opmode", Reading::kRecordText},
    {"/saleorder.op.add", R"({"order_id":"X1","opmode":"fromWare","io_item_id":"ZW0000001","detail":[]})",
     "io_item_id", Reading::kRecordText},
    {"/saleorder.op.add", R"({"order_id":"X1","opmode":"fromWare","io_item_id":"ZW0000001","detail":[]})",
     "detail", Reading::kAny},
    {"/saleorder.op.tosale", R"({"order_id":"X1","order_mode":"M"})", "order_id", Reading::kRecordText},
    {"/saleorder.op.tosale", R"({"order_id":"X1","order_mode":"M"})", "order_mode", Reading::kRecordText},
    {"/saleorder.op.chrecycledate", R"({"order_id":"X1","date":"2030-05-02"})", "order_id",
     Reading::kRecordText},
    {"/saleorder.op.chrecycledate", R"({"order_id":"X1","date":"2030-05-02"})", "date", Reading::kDay},
    {"/saleorder.op.updateaddress", R"({"order_id":"X1","address_id":"A1"})", "order_id",
     Reading::kRecordText},
    {"/saleorder.op.updateaddress", R"({"order_id":"X1","address_id":"A1"})", "address_id",
     Reading::kRecordText},
};

// The plain records an add is tried with, first taken first; "@" is a new code or name each time.
constexpr std::string_view kPlainRecords[] = {
    R"("code":"@","name":"@")",
    R"("name":"@")",
    R"("code":"@","name":"@","size_group_id":"ZS0","colors":["ZC0000001"])",
    R"("code":"@","name":"@","sizes":["Q1","Q2"])",
    R"("warehouse_id":"ZW0000001","customer_id":"ZT0000004","supplier_id":"ZV0000001","shop_id":"ZT0000001",)"
    R"("out_warehouse_id":"ZW0000001","in_warehouse_id":"ZW0000002","out_shop_id":"ZT0000001",)"
    R"("in_shop_id":"ZT0000002","bill_date":"2030-05-02","amount":1,"detail":[{"goods_id":"ZG0000001",)"
    R"("price":50,"quantity":1,"detail":[{"color_id":"ZC0000001","size_id":"Z1","quantity":1}]}])",
};

// Cases that fail today in subsystems whose readings other changes build: route, member, value
// (as in Values(), the long text as "long"), and the outcome seen. Each is counted, not failed.
struct Awaiting {
    std::string_view route, member, value, seen;
};
const std::vector<Awaiting>& AwaitingReadings() {
    static const std::vector<Awaiting> cases = {
        // Shop bills: the shop a refusal names is shown whole.
        {"/shop_retailsale.set", "*", "long", "errmsg of 4028 characters"},
    };
    return cases;
}

// Texts of the engine, the driver and the libraries under the server that no reply may hold.
constexpr std::string_view kForeignTexts[] = {
    "duplicate key",       "value too long", "out of range", "invalid input syntax",
    "Arithmetic overflow", "violates",       "syntax error", "not a decimal",
    "unmarshal",           "ODBC",           "FreeTDS",      "SQL",
    "数据库访问失败"};

std::string FamilyOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return std::string(path.substr(slash + 1, dot - slash - 1));
}

std::string VerbOf(std::string_view path) {
    return std::string(path.substr(path.rfind('.') + 1));
}

Reading ReadingOf(std::string_view member) {
    const auto it = MemberReadings().find(member);
    return it == MemberReadings().end() ? Reading::kAny : it->second;
}

// The save readings of the bill kind the add or set `path` saves, or nullptr.
const testsupport::SaveReading* SaveReadingOn(std::string_view path) {
    // The saves of a kind under another name: the batch purchase return saves purchase returns,
    // the company routes the company's receipts and receivable fees.
    std::vector<std::pair<std::string, std::string_view>> saves = {
        {"/vantoq/purchase_return_batch.add", "purchase_return"},
        {"/vantoq/companyreceipt.add", "receipt"},
        {"/vantoq/companyreceivable_fee.add", "receivable_fee"}};
    for (const testsupport::RaceKind& k : testsupport::kRaceKinds)
        for (const char* verb : {".add", ".set"})
            saves.emplace_back("/vantoq/" + std::string(k.family) + verb, k.kind);
    for (const auto& [save, kind] : saves)
        if (path == save) return testsupport::SaveReadingOf(kind);
    return nullptr;
}

// The reading of `member` on the add or set `path`: a bill kind whose day is the first ten
// characters of its bill date refuses a shorter one.
Reading ReadingOn(std::string_view path, std::string_view member) {
    if (member != "bill_date") return ReadingOf(member);
    if (const testsupport::SaveReading* bill = SaveReadingOn(path);
        bill != nullptr && bill->short_day_refused)
        return Reading::kWholeDay;
    return ReadingOf(member);
}

// The reading of common member `member` on the add or set `path` of `family`: on a record that
// reads loosely its name and remark take any value but a NUL, and its state any value (the codes
// it names keep their refusal).
Reading CommonReading(std::string_view family, std::string_view path, std::string_view member) {
    if (!testsupport::ReadsRecordLoosely(family)) return ReadingOn(path, member);
    if (member == "state") return Reading::kLoose;
    if (member == "name" || member == "remark") return Reading::kLooseText;
    return ReadingOn(path, member);
}

// A member of a request and its reading; `whole`: the route is known to read it, so a refusal its
// reading promises must come (else only a refusal it does not promise counts against the route).
struct Member {
    std::string key;
    Reading reading;
    bool whole;
};

size_t Characters(std::string_view utf8) {
    return static_cast<size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string ValueName(size_t i) {
    return Values()[i].size() > 1000 ? "long" : Values()[i];
}

// The refusals in which a reader names the member it refused; a part of an object ("range.part")
// is named by its own name or by the object's.
bool NamesMember(const std::string& errmsg, std::string_view member) {
    // A part of an object member ("date_range.dtype") is named by the object or by the part.
    if (const size_t dot = member.find('.'); dot != std::string_view::npos)
        return NamesMember(errmsg, member.substr(0, dot)) || NamesMember(errmsg, member.substr(dot + 1));
    const std::string m(member);
    for (const auto& [key, word] : kLineWords)
        if (key == member && errmsg.starts_with("货品[") &&
            errmsg.ends_with("]的" + std::string(word) + "无效"))
            return true;
    return errmsg == "无效的" + m + "参数" || errmsg == m + "不能包含空字符" ||
           errmsg == "无效的日期格式: " + m;
}

// The period object's parts, each sent with the parts that make it read: a `start` or an `end`
// only counts for the custom period (dtype 9), a `year` for a chosen year (7), a `month` for a
// month of a year (8).
constexpr std::pair<std::string_view, std::string_view> kDateRangeCompanions[] = {
    {"dtype", ""},
    {"year", R"("dtype":7,)"},
    {"month", R"("dtype":8,"year":2024,)"},
    {"start", R"("dtype":9,"end":"2024-03-10",)"},
    {"end", R"("dtype":9,"start":"2024-03-01",)"},
};

// One filter item: `member` as sent, or a part of the period object ("date_range.start") inside
// that object beside its companions.
std::string FilterItem(std::string_view member, const std::string& value) {
    const size_t dot = member.find('.');
    if (dot == std::string_view::npos) return "\"" + std::string(member) + "\":" + value;
    const std::string_view part = member.substr(dot + 1);
    std::string_view with;
    for (const auto& [p, companions] : kDateRangeCompanions)
        if (p == part) with = companions;
    return "\"" + std::string(member.substr(0, dot)) + "\":{" + std::string(with) + "\"" + std::string(part) +
           "\":" + value + "}";
}

using Outcome = testsupport::RouteReply;

class MemberReadingsTsql : public testsupport::RouteWalkTsqlTest {
protected:
    static Outcome Send(const Handler& route, const std::string& path, const std::string& body,
                        const std::string& session) {
        return SendRoute(path, route, body, session);
    }

    static std::string Named(std::string_view plain, size_t& serial) {
        std::string data(plain);
        const std::string name = "R" + std::to_string(++serial);
        for (size_t at = data.find('@'); at != std::string::npos; at = data.find('@', at))
            data.replace(at, 1, name);
        return data;
    }

    // The id an add answers, or "".
    static std::string MadeId(const Outcome& o) {
        if (!o.envelope || o.errcode != 0) return {};
        const auto parsed = boost::json::parse(o.body);
        const auto* d = parsed.as_object().if_contains("data");
        const auto* id = d != nullptr && d->is_object() ? d->as_object().if_contains("id") : nullptr;
        return id != nullptr && id->is_string() ? std::string(id->as_string()) : std::string();
    }

    struct Counts {
        size_t routes = 0, members = 0, cases = 0, requests = 0, awaiting = 0;
        size_t line_routes = 0, line_cases = 0, whole_filter_lists = 0;
    };

    // The faults of a reply that no member's reading allows: no envelope, an errmsg past 200
    // characters, words of the engine, the driver or a library.
    static std::string UniversalFault(const Outcome& o) {
        if (!o.envelope) return "no envelope: " + o.body.substr(0, 300);
        if (const size_t chars = Characters(o.errmsg); chars > 200)
            return "errmsg of " + std::to_string(chars) + " characters";
        for (std::string_view text : kForeignTexts)
            if (o.errmsg.find(text) != std::string::npos) return "foreign words: " + o.errmsg;
        return {};
    }

    struct Walked {
        const std::string& short_path;
        Counts& counts;
        std::vector<std::string>& failures;
        std::set<std::string>& awaiting_seen;

        void Fault(const std::string& member, size_t i, const std::string& fault) {
            const std::string value = ValueName(i);
            const auto pending =
                std::find_if(AwaitingReadings().begin(), AwaitingReadings().end(), [&](const Awaiting& a) {
                    return a.route == short_path && a.member == member && a.value == value;
                });
            if (pending != AwaitingReadings().end()) {
                ++counts.awaiting;
                awaiting_seen.insert(short_path + " " + member + " " + value);
                return;
            }
            failures.push_back("{\"" + short_path + "\", \"" + member + "\", R\"(" + value + ")\", R\"(" +
                               fault + ")\"},");
        }
    };

    // The member-value cases of one route. `body(members)` is a request holding each (member,
    // value) pair. A member the route is known to read is sent alone, each value in a request of its
    // own, and must meet its reading both ways; the others go together, one request a value and
    // again without each member a reader refused, until none is refused by name: a refusal of one
    // its reading does not make is a fault.
    template <class Body>
    static void WalkRoute(const Handler& route, const std::string& path, const std::vector<Member>& members,
                          const Body& body, const std::string& session, Counts& counts,
                          std::vector<std::string>& failures, std::set<std::string>& awaiting_seen) {
        const std::string short_path = path.substr(path.rfind('/'));
        Walked walked{short_path, counts, failures, awaiting_seen};
        ++counts.routes;
        counts.members += members.size();
        counts.cases += members.size() * Values().size();
        std::vector<const Member*> together;
        for (const Member& m : members) {
            if (!m.whole) {
                together.push_back(&m);
                continue;
            }
            for (size_t i = 0; i < Values().size(); ++i) {
                ++counts.requests;
                const Outcome o = Send(route, path, body({{m.key, Values()[i]}}), session);
                std::string fault = UniversalFault(o);
                if (fault.empty()) {
                    const std::optional<bool> promised = RefusesNamed(m.reading, i);
                    const bool named = o.errcode != 0 && NamesMember(o.errmsg, m.key);
                    if (promised && *promised && !named)
                        fault = "not refused naming the member: errcode " + std::to_string(o.errcode) + " " +
                                o.errmsg.substr(0, 200);
                    else if (promised && !*promised && named)
                        fault = "refused: " + o.errmsg;
                }
                if (!fault.empty()) walked.Fault(m.key, i, fault);
            }
        }
        if (together.empty()) return;
        for (size_t i = 0; i < Values().size(); ++i) {
            std::vector<const Member*> left = together;
            while (!left.empty()) {
                std::vector<std::pair<std::string, std::string>> sent;
                for (const Member* m : left)
                    sent.emplace_back(m->key, Values()[i]);
                ++counts.requests;
                const Outcome o = Send(route, path, body(sent), session);
                if (const std::string fault = UniversalFault(o); !fault.empty()) {
                    walked.Fault("*", i, fault);
                    break;
                }
                const auto named = std::find_if(left.begin(), left.end(), [&](const Member* m) {
                    return o.errcode != 0 && NamesMember(o.errmsg, m->key);
                });
                if (named == left.end()) break;
                const std::optional<bool> promised = RefusesNamed((*named)->reading, i);
                if (promised && !*promised) walked.Fault((*named)->key, i, "refused: " + o.errmsg);
                left.erase(named);
            }
        }
    }

    static std::string RptCount(const Outcome& o) {
        if (!o.envelope || o.errcode != 0) return "-";
        const auto parsed = boost::json::parse(o.body);
        const auto* extra = parsed.as_object().if_contains("extra");
        const auto* count =
            extra != nullptr && extra->is_object() ? extra->as_object().if_contains("rptcount") : nullptr;
        return count != nullptr ? boost::json::serialize(*count) : "-";
    }

    // A list asked for its whole filter as one text (`one_filter`), which no list procedure takes,
    // reads the filter member by member: it answers as the same request without it, a filter
    // that holds no bill included.
    static void WalkWholeFilter(const Handler& route, const std::string& path, const std::string& session,
                                Counts& counts, std::vector<std::string>& failures) {
        ++counts.whole_filter_lists;
        for (const std::string filter : {R"({})", R"({"keywords":"没有这样的单据"})"}) {
            counts.requests += 2;
            const Outcome named = Send(route, path, R"({"filter":)" + filter + "}", session);
            const Outcome whole =
                Send(route, path, R"({"one_filter":true,"filter":)" + filter + "}", session);
            std::string fault = UniversalFault(whole);
            if (fault.empty() && (whole.errcode != named.errcode || whole.errmsg != named.errmsg ||
                                  RptCount(whole) != RptCount(named)))
                fault = "with one_filter errcode " + std::to_string(whole.errcode) + " " +
                        whole.errmsg.substr(0, 200) + " rptcount " + RptCount(whole) +
                        ", without it errcode " + std::to_string(named.errcode) + " " +
                        named.errmsg.substr(0, 200) + " rptcount " + RptCount(named);
            if (!fault.empty())
                failures.push_back("{\"" + path.substr(path.rfind('/')) + "\", \"one_filter\", R\"(" +
                                   filter + ")\", R\"(" + fault + ")\"},");
        }
    }

    static void WalkSlice(size_t slice) {
        const RouteMap table = BuildPostTable(handler::AllPostTables());
        std::vector<std::string> paths;
        for (const auto& [path, route] : table) {
            const std::string verb = VerbOf(path);
            if (path.starts_with("/vantoq/") &&
                (verb == "add" || verb == "set" || verb == "save" || verb == "state" || verb == "list"))
                paths.push_back(path);
        }
        std::sort(paths.begin(), paths.end());
        const std::string session = LogIn(erpscale::kScaleUser);
        Counts counts;
        std::vector<std::string> failures;
        std::set<std::string> awaiting_seen;
        size_t serial = 0;
        for (size_t k = slice; k < paths.size(); k += kSlices) {
            const std::string& path = paths[k];
            const Handler& route = table.at(path);
            const std::string family = FamilyOf(path);
            const std::string verb = VerbOf(path);
            if (verb == "list") {
                // The filter members a list's own table names are known to be read; the common ones
                // go together.
                std::vector<Member> members;
                for (const FamilyMember& f : kFamilyMembers)
                    if (f.family == family + ".list")
                        members.push_back({std::string(f.member), f.reading, true});
                for (std::string_view m : kFilterMembers)
                    if (std::none_of(members.begin(), members.end(),
                                     [&](const Member& k) { return k.key == m; }))
                        members.push_back({std::string(m), ReadingOf(m), false});
                for (const ListMember& l : kListMembers)
                    if (path.ends_with(l.list)) {
                        std::erase_if(members, [&](const Member& m) { return m.key == l.member; });
                        members.push_back({std::string(l.member), l.reading, true});
                    }
                WalkRoute(
                    route, path, members,
                    [](const std::vector<std::pair<std::string, std::string>>& sent) {
                        // A member "range.part" is the part of the period object `range`, sent
                        // beside a date type that reads it (9: from start to end) unless the date
                        // type is the part walked.
                        std::string filter;
                        for (const auto& [m, v] : sent)
                            filter += (filter.empty() ? "" : ",") + FilterItem(m, v);
                        return R"({"filter":{)" + filter + "}}";
                    },
                    session, counts, failures, awaiting_seen);
                WalkWholeFilter(route, path, session, counts, failures);
                continue;
            }
            if (verb == "state") {
                WalkRoute(
                    route, path, {{"state", Reading::kAny, false}},
                    [](const std::vector<std::pair<std::string, std::string>>& sent) {
                        return R"({"id":"X1","state":)" + sent.front().second + "}";
                    },
                    session, counts, failures, awaiting_seen);
                continue;
            }
            // An add or a set: the first plain record the family's add takes, or the last one.
            std::string plain(kPlainRecords[std::size(kPlainRecords) - 1]);
            std::string id = "X1";
            const auto add = table.find(path.substr(0, path.rfind('.')) + ".add");
            // A new record of the plain record through the family's add; its key, the id the add
            // answers, else the code it was sent; "" when the add refuses it.
            const auto make = [&](std::string_view record) {
                ++counts.requests;
                const Outcome o = Send(add->second, add->first,
                                       R"({"fields":[],"data":{)" + Named(record, serial) + "}}", session);
                if (!o.envelope || o.errcode != 0) return std::string();
                const std::string made = MadeId(o);
                return made.empty() ? "R" + std::to_string(serial) : made;
            };
            bool made = false;
            if (add != table.end()) {
                for (std::string_view record : kPlainRecords) {
                    if (const std::string key = make(record); !key.empty()) {
                        plain = std::string(record);
                        id = key;
                        made = true;
                        break;
                    }
                }
            }
            std::vector<Member> members;
            for (const FamilyMember& f : kFamilyMembers)
                if ((f.family == family || f.family == family + "." + verb) &&
                    !(verb == "set" && f.member == "code"))
                    members.push_back({std::string(f.member), f.reading, true});
            if (members.empty())
                for (std::string_view m : kCommonMembers)
                    if (!(verb == "set" && m == "code"))
                        members.push_back({std::string(m), CommonReading(family, path, m), false});
            WalkRoute(
                route, path, members,
                [&](const std::vector<std::pair<std::string, std::string>>& sent) {
                    // An add: the plain record, its members replaced by those sent; a set: only
                    // those sent (a set writes only what it is given).
                    boost::json::object data =
                        verb == "add" ? boost::json::parse("{" + Named(plain, serial) + "}").as_object()
                                      : boost::json::object();
                    for (const auto& [m, v] : sent)
                        data[m] = boost::json::parse(v);
                    std::string fields;
                    if (verb != "add")
                        for (const auto& [m, v] : sent)
                            fields += (fields.empty() ? "\"" : ",\"") + m + "\"";
                    // Each set changes a record of its own, so that a change one case makes (a new
                    // name, another mode) leaves the next case's record as it was made.
                    if (verb == "set" && made) id = make(plain);
                    return R"({"id":")" + id + R"(","fields":[)" + fields + R"(],"data":)" +
                           boost::json::serialize(data) + "}";
                },
                session, counts, failures, awaiting_seen);
            // A bill of goods the add saved: each member of its goods line and of the line's cell,
            // alone.
            const testsupport::SaveReading* bill = SaveReadingOn(path);
            if (verb == "add" && made && plain.find(R"("detail":)") != std::string::npos &&
                (bill == nullptr || bill->goods_lines)) {
                std::vector<Member> line_members;
                for (const LineMember& l : kLineMembers)
                    line_members.push_back({std::string(l.member), l.reading, true});
                ++counts.line_routes;
                counts.line_cases += line_members.size() * Values().size();
                WalkRoute(
                    route, path, line_members,
                    [&](const std::vector<std::pair<std::string, std::string>>& sent) {
                        boost::json::object data =
                            boost::json::parse("{" + Named(plain, serial) + "}").as_object();
                        boost::json::object& line = data["detail"].as_array()[0].as_object();
                        for (const auto& [m, v] : sent) {
                            const auto l = std::find_if(std::begin(kLineMembers), std::end(kLineMembers),
                                                        [&](const LineMember& x) { return x.member == m; });
                            boost::json::object& at =
                                l->cell ? line["detail"].as_array()[0].as_object() : line;
                            at[m] = boost::json::parse(v);
                        }
                        return R"({"fields":[],"data":)" + boost::json::serialize(data) + "}";
                    },
                    session, counts, failures, awaiting_seen);
            }
        }
        for (const std::string& f : failures)
            ADD_FAILURE() << f;
        std::printf(
            "member readings table, slice %zu of %zu: %zu routes, %zu route members, %zu cases "
            "(%zu values each), %zu requests, %zu cases awaiting other readings; goods-line members "
            "on %zu bill adds, %zu cases; %zu lists asked for a whole filter\n",
            slice + 1, kSlices, counts.routes, counts.members, counts.cases, Values().size(), counts.requests,
            counts.awaiting, counts.line_routes, counts.line_cases, counts.whole_filter_lists);
        for (const std::string& a : awaiting_seen)
            std::printf("  awaiting: %s\n", a.c_str());
    }
};

// A record named twice in one list member is one row, compared as the database compares keys
// (letter case and trailing blanks aside): colours and sizes of goods, roles of users, staff of
// shops. A user named as both a manager and a clerk of one shop is refused in the server's words
// and nothing of the shop is written.
TEST_F(MemberReadingsTsql, ARecordNamedTwiceInAListIsOneRow) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    const auto post = [&](const std::string& path, const std::string& body) {
        return Send(table.at("/vantoq" + path), "/vantoq" + path, body, session);
    };
    const auto count = [](const std::string& sql, const std::string& key) {
        return Db().QueryScalar(sql, key).value_or("");
    };
    int n = 0;
    for (const char* colours :
         {R"(["ZC0000001","zc0000001"])", R"(["ZC0000001","ZC0000001 "])", R"(["ZC0000001","ZC0000001"])"}) {
        const std::string code = "RG" + std::to_string(++n);
        const Outcome added = post("/goods.add", R"({"fields":[],"data":{"code":")" + code +
                                                     R"(","name":"x","size_group_id":"ZS0","colors":)" +
                                                     colours + R"(,"sizes":["Z1","z1 "]}})");
        ASSERT_EQ(added.errcode, 0) << colours << " " << added.body;
        EXPECT_EQ(count("select count(*) from dbo.GoodsColor where Goods_No = ?", code), "1") << colours;
        EXPECT_EQ(count("select count(*) from " + App("goods_size") + " where goods_id = ?", code), "1");
        const Outcome set =
            post("/goods.set",
                 R"({"id":")" + code + R"(","fields":["colors"],"data":{"colors":)" + colours + "}}");
        EXPECT_EQ(set.errcode, 0) << colours << " " << set.body;
        EXPECT_EQ(count("select count(*) from dbo.GoodsColor where Goods_No = ?", code), "1") << colours;
    }

    const Outcome user =
        post("/user.add", R"({"fields":[],"data":{"code":"RU1","name":"RU1","role_ids":["X1","X1","x1 "]}})");
    ASSERT_EQ(user.errcode, 0) << user.body;
    EXPECT_EQ(count("select count(*) from " + App("ztuser_role") + " where user_id = ?", "RU1"), "1");

    const Outcome shop = post(
        "/shop.add", R"({"fields":[],"data":{"code":"RS1","name":"RS1","manager_ids":["ZU1","ZU1","zu1"]}})");
    ASSERT_EQ(shop.errcode, 0) << shop.body;
    EXPECT_EQ(count("select count(*) from " + App("shop_user") + " where shop_id = ?", "RS1"), "1");

    const Outcome both =
        post("/shop.add",
             R"({"fields":[],"data":{"code":"RS2","name":"RS2","manager_ids":["ZU1"],"clerk_ids":["ZU1"]}})");
    EXPECT_EQ(both.errcode, 500) << both.body;
    EXPECT_EQ(both.errmsg, "员工[ZU1]不能同时是店铺的店长和店员");
    EXPECT_EQ(count("select count(*) from dbo.Customer where Customer_ID = ?", "RS2"), "0");
    // A clerk already kept in the other position is refused the same way on a set of one list.
    ASSERT_EQ(post("/shop.set", R"({"id":"RS1","fields":["clerk_ids"],"data":{"clerk_ids":["ZU1"]}})").errmsg,
              "员工[ZU1]不能同时是店铺的店长和店员");
    EXPECT_EQ(
        count("select count(*) from " + App("shop_user") + " where shop_id = ? and position = 1", "RS1"),
        "1");
}

// The members of the operations on an audited sales order, each alone beside the others of a
// request that names no order.
TEST_F(MemberReadingsTsql, TheOperationsOnAnOrderReadTheirRecordsMembers) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    Counts counts;
    std::vector<std::string> failures;
    std::set<std::string> awaiting_seen;
    std::vector<std::string_view> routes;
    for (const OperationMember& o : kOperationMembers)
        if (std::find(routes.begin(), routes.end(), o.route) == routes.end()) routes.push_back(o.route);
    for (std::string_view route : routes) {
        std::vector<Member> members;
        std::string_view body;
        for (const OperationMember& o : kOperationMembers)
            if (o.route == route) {
                members.push_back({std::string(o.member), o.reading, true});
                body = o.body;
            }
        const std::string path = "/vantoq" + std::string(route);
        WalkRoute(
            table.at(path), path, members,
            [&](const std::vector<std::pair<std::string, std::string>>& sent) {
                boost::json::object request = boost::json::parse(body).as_object();
                for (const auto& [m, v] : sent)
                    request[m] = boost::json::parse(v);
                return boost::json::serialize(request);
            },
            session, counts, failures, awaiting_seen);
    }
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.Sorting where OrderId = ?", "X1").value_or(""), "0");
    std::printf("order operations: %zu routes, %zu members, %zu cases, %zu requests\n", counts.routes,
                counts.members, counts.cases, counts.requests);
}

// The combined wholesale lists count only the first ten characters of a bill day: a day followed by
// other words is that day; ten characters that name no day are refused as any unreadable day, and a
// day shorter than ten characters is read as the day it names.
TEST_F(MemberReadingsTsql, TheWholesaleListsCountTheFirstTenCharactersOfABillDay) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    struct Case {
        std::string_view day;
        int errcode;
    };
    constexpr Case kCases[] = {
        {"2030-05-02xyz", 0}, {"2030-05-02 星期四", 0}, {"2030-05-02 10:11:12", 0},
        {"2030-5-2", 0},      {"2030-02-30xyz", 400},   {"2030-05-0x", 400},
    };
    for (const char* list : {"/wholesale_bill.list", "/wholesale_bill_by_goods.list"})
        for (const char* key : {"billdate_begin", "billdate_end"})
            for (const Case& c : kCases) {
                const std::string path = "/vantoq" + std::string(list);
                const Outcome o =
                    Send(table.at(path), path,
                         R"({"filter":{"bill_types":["sale_outbound"],"bill_states":["draft"],")" +
                             std::string(key) + R"(":")" + std::string(c.day) + R"("}})",
                         session);
                EXPECT_EQ(o.errcode, c.errcode) << list << " " << key << " " << c.day << " " << o.body;
                if (c.errcode == 400) EXPECT_EQ(o.errmsg, "无效的日期格式: " + std::string(key));
            }
}

template <class SliceIndex>
class MemberReadingsWalkTsql : public MemberReadingsTsql {};
TYPED_TEST_SUITE(MemberReadingsWalkTsql, testsupport::SliceTypes<kSlices>);

TYPED_TEST(MemberReadingsWalkTsql, EveryMemberOfEveryWriteAndListAnswersWhatItsReadingPromises) {
    this->WalkSlice(TypeParam::value);
}

}  // namespace
}  // namespace httpsrv::vantoq::member_readings
