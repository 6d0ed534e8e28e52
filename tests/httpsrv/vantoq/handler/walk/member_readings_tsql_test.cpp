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
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "common/config/config.h"
#include "httpsrv/route_table.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "scale_data.h"
#include "support/bill_race_kinds.h"
#include "support/route_walk_fixture.h"
#include "support/save_readings.h"
#include "support/slice_types.h"
#include "zucommon/util/cipher.h"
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
    kQuantity,      // a bill line's quantity: a whole number of the quantity columns, anything else
                    // (absent, null and every text included) is refused naming the member
    kLoose,         // read loosely: no value is refused naming the member
    kAny,           // read by each route its own way: only what no reading allows counts against it
    kWord,          // a word of the route's own list: any value but an empty one (or none) is refused
    kWordRequired,  // a word of the route's own list that must be sent: none is refused as missing
    kLooseWord,     // a word of the route's own list cast to text: a list or an object is none too
    // A member of a request record bound by its JSON kind: a whole number (kRecordInteger), a
    // boolean (kRecordFlag) or a list (kRecordList); a value of another kind is refused naming it.
    kRecordInteger,
    kRecordFlag,
    kRecordList,
    kRequiredDay,  // a day that must be sent: as kDay; none (empty or null) is refused as missing
    kChoice,       // one of the route's numbered choices: any value but none (null) is refused
    // a list filter's ids: a text is its words, a number one id, an empty object none; only a NUL
    // is refused naming the member (an id past the id table's column is refused in words of its
    // own), and a boolean either names one id or is refused, never read as no ids
    kIds,
    // a day of a request record bound as a text: any other JSON kind, and a text that is no day
    // (the empty text too), is refused naming the member
    kRecordDay,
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
        case Reading::kIds:
            if (v == "true") return std::nullopt;
            [[fallthrough]];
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
        case Reading::kWord:
            return !(v == R"("")" || v == "null");
        case Reading::kLooseWord:
            return !(v == R"("")" || v == "null" || v == "[1]" || v == "{}");
        case Reading::kWordRequired:
            // None is refused as missing ("缺少<member>参数").
            if (v == R"("")" || v == "null") return std::nullopt;
            return true;
        case Reading::kChoice:
            return v != "null";
        case Reading::kRecordInteger:
            return !(v == "20240401" || v == "null");
        case Reading::kRecordFlag:
            return !(v == "true" || v == "null");
        case Reading::kRecordList:
            if (v == "[1]") return std::nullopt;
            return v != "null";
        case Reading::kRequiredDay:
            if (v == R"("")" || v == "null") return std::nullopt;
            return RefusesNamed(Reading::kDay, i);
        case Reading::kRecordDay:
            if (v == "null") return std::nullopt;
            return v != R"("2024-4-1")";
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
    // The goods attribute dictionaries, from the key their adds and sets take: an entry's name as
    // text (a number its decimal text; a value without a text the empty text, which the empty
    // message answers); a colour's code, the key other tables store, as a text that a list or an
    // object is not; a size group's sizes as sizes (a text its words, a number one size, an empty
    // object none).
    {"goods_base_style", "name", Reading::kLooseText},
    {"goods_base_unit", "name", Reading::kLooseText},
    {"goods_base_year", "name", Reading::kLooseText},
    {"goods_base_xingzhi", "name", Reading::kLooseText},
    {"goods_base_authorisation", "name", Reading::kLooseText},
    {"goods_base_manufacturer", "name", Reading::kLooseText},
    {"goods_base_newold", "name", Reading::kLooseText},
    {"goods_base_property", "name", Reading::kLooseText},
    {"goods_base_reserve1", "name", Reading::kLooseText},
    {"goods_base_category", "name", Reading::kLooseText},
    {"goods_base_season", "name", Reading::kLooseText},
    {"goods_base_material", "name", Reading::kLooseText},
    {"goods_base_category2", "name", Reading::kLooseText},
    {"goods_base_series", "name", Reading::kLooseText},
    {"goods_base_sex", "name", Reading::kLooseText},
    {"goods_base_item", "name", Reading::kLooseText},
    {"goods_base_made_in", "name", Reading::kLooseText},
    {"goods_base_inside_material", "name", Reading::kLooseText},
    {"goods_base_fill_material", "name", Reading::kLooseText},
    {"goods_base_execute_standard", "name", Reading::kLooseText},
    {"goods_base_safe_category", "name", Reading::kLooseText},
    {"goods_base_color.add", "code", Reading::kText},
    {"goods_base_color", "name", Reading::kLooseText},
    {"goods_base_size_group", "name", Reading::kLooseText},
    {"goods_base_size_group", "sizes", Reading::kIds},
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
    // Permission roles, from the keys their add and set take: the name and the remark as texts
    // (a list or an object has none), the state as a whole number (0 when it is none), the rules
    // as an object of perm ids (any other value is no rules).
    {"perm_role", "name", Reading::kLooseText},
    {"perm_role", "remark", Reading::kLooseText},
    {"perm_role", "state", Reading::kLoose},
    {"perm_role", "rules_object", Reading::kLoose},
    // Tag-price rules, from their writable keys: the combination and the tail as texts, the
    // multiplier and the addition as numbers (a text of no number is 0), the rounding as a truth
    // value (anything else false).
    {"custom_dpprice_setting", "dptype", Reading::kLooseText},
    {"custom_dpprice_setting", "brand", Reading::kLooseText},
    {"custom_dpprice_setting", "category", Reading::kLooseText},
    {"custom_dpprice_setting", "series", Reading::kLooseText},
    {"custom_dpprice_setting", "item", Reading::kLooseText},
    {"custom_dpprice_setting", "tail_num", Reading::kLooseText},
    {"custom_dpprice_setting", "multi", Reading::kLoose},
    {"custom_dpprice_setting", "add", Reading::kLoose},
    {"custom_dpprice_setting", "round", Reading::kLoose},
    // The staff, role and master lists of the shared paged flow, from their filter tables: texts
    // cast to text (a list or an object is the empty text), days as days, and whole numbers and
    // flags converted (one that does not read is 0).
    {"user.list", "keywords", Reading::kLooseText},
    {"user.list", "code", Reading::kLooseText},
    {"user.list", "name", Reading::kLooseText},
    {"user.list", "email", Reading::kLooseText},
    {"user.list", "mobile", Reading::kLooseText},
    {"user.list", "role_id", Reading::kLooseText},
    {"user.list", "state", Reading::kLoose},
    {"user.list", "created_begin", Reading::kDay},
    {"user.list", "created_end", Reading::kDay},
    {"perm_role.list", "keywords", Reading::kLooseText},
    {"perm_role.list", "name", Reading::kLooseText},
    {"perm_role.list", "state", Reading::kLoose},
    {"perm_role.list", "created_begin", Reading::kDay},
    {"perm_role.list", "created_end", Reading::kDay},
    {"brand.list", "state", Reading::kLoose},
    {"shop.list", "state", Reading::kLoose},
    {"salesman.list", "state", Reading::kLoose},
    {"salesman.list", "married", Reading::kLoose},
    // The account statements' party, converted to text: one that has no text is a missing party
    // ("缺少customer_id参数"), never a refusal of its kind.
    {"receivable_check.list", "customer_id", Reading::kLoose},
    {"payable_check.list", "supplier_id", Reading::kLoose},
    {"company_receivable_check.list", "company_id", Reading::kLoose},
    {"company_receivable_check.list", "customer_id", Reading::kLoose},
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
    // Delivery addresses: the customer and the number, the address's key, as texts (a key that
    // was sent is never read as none); its other texts as texts, numbers and other scalars
    // converted and a list or an object empty. The warehouse's further texts alike, and the one
    // name of the customer groups and sorts, the wholesale salesmen and the modes.
    {"customer_address.add", "customer_id", Reading::kText},
    {"customer_address.add", "address_id", Reading::kText},
    {"customer_address", "address", Reading::kLooseText},
    {"customer_address", "consignee", Reading::kLooseText},
    {"customer_address", "consignee_address", Reading::kLooseText},
    {"customer_address", "mobile", Reading::kLooseText},
    {"warehouse", "tel", Reading::kLooseText},
    {"warehouse", "address", Reading::kLooseText},
    {"warehouse", "company_id", Reading::kLooseText},
    {"warehouse", "mobile", Reading::kLooseText},
    {"warehouse", "province", Reading::kLooseText},
    {"warehouse", "city", Reading::kLooseText},
    {"warehouse", "district", Reading::kLooseText},
    {"warehouse", "location_code", Reading::kLooseText},
    {"warehouse", "avatar_url", Reading::kLooseText},
    {"warehouse", "static_file_id", Reading::kLooseText},
    {"customer_group", "name", Reading::kLooseText},
    {"customer_sort", "name", Reading::kLooseText},
    {"pf_salesman", "name", Reading::kLooseText},
    {"mode", "name", Reading::kLooseText},
    // Their lists, from the filter tables: texts cast to text, the creation days as days, the region
    // ids as an id table; the customer list's switches cast to flags (a value that is no flag is no).
    {"customer_address.list", "keywords", Reading::kLooseText},
    {"customer_address.list", "customer_id", Reading::kLooseText},
    {"customer_address.list", "address_id", Reading::kLooseText},
    {"company.list", "keywords", Reading::kLooseText},
    {"company.list", "code", Reading::kLooseText},
    {"company.list", "name", Reading::kLooseText},
    {"company.list", "tel", Reading::kLooseText},
    {"company_v2.list", "keywords", Reading::kLooseText},
    {"company_v2.list", "code", Reading::kLooseText},
    {"company_v2.list", "name", Reading::kLooseText},
    {"company_v2.list", "tel", Reading::kLooseText},
    {"warehouse.list", "keywords", Reading::kLooseText},
    {"warehouse.list", "code", Reading::kLooseText},
    {"warehouse.list", "name", Reading::kLooseText},
    {"warehouse.list", "contact", Reading::kLooseText},
    {"warehouse.list", "tel", Reading::kLooseText},
    {"warehouse.list", "mobile", Reading::kLooseText},
    {"warehouse.list", "created_begin", Reading::kDay},
    {"warehouse.list", "created_end", Reading::kDay},
    {"warehouse_v2.list", "keywords", Reading::kLooseText},
    {"warehouse_v2.list", "code", Reading::kLooseText},
    {"warehouse_v2.list", "name", Reading::kLooseText},
    {"warehouse_v2.list", "contact", Reading::kLooseText},
    {"warehouse_v2.list", "tel", Reading::kLooseText},
    {"warehouse_v2.list", "mobile", Reading::kLooseText},
    {"warehouse_v2.list", "regions", Reading::kIds},
    {"customer_group.list", "keywords", Reading::kLooseText},
    {"customer_group.list", "name", Reading::kLooseText},
    {"customer_sort.list", "keywords", Reading::kLooseText},
    {"customer_sort.list", "name", Reading::kLooseText},
    {"pf_salesman.list", "keywords", Reading::kLooseText},
    {"pf_salesman.list", "name", Reading::kLooseText},
    {"pf_salesman_v2.list", "keywords", Reading::kLooseText},
    {"pf_salesman_v2.list", "name", Reading::kLooseText},
    {"mode.list", "keywords", Reading::kLooseText},
    {"mode.list", "name", Reading::kLooseText},
    {"customer.list", "created_begin", Reading::kDay},
    {"customer.list", "show_receivable_money", Reading::kLoose},
    {"customer.list", "show_nonaccess_days", Reading::kLoose},
    {"customer.list", "show_tags", Reading::kLoose},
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
// tracking report cast each filter to text, so no value is refused by name; the other lists cast
// their codes and texts to text too (a list or an object is the empty text, a NUL refused) and
// read their entry days as days, while the bill days the return lists are sent give way to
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
    {"/sale_inbound_return.list", "code", Reading::kLooseText},
    {"/sale_inbound_return.list", "manual_code", Reading::kLooseText},
    {"/sale_inbound_return.list", "company_id", Reading::kLooseText},
    {"/sale_inbound_return.list", "region_id", Reading::kLooseText},
    {"/sale_inbound_return.list", "return_mode_id", Reading::kLooseText},
    {"/sale_inbound_return.list", "salesman_id", Reading::kLooseText},
    {"/sale_inbound_return.list", "cuser_id", Reading::kLooseText},
    {"/sale_inbound_return.list", "goods_id", Reading::kLooseText},
    {"/sale_inbound_return.list", "bill_begin", Reading::kLoose},
    {"/sale_inbound_return.list", "created_end", Reading::kDay},
    {"/company_sale_inbound_return.list", "code", Reading::kLooseText},
    {"/company_sale_inbound_return.list", "company_id", Reading::kLooseText},
    {"/company_sale_inbound_return.list", "bill_end", Reading::kLoose},
    {"/company_sale_inbound_return.list", "created_begin", Reading::kDay},
    {"/customer_return_notice.list", "code", Reading::kLooseText},
    {"/customer_return_notice.list", "salesman_id", Reading::kLooseText},
    {"/customer_return_notice.list", "return_mode_id", Reading::kLooseText},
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
    // The retail and wholesale reports, from their filter tables: texts cast to text, list filters
    // of ids, the ranking's order rule (a value that is no text names no rule), the line reports'
    // state (no number is 0) and the return rates' customer (read leniently as text: a list has
    // none).
    {"/rpt_shop_perf.list", "keywords", Reading::kLooseText},
    {"/rpt_shop_perf.list", "shops", Reading::kIds},
    {"/rpt_shop_perf.list", "shop_brands", Reading::kIds},
    {"/rpt_shop_retailsales_perf.list", "shops", Reading::kIds},
    {"/rpt_shop_retailsales_perf.list", "order_rule", Reading::kLoose},
    {"/rpt_goods_retailsales_details.list", "keywords", Reading::kLooseText},
    {"/rpt_goods_retailsales_details.list", "goodses", Reading::kIds},
    {"/rpt_goods_retailsales_details.list", "order_rule", Reading::kLoose},
    {"/rpt_goods_retailsales_rank.list", "order_rule", Reading::kLoose},
    {"/rpt_goods_retailsales_rank.list", "goods_name", Reading::kLooseText},
    {"/rpt_goods_retailsales_rank.list", "suppliers", Reading::kIds},
    {"/rpt_goods_pf_rank.list", "order_rule", Reading::kLoose},
    {"/rpt_goods_pf_rank.list", "goods_name", Reading::kLooseText},
    {"/rpt_goods_pf_rank.list", "customers", Reading::kIds},
    {"/rpt_skc_shouqing.list", "serieses", Reading::kIds},
    {"/rpt_retail_income_v2.list", "date_begin", Reading::kDay},
    {"/rpt_retail_income_v2.list", "date_end", Reading::kDay},
    {"/rpt_retail_income_v2.list", "suppliers", Reading::kIds},
    {"/rpt_retailsales_receipt_details.list", "cities", Reading::kIds},
    {"/rpt_retailsales_bill.list", "keywords", Reading::kLooseText},
    {"/rpt_retailsales_bill.list", "bill_code", Reading::kLooseText},
    {"/rpt_retailsales_bill.list", "regions", Reading::kIds},
    {"/rpt_retailsales_everyday.list", "provinces", Reading::kIds},
    {"/rpt_nonout_customer.list", "manufacturers", Reading::kIds},
    {"/rpt_sale_stock.list", "keywords", Reading::kLooseText},
    {"/rpt_sale_stock.list", "warehouses", Reading::kIds},
    {"/rpt_sale_stock.list", "newolds", Reading::kIds},
    {"/rpt_retail_zrxszz.list", "shop_groups", Reading::kIds},
    {"/rpt_retail_ztxszd.list", "goodses", Reading::kIds},
    {"/rpt_sale_outbound.list", "bill_code", Reading::kLooseText},
    {"/rpt_sale_outbound.list", "salesmans", Reading::kIds},
    {"/rpt_sale_outbound.list", "state", Reading::kLoose},
    {"/rpt_sale_outbound.list", "created_begin", Reading::kDay},
    {"/rpt_sale_inbound_return.list", "return_code", Reading::kLooseText},
    {"/rpt_sale_inbound_return.list", "state", Reading::kLoose},
    {"/rpt_sale_distribute.list", "outbound_code", Reading::kLooseText},
    {"/rpt_sale_distribute.list", "state", Reading::kLoose},
    {"/rpt_pfdaybalance.list", "warehouses", Reading::kIds},
    {"/rpt_pfcustomer_return_data.list", "customer_id", Reading::kLooseText},
    // The customer impression's three texts, cast to text, and its period, which it never reads;
    // the goods structure's target, taken in its text form (one without a text names no target).
    {"/rpt_pfcustomer_impression.list", "sum_type", Reading::kLooseText},
    {"/rpt_pfcustomer_impression.list", "order_type", Reading::kLooseText},
    {"/rpt_pfcustomer_impression.list", "date_range", Reading::kLoose},
    {"/rpt_goods_structure_analyse.list", "target", Reading::kLooseText},
};

// The report lists' own filters, from the filter tables of their reports: each text of its
// procedure is cast to text (a number as its decimal text; a list or an object, which has none,
// as the empty text, so no filter), and their period's end, which the date type leaves to the
// client, as a day. The members below each list's name, blank-separated, are texts. (The
// receipt reports read nothing before their pay ways, and the walk's data sets none.)
struct ReportFilters {
    std::string_view list;
    std::string_view texts;
};
constexpr std::string_view kStockGoodsTexts =
    "goods_id category_id brand_id sex_id item_id style_id year_id season_id series_id";
constexpr ReportFilters kReportFilters[] = {
    {"/rpt_pf_profit_by_goods.list", "keywords order_type display_mode brand_id"},
    {"/rpt_pf_profit_by_customer.list", "keywords order_type display_mode region_id"},
    {"/rpt_pf_profit_by_supplier.list", "keywords order_type display_mode region_id"},
    {"/rpt_pf_profit_by_salesman.list", "keywords order_type display_mode"},
    {"/rpt_pf_profit_by_brand.list", "keywords order_type display_mode"},
    {"/rpt_pf_sales_analyse_by_goods.list", "keywords order_type display_mode brand_id"},
    {"/rpt_pf_sales_analyse_by_customer.list", "keywords order_type display_mode region_id"},
    {"/rpt_pf_sales_analyse_by_supplier.list", "keywords order_type display_mode region_id"},
    {"/rpt_pf_sales_analyse_by_salesman.list", "keywords order_type display_mode customer_id"},
    {"/rpt_pf_sales_analyse_by_brand.list", "keywords order_type display_mode brand_id"},
    {"/rpt_pf_sales_detail_by_brand.list", "keywords order_type display_mode brand_id"},
    {"/rpt_pf_sales_detail_by_goods.list", "keywords order_type display_mode goods_id"},
    {"/rpt_goods_pf_sales_rank.list",
     "keywords order_type display_mode warehouse_id customer_id region_id supplier_id category_id brand_id "
     "sex_id item_id style_id year_id season_id series_id"},
    {"/rpt_pf_goods_best_sellers.list", "keywords order_type display_mode brand_id category_id"},
    {"/rpt_pf_goods_unsalable.list", "keywords order_type display_mode brand_id category_id"},
    {"/rpt_pf_goods_psi.list", "keywords order_type display_mode brand_id"},
    {"/rpt_wholesales_bill.list", "keywords order_type display_mode customer_id customer_group_id"},
    {"/rpt_wholesales_return_bill.list", "keywords order_type display_mode customer_id customer_group_id"},
    {"/rpt_wholesales_analyse.list", "keywords order_type display_mode customer_group_id brand_id"},
    {"/rpt_wholesales_bill_goods_track.list", "keywords order_type customer_id goods_id"},
    {"/rpt_purchase_analyse.list", "keywords order_type display_mode supplier_group_id brand_id"},
    {"/rpt_purchase_brand_analyse.list", "keywords order_type display_mode"},
    {"/rpt_purchase_goods_analyse.list", "keywords order_type display_mode"},
    {"/rpt_purchase_brand_detail.list", "keywords order_type display_mode brand_id"},
    {"/rpt_purchase_goods_detail.list", "keywords order_type display_mode goods_id"},
    {"/rpt_purchase_inbound_bill.list", "keywords order_type display_mode supplier_id supplier_group_id"},
    {"/rpt_purchase_return_bill.list", "keywords order_type display_mode supplier_id supplier_group_id"},
    {"/rpt_payable_sum.list", "supplier_id"},
    {"/rpt_receivable_sum.list", "company_id customer_id"},
    {"/rpt_goods_sales_rank.list",
     "keywords order_type display_mode shop_id region_id supplier_id category_id brand_id sex_id item_id "
     "style_id year_id season_id series_id goods_id"},
    {"/rpt_salesman_analyse.list", "keywords order_type display_mode shop_id salesman_id"},
    {"/rpt_shop_bill_sales.list", "keywords order_type display_mode shop_id"},
    {"/rpt_shop_sales_analyse.list", "keywords order_type display_mode region_id brand_id"},
    {"/rpt_shop_vip_sum.list", "keywords display_mode region_id"},
    {"/rpt_goods_stock.list", "stock_item order_type warehouse_id shop_id"},
    {"/rpt_one_item_goods_stock.list", "stock_item order_type stock_item_id"},
    {"/rpt_warehouse_zk.list", "warehouse_id goods_id sum_mode"},
    // The goods attribute dictionaries' lists (the keys of their list procedures) and the goods
    // stock report's texts and lists of ids.
    {"/goods_base_style.list", "keywords name"},
    {"/goods_base_unit.list", "keywords name"},
    {"/goods_base_year.list", "keywords name"},
    {"/goods_base_category.list", "keywords name"},
    {"/goods_base_season.list", "keywords name"},
    {"/goods_base_category2.list", "keywords name"},
    {"/goods_base_series.list", "keywords name"},
    {"/goods_base_sex.list", "keywords name"},
    {"/goods_base_item.list", "keywords name"},
    {"/goods_base_made_in.list", "keywords name"},
    {"/goods_base_inside_material.list", "keywords name"},
    {"/goods_base_fill_material.list", "keywords name"},
    {"/goods_base_execute_standard.list", "keywords name"},
    {"/goods_base_safe_category.list", "keywords name"},
    {"/goods_base_color.list", "keywords code name"},
    {"/goods_base_size_group.list", "keywords name size_name"},
    {"/goods_base_xingzhi.list", "keywords name"},
    {"/goods_base_authorisation.list", "keywords name"},
    {"/goods_base_manufacturer.list", "keywords name"},
    {"/goods_base_newold.list", "keywords name"},
    {"/goods_base_property.list", "keywords name"},
    {"/goods_base_reserve1.list", "keywords name"},
    {"/goods_size_type.list", "keywords name"},
    {"/rpt_goods_stock_v2.list", "keywords code barcode"},
};
// The report lists' members of other readings: the period's end the client gives, the integer
// switches whose value that is no number counts as 0 (the three wholesale modes alone; every
// shop), the flag that is false unless it reads as true, and the cost module, whose name that is
// no text names none.
constexpr ListMember kReportMembers[] = {
    {"/rpt_pf_profit_by_goods.list", "billdate_end", Reading::kDay},
    {"/rpt_pf_sales_analyse_by_goods.list", "billdate_end", Reading::kDay},
    {"/rpt_pf_sales_analyse_by_goods.list", "include_self_customer", Reading::kLoose},
    {"/rpt_wholesales_bill.list", "billdate_end", Reading::kDay},
    {"/rpt_purchase_analyse.list", "billdate_end", Reading::kDay},
    {"/rpt_payable_sum.list", "billdate_begin", Reading::kDay},
    {"/rpt_payable_sum.list", "billdate_end", Reading::kDay},
    {"/rpt_receivable_sum.list", "billdate_begin", Reading::kDay},
    {"/rpt_receivable_sum.list", "billdate_end", Reading::kDay},
    {"/rpt_receivable_sum.list", "non_child", Reading::kLoose},
    {"/rpt_goods_sales_rank.list", "billdate_end", Reading::kDay},
    {"/rpt_shop_bill_sales.list", "shop_mode", Reading::kLoose},
    {"/rpt_shop_sales_analyse.list", "shop_mode", Reading::kLoose},
    {"/rpt_shop_vip_sum.list", "end_date", Reading::kDay},
    {"/rpt_goods_stock.list", "perm_id", Reading::kLooseText},
    {"/rpt_one_item_goods_stock.list", "perm_id", Reading::kLooseText},
    {"/rpt_warehouse_zk.list", "date_begin", Reading::kDay},
    {"/rpt_warehouse_zk.list", "date_end", Reading::kDay},
    // The purchase reports convert their audited and finished states and the tracking report its
    // date scope loosely (a value that is no number is 0), the supplier list its state and its
    // payable switch (one that is no flag is no),
    // and one goods' purchase history reads its goods as text (one that has none names no goods).
    {"/rpt_purchase_inbound.list", "state", Reading::kLoose},
    {"/rpt_purchase_order.list", "state", Reading::kLoose},
    {"/rpt_purchase_order.list", "finished", Reading::kLoose},
    {"/rpt_purchase_outbound_return.list", "state", Reading::kLoose},
    {"/supplier.list", "state", Reading::kLoose},
    {"/supplier.list", "show_payable_money", Reading::kLoose},
    {"/rpt_one_goods_purch_detail.list", "goods_id", Reading::kLoose},
    {"/rpt_purchase_track.list", "date_scope", Reading::kLoose},
    // The money lists' and the receipt grids' own filter members: codes and texts, and the audit
    // days of the grids.
    {"/receipt_v2.list", "code", Reading::kLooseText},
    {"/receipt_v2.list", "manual_code", Reading::kLooseText},
    {"/receipt_v2.list", "audited_begin", Reading::kDay},
    {"/receipt_v2.list", "audited_end", Reading::kDay},
    {"/rpt_receipt.list", "code", Reading::kLooseText},
    {"/rpt_receipt.list", "manual_code", Reading::kLooseText},
    {"/rpt_receipt.list", "audited_begin", Reading::kDay},
    {"/rpt_receipt.list", "audited_end", Reading::kDay},
    {"/payment.list", "code", Reading::kLooseText},
    {"/payment.list", "balance_account_id", Reading::kLooseText},
    {"/receivable_fee.list", "code", Reading::kLooseText},
    {"/receivable_fee.list", "item_id", Reading::kLooseText},
    {"/payable_fee.list", "code", Reading::kLooseText},
    {"/payable_fee.list", "item_id", Reading::kLooseText},
    {"/accounts.list", "accounts", Reading::kLooseText},
    {"/accounts.list", "accounts_name", Reading::kLooseText},
    {"/accounts.list", "bank", Reading::kLooseText},
    // The stocktaking and gain/loss lists' codes and texts.
    {"/shop_pdstock.list", "code", Reading::kLooseText},
    {"/shop_pdstock.list", "region_id", Reading::kLooseText},
    {"/shop_pdstock.list", "pdtype", Reading::kLooseText},
    {"/shop_pdstock.list", "pdtimes", Reading::kLooseText},
    {"/warehouse_pdstock.list", "code", Reading::kLooseText},
    {"/warehouse_pdstock.list", "pdtimes", Reading::kLooseText},
    {"/warehouse_balance.list", "code", Reading::kLooseText},
    {"/warehouse_balance.list", "region_id", Reading::kLooseText},
    {"/warehouse_balance.list", "goods_id", Reading::kLooseText},
    {"/shop_balance.list", "code", Reading::kLooseText},
    {"/shop_balance.list", "region_id", Reading::kLooseText},
    {"/shop_balance.list", "goods_id", Reading::kLooseText},
    // The gain/loss lists' entry days and the end of their bill days; the second-generation
    // dictionaries' picker switch, which only the text "select" sets; the goods stock report's
    // lists of goods and places (its lists of attributes are read by the same reader, and each of
    // its requests computes the stock anew).
    {"/warehouse_balance.list", "created_begin", Reading::kDay},
    {"/warehouse_balance.list", "created_end", Reading::kDay},
    {"/warehouse_balance.list", "bill_end", Reading::kDay},
    {"/shop_balance.list", "created_begin", Reading::kDay},
    {"/shop_balance.list", "created_end", Reading::kDay},
    {"/shop_balance.list", "bill_end", Reading::kDay},
    {"/goods_base_xingzhi.list", "_type_", Reading::kLoose},
    {"/goods_base_manufacturer.list", "_type_", Reading::kLoose},
    {"/goods_base_authorisation.list", "_type_", Reading::kLoose},
    {"/goods_base_newold.list", "_type_", Reading::kLoose},
    {"/goods_base_property.list", "_type_", Reading::kLoose},
    {"/goods_base_reserve1.list", "_type_", Reading::kLoose},
    {"/goods_size_type.list", "_type_", Reading::kLoose},
    {"/rpt_goods_stock_v2.list", "goodses", Reading::kIds},
    {"/rpt_goods_stock_v2.list", "warehouses", Reading::kIds},
    {"/rpt_goods_stock_v2.list", "shops", Reading::kIds},
    // The receipt grid's and the bank accounts' texts, days and id lists, the day sums' customers
    // and month, and the stocktaking lists' texts and entry days, from the filter tables of their
    // lists (a period that is no object is none). The bill days the stocktaking lists begin from
    // are the period rule's.
    {"/receipt_v2.list", "keywords", Reading::kLooseText},
    {"/receipt_v2.list", "created_begin", Reading::kDay},
    {"/receipt_v2.list", "created_end", Reading::kDay},
    {"/receipt_v2.list", "bill_begin", Reading::kDay},
    {"/receipt_v2.list", "bill_end", Reading::kDay},
    {"/receipt_v2.list", "customers", Reading::kIds},
    {"/receipt_v2.list", "salesmans", Reading::kIds},
    {"/receipt_v2.list", "payways", Reading::kIds},
    {"/rpt_receipt_day_sum.list", "customers", Reading::kIds},
    {"/rpt_receipt_day_sum.list", "date_range.month", Reading::kLoose},
    {"/rpt_receipt_day_sum.list", "date_range", Reading::kLoose},
    {"/accounts.list", "keywords", Reading::kLooseText},
    {"/shop_pdstock.list", "keywords", Reading::kLooseText},
    {"/shop_pdstock.list", "shop_id", Reading::kLooseText},
    {"/shop_pdstock.list", "goods_id", Reading::kLooseText},
    {"/shop_pdstock.list", "created_begin", Reading::kDay},
    {"/shop_pdstock.list", "created_end", Reading::kDay},
    {"/shop_pdstock.list", "bill_end", Reading::kDay},
    {"/warehouse_pdstock.list", "keywords", Reading::kLooseText},
    {"/warehouse_pdstock.list", "warehouse_id", Reading::kLooseText},
    {"/warehouse_pdstock.list", "region_id", Reading::kLooseText},
    {"/warehouse_pdstock.list", "pdtype", Reading::kLooseText},
    {"/warehouse_pdstock.list", "goods_id", Reading::kLooseText},
    {"/warehouse_pdstock.list", "created_begin", Reading::kDay},
    {"/warehouse_pdstock.list", "created_end", Reading::kDay},
    {"/warehouse_pdstock.list", "bill_end", Reading::kDay},
    // The retail day, no-purchase, sales-and-stock, target and indicator reports, from their filter
    // tables: each list filter a table of ids; the sales-and-stock switches of size layout and goods
    // shown converted to integers (a value that is no number is 0, the first choice); the period
    // object read as the other report lists read it (its year as theirs is walked).
    {"/rpt_retailsales_everyday.list", "opn_modes", Reading::kIds},
    {"/rpt_retailsales_everyday.list", "shops", Reading::kIds},
    {"/rpt_retailsales_everyday.list", "shop_groups", Reading::kIds},
    {"/rpt_retailsales_everyday.list", "regions", Reading::kIds},
    {"/rpt_retailsales_everyday.list", "cities", Reading::kIds},
    {"/rpt_nonout_customer.list", "goodses", Reading::kIds},
    {"/rpt_nonout_customer.list", "brands", Reading::kIds},
    {"/rpt_nonout_customer.list", "categories", Reading::kIds},
    {"/rpt_nonout_customer.list", "years", Reading::kIds},
    {"/rpt_nonout_customer.list", "seasons", Reading::kIds},
    {"/rpt_nonout_customer.list", "serieses", Reading::kIds},
    {"/rpt_nonout_customer.list", "styles", Reading::kIds},
    {"/rpt_nonout_customer.list", "suppliers", Reading::kIds},
    {"/rpt_sale_stock.list", "shops", Reading::kIds},
    {"/rpt_sale_stock.list", "opn_modes", Reading::kIds},
    {"/rpt_sale_stock.list", "regions", Reading::kIds},
    {"/rpt_sale_stock.list", "goodses", Reading::kIds},
    {"/rpt_sale_stock.list", "brands", Reading::kIds},
    {"/rpt_sale_stock.list", "categories", Reading::kIds},
    {"/rpt_sale_stock.list", "years", Reading::kIds},
    {"/rpt_sale_stock.list", "seasons", Reading::kIds},
    {"/rpt_sale_stock.list", "manufacturers", Reading::kIds},
    {"/rpt_sale_stock.list", "suppliers", Reading::kIds},
    {"/rpt_retail_zrxszz.list", "opn_modes", Reading::kIds},
    {"/rpt_retail_zrxszz.list", "shops", Reading::kIds},
    {"/rpt_retail_zrxszz.list", "regions", Reading::kIds},
    {"/rpt_retail_zrxszz.list", "provinces", Reading::kIds},
    {"/rpt_retail_zrxszz.list", "cities", Reading::kIds},
    {"/rpt_retail_ztxszd.list", "opn_modes", Reading::kIds},
    {"/rpt_retail_ztxszd.list", "shops", Reading::kIds},
    {"/rpt_retail_ztxszd.list", "shop_groups", Reading::kIds},
    {"/rpt_retail_ztxszd.list", "regions", Reading::kIds},
    {"/rpt_retail_ztxszd.list", "provinces", Reading::kIds},
    {"/rpt_retail_ztxszd.list", "cities", Reading::kIds},
    {"/rpt_sale_stock.list", "size_horz", Reading::kLoose},
    {"/rpt_sale_stock.list", "goods_show", Reading::kLoose},
    {"/rpt_retailsales_everyday.list", "date_range.dtype", Reading::kLoose},
    {"/rpt_retailsales_everyday.list", "date_range.month", Reading::kLoose},
    {"/rpt_retailsales_everyday.list", "date_range.start", Reading::kLoose},
    {"/rpt_retailsales_everyday.list", "date_range.end", Reading::kLoose},
    {"/rpt_nonout_customer.list", "date_range.dtype", Reading::kLoose},
    {"/rpt_nonout_customer.list", "date_range.month", Reading::kLoose},
    {"/rpt_nonout_customer.list", "date_range.start", Reading::kLoose},
    {"/rpt_nonout_customer.list", "date_range.end", Reading::kLoose},
    {"/rpt_sale_stock.list", "date_range.dtype", Reading::kLoose},
    {"/rpt_sale_stock.list", "date_range.month", Reading::kLoose},
    {"/rpt_sale_stock.list", "date_range.start", Reading::kLoose},
    {"/rpt_sale_stock.list", "date_range.end", Reading::kLoose},
    {"/rpt_retail_zrxszz.list", "date_range.dtype", Reading::kLoose},
    {"/rpt_retail_zrxszz.list", "date_range.month", Reading::kLoose},
    {"/rpt_retail_zrxszz.list", "date_range.start", Reading::kLoose},
    {"/rpt_retail_zrxszz.list", "date_range.end", Reading::kLoose},
    {"/rpt_retail_ztxszd.list", "date_range.dtype", Reading::kLoose},
    {"/rpt_retail_ztxszd.list", "date_range.month", Reading::kLoose},
    {"/rpt_retail_ztxszd.list", "date_range.start", Reading::kLoose},
    {"/rpt_retail_ztxszd.list", "date_range.end", Reading::kLoose},
    // The shop sales analysis and the shop member summary: the period word read as text, the begin
    // the period rule writes over whatever is sent, and the end and comparison days it keeps when it
    // writes none, which go to the procedure as days.
    {"/rpt_shop_sales_analyse.list", "date_type", Reading::kLooseWord},
    {"/rpt_shop_sales_analyse.list", "billdate_begin", Reading::kLoose},
    {"/rpt_shop_sales_analyse.list", "billdate_end", Reading::kDay},
    {"/rpt_shop_sales_analyse.list", "billdate_shangqi_begin", Reading::kDay},
    {"/rpt_shop_sales_analyse.list", "billdate_shangqi_end", Reading::kDay},
    {"/rpt_shop_sales_analyse.list", "billdate_tongqi_begin", Reading::kDay},
    {"/rpt_shop_sales_analyse.list", "billdate_tongqi_end", Reading::kDay},
    {"/rpt_shop_vip_sum.list", "date_type", Reading::kLooseWord},
    {"/rpt_shop_vip_sum.list", "begin_date", Reading::kLoose},
};

// The wholesale grid reports' filters, from the filter tables of their reports, blank-separated by
// reading: the texts cast to text, the lists of ids, the entry and audit days, and the members read
// loosely: the parts of the period object and a key the list declares that no procedure takes
// (accepted and not used). Their integer filters are not among them.
struct GridFilters {
    std::string_view list, texts, ids, days, loose;
};
constexpr std::string_view kLineIds =
    "warehouses customers regions provinces cities opn_modes salesmans outbound_modes goodses brands "
    "categories years seasons";
constexpr std::string_view kLineDays = "created_begin created_end audited_begin audited_end";
constexpr std::string_view kPeriod = "date_range.dtype date_range.month date_range.start date_range.end";
// The lists are walked in slices of their own (VANTOQ_GRID_FILTER_SLICES), each a suite and a shard.
constexpr size_t kGridSlices = VANTOQ_GRID_FILTER_SLICES;
constexpr GridFilters kGridFilters[] = {
    {"/rpt_sale_outbound.list", "keywords bill_code manual_code dist_code order_code", kLineIds, kLineDays,
     "outbound_mode"},
    {"/rpt_sale_inbound_return.list", "keywords bill_code manual_code return_code", kLineIds, kLineDays,
     "outbound_mode"},
    {"/rpt_sale_distribute.list", "keywords bill_code manual_code outbound_code order_code", kLineIds,
     kLineDays, "outbound_mode"},
    {"/rpt_sale_distribute_track.list", "keywords bill_code",
     "customers regions provinces cities goodses brands categories years seasons", "", ""},
    {"/rpt_pfsalesdetail_goods.list", "keywords",
     "goodses customers opn_modes regions brands categories years seasons suppliers", "", ""},
    {"/rpt_pfsalessum_customer.list", "keywords",
     "opn_modes customers customer_groups regions provinces cities", "", ""},
    {"/rpt_pfsalessum_goods.list", "keywords",
     "goodses customers opn_modes regions brands categories years seasons suppliers warehouses", "", ""},
    {"/rpt_pfgoods_overview.list",
     "keywords code name category_id brand_id sex_id item_id style_id year_id season_id series_id "
     "supplier_id barcode order_type",
     "", "", "mnemonic_code"},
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

// The multi-way receipt and payment take their members in `data` and in each pay entry ("a.b.0.c":
// member c of the first element of list b of object a). Every key but the entries is read as text
// as the kind's own bills read it, the day as a day; an entry's id as text and its amount as money:
// an amount that is no number is refused, not skipped, since skipping it would answer success for
// a payment never written.
constexpr std::string_view kMultiReceipt =
    R"({"fields":[],"data":{"customer_id":"ZT0000004","bill_date":"2030-05-02","pay_datas":[{"id":"现金","amount":1}]}})";
constexpr std::string_view kMultiPayment =
    R"({"fields":[],"data":{"supplier_id":"ZV0000001","bill_date":"2030-05-02","pay_datas":[{"id":"现金","amount":1}]}})";
constexpr OperationMember kMultipayMembers[] = {
    {"/receipt_multipay.add", kMultiReceipt, "data.customer_id", Reading::kLoose},
    {"/receipt_multipay.add", kMultiReceipt, "data.bill_date", Reading::kDay},
    {"/receipt_multipay.add", kMultiReceipt, "data.pay_datas", Reading::kAny},
    {"/receipt_multipay.add", kMultiReceipt, "data.remark", Reading::kLoose},
    {"/receipt_multipay.add", kMultiReceipt, "data.sale_outbound_id", Reading::kLoose},
    {"/receipt_multipay.add", kMultiReceipt, "data.sale_distribute_id", Reading::kLoose},
    {"/receipt_multipay.add", kMultiReceipt, "data.salesman_id", Reading::kLoose},
    {"/receipt_multipay.add", kMultiReceipt, "data.company_id", Reading::kLoose},
    {"/receipt_multipay.add", kMultiReceipt, "data.pay_datas.0.id", Reading::kText},
    {"/receipt_multipay.add", kMultiReceipt, "data.pay_datas.0.amount", Reading::kMoney},
    {"/payment_multipay.add", kMultiPayment, "data.supplier_id", Reading::kLoose},
    {"/payment_multipay.add", kMultiPayment, "data.bill_date", Reading::kDay},
    {"/payment_multipay.add", kMultiPayment, "data.pay_datas", Reading::kAny},
    {"/payment_multipay.add", kMultiPayment, "data.remark", Reading::kLoose},
    {"/payment_multipay.add", kMultiPayment, "data.accounts", Reading::kLoose},
    {"/payment_multipay.add", kMultiPayment, "data.bank", Reading::kLoose},
    {"/payment_multipay.add", kMultiPayment, "data.accounts_name", Reading::kLoose},
    {"/payment_multipay.add", kMultiPayment, "data.pay_datas.0.id", Reading::kText},
    {"/payment_multipay.add", kMultiPayment, "data.pay_datas.0.amount", Reading::kMoney},
};

// The plain records an add is tried with, first taken first; "@" is a new code or name each time.
constexpr std::string_view kPlainRecords[] = {
    R"("code":"@","name":"@")",
    R"("name":"@")",
    R"("code":"@","name":"@","size_group_id":"ZS0","colors":["ZC0000001"])",
    R"("code":"@","name":"@","sizes":["Q1","Q2"])",
    R"("dptype":"unit_price","brand":"@")",
    R"("warehouse_id":"ZW0000001","customer_id":"ZT0000004","supplier_id":"ZV0000001","shop_id":"ZT0000001",)"
    R"("out_warehouse_id":"ZW0000001","in_warehouse_id":"ZW0000002","out_shop_id":"ZT0000001",)"
    R"("in_shop_id":"ZT0000002","bill_date":"2030-05-02","amount":1,"detail":[{"goods_id":"ZG0000001",)"
    R"("price":50,"quantity":1,"detail":[{"color_id":"ZC0000001","size_id":"Z1","quantity":1}]}])",
};

// The plain records of the adds (the goods bills' above all) that take more than the plain records
// above name: the add's own route and the record it is tried with first, so that its goods line is
// walked too.
// `setup` is what the stand-in data lacks for it, written before the record is tried.
struct BillRecord {
    std::string_view route;  // "/purchase_return_batch.add"
    std::string_view setup;
    std::string_view record;
};
constexpr BillRecord kBillRecords[] = {
    // A batch return sends each goods back to its own supplier.
    {"/purchase_return_batch.add",
     "update dbo.Goods set Supply_No = 'ZV0000001' where Goods_No = 'ZG0000001'",
     R"("warehouse_id":"ZW0000001","bill_date":"2030-05-02","detail":[{"goods_id":"ZG0000001","price":50,)"
     R"("detail":[{"color_id":"ZC0000001","size_id":"Z1","quantity":1}]}])"},
    // A delivery address names its customer and its number.
    {"/customer_address.add", "", R"("customer_id":"ZT0000004","address_id":"@","address":"@")"},
};

// Cases that fail today in subsystems whose readings other changes build: route, member, value
// (as in Values(), the long text as "long"), and the outcome seen. Each is counted, not failed.
struct Awaiting {
    std::string_view route, member, value, seen;
};
const std::vector<Awaiting>& AwaitingReadings() {
    static const std::vector<Awaiting> cases = {};
    return cases;
}

// Texts of the engine, the driver and the libraries under the server that no reply may hold.
constexpr std::string_view kForeignTexts[] = {"duplicate key",
                                              "value too long",
                                              "out of range",
                                              "invalid input syntax",
                                              "Arithmetic overflow",
                                              "violates",
                                              "syntax error",
                                              "not a decimal",
                                              "unmarshal",
                                              "ODBC",
                                              "FreeTDS",
                                              "SQL",
                                              "strconv",
                                              "数据库访问失败"};

// The blank-separated words of `text`.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) out.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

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

// The reading of common filter member `member` on a list: every list casts its text filters to
// text, so a list or an object is the empty text and never refused by name, and its state to a
// whole number, so no value is refused by name.
Reading FilterReading(std::string_view member) {
    if (member == "keywords" || member == "customer_id" || member == "warehouse_id" || member == "shop_id" ||
        member == "supplier_id")
        return Reading::kLooseText;
    if (member == "state") return Reading::kLoose;
    return ReadingOf(member);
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
    // A pay entry's amount: "付款方式[<pay way>]的金额无效".
    if (member == "amount" && errmsg.starts_with("付款方式[") && errmsg.ends_with("]的金额无效")) return true;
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

    // Member `path` ("a.b.0.c") of `request` set to the JSON text `value`.
    static void SetMember(boost::json::object& request, std::string_view path, const std::string& value) {
        boost::json::value* at = nullptr;
        boost::json::object* object = &request;
        while (true) {
            const size_t dot = path.find('.');
            const std::string_view part = path.substr(0, dot);
            if (object != nullptr)
                at = &(*object)[part];
            else
                at = &at->as_array().at(std::stoul(std::string(part)));
            if (dot == std::string_view::npos) break;
            path.remove_prefix(dot + 1);
            object = at->if_object();
        }
        *at = boost::json::parse(value);
    }

    // Each route of `rows` given each member of its rows alone, in the route's body.
    static void WalkBodyMembers(std::span<const OperationMember> rows, const char* what) {
        const RouteMap table = BuildPostTable(handler::AllPostTables());
        const std::string session = LogIn(erpscale::kScaleUser);
        Counts counts;
        std::vector<std::string> failures;
        std::set<std::string> awaiting_seen;
        std::vector<std::string_view> routes;
        for (const OperationMember& o : rows)
            if (std::find(routes.begin(), routes.end(), o.route) == routes.end()) routes.push_back(o.route);
        for (std::string_view route : routes) {
            std::vector<Member> members;
            std::string_view body;
            for (const OperationMember& o : rows)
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
                        SetMember(request, m, v);
                    return boost::json::serialize(request);
                },
                session, counts, failures, awaiting_seen);
        }
        for (const std::string& f : failures)
            ADD_FAILURE() << f;
        std::printf("%s: %zu routes, %zu members, %zu cases, %zu requests\n", what, counts.routes,
                    counts.members, counts.cases, counts.requests);
    }

    // A list request whose filter holds each (member, value) pair. A member "range.part" is the
    // part of the period object `range`, sent beside a date type that reads it (9: from start to
    // end) unless the date type is the part walked.
    static std::string FilterBody(const std::vector<std::pair<std::string, std::string>>& sent) {
        std::string filter;
        for (const auto& [m, v] : sent)
            filter += (filter.empty() ? "" : ",") + FilterItem(m, v);
        return R"({"filter":{)" + filter + "}}";
    }

    // The filter members of slice `slice` of the wholesale grid reports, each alone.
    static void WalkGridFilters(size_t slice) {
        const RouteMap table = BuildPostTable(handler::AllPostTables());
        const std::string session = LogIn(erpscale::kScaleUser);
        Counts counts;
        std::vector<std::string> failures;
        std::set<std::string> awaiting_seen;
        for (size_t k = slice; k < std::size(kGridFilters); k += kGridSlices) {
            const GridFilters& g = kGridFilters[k];
            const std::string path = "/vantoq" + std::string(g.list);
            const auto route = table.find(path);
            if (route == table.end()) {
                ADD_FAILURE() << path << " is no route";
                continue;
            }
            std::vector<Member> members;
            for (const auto& [words, reading] : {std::pair{g.texts, Reading::kLooseText},
                                                 {g.ids, Reading::kIds},
                                                 {g.days, Reading::kDay},
                                                 {g.loose, Reading::kLoose},
                                                 {kPeriod, Reading::kLoose}})
                for (const std::string& m : Words(words))
                    members.push_back({m, reading, true});
            WalkRoute(route->second, path, members, FilterBody, session, counts, failures, awaiting_seen);
        }
        for (const std::string& f : failures)
            ADD_FAILURE() << f;
        std::printf(
            "wholesale grid filters, slice %zu of %zu: %zu lists, %zu members, %zu cases, %zu requests\n",
            slice + 1, kGridSlices, counts.routes, counts.members, counts.cases, counts.requests);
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
                        members.push_back({std::string(m), FilterReading(m), false});
                const auto known = [&](std::string_view member, Reading reading) {
                    std::erase_if(members, [&](const Member& m) { return m.key == member; });
                    members.push_back({std::string(member), reading, true});
                };
                for (const ListMember& l : kListMembers)
                    if (path.ends_with(l.list)) known(l.member, l.reading);
                for (const ReportFilters& r : kReportFilters)
                    if (path.ends_with(r.list)) {
                        std::string texts(r.texts);
                        if (r.list == "/rpt_goods_stock.list" || r.list == "/rpt_one_item_goods_stock.list")
                            texts += " " + std::string(kStockGoodsTexts);
                        for (const std::string& m : Words(texts))
                            known(m, Reading::kLooseText);
                    }
                for (const ListMember& l : kReportMembers)
                    if (path.ends_with(l.list)) known(l.member, l.reading);
                WalkRoute(route, path, members, FilterBody, session, counts, failures, awaiting_seen);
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
            std::string refused;
            const auto make = [&](std::string_view record) {
                ++counts.requests;
                const Outcome o = Send(add->second, add->first,
                                       R"({"fields":[],"data":{)" + Named(record, serial) + "}}", session);
                if (!o.envelope || o.errcode != 0) {
                    refused = o.errmsg.substr(0, 200);
                    return std::string();
                }
                const std::string made = MadeId(o);
                return made.empty() ? "R" + std::to_string(serial) : made;
            };
            bool made = false;
            if (add != table.end()) {
                std::vector<std::string_view> records;
                for (const BillRecord& b : kBillRecords)
                    if (add->first.ends_with(b.route)) {
                        if (!b.setup.empty()) Db().Exec(std::string(b.setup));
                        records.push_back(b.record);
                    }
                records.insert(records.end(), std::begin(kPlainRecords), std::end(kPlainRecords));
                for (std::string_view record : records) {
                    if (const std::string key = make(record); !key.empty()) {
                        plain = std::string(record);
                        id = key;
                        made = true;
                        break;
                    }
                }
            }
            // A goods bill whose add takes none of the records walks no goods line: it needs a
            // record of its own.
            const testsupport::SaveReading* bill = SaveReadingOn(path);
            if (verb == "add" && !made && bill != nullptr && bill->goods_lines)
                failures.push_back("{\"" + path.substr(path.rfind('/')) + "\", \"detail\", R\"(-)\", R\"(" +
                                   "no walk record the add takes: " + refused + ")\"},");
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
    WalkBodyMembers(kOperationMembers, "order operations");
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.Sorting where OrderId = ?", "X1").value_or(""), "0");
}

// The members of the multi-way receipt and payment, each alone in a request that writes one row.
TEST_F(MemberReadingsTsql, TheMultiWayMoneyAddsReadTheirMembersAndPayEntries) {
    WalkBodyMembers(kMultipayMembers, "multi-way money adds");
}

// Days of which only the first ten characters count, and whether a list reads each (errcode 0) or
// refuses it (400): a day followed by other words is that day; ten characters that name no day are
// refused as any unreadable day, and a day shorter than ten characters is read as the day it names.
struct FirstTenCase {
    std::string_view day;
    int errcode;
};
constexpr FirstTenCase kFirstTenDays[] = {
    {"2030-05-02xyz", 0}, {"2030-05-02 星期四", 0}, {"2030-05-02 10:11:12", 0},
    {"2030-5-2", 0},      {"2030-02-30xyz", 400},   {"2030-05-0x", 400},
};

// The combined wholesale lists count only the first ten characters of a bill day.
TEST_F(MemberReadingsTsql, TheWholesaleListsCountTheFirstTenCharactersOfABillDay) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    for (const char* list : {"/wholesale_bill.list", "/wholesale_bill_by_goods.list"})
        for (const char* key : {"billdate_begin", "billdate_end"})
            for (const FirstTenCase& c : kFirstTenDays) {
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

// The members of the dashboards and of the open API, from the request tables of their routes: each
// member alone, its value in place of the one a plain request of the route sends. A member
// "a.b" is the member `b` of the object `a`. The open API's members beside its body's three are
// those of the ticket's plaintext, enciphered as the mini-program does.
struct RequestMember {
    std::string_view route;  // "/vantoq/vip_total_data.card"
    std::string_view body;   // a plain request (an open-API route: the ticket's plaintext)
    std::string_view member;
    Reading reading;
};
constexpr std::string_view kVipCard =
    R"({"date_type":"custom","begin_date":"2024-03-01","end_date":"2024-03-31"})";
constexpr std::string_view kClassCard = R"({"class_name":"brand","date_type":"month"})";
constexpr std::string_view kClassCustom =
    R"({"class_name":"brand","date_type":"custom","begin_date":"2024-03-01","end_date":"2024-03-31"})";
constexpr std::string_view kStockCard = R"({"class_name":"brand","class_ids":["B1"]})";
constexpr std::string_view kBossHome = R"({"begin_date":"2024-03-01","end_date":"2024-03-31"})";
constexpr std::string_view kOneGoods = R"({"goods_id":"ZG0000001"})";
constexpr std::string_view kOverview = R"({"id":"ZG0000001"})";
constexpr std::string_view kOverviewList = R"({"filter":{"goods_id":"ZG0000001"}})";
constexpr std::string_view kBillTicket = R"({"bill_id":"X1","bill_type":"出货"})";
constexpr std::string_view kPartyTicket = R"({"id":"ZT0000004"})";
constexpr std::string_view kSumTicket =
    R"({"item_id":"ZT0000004","begin_date":"2024-03-01","end_date":"2024-03-31"})";
constexpr std::string_view kStructure = R"({"filter":{"target":"brand"}})";
constexpr std::string_view kPfSum = R"({"filter":{"date_range":{}}})";
constexpr std::string_view kDetailTicket = R"({"request":{"limit":5,"filter":{"customer_id":"ZT0000004"}}})";
constexpr std::string_view kCustomerStatementFile = R"({"data_type":3,"filter":{"customer_id":"NOSUCH"}})";
constexpr std::string_view kSupplierStatementFile = R"({"data_type":3,"filter":{"supplier_id":"NOSUCH"}})";
constexpr RequestMember kRequestMembers[] = {
    // The statement files, a typed body: its variant a whole number, its file type and party texts
    // (the party required), its period two days. The plain request names no party and no variant
    // of a file, so that none is written.
    {"/vantoq/receivable_check.create_file", kCustomerStatementFile, "data_type", Reading::kRecordInteger},
    {"/vantoq/receivable_check.create_file", kCustomerStatementFile, "file_type", Reading::kRecordText},
    {"/vantoq/receivable_check.create_file", kCustomerStatementFile, "filter.customer_id",
     Reading::kRecordText},
    {"/vantoq/receivable_check.create_file", kCustomerStatementFile, "filter.date_begin", Reading::kDay},
    {"/vantoq/receivable_check.create_file", kCustomerStatementFile, "filter.date_end", Reading::kDay},
    {"/vantoq/payable_check.create_file", kSupplierStatementFile, "data_type", Reading::kRecordInteger},
    {"/vantoq/payable_check.create_file", kSupplierStatementFile, "file_type", Reading::kRecordText},
    {"/vantoq/payable_check.create_file", kSupplierStatementFile, "filter.supplier_id", Reading::kRecordText},
    {"/vantoq/payable_check.create_file", kSupplierStatementFile, "filter.date_begin", Reading::kDay},
    {"/vantoq/payable_check.create_file", kSupplierStatementFile, "filter.date_end", Reading::kDay},
    // The member card: its period word, and the days of a custom period, which read loosely (a
    // text that is no day is the zero time).
    {"/vantoq/vip_total_data.card", kVipCard, "date_type", Reading::kWord},
    {"/vantoq/vip_total_data.card", kVipCard, "begin_date", Reading::kRecordText},
    {"/vantoq/vip_total_data.card", kVipCard, "end_date", Reading::kRecordText},
    // The goods class card.
    {"/vantoq/goods_class_sales_data.card", kClassCard, "class_name", Reading::kWordRequired},
    {"/vantoq/goods_class_sales_data.card", kClassCard, "class_ids", Reading::kRecordList},
    {"/vantoq/goods_class_sales_data.card", kClassCard, "app_id", Reading::kRecordText},
    {"/vantoq/goods_class_sales_data.card", kClassCard, "date_type", Reading::kWord},
    {"/vantoq/goods_class_sales_data.card", kClassCard, "sum_type", Reading::kRecordText},
    {"/vantoq/goods_class_sales_data.card", kClassCard, "shop_mode", Reading::kRecordInteger},
    // The stock card: a class name of no column counts all goods.
    {"/vantoq/goods_stock_data.card", kStockCard, "class_name", Reading::kRecordText},
    {"/vantoq/goods_stock_data.card", kStockCard, "class_ids", Reading::kRecordList},
    {"/vantoq/goods_stock_data.card", kStockCard, "app_id", Reading::kRecordText},
    // The wholesale boss home: its period's two days, and the one goods, region, warehouse,
    // customer and supplier it narrows to.
    {"/vantoq/pfboss.home", kBossHome, "begin_date", Reading::kRequiredDay},
    {"/vantoq/pfboss.home", kBossHome, "end_date", Reading::kRequiredDay},
    {"/vantoq/pfboss.home", kBossHome, "goods_id", Reading::kRecordText},
    {"/vantoq/pfboss.home", kBossHome, "region_id", Reading::kRecordText},
    {"/vantoq/pfboss.home", kBossHome, "warehouse_id", Reading::kRecordText},
    {"/vantoq/pfboss.home", kBossHome, "customer_id", Reading::kRecordText},
    {"/vantoq/pfboss.home", kBossHome, "supplier_id", Reading::kRecordText},
    {"/vantoq/pfboss.home", kBossHome, "data_names", Reading::kRecordList},
    // The one-goods matrices.
    {"/vantoq/one_goods_stock_v2.get", kOneGoods, "goods_id", Reading::kRecordText},
    {"/vantoq/one_goods_stock_v2.get", kOneGoods, "keywords", Reading::kRecordText},
    {"/vantoq/one_goods_stock_v2.get", kOneGoods, "stock_type", Reading::kRecordInteger},
    {"/vantoq/one_goods_stock_v2.get", kOneGoods, "item_type", Reading::kRecordInteger},
    {"/vantoq/one_goods_stock_v2.get", kOneGoods, "data_type", Reading::kChoice},
    {"/vantoq/one_goods_stock_v2.get", kOneGoods, "sum_quantity", Reading::kRecordFlag},
    {"/vantoq/one_goods_wholesales.get", kOneGoods, "goods_id", Reading::kRecordText},
    {"/vantoq/one_goods_wholesales.get", kOneGoods, "keywords", Reading::kRecordText},
    {"/vantoq/one_goods_wholesales.get", kOneGoods, "bill_type", Reading::kRecordInteger},
    {"/vantoq/one_goods_wholesales.get", kOneGoods, "data_type", Reading::kChoice},
    {"/vantoq/one_goods_wholesales.get", kOneGoods, "sum_quantity", Reading::kRecordFlag},
    {"/vantoq/one_goods_wholesales.get", kOneGoods, "out_total", Reading::kRecordFlag},
    {"/vantoq/one_goods_purchase.get", kOneGoods, "goods_id", Reading::kRecordText},
    {"/vantoq/one_goods_purchase.get", kOneGoods, "keywords", Reading::kRecordText},
    {"/vantoq/one_goods_purchase.get", kOneGoods, "bill_type", Reading::kRecordInteger},
    {"/vantoq/one_goods_purchase.get", kOneGoods, "data_type", Reading::kChoice},
    {"/vantoq/one_goods_purchase.get", kOneGoods, "sum_quantity", Reading::kRecordFlag},
    {"/vantoq/one_goods_purchase.get", kOneGoods, "out_total", Reading::kRecordFlag},
    {"/vantoq/one_goods_sales.get", kOneGoods, "goods_id", Reading::kRecordText},
    {"/vantoq/one_goods_sales.get", kOneGoods, "keywords", Reading::kRecordText},
    {"/vantoq/one_goods_sales.get", kOneGoods, "shop_type", Reading::kRecordInteger},
    {"/vantoq/one_goods_sales.get", kOneGoods, "data_type", Reading::kChoice},
    {"/vantoq/one_goods_sales.get", kOneGoods, "sum_quantity", Reading::kRecordFlag},
    {"/vantoq/one_goods_sales.get", kOneGoods, "out_total", Reading::kRecordFlag},
    {"/vantoq/one_goods_stock.get", kOneGoods, "goods_id", Reading::kRecordText},
    {"/vantoq/one_goods_stock.get", kOneGoods, "keywords", Reading::kRecordText},
    {"/vantoq/one_goods_stock.get", kOneGoods, "stock_item_id", Reading::kRecordText},
    {"/vantoq/one_goods_stock.get", kOneGoods, "data_type", Reading::kChoice},
    {"/vantoq/one_goods_stock.get", kOneGoods, "sum_quantity", Reading::kRecordFlag},
    {"/vantoq/one_goods_stock.get", kOneGoods, "out_total", Reading::kRecordFlag},
    {"/vantoq/one_goods_stock.get", kOneGoods, "stock_type", Reading::kRecordInteger},
    // The overviews of one goods.
    {"/vantoq/goods.overview", kOverview, "id", Reading::kRecordText},
    {"/vantoq/goods.overview", kOverview, "perm_id", Reading::kRecordText},
    {"/vantoq/pfgoods.overview", kOverview, "id", Reading::kRecordText},
    {"/vantoq/pfgoods.overview", kOverview, "perm_id", Reading::kRecordText},
    {"/vantoq/goods.overview.retail", R"({"goods_id":"ZG0000001"})", "goods_id", Reading::kRecordText},
    {"/vantoq/goods.overview.retail", R"({"goods_id":"ZG0000001"})", "customers", Reading::kRecordList},
    {"/vantoq/goods.overview.retail", R"({"goods_id":"ZG0000001"})", "date_range", Reading::kAny},
    {"/vantoq/pfgoods.overview.sales", R"({"goods_id":"ZG0000001"})", "goods_id", Reading::kRecordText},
    {"/vantoq/pfgoods.overview.sales", R"({"goods_id":"ZG0000001"})", "warehouses", Reading::kRecordList},
    {"/vantoq/pfgoods.overview.sales", R"({"goods_id":"ZG0000001"})", "date_range", Reading::kAny},
    {"/vantoq/goods.overview.retail.vip.detail", kOverviewList, "filter.goods_id", Reading::kLooseText},
    {"/vantoq/goods.overview.retail.vip.detail", kOverviewList, "filter.customers", Reading::kAny},
    {"/vantoq/goods.overview.retail.vip.detail", kOverviewList, "filter.date_begin", Reading::kDay},
    {"/vantoq/goods.overview.retail.vip.detail", kOverviewList, "filter.date_end", Reading::kDay},
    {"/vantoq/goods_overview_pfsum.get", R"({"goods_id":"ZG0000001"})", "goods_id", Reading::kRecordText},
    {"/vantoq/goods_overview_pfsum.get", R"({"goods_id":"ZG0000001"})", "keywords", Reading::kRecordText},
    {"/vantoq/pfgoods.overview.sales.customer.detail", kOverviewList, "filter.goods_id", Reading::kLooseText},
    {"/vantoq/pfgoods.overview.sales.customer.detail", kOverviewList, "filter.warehouses", Reading::kAny},
    // The charts and the period analysis of the retail reports, and the shop payment breakdown.
    {"/vantoq/rpt_sales_trend.get", R"({"date_type":"7days"})", "date_type", Reading::kWordRequired},
    {"/vantoq/rpt_sales_trend.get", R"({"date_type":"7days"})", "sum_type", Reading::kRecordText},
    {"/vantoq/rpt_sales_trend.get", R"({"date_type":"7days"})", "shop_ids", Reading::kRecordList},
    {"/vantoq/rpt_sales_trend.get", R"({"date_type":"7days"})", "shop_mode", Reading::kRecordInteger},
    {"/vantoq/rpt_sales_discount_trend.get", R"({"date_type":"7days"})", "sum_type", Reading::kRecordText},
    {"/vantoq/rpt_sales_discount_trend.get", R"({"date_type":"7days"})", "shop_ids", Reading::kRecordList},
    {"/vantoq/rpt_sale_outbound_trend.get", R"({"date_type":"7days"})", "sum_type", Reading::kRecordText},
    {"/vantoq/rpt_sale_outbound_trend.get", R"({"date_type":"7days"})", "customer_ids", Reading::kRecordList},
    {"/vantoq/rpt_sales_analyse.get", R"({"date_type":"month"})", "app_id", Reading::kRecordText},
    {"/vantoq/rpt_sales_analyse.get", R"({"date_type":"month"})", "date_type", Reading::kWord},
    {"/vantoq/rpt_sales_analyse.get", R"({"date_type":"month"})", "sum_type", Reading::kRecordText},
    {"/vantoq/rpt_sales_analyse.get", R"({"date_type":"month"})", "shop_ids", Reading::kRecordList},
    {"/vantoq/rpt_sales_analyse.get", R"({"date_type":"month"})", "shop_mode", Reading::kRecordInteger},
    // A custom day that is no day counts as 1 January 1900, the day an empty date is read as.
    {"/vantoq/rpt_sales_analyse.get", R"({"date_type":"custom","end_date":"2024-03-31"})", "begin_date",
     Reading::kRecordText},
    {"/vantoq/rpt_shop_sales_analyse.pay_info", R"({"shop_id":"ZT0000001","date_type":"month"})", "shop_id",
     Reading::kRecordText},
    {"/vantoq/rpt_shop_sales_analyse.pay_info", R"({"shop_id":"ZT0000001","date_type":"month"})", "brand_id",
     Reading::kRecordText},
    {"/vantoq/rpt_shop_sales_analyse.pay_info", R"({"shop_id":"ZT0000001","date_type":"month"})", "date_type",
     Reading::kWord},
    {"/vantoq/rpt_shop_sales_analyse.pay_info", R"({"shop_id":"ZT0000001","date_type":"custom"})",
     "begin_date", Reading::kRecordText},
    // The other days of a custom period, read as their beginnings are.
    {"/vantoq/rpt_shop_sales_analyse.pay_info", R"({"shop_id":"ZT0000001","date_type":"custom"})", "end_date",
     Reading::kRecordText},
    {"/vantoq/rpt_sales_analyse.get", R"({"date_type":"custom","begin_date":"2024-03-01"})", "end_date",
     Reading::kRecordText},
    // The period word of every chart, and the discount chart's kind of shop.
    {"/vantoq/rpt_sales_discount_trend.get", R"({"date_type":"7days"})", "date_type", Reading::kWordRequired},
    {"/vantoq/rpt_sales_discount_trend.get", R"({"date_type":"7days"})", "shop_mode",
     Reading::kRecordInteger},
    {"/vantoq/rpt_sale_outbound_trend.get", R"({"date_type":"7days"})", "date_type", Reading::kWordRequired},
    // The goods structure's six limits, each taken in its text form (an empty one, or one without
    // a text, asks for goods without that attribute).
    {"/vantoq/rpt_goods_structure_analyse.list", kStructure, "filter.year", Reading::kLooseText},
    {"/vantoq/rpt_goods_structure_analyse.list", kStructure, "filter.season", Reading::kLooseText},
    {"/vantoq/rpt_goods_structure_analyse.list", kStructure, "filter.category", Reading::kLooseText},
    {"/vantoq/rpt_goods_structure_analyse.list", kStructure, "filter.brand", Reading::kLooseText},
    {"/vantoq/rpt_goods_structure_analyse.list", kStructure, "filter.sex", Reading::kLooseText},
    {"/vantoq/rpt_goods_structure_analyse.list", kStructure, "filter.supplier", Reading::kLooseText},
    // The wholesale summary's tab: its lists of texts read loosely, its period loosely, its tag as
    // a text (one not of the server's form is none) and its reload switch as a boolean.
    {"/vantoq/rpt_pf_sum.list?sum=customer", kPfSum, "filter.goodses", Reading::kLooseText},
    {"/vantoq/rpt_pf_sum.list?sum=customer", kPfSum, "filter.customers", Reading::kLooseText},
    {"/vantoq/rpt_pf_sum.list?sum=customer", kPfSum, "filter.suppliers", Reading::kLooseText},
    {"/vantoq/rpt_pf_sum.list?sum=customer", kPfSum, "filter.opn_modes", Reading::kLooseText},
    {"/vantoq/rpt_pf_sum.list?sum=customer", kPfSum, "filter.date_range.dtype", Reading::kLoose},
    {"/vantoq/rpt_pf_sum.list?sum=customer", kPfSum, "rpttag", Reading::kRecordText},
    {"/vantoq/rpt_pf_sum.list?sum=customer", kPfSum, "reload", Reading::kRecordFlag},
    // The custom periods of the goods class card and of the shop sales analysis and member summary:
    // the card's days are texts of its record, and one that is no day is refused (its previous and
    // year-ago periods would run before the year 1); the lists' custom days read loosely (one that
    // is no day is no bound), and an end kept as sent is a day; their one-filter form is read member
    // by member, never sent whole to a procedure that takes no such parameter. The stock-warning
    // card reads no body.
    {"/vantoq/goods_class_sales_data.card", kClassCustom, "begin_date", Reading::kRecordDay},
    {"/vantoq/goods_class_sales_data.card", kClassCustom, "end_date", Reading::kRecordDay},
    {"/vantoq/rpt_shop_sales_analyse.list", R"({"filter":{"date_type":"custom","end_date":"2024-03-31"}})",
     "filter.begin_date", Reading::kLoose},
    {"/vantoq/rpt_shop_sales_analyse.list", R"({"filter":{"date_type":"custom","begin_date":"2024-03-01"}})",
     "filter.end_date", Reading::kLoose},
    {"/vantoq/rpt_shop_vip_sum.list", R"({"filter":{"date_type":"custom","end_date":"2024-03-31"}})",
     "filter.begin_date", Reading::kLoose},
    {"/vantoq/rpt_shop_vip_sum.list", R"({"filter":{"date_type":"custom","begin_date":"2024-03-01"}})",
     "filter.end_date", Reading::kDay},
    {"/vantoq/rpt_shop_sales_analyse.list", R"({"filter":{"date_type":"month"}})", "one_filter",
     Reading::kAny},
    {"/vantoq/rpt_shop_vip_sum.list", R"({"filter":{"date_type":"month"}})", "one_filter", Reading::kAny},
    {"/vantoq/goods_stock_warning.card", "{}", "class_name", Reading::kLoose},
    {"/vantoq/goods_stock_warning.card", "{}", "date_type", Reading::kLoose},
    // The open API: the body's own three members, then the ticket's, which read loosely (a value
    // that is no text counts as empty, a number as its text); the receivable list's filter texts
    // alike, as the report lists read theirs, and the receivable days as days.
    {"/openapi/account_config.get", "{}", "body.ticket", Reading::kAny},
    {"/openapi/account_config.get", "{}", "body.timestamp", Reading::kAny},
    {"/openapi/account_config.get", "{}", "body.appkey", Reading::kAny},
    {"/openapi/mpbilldetail.get", kBillTicket, "bill_id", Reading::kLoose},
    {"/openapi/mpbilldetail.get", kBillTicket, "bill_type", Reading::kLoose},
    {"/openapi/customer.get", kPartyTicket, "id", Reading::kLoose},
    {"/openapi/customer.get", kPartyTicket, "code", Reading::kLoose},
    {"/openapi/supplier.get", kPartyTicket, "id", Reading::kLoose},
    {"/openapi/supplier.get", kPartyTicket, "code", Reading::kLoose},
    {"/openapi/goods.some", "{}", "keywords", Reading::kLoose},
    {"/openapi/customer_receivable_sum.get", kSumTicket, "item_id", Reading::kLoose},
    {"/openapi/customer_receivable_sum.get", kSumTicket, "begin_date", Reading::kDay},
    {"/openapi/customer_receivable_sum.get", kSumTicket, "end_date", Reading::kDay},
    {"/openapi/customer_receivable_detail.list", kDetailTicket, "request.filter.customer_id",
     Reading::kLooseText},
    {"/openapi/customer_receivable_detail.list", kDetailTicket, "request.filter.keywords",
     Reading::kLooseText},
    {"/openapi/customer_receivable_detail.list", kDetailTicket, "request.filter.goods_code",
     Reading::kLooseText},
    {"/openapi/customer_receivable_detail.list", kDetailTicket, "request.filter.bill_type",
     Reading::kLooseText},
    {"/openapi/customer_receivable_detail.list", kDetailTicket, "request.filter.begin_date", Reading::kDay},
    {"/openapi/customer_receivable_detail.list", kDetailTicket, "request.filter.end_date", Reading::kDay},
};

// `value` (JSON text) in place of member `path` ("a.b": member b of object a) of `request`.
void SetMember(boost::json::object& request, std::string_view path, const std::string& value) {
    const size_t dot = path.find('.');
    if (dot == std::string_view::npos) {
        request[path] = boost::json::parse(value);
        return;
    }
    boost::json::value& inner = request[path.substr(0, dot)];
    if (!inner.is_object()) inner = boost::json::object();
    SetMember(inner.as_object(), path.substr(dot + 1), value);
}

class RequestMemberReadingsTsql : public MemberReadingsTsql {
protected:
    // An open-API request carrying `plain` as its ticket, made now as the mini-program makes it;
    // a member "body.x" of `sent` replaces the body's own member x.
    static std::string OpenApiBody(boost::json::object plain, const std::string& body_member,
                                   const std::string& body_value) {
        const std::string now = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                                   httpsrv::vantoq::httpbase::GateNow().time_since_epoch())
                                                   .count());
        plain["appkey"] = "mp";
        plain["timestamp"] = boost::json::parse(now);
        boost::json::object body;
        const common::config::Config& config = common::config::ReadConfig();
        body["ticket"] = zucommon::util::AesBase64EncodeBase(
            boost::json::serialize(plain),
            zucommon::util::GetMD5String(config.httpServer.appid + config.httpServer.token));
        body["appkey"] = "mp";
        body["timestamp"] = now;
        if (!body_member.empty()) body[body_member] = boost::json::parse(body_value);
        return boost::json::serialize(body);
    }
};

TEST_F(RequestMemberReadingsTsql, EveryMemberOfTheDashboardsAndTheOpenApiAnswersWhatItsReadingPromises) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    Counts counts;
    std::vector<std::string> failures;
    std::set<std::string> awaiting_seen;
    // The members of one route and one plain request, walked together.
    std::vector<std::pair<std::string_view, std::string_view>> groups;
    for (const RequestMember& r : kRequestMembers)
        if (std::find(groups.begin(), groups.end(), std::pair(r.route, r.body)) == groups.end())
            groups.emplace_back(r.route, r.body);
    for (const auto& group : groups) {
        const std::string_view route = group.first;
        const std::string_view body = group.second;
        const std::string path(route);
        // A route's query (a tab's name) is no part of its name in the table.
        const std::string name = path.substr(0, path.find('?'));
        ASSERT_TRUE(table.contains(name)) << path;
        std::vector<Member> members;
        for (const RequestMember& r : kRequestMembers)
            if (r.route == route && r.body == body)
                members.push_back({std::string(r.member), r.reading, true});
        const bool open_api = route.starts_with("/openapi/");
        WalkRoute(
            table.at(name), path, members,
            [&](const std::vector<std::pair<std::string, std::string>>& sent) {
                boost::json::object request = boost::json::parse(body).as_object();
                std::string body_member, body_value;
                for (const auto& [m, v] : sent) {
                    if (open_api && m.starts_with("body.")) {
                        body_member = m.substr(5);
                        body_value = v;
                    } else {
                        SetMember(request, m, v);
                    }
                }
                return open_api ? OpenApiBody(request, body_member, body_value)
                                : boost::json::serialize(request);
            },
            session, counts, failures, awaiting_seen);
    }
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    std::printf("dashboard and open-API member readings: %zu routes, %zu members, %zu cases, %zu requests\n",
                counts.routes, counts.members, counts.cases, counts.requests);
}

// A value named twice in a list member of a dashboard or a chart, as the same key in another letter
// case or with a trailing blank, is one value, or refused in the server's words: never the
// database's failure.
TEST_F(RequestMemberReadingsTsql, AValueNamedTwiceInAListMemberIsOneOrRefusedInTheServersWords) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/vantoq/goods_class_sales_data.card",
         R"({"class_name":"brand","date_type":"month","class_ids":["B1","b1","B1 "],"sum_type":"class_sum"})"},
        {"/vantoq/goods_stock_data.card", R"({"class_name":"category","class_ids":["C1","c1","C1 "]})"},
        {"/vantoq/rpt_sales_trend.get",
         R"({"date_type":"7days","sum_type":"shop_sum","shop_ids":["ZT0000001","zt0000001","ZT0000001 "]})"},
        {"/vantoq/rpt_sales_discount_trend.get",
         R"({"date_type":"7days","sum_type":"shop_sum","shop_ids":["ZT0000001","zt0000001"]})"},
        {"/vantoq/rpt_sale_outbound_trend.get",
         R"({"date_type":"7days","sum_type":"customer_sum","customer_ids":["ZT0000004","zt0000004 "]})"},
        {"/vantoq/rpt_sales_analyse.get",
         R"({"date_type":"month","sum_type":"shop_sum","shop_ids":["ZT0000001","zt0000001","ZT0000001 "]})"},
        {"/vantoq/goods.overview.retail",
         R"({"goods_id":"ZG0000001","customers":["ZT0000001","ZT0000001"]})"},
        {"/vantoq/pfgoods.overview.sales",
         R"({"goods_id":"ZG0000001","warehouses":["ZW0000001","ZW0000001"]})"},
        {"/vantoq/pfboss.home",
         R"({"begin_date":"2024-03-01","end_date":"2024-03-31","data_names":["a","a","A "]})"},
        // The receipt grid's and the day sums' id lists.
        {"/vantoq/receipt_v2.list",
         R"({"filter":{"customers":["ZT0000004","zt0000004","ZT0000004 "],"salesmans":["S1","s1"],)"
         R"("payways":["现金","现金","现金 "]}})"},
        {"/vantoq/rpt_receipt_day_sum.list", R"({"filter":{"customers":["ZT0000004","zt0000004 "]}})"},
        {"/vantoq/rpt_sale_stock.list",
         R"({"filter":{"shops":["ZT0000001","zt0000001","ZT0000001 "],"goodses":["ZG0000001","ZG0000001"]}})"},
        {"/vantoq/rpt_nonout_customer.list", R"({"filter":{"brands":["B1","b1","B1 "]}})"},
    };
    for (const auto& [route, body] : cases) {
        const std::string path(route);
        const Outcome o = Send(table.at(path), path, std::string(body), session);
        EXPECT_EQ(UniversalFault(o), "") << path << " " << o.body.substr(0, 300);
        // The overviews' id tables refuse a repeat by name; the others count it once.
        if (o.errcode != 0)
            EXPECT_TRUE(o.errmsg.find("中有重复的值: ") != std::string::npos) << path << " " << o.body;
    }
}

// The warehouse purchase lists count the first ten characters of their entry and bill days (the
// bill day they begin from is the period rule's); the purchase receipts save the first ten
// characters of their bill date, a shorter non-empty one refused.
TEST_F(MemberReadingsTsql, TheWarehousePurchaseBillsCountTheFirstTenCharactersOfADay) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    const auto post = [&](const std::string& path, const std::string& body) {
        return Send(table.at("/vantoq" + path), "/vantoq" + path, body, session);
    };
    for (const char* list : {"/purchase_inbound.list", "/purchase_outbound_return.list"})
        for (const char* key : {"created_begin", "created_end", "bill_end"})
            for (const FirstTenCase& c : kFirstTenDays) {
                const Outcome o = post(
                    list, R"({"filter":{")" + std::string(key) + R"(":")" + std::string(c.day) + R"("}})");
                EXPECT_EQ(o.errcode, c.errcode) << list << " " << key << " " << c.day << " " << o.body;
                if (c.errcode == 400) EXPECT_EQ(o.errmsg, "无效的日期格式: " + std::string(key));
            }
    struct Saved {
        std::string_view day;
        std::string stored;  // "" when refused
    };
    const Saved kSaved[] = {{"2030-05-02xyz", "2030-05-02"},
                            {"2030-05-02 星期四", "2030-05-02"},
                            {"2030-05-02 10:11:12", "2030-05-02"},
                            {"2030-5-2", ""},
                            {"2030-02-30xyz", ""}};
    for (const Saved& c : kSaved) {
        const Outcome o = post("/purchase_inbound.add",
                               R"({"fields":[],"data":{"warehouse_id":"ZW0000001","supplier_id":"ZV0000001",)"
                               R"("bill_date":")" +
                                   std::string(c.day) +
                                   R"(","detail":[{"goods_id":"ZG0000001","price":50,"detail":[{"color_id":)"
                                   R"("ZC0000001","size_id":"Z1","quantity":1}]}]}})");
        if (c.stored.empty()) {
            EXPECT_EQ(o.errmsg, "无效的日期格式: bill_date") << c.day << " " << o.body;
            continue;
        }
        ASSERT_EQ(o.errcode, 0) << c.day << " " << o.body;
        EXPECT_EQ(Db().QueryScalar("select convert(char(10), Receipt_Date, 120) from dbo.PuReceipt where "
                                   "PuReceiptID = ?",
                                   MadeId(o))
                      .value_or(""),
                  c.stored)
            << c.day;
    }
}

// The gain/loss lists count the first ten characters of their entry days and of the end of their
// bill days, and the goods list those of its entry days.
TEST_F(MemberReadingsTsql, TheGainLossAndGoodsListsCountTheFirstTenCharactersOfADay) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    const std::pair<const char*, std::vector<const char*>> lists[] = {
        {"/warehouse_balance.list", {"created_begin", "created_end", "bill_end"}},
        {"/shop_balance.list", {"created_begin", "created_end", "bill_end"}},
        {"/goods.list", {"created_begin", "created_end"}}};
    for (const auto& [list, keys] : lists)
        for (const char* key : keys)
            for (const FirstTenCase& c : kFirstTenDays) {
                const std::string path = "/vantoq" + std::string(list);
                const Outcome o = Send(table.at(path), path,
                                       R"({"filter":{")" + std::string(key) + R"(":")" + std::string(c.day) +
                                           R"("}})",
                                       session);
                EXPECT_EQ(o.errcode, c.errcode) << list << " " << key << " " << c.day << " " << o.body;
                if (c.errcode == 400) EXPECT_EQ(o.errmsg, "无效的日期格式: " + std::string(key));
            }
}

// A size group's sizes: a list one size a member, a text its words, in the order sent; none, an
// empty list or an empty object is no sizes; a member without a text (which would be a size
// column naming no size), a flag or a list or object in the list is refused, and a size named
// twice too: nothing of a refused group is written.
TEST_F(MemberReadingsTsql, ASizeGroupReadsItsSizesInTheOrderSent) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    struct SizesCase {
        std::string_view sizes;
        std::string_view stored;  // the sizes in DisplayIndex order, or the errmsg of a refusal
        bool refused;
    };
    const SizesCase cases[] = {
        {R"("S M  L")", "S,M,L", false},         {R"([36,"38","S"])", "36,38,S", false},
        {"{}", "尺码明细不能为空", true},        {"[]", "尺码明细不能为空", true},
        {"null", "尺码明细不能为空", true},      {R"(["S",null])", "无效的sizes参数", true},
        {R"(["S",""])", "无效的sizes参数", true}, {R"(["S"," "])", "无效的sizes参数", true},
        {"true", "无效的sizes参数", true},       {R"(["S",true])", "无效的sizes参数", true},
        {R"(["S",{}])", "无效的sizes参数", true}, {R"(["S","s"])", "尺码[s]重复", true},
    };
    int n = 0;
    for (const SizesCase& c : cases) {
        const std::string name = "RZ" + std::to_string(++n);
        const std::string path = "/vantoq/goods_base_size_group.add";
        const Outcome o = Send(table.at(path), path,
                               R"({"fields":[],"data":{"name":")" + name + R"(","sizes":)" +
                                   std::string(c.sizes) + "}}",
                               session);
        std::string stored;
        for (const auto& row :
             Db().Query("select Size from dbo.DictSize where Size_Class = ? order by DisplayIndex", name))
            stored += (stored.empty() ? "" : ",") + row.Text("Size");
        if (c.refused) {
            EXPECT_EQ(o.errmsg, c.stored) << c.sizes << " " << o.body;
            EXPECT_EQ(stored, "") << c.sizes;
        } else {
            EXPECT_EQ(o.errcode, 0) << c.sizes << " " << o.body;
            EXPECT_EQ(stored, c.stored) << c.sizes;
        }
    }
}

// The goods stock report's lists of goods and places name each id once however often a filter
// repeats it, in another letter case or with a trailing blank: the figures of the list of one.
TEST_F(MemberReadingsTsql, TheGoodsStockReportCountsAnIdNamedTwiceOnce) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    const std::string path = "/vantoq/rpt_goods_stock_v2.list";
    const auto figures = [&](const std::string& filter) {
        const Outcome o = Send(table.at(path), path, R"({"filter":)" + filter + "}", session);
        EXPECT_EQ(o.errcode, 0) << filter << " " << o.body.substr(0, 300);
        if (o.errcode != 0) return std::string();
        const boost::json::value reply = boost::json::parse(o.body);
        const auto& extra = reply.as_object().at("extra").as_object();
        return boost::json::serialize(extra.at("rptcount")) + " " + boost::json::serialize(extra.at("total"));
    };
    const std::string once =
        figures(R"({"goodses":["ZG0000001","ZG0000002"],"warehouses":["ZW0000001"],"shops":["ZT0000001"]})");
    EXPECT_FALSE(once.starts_with("0 ")) << once;
    EXPECT_EQ(figures(R"({"goodses":["ZG0000001","zg0000001","ZG0000001 ","ZG0000002"],)"
                      R"("warehouses":["ZW0000001","ZW0000001"],"shops":["ZT0000001","zt0000001 "]})"),
              once);
}

// The lists of the shared paged flow (staff, roles, shops, assistants, brands, the business and
// goods dictionaries, the purchase receipts and returns) take a tag of another form than the server's,
// a special character included, as no tag: a new query under a new tag.
TEST_F(MemberReadingsTsql, TheSharedPagedListsTakeAMalformedTagAsNone) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    const std::string tags[] = {"ab-c", "a b", "x';drop table t--", std::string(31, 'a')};
    for (const char* list :
         {"/user.list", "/perm_role.list", "/shop.list", "/salesman.list", "/brand.list",
          "/balance_account.list", "/payway.list", "/fee_item.list", "/freight_mode.list", "/region.list",
          "/return_mode.list", "/goods_base_category.list", "/purchase_inbound.list",
          "/purchase_outbound_return.list",
          // The master-data lists of both generations.
          "/customer.list", "/customer_v2.list", "/warehouse.list", "/warehouse_v2.list", "/company.list",
          "/company_v2.list", "/customer_base_category.list", "/customer_base_tag.list",
          "/customer_address.list", "/customer_group.list", "/customer_sort.list", "/pf_salesman.list",
          "/pf_salesman_v2.list", "/mode.list", "/goods_base_xingzhi.list", "/goods_size_type.list"})
        for (const std::string& tag : tags) {
            const std::string path = "/vantoq" + std::string(list);
            const Outcome o =
                Send(table.at(path), path, R"({"rpttag":")" + tag + R"(","offset":20,"limit":2})", session);
            ASSERT_EQ(o.errcode, 0) << list << " " << tag << " " << o.body;
            const auto extra = boost::json::parse(o.body).as_object().at("extra").as_object();
            EXPECT_TRUE(extra.at("reset").as_bool()) << list << " " << tag;
            EXPECT_EQ(extra.at("rpttag").as_string().size(), 32u) << list << " " << tag;
        }
}

// The master-data lists whose procedures keep ten characters of a creation day read a longer day
// by its first ten; the gets of one master record take the blanks, and only the blanks, from
// around the id they are sent.
TEST_F(MemberReadingsTsql, TheMasterDataListsCountTenCharactersOfADayAndTheirGetsTrimOnlyBlanks) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    const auto post = [&](const std::string& path, const std::string& body) {
        return Send(table.at("/vantoq" + path), "/vantoq" + path, body, session);
    };
    for (const char* list : {"/warehouse.list", "/customer.list", "/customer_v2.list",
                             "/customer_base_category.list", "/customer_base_tag.list"})
        for (const char* key : {"created_begin", "created_end"})
            for (const FirstTenCase& c : kFirstTenDays) {
                const Outcome o = post(
                    list, R"({"filter":{")" + std::string(key) + R"(":")" + std::string(c.day) + R"("}})");
                EXPECT_EQ(o.errcode, c.errcode) << list << " " << key << " " << c.day << " " << o.body;
                if (c.errcode == 400) EXPECT_EQ(o.errmsg, "无效的日期格式: " + std::string(key));
            }
    ASSERT_EQ(post("/customer_address.add",
                   R"({"fields":[],"data":{"customer_id":"ZT0000004","address_id":"T1","address":"x"}})")
                  .errcode,
              0);
    ASSERT_EQ(post("/company.add", R"({"fields":[],"data":{"code":"TQ1","name":"TQ1"}})").errcode, 0);
    struct Get {
        const char* path;
        const char* id;
        const char* missing;  // the reply to an id that names nothing
    };
    for (const Get& g : {Get{"/warehouse.get", "ZW0000001", R"("仓库信息不存在")"},
                         Get{"/company.get", "TQ1", R"("公司信息不存在")"},
                         Get{"/customer.get", "ZT0000004", R"("客户信息不存在")"},
                         Get{"/customer_address.get", "ZT0000004:==:T1", R"("data":null)"}}) {
        const Outcome blanks = post(g.path, R"({"id":"  )" + std::string(g.id) + R"( "})");
        EXPECT_EQ(blanks.errcode, 0) << g.path << " " << blanks.body;
        EXPECT_NE(blanks.body.find(R"("id":")" + std::string(g.id) + "\""), std::string::npos)
            << g.path << " " << blanks.body;
        const Outcome tab = post(g.path, R"({"id":"\t)" + std::string(g.id) + R"("})");
        EXPECT_NE(tab.body.find(g.missing), std::string::npos) << g.path << " " << tab.body;
    }
}

template <class SliceIndex>
class MemberReadingsWalkTsql : public MemberReadingsTsql {};
TYPED_TEST_SUITE(MemberReadingsWalkTsql, testsupport::SliceTypes<kSlices>);

TYPED_TEST(MemberReadingsWalkTsql, EveryMemberOfEveryWriteAndListAnswersWhatItsReadingPromises) {
    this->WalkSlice(TypeParam::value);
}

// The bill context's switches (`out_all`, `isCompany`, `useUnitPrice`) convert loosely on every
// read and print of the route table: a yes-like value reads as true, any other value as false, and
// none is refused. Each route reads a bill its own list gives, so a switch read after the bill is
// found is read too.
TEST_F(RequestMemberReadingsTsql, TheBillContextSwitchesReadLooselyOnEveryReadAndPrint) {
    const RouteMap table = BuildPostTable(handler::AllPostTables());
    const std::string session = LogIn(erpscale::kScaleUser);
    std::vector<std::string> paths;
    // The engine breaks its reply to the line query of the two order kinds on this data set (their
    // lines' delivery day, a fixed-width text that is empty here) and the driver then waits for the
    // rest; the orders' switches are read by their own tests.
    const std::set<std::string> unserved = {"/vantoq/order", "/vantoq/saleorder", "/vantoq/purchase"};
    for (const auto& [path, route] : table)
        if (path.starts_with("/vantoq/") && (path.ends_with(".get") || path.ends_with(".print_data")) &&
            !unserved.contains(path.substr(0, path.rfind('.'))))
            paths.push_back(path);
    std::sort(paths.begin(), paths.end());
    static constexpr std::string_view kYes[] = {"2", R"("1")", R"("T")"};
    static constexpr std::string_view kNo[] = {"0", R"("abc")", "[1]", "{}", R"("")", "null"};
    static constexpr std::string_view kSwitches[] = {"out_all", "isCompany", "useUnitPrice"};
    const auto body = [](const std::string& id, std::string_view value) {
        std::string extra;
        for (std::string_view key : kSwitches)
            extra += (extra.empty() ? "" : ",") + ("\"" + std::string(key) + "\":" + std::string(value));
        return R"({"id":")" + id + R"(","extra":{)" + extra + "}}";
    };
    // What a reply shows of the switches: its errcode and errmsg, and the keys of its data.
    const auto shape = [](const Outcome& o) {
        std::string keys = std::to_string(o.errcode) + " " + o.errmsg;
        if (o.errcode != 0) return keys;
        const auto parsed = boost::json::parse(o.body);
        const auto* d = parsed.as_object().if_contains("data");
        if (d != nullptr && d->is_object())
            for (const auto& member : d->as_object())
                keys += " " + std::string(member.key());
        return keys;
    };
    size_t routes = 0, cases = 0, without_bill = 0;
    std::vector<std::string> failures;
    for (const std::string& path : paths) {
        const std::string stem = path.substr(0, path.rfind('.'));
        const auto list = table.find(stem + ".list");
        if (list == table.end()) continue;
        const Outcome listed = SendRoute(stem + ".list", list->second, R"({"limit":1})", session);
        std::string id;
        if (listed.errcode == 0) {
            const auto parsed = boost::json::parse(listed.body);
            const auto* rows = parsed.as_object().if_contains("data");
            if (rows != nullptr && rows->is_array() && !rows->as_array().empty() &&
                rows->as_array()[0].is_object())
                if (const auto* v = rows->as_array()[0].as_object().if_contains("id");
                    v != nullptr && v->is_string())
                    id = std::string(v->as_string());
        }
        if (id.empty()) {
            ++without_bill;
            continue;
        }
        ++routes;
        const httpsrv::Handler& route = table.at(path);
        const std::string yes = shape(SendRoute(path, route, body(id, "true"), session));
        const std::string no = shape(SendRoute(path, route, body(id, "false"), session));
        const auto check = [&](std::string_view value, const std::string& expected) {
            ++cases;
            const Outcome o = SendRoute(path, route, body(id, value), session);
            if (const std::string fault = UniversalFault(o); !fault.empty()) {
                failures.push_back(path + " " + std::string(value) + ": " + fault);
                return;
            }
            for (std::string_view key : kSwitches)
                if (o.errmsg.find(key) != std::string::npos)
                    failures.push_back(path + " " + std::string(value) + ": refused: " + o.errmsg);
            if (const std::string got = shape(o); got != expected)
                failures.push_back(path + " " + std::string(value) + ": " + got + ", expected " + expected);
        };
        for (std::string_view v : kYes)
            check(v, yes);
        for (std::string_view v : kNo)
            check(v, no);
    }
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    EXPECT_GT(routes, 20u);
    std::printf(
        "bill context switches: %zu reads and prints with a bill, %zu without one in the data, %zu cases\n",
        routes, without_bill, cases);
}

template <class SliceIndex>
class GridFilterReadingsTsql : public MemberReadingsTsql {};
TYPED_TEST_SUITE(GridFilterReadingsTsql, testsupport::SliceTypes<kGridSlices>);

TYPED_TEST(GridFilterReadingsTsql, EachFilterOfTheWholesaleGridReportsAnswersWhatItsReadingPromises) {
    this->WalkGridFilters(TypeParam::value);
}

// The integer filters of the lists, from the filter tables of their lists: each list casts them to
// a whole number as a filter cast reads it, a value that is no whole number (a list, an object, a
// fraction, a text with a blank or an exponent) as 0, a boolean as 0 or 1, a number cut to its
// whole part, a text of a leading 0 as octal. So no value is refused, and each answers what the
// whole number it casts to answers. A number past the procedures' int is refused naming the
// member, which shows that the list reads it.
struct IntegerFilters {
    std::string_view list;
    std::string_view members;  // blank-separated
};
constexpr IntegerFilters kIntegerFilters[] = {
    {"/brand.list", "state"},
    {"/company_sale_distribute.list", "state"},
    {"/company_sale_inbound_return.list", "state"},
    {"/company_sale_outbound.list", "recv_state state"},
    {"/companyreceipt.list", "state"},
    {"/companyreceivable_fee.list", "state"},
    {"/customer.list", "state"},
    {"/customer_base_category.list", "state"},
    {"/customer_base_tag.list", "state"},
    {"/customer_return_notice.list", "state"},
    {"/customer_v2.list", "state"},
    {"/goods_picture.list", "image_state state"},
    {"/order.list", "state"},
    {"/payable_fee.list", "state"},
    {"/payment.list", "state"},
    {"/perm_role.list", "state"},
    {"/purchase.list", "state"},
    {"/purchase_inbound.list", "state"},
    {"/purchase_outbound_return.list", "state"},
    {"/purchase_v2.list", "finish_state state"},
    {"/receipt.list", "state"},
    {"/receipt_v2.list", "state"},
    {"/receivable_fee.list", "state"},
    {"/rpt_goods_pf_rank.list", "max_count"},
    {"/rpt_goods_retailsales_rank.list", "max_count"},
    {"/rpt_goods_sales_rank.list", "shop_mode"},
    {"/rpt_goods_stock_v2.list", "stock_item_type stock_state stock_type"},
    {"/rpt_order.list", "state"},
    {"/rpt_pf_sales_analyse_by_goods.list", "include_self_customer"},
    {"/rpt_purchase_inbound.list", "state"},
    {"/rpt_purchase_order.list", "finished state"},
    {"/rpt_purchase_outbound_return.list", "state"},
    {"/rpt_purchase_track.list", "date_scope"},
    {"/rpt_receipt.list", "state"},
    {"/rpt_sale_distribute.list", "finished state"},
    {"/rpt_sale_distribute_track.list", "date_scope"},
    {"/rpt_sale_inbound_return.list", "state"},
    {"/rpt_sale_outbound.list", "state"},
    {"/rpt_sale_stock.list", "goods_show size_horz"},
    {"/rpt_shop_bill_sales.list", "shop_mode"},
    {"/rpt_shop_sales_analyse.list", "shop_mode"},
    {"/sale_distribute.list", "state"},
    {"/sale_inbound_return.list", "state"},
    {"/sale_outbound.list", "recv_state state"},
    {"/saleorder.list", "finish_state state"},
    {"/salesman.list", "married state"},
    {"/shop.list", "state"},
    {"/shop_balance.list", "state"},
    {"/shop_fee.list", "state"},
    {"/shop_movein.list", "state"},
    {"/shop_moveout.list", "state"},
    {"/shop_pdstock.list", "state"},
    {"/shop_purchase_inbound.list", "state"},
    {"/shop_purchase_outbound_return.list", "state"},
    {"/shop_receive.list", "state"},
    {"/shop_retailsale.list", "state"},
    {"/shop_return.list", "state"},
    {"/supplier.list", "state"},
    {"/unaudit_apply.list", "state"},
    {"/user.list", "state"},
    {"/warehouse.list", "state"},
    {"/warehouse_balance.list", "state"},
    {"/warehouse_movein.list", "state"},
    {"/warehouse_moveout.list", "state"},
    {"/warehouse_moveout_cmd.list", "state"},
    {"/warehouse_pdstock.list", "state"},
    {"/warehouse_v2.list", "state"},
};
constexpr size_t kIntegerSlices = 4;

// Each careless value and the whole number it casts to.
constexpr std::pair<std::string_view, int> kIntegerValues[] = {
    {"true", 1},      {R"("1e3")", 0}, {R"(" 100")", 0}, {R"("abc")", 0}, {"[1]", 0},  {"{}", 0},
    {R"("12.5")", 0}, {R"("010")", 8}, {"12.5", 12},     {R"("")", 0},    {"null", 0},
};

class IntegerFilterReadingsTsql : public MemberReadingsTsql {
protected:
    // What a reply shows of the list: the refusal, or the rows and their count.
    static std::string Shown(const Outcome& o) {
        if (!o.envelope || o.errcode != 0) return std::to_string(o.errcode) + " " + o.errmsg;
        const auto parsed = boost::json::parse(o.body);
        const auto* data = parsed.as_object().if_contains("data");
        return "rptcount " + RptCount(o) + " data " + (data != nullptr ? boost::json::serialize(*data) : "-");
    }

    static void WalkIntegerSlice(size_t slice) {
        const RouteMap table = BuildPostTable(handler::AllPostTables());
        const std::string session = LogIn(erpscale::kScaleUser);
        std::vector<std::string> failures;
        size_t lists = 0, members = 0, requests = 0;
        for (size_t k = slice; k < std::size(kIntegerFilters); k += kIntegerSlices) {
            const IntegerFilters& l = kIntegerFilters[k];
            const std::string path = "/vantoq" + std::string(l.list);
            const Handler& route = table.at(path);
            ++lists;
            for (const std::string& m : Words(l.members)) {
                ++members;
                const auto send = [&](std::string_view value) {
                    ++requests;
                    const std::string filter = "\"" + m + "\":" + std::string(value);
                    return Send(route, path, R"({"filter":{)" + filter + "}}", session);
                };
                const auto fail = [&](std::string_view value, const std::string& fault) {
                    failures.push_back("{\"" + std::string(l.list) + "\", \"" + m + "\", R\"(" +
                                       std::string(value) + ")\", R\"(" + fault.substr(0, 400) + ")\"},");
                };
                const Outcome past = send("2147483648");
                if (past.errcode != 400 || past.errmsg != "字段[" + m + "]的数值超出范围")
                    fail("2147483648", "not refused as past the int: " + Shown(past));
                std::map<int, std::string> cast;
                for (int n : {0, 1, 8, 12}) {
                    const Outcome o = send(std::to_string(n));
                    if (const std::string fault = UniversalFault(o); !fault.empty())
                        fail(std::to_string(n), fault);
                    cast[n] = Shown(o);
                }
                for (const auto& [value, n] : kIntegerValues) {
                    const Outcome o = send(value);
                    std::string fault = UniversalFault(o);
                    if (fault.empty() && o.errcode != 0 && NamesMember(o.errmsg, m))
                        fault = "refused: " + o.errmsg;
                    if (fault.empty() && Shown(o) != cast[n])
                        fault = Shown(o) + ", as " + std::to_string(n) + ": " + cast[n];
                    if (!fault.empty()) fail(value, fault);
                }
            }
        }
        for (const std::string& f : failures)
            ADD_FAILURE() << f;
        std::printf(
            "integer list filters, slice %zu of %zu: %zu lists, %zu members, %zu cases, %zu requests\n",
            slice + 1, kIntegerSlices, lists, members, members * (std::size(kIntegerValues) + 1), requests);
    }
};

template <class SliceIndex>
class IntegerFilterWalkTsql : public IntegerFilterReadingsTsql {};
TYPED_TEST_SUITE(IntegerFilterWalkTsql, testsupport::SliceTypes<kIntegerSlices>);

TYPED_TEST(IntegerFilterWalkTsql, EveryIntegerFilterOfEveryListReadsAsItsWholeNumber) {
    this->WalkIntegerSlice(TypeParam::value);
}

}  // namespace
}  // namespace httpsrv::vantoq::member_readings
