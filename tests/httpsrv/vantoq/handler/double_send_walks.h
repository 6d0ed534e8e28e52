#pragma once

// Which double-send walk sends each write route of the route table twice at once: the bill walk
// (BillRaceTsql) the bill kinds' families, the master walk (RenameRaceTsql) the master records
// and the dictionaries it keys, the route-table walk (DoubleSendWalk) every other write. Each walk
// checks that it covers all its routes here, so that the list printed by the route-table walk
// cannot go stale.

#include <algorithm>
#include <string>
#include <string_view>

namespace testsupport {

/// The verbs of a write that a double send repeats.
inline bool IsDoubleSendVerb(std::string_view path) {
    constexpr std::string_view verbs[] = {".add", ".set", ".state", ".save", ".del"};
    return std::any_of(std::begin(verbs), std::end(verbs),
                       [&](std::string_view v) { return path.ends_with(v); });
}

/// The route families of the bill walk: add, set, state and delete of every kind of the bill-kind
/// table.
inline constexpr std::string_view kBillWalkFamilies[] = {"sale_outbound",
                                                         "sale_distribute",
                                                         "sale_inbound_return",
                                                         "customer_return_notice",
                                                         "order",
                                                         "purchase_inbound",
                                                         "purchase_outbound_return",
                                                         "purchase",
                                                         "warehouse_moveout",
                                                         "warehouse_movein",
                                                         "warehouse_moveout_cmd",
                                                         "shop_pdstock",
                                                         "warehouse_pdstock",
                                                         "warehouse_balance",
                                                         "shop_balance",
                                                         "shop_receive",
                                                         "shop_movein",
                                                         "shop_moveout",
                                                         "shop_purchase_inbound",
                                                         "shop_return",
                                                         "shop_purchase_outbound_return",
                                                         "shop_retailsale",
                                                         "shop_fee",
                                                         "receipt",
                                                         "payment",
                                                         "receivable_fee",
                                                         "payable_fee"};

/// The families of the master walk: add, set (a rename) and delete.
inline constexpr std::string_view kMasterWalkFamilies[] = {
    "customer", "supplier", "warehouse",       "company",       "shop",
    "goods",    "brand",    "goods_base_year", "customer_group"};

/// The default body of a write of a keyed record: an add of a code and a name (`add_data` beside
/// them: R"(,"x":1)"), a rename of the name, a disabling and a delete by id. Empty for another verb.
inline std::string DefaultWriteBody(std::string_view verb, const std::string& key, const std::string& id,
                                    const std::string& add_data = {}) {
    const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    if (verb == "add")
        return R"({"fields":[],"data":{"code":)" + quoted(key) + R"(,"name":)" + quoted(key) + add_data + "}}";
    if (verb == "set")
        return R"({"id":)" + quoted(id) + R"(,"fields":["name"],"data":{"name":)" + quoted(key + "A") + "}}";
    if (verb == "state") return R"({"id":)" + quoted(id) + R"(,"state":0})";
    if (verb == "del") return R"({"id":)" + quoted(id) + "}";
    return {};
}

/// The family of a route: "/sale_outbound.add" → "sale_outbound".
inline std::string_view FamilyOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    return path.substr(1, dot == std::string_view::npos ? std::string_view::npos : dot - 1);
}

/// The walk that sends `path` twice at once: "bill walk", "master walk", or "route-table walk".
inline std::string_view DoubleSendWalkOf(std::string_view path) {
    const std::string_view family = FamilyOf(path);
    const std::string_view verb = path.substr(path.rfind('.') + 1);
    const auto in = [&](const auto& families) {
        return std::find(std::begin(families), std::end(families), family) != std::end(families);
    };
    if (in(kBillWalkFamilies) && verb != "save") return "bill walk";
    if (in(kMasterWalkFamilies) && (verb == "add" || verb == "set" || verb == "del")) return "master walk";
    return "route-table walk";
}

}  // namespace testsupport
