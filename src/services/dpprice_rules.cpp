/*
 * Works out a goods item's derived prices from its purchase price by the rules stored in
 * custom_dpprice_setting. goodsUpdateDpPriceValues selects the rules, has DppriceRulePrice compute
 * each one, stores the price in the caller's JSON under the rule's dptype and returns a log of
 * what was applied. The arithmetic runs on exact decimals rather than doubles, because a tiny
 * binary error just above a whole number would make the rounding up add a full unit.
 */
#include "services/dpprice_rules.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"

namespace services {

namespace {

using zucommon::util::Error;

// An exact decimal: mantissa × 10^-scale.
struct Dec {
    // Mantissas must fit 128 bits, about 38 digits; a product needs room for the digits of both
    // factors, and aligning adds more.
    __int128 m = 0;
    int scale = 0;
};

__int128 Pow10(int n) {
    __int128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Expects plain decimal text: an optional sign, digits and at most one point, without an exponent.
// "-12.50" gives m = -1250 and scale 2.
Dec Parse(std::string_view text) {
    Dec d;
    bool neg = false;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    bool frac = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            frac = true;
            continue;
        }
        d.m = d.m * 10 + (c - '0');
        if (frac) ++d.scale;
    }
    if (neg) d.m = -d.m;
    return d;
}

// `scale` must not be below d.scale, as digits are only ever added; Add meets this by passing the
// larger of its two scales.
Dec Align(Dec d, int scale) {
    d.m *= Pow10(scale - d.scale);
    d.scale = scale;
    return d;
}

// Scales add up: 12.5 × 1.2 is 125 × 12 = 1500 at scale 2, which is 15.00.
Dec Mul(const Dec& a, const Dec& b) { return {a.m * b.m, a.scale + b.scale}; }

Dec Add(Dec a, Dec b) {
    const int scale = std::max(a.scale, b.scale);
    a = Align(a, scale);
    b = Align(b, scale);
    return {a.m + b.m, scale};
}

// Rounded up to a whole number, away from zero.
Dec CeilAway(const Dec& d) {
    if (d.scale <= 0) return d;
    const __int128 p = Pow10(d.scale);
    __int128 q = d.m / p;
    // Integer division drops the fraction toward zero, so any remainder moves the result one
    // further out: 15.50 becomes 16, -15.50 becomes -16, and 15.00 stays 15.
    if (d.m % p != 0) q += d.m < 0 ? -1 : 1;
    return {q, 0};
}

std::string Text(const Dec& d) {
    __int128 v = d.m < 0 ? -d.m : d.m;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    if (d.scale > 0) {
        // Pads so that a digit stands before the point: m = 5 at scale 2 goes from "5" to "005"
        // and then "0.05".
        if (static_cast<int>(digits.size()) <= d.scale)
            digits.insert(0, static_cast<size_t>(d.scale) - digits.size() + 1, '0');
        digits.insert(digits.size() - static_cast<size_t>(d.scale), ".");
    }
    return (d.m < 0 ? "-" : "") + digits;
}

double ToDouble(const Dec& d) { return std::strtod(Text(d).c_str(), nullptr); }

std::string BoolText(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string ShortestDecimal(double v) {
    return zucommon::util::DecimalText(v).value_or("0");
}

// The order is multiply, add, round up, then set the last digit. A multiplier of zero or less
// counts as 1. With purchase price 99.9, multi 1.1 and add 0.5 the sum is 109.89 + 0.5 = 110.39,
// rounded up to 111, and tail_num "8" makes it 118.
double DppriceRulePrice(const DppriceRule& rule, double purchase_price) {
    const double m = rule.multi <= 0 ? 1 : rule.multi;
    Dec price = Add(Mul(Parse(ShortestDecimal(purchase_price)), Parse(ShortestDecimal(m))),
                    Parse(ShortestDecimal(rule.add)));
    if (rule.round) price = CeilAway(price);
    double value = ToDouble(price);
    if (!rule.tail_num.empty()) {
        // Large enough for the 309 digits of the largest double written out in full.
        char buf[400];
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
        std::string whole = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
        // Only the first character of tail_num counts, and it replaces the units digit, so the
        // price may also fall: 111 with tail "0" becomes 110.
        if (!whole.empty()) whole.back() = rule.tail_num.front();
        double parsed = 0;
        const auto back = std::from_chars(whole.data(), whole.data() + whole.size(), parsed);
        // The whole text must parse as a number, so a tail such as "x" ends in an error instead of
        // a price.
        if (back.ec != std::errc() || back.ptr != whole.data() + whole.size())
            throw Error("strconv.ParseFloat: parsing \"" + whole + "\": invalid syntax");
        value = parsed;
    }
    return value;
}

// Changes `values` in place. The log holds the purchase price, then two entries per rule, so three
// rules give seven entries.
std::vector<std::string> goodsUpdateDpPriceValues(common::dbutil::Session& db, zucommon::util::JsonObject& values,
                                                  const std::vector<std::string>& match_fields, double purchase_price) {
    std::vector<std::string> log = {"采购价格:" + ShortestDecimal(purchase_price)};

    struct Match {
        std::string_view word;
        std::string_view value_key;
    };
    static constexpr Match kMatches[] = {
        {"brand", "brand_id"}, {"category", "category_id"}, {"series", "series_id"}, {"item", "item_id"}};
    std::string where;
    std::vector<common::dbutil::Value> args;
    // Only these fixed words reach the SQL text; other match_fields are ignored, and with none
    // recognised every rule applies. Each condition and its argument are added in the same pass,
    // which keeps marks and values in step.
    for (const Match& match : kMatches) {
        bool named = false;
        for (const std::string& f : match_fields) named = named || f == match.word;
        if (!named) continue;
        const auto it = values.find(match.value_key);
        args.emplace_back(it == values.end() ? std::string() : zucommon::util::CastString(it->value()));
        where += (where.empty() ? " where " : " and ") + std::string(match.word) + " = ?";
    }
    const auto rows = db.Query("select id, dptype, brand, category, series, item, multi, [add], [round], tail_num from " +
                                   common::dbutil::FullTableName("custom_dpprice_setting") + where +
                                   " order by brand, category, series, item",
                               std::move(args));
    for (const auto& row : rows) {
        DppriceRule rule;
        rule.id = row.Int("id");
        rule.dptype = row.Text("dptype");
        rule.brand = row.Text("brand");
        rule.category = row.Text("category");
        rule.series = row.Text("series");
        rule.item = row.Text("item");
        rule.multi = row.Double("multi");
        rule.add = row.Double("add");
        rule.round = row.Bool("round");
        rule.tail_num = row.Text("tail_num");

        const double price = DppriceRulePrice(rule, purchase_price);
        // Rules sharing a dptype overwrite one another, so the last in the query's order wins,
        // though each of them is logged.
        values[rule.dptype] = price;
        // Repeats the fallback of DppriceRulePrice so that the log shows the multiplier really
        // used.
        const double m = rule.multi <= 0 ? 1 : rule.multi;
        log.push_back(rule.dptype + ":" + ShortestDecimal(price));
        log.push_back("id:" + std::to_string(rule.id) + " [" + rule.item + "," + rule.brand + "," + rule.category +
                      "," + rule.series + "],multi:" + ShortestDecimal(m) + ",add:" + ShortestDecimal(rule.add) +
                      ",round:" + BoolText(rule.round) + ",tail_num:" + rule.tail_num);
    }
    return log;
}

}  // namespace services
