/*
 * Answers a request for one page of a bill list. The amount right is determined once and then
 * steers everything else: the default items, the hidden items, the fields left in the rows, the
 * totals and the pay way columns. RunListDef does the query, and its result says whether this was
 * a new run (`reset`). Only then are the count, totals and columns added, read partly from the
 * report table that the run names.
 */
#include "httpsrv/vantoq/bill_list_reply.h"

#include <algorithm>

#include "common/dbutil/rowset.h"
#include "services/pay_lines.h"
#include "services/permission.h"
#include "services/price_payway.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// One permission with the rule is enough. A definition without amount_perm_ids never shows money.
bool HasAmountRight(Request& r, const BillListDef& def) {
    for (const std::string& perm : def.amount_perm_ids)
        if (r.Has(perm, services::rule::kShowAmount)) return true;
    return false;
}

// The amount items go in directly behind amount_items_after: with quantity as that item,
// {quantity, remark} becomes {quantity, amount, total_amount, remark}. If the item is not in the
// list, no amount items are added.
std::vector<std::string> DefaultItems(const BillListDef& def, bool amount) {
    if (!amount) return def.items;
    std::vector<std::string> items;
    for (const std::string& item : def.items) {
        items.push_back(item);
        if (item == def.amount_items_after)
            items.insert(items.end(), def.amount_items.begin(), def.amount_items.end());
    }
    return items;
}

// An id without a definition in the map is left out silently.
void AddColumn(JsonArray& columns, const services::RptFieldMap& map, const std::string& id) {
    if (const auto it = map.find(id); it != map.end()) columns.push_back(it->second);
}

// Reads all totals with a single query, for example "select sum(quantity) quantity,sum(amount)
// amount from" the table. `used` records which totals were selected, so a money total skipped for
// lack of the right is not looked up in the row afterwards. It points into def.totals, which must
// stay unchanged meanwhile.
JsonObject Totals(common::dbutil::Session& db, const BillListDef& def, const std::string& table, bool amount,
                  const std::vector<std::string>& payways) {
    JsonObject total;
    std::string sql;
    std::vector<const BillListTotal*> used;
    for (const BillListTotal& t : def.totals) {
        if (t.money && !amount) continue;
        sql += (sql.empty() ? "select " : ",") + t.expr + " " + t.key;
        used.push_back(&t);
    }
    if (!used.empty()) {
        const auto rows = db.Query(sql + " from " + table);
        for (const BillListTotal* t : used) {
            // A sum over no rows is NULL in SQL, so an empty report gives null totals and not 0.
            if (rows.empty() || rows[0].IsNull(t->key))
                total[t->key] = nullptr;
            else if (t->money)
                total[t->key] = rows[0].Double(t->key);
            else
                total[t->key] = rows[0].Int(t->key);
        }
    }
    // Added last, so a pay way whose key equals that of a total replaces it. Without the amount
    // right `payways` is empty here.
    for (auto& [key, value] : services::PaywayTotals(db, table, payways))
        total[key] = value;
    return total;
}

}  // namespace

Reply BillListReply(Request& r, const BillListDef& def) {
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    const std::string& user = r.UserID();
    auto& db = r.Db();
    const bool amount = HasAmountRight(r, def);

    // A copy, because the definition is shared between requests while these changes hold for this
    // caller only.
    services::ListDef list = def.list;
    list.default_items = DefaultItems(def, amount);
    if (!amount) {
        // Hiding the ids covers a caller who asks for money columns by name; leaving them out of
        // the defaults alone would not.
        for (const auto* ids : {&def.amount_items, &def.amount_tail, &def.money_fields})
            list.hidden_items.insert(list.hidden_items.end(), ids->begin(), ids->end());
    }
    std::vector<services::RptProcArg> args = def.extra_args ? def.extra_args() : std::vector<services::RptProcArg>{};
    if (def.caller_args) {
        auto more = def.caller_args(r);
        // Appended after the extra arguments, the order the definition promises.
        args.insert(args.end(), more.begin(), more.end());
    }
    services::RptQueryResult res = services::RunListDef(db, in, user, list, args);

    // Takes the money values out of the rows themselves, since a hidden column would still leave
    // its value in the reply.
    if (!amount) {
        for (Json& row : res.rows) {
            if (!row.is_object()) continue;
            JsonObject& o = row.as_object();
            for (const std::string& field : def.money_fields)
                o.erase(field);
            for (auto it = o.begin(); it != o.end();) {
                const std::string_view key = it->key();
                // Pay way fields are recognised by a "_m_" at both ends. The length test demands
                // something between the marks; without it "_m_" alone would match, its one mark
                // serving as both start and end.
                if (key.size() > 6 && key.starts_with("_m_") && key.ends_with("_m_"))
                    it = o.erase(it);
                else
                    ++it;
            }
        }
    }

    JsonObject extra;
    extra["reset"] = res.reset;
    extra["offset"] = in.Offset;
    extra["rpttag"] = res.rpttag;
    extra["limit"] = in.Limit == 0 ? 20 : in.Limit;
    // Later pages of the same run skip all this, so the client has to keep the columns and totals
    // of the first reply.
    if (res.reset) {
        std::vector<std::string> payways;
        services::RptFieldMap payway_map;
        if (amount && def.payway_columns) {
            payways = services::GetFactVertFieldListFromRpt(db, res.table);
            // The listing is lower-cased; the titles come from the pay way names.
            std::vector<std::string> names;
            try {
                names = services::GetFactPaywayList(db);
            } catch (const common::dbutil::DbError&) {
                // No pay way titles: the columns keep their ids as titles.
            }
            for (const auto& d : services::PaywayColumnDefs(names))
                payway_map[std::string(d.at("field").as_string())] = d;
        }
        if (!in.NoColumns) {
            extra["showSn"] = true;
            extra["fixedLeftColumns"] = 2;
            extra["fixedLeftColumnsSm"] = 2;
            extra["allowSorting"] = true;
            extra["sortByRemote"] = true;
            JsonArray sorted;
            for (const auto& o : in.Orderby) {
                JsonObject item;
                item["field"] = o.Field;
                item["name"] = o.Name;
                item["order"] = o.Order;
                sorted.push_back(std::move(item));
            }
            extra["sortedColumns"] = std::move(sorted);
        }
        extra["rptcount"] = res.count.value_or(0);
        extra["total"] = Totals(db, def, res.table, amount, payways);
        if (!in.NoColumns) {
            // Columns are put together in a fixed order: the output items from the runner, the pay
            // ways, the amount tail, then the common tail.
            JsonArray columns;
            if (const Json* c = res.extra.if_contains("columns"); c && c->is_array()) columns = c->as_array();
            if (amount) {
                for (const std::string& id : payways) {
                    if (const auto it = payway_map.find(id); it != payway_map.end()) {
                        columns.push_back(it->second);
                    } else {
                        JsonObject d;
                        d["field"] = id;
                        // Without a known title the id serves, stripped of its three-character
                        // marks at both ends: "_m_cash_m_" has 10 characters, so 4 are taken from
                        // position 3, giving "cash".
                        d["title"] = id.substr(3, id.size() - 6);
                        d["fixedWidth"] = 100;
                        d["numeric"] = true;
                        columns.push_back(std::move(d));
                    }
                }
                for (const std::string& id : def.amount_tail)
                    AddColumn(columns, def.list.columns, id);
            }
            for (const std::string& id : def.tail)
                AddColumn(columns, def.list.columns, id);
            extra["columns"] = std::move(columns);
        }
    }
    return Reply::Ok(Json(std::move(res.rows)), Json(std::move(extra)));
}

}  // namespace httpsrv::vantoq
