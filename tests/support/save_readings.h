#pragma once

// How each bill kind's save reads the `state`, the `bill_date` and the text keys it is sent, and which
// master records read their members loosely, written down here once, apart from the bill-kind table and
// the records' declarations, so that the walks compare what a save stores with the reading each kind
// promises (and a declaration that drifts from it fails).

#include <string_view>

namespace testsupport {

// The readings of a save's `state`, each with the rule in words.
enum class StateRule { kInteger, kIntegerOrTrue, kNotUsed };

constexpr std::string_view kStateRuleTexts[] = {
    "read loosely as an integer: 1 audits the bill at save; any other value saves it unaudited",
    "numbers, numeric texts and booleans convert, anything else counts as 0; 1 audits",
    "accepted and not used: a save never audits",
};

constexpr std::string_view StateRuleText(StateRule rule) {
    return kStateRuleTexts[static_cast<int>(rule)];
}

// Whether a save of that rule audits with `state` (as JSON text): for the integer rules 1 as a
// number, numeric text or whole fraction, and true where booleans convert.
constexpr bool StateAudits(StateRule rule, std::string_view state) {
    if (rule == StateRule::kNotUsed) return false;
    if (state == "true") return rule == StateRule::kIntegerOrTrue;
    return state == "1" || state == "1.0" || state == R"("1")" || state == R"("1.0")" || state == R"(" 1")";
}

struct SaveReading {
    std::string_view kind;  // the bill-kind table's name
    StateRule state;
    bool keeps_time;  // a bill_date with a time of day is stored whole, else its day alone
    // A bill whose lines all lack cells is saved without goods lines, else refused with the kind's
    // text for a bill without lines.
    bool cellless_saved = false;
    // A non-empty bill_date of fewer than 10 characters ("2030-5-3", 20300503) is refused, else read
    // as the day it names.
    bool short_day_refused = false;
    // Its text keys are read as text: a number is its decimal text, and a list or an object,
    // which has none, counts as empty (else such a value is refused).
    bool loose_text = false;
    // Its bill holds goods lines with their colour x size cells (else money alone).
    bool goods_lines = true;
};

inline constexpr SaveReading kSaveReadings[] = {
    {"sale_outbound", StateRule::kInteger, false, false, false, true},
    {"sale_distribute", StateRule::kInteger, true, false, false, true},
    {"sale_inbound_return", StateRule::kInteger, false, false, false, true},
    {"customer_return_notice", StateRule::kInteger, true, false, false, true},
    {"sale_order", StateRule::kNotUsed, false, false, false, true},
    {"purchase_receipt", StateRule::kInteger, false, true, true, true},
    {"purchase_return", StateRule::kInteger, false, true, true, true},
    {"purchase_order", StateRule::kNotUsed, true, true, false, true},
    {"warehouse_moveout", StateRule::kInteger, false, false, true, true},
    {"warehouse_movein", StateRule::kInteger, false, false, true, true},
    {"warehouse_moveout_cmd", StateRule::kInteger, false, false, true, true},
    {"shop_pdstock", StateRule::kInteger, true, false, false, true},
    {"warehouse_pdstock", StateRule::kInteger, true, false, false, true},
    {"warehouse_balance", StateRule::kInteger, false, false, false, true},
    {"shop_balance", StateRule::kInteger, true, false, false, true},
    {"shop_receipt", StateRule::kNotUsed, true, false, false, true},
    {"shop_movein", StateRule::kNotUsed, true, false, false, true},
    {"shop_moveout", StateRule::kNotUsed, true, false, false, true},
    {"shop_purchase_receipt", StateRule::kInteger, true, true, false, true},
    {"shop_return", StateRule::kNotUsed, true, false, false, true},
    {"shop_purchase_return", StateRule::kInteger, true, true, false, true},
    {"shop_retail", StateRule::kNotUsed, true, false, true, true},
    {"shop_retail_l", StateRule::kNotUsed, true, false, true, true},
    {"shop_fee", StateRule::kIntegerOrTrue, true, false, false, true, false},
    {"receipt", StateRule::kIntegerOrTrue, true, false, false, true, false},
    {"payment", StateRule::kIntegerOrTrue, true, false, false, true, false},
    {"receivable_fee", StateRule::kIntegerOrTrue, true, false, false, true, false},
    {"payable_fee", StateRule::kIntegerOrTrue, true, false, false, true, false},
};

constexpr const SaveReading* SaveReadingOf(std::string_view kind) {
    for (const SaveReading& r : kSaveReadings)
        if (r.kind == kind) return &r;
    return nullptr;
}

// The master records and dictionaries, by route family, whose writes read their texts, flags and
// whole numbers loosely: a list or an object sent for a text has none and counts as empty (a
// required one then answers its own text), a value that is no flag is no, one that is no whole
// number is 0. Their codes, money and days keep their refusal.
inline constexpr std::string_view kLooseRecords[] = {
    "customer", "shop", "salesman", "user", "company", "warehouse", "customer_base_category",
    "customer_base_tag", "brand", "goods", "perm_role", "customer_address", "goods_images",
    // The name-keyed dictionaries: their one member, the name, is a text.
    "balance_account", "payway", "fee_item", "freight_mode", "region", "return_mode", "customer_group",
    "customer_sort", "pf_salesman", "mode", "supplier_group", "goods_base_authorisation",
    "goods_base_category", "goods_base_category2", "goods_base_color", "goods_base_execute_standard",
    "goods_base_fill_material", "goods_base_inside_material", "goods_base_item", "goods_base_made_in",
    "goods_base_manufacturer", "goods_base_material", "goods_base_newold", "goods_base_property",
    "goods_base_reserve1", "goods_base_safe_category", "goods_base_season", "goods_base_series",
    "goods_base_sex", "goods_base_size_group", "goods_base_style", "goods_base_unit", "goods_base_xingzhi",
    "goods_base_year"};

constexpr bool ReadsRecordLoosely(std::string_view family) {
    for (std::string_view f : kLooseRecords)
        if (f == family) return true;
    return false;
}

}  // namespace testsupport
