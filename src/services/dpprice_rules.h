#pragma once

// Tag prices derived from the purchase price by the rules of custom_dpprice_setting: a rule
// (dptype, brand, category, series, item) sets the goods price field `dptype` (unit_price or
// unit_price2 … unit_price12) to purchase price × multi + add, optionally rounded up to a whole
// number and given a fixed last digit. Goods add and set run them on the values being saved.

#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

/// One rule as stored.
struct DppriceRule {
    int64_t id = 0;
    std::string dptype;
    std::string brand, category, series, item;
    double multi = 1;
    double add = 0;
    bool round = false;
    std::string tail_num;
};

/// The shortest decimal text that reads back as `v` ("99.9", "259", "0.1"), never an exponent;
/// "0" for a value that is not finite.
std::string ShortestDecimal(double v);

/// The price one rule gives: purchase × m + add (m = multi, or 1 when multi ≤ 0), exact in
/// decimal on the numbers' shortest decimal forms; rounded up away from zero to a whole number
/// with `round`; with a tail, written as a whole number (nearest, ties to even) whose last
/// character becomes the tail's first. Throws zucommon::util::Error when that text does not read
/// back as a number.
double DppriceRulePrice(const DppriceRule& rule, double purchase_price);

/// goodsUpdateDpPriceValues: applies every matching rule, in the order brand, category, series,
/// item, to `values` (a later rule of the same dptype wins) and returns the log lines ("采购价格:…",
/// then two per rule). A rule matches when, for each of "brand", "category", "series", "item" named
/// in `match_fields`, its column equals the goods' brand_id, category_id, series_id or item_id as
/// text (bound); with none named every rule matches. Throws DbError and the rule price's error.
std::vector<std::string> goodsUpdateDpPriceValues(common::dbutil::Session& db, zucommon::util::JsonObject& values,
                                                  const std::vector<std::string>& match_fields, double purchase_price);

}  // namespace services
