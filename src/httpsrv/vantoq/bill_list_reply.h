#pragma once

// The paged list of a goods bill kind (outbound, distribution, returns, notices): the list
// procedure through the report runner, with an amount right that decides only which columns,
// totals and values the reply carries. A kind declares its list once:
//
//   const BillListDef kOutboundList{
//       .list = {.api_name = "sale_outbound.list", .procedure = "p_sale_outbound_list", ...,
//                .bill_list = true},
//       .amount_perm_ids = {"sale_outbound_list", "company_sale_outbound_list"},
//       .items = {...}, .amount_items = {"amount", "total_amount"}, .amount_items_after = "quantity",
//       .totals = {{"quantity", "sum(quantity)", false}, {"amount", "sum(amount)", true}},
//       .payway_columns = true, .amount_tail = {...}, .tail = {...},
//       .money_fields = {"amount", ...}};
//   Reply SaleOutboundList(Request& r) { return BillListReply(r, kOutboundList); }

#include <string>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/list_def.h"

namespace httpsrv::vantoq {

/// One total of a new run: `key` of extra.total = `expr` summed over the report table.
struct BillListTotal {
    std::string key;
    std::string expr;    // "sum(quantity)"
    bool money = false;  // only with the amount right
};

struct BillListDef {
    services::ListDef list;  // perm_id empty: no right is needed to list; default_items and
                             // hidden_items unused (they follow the amount right)
    std::vector<std::string> amount_perm_ids;  // rule show_amount on any of these shows money
    std::vector<std::string> items;            // default output items without the amount right
    std::vector<std::string> amount_items;     // inserted after `amount_items_after` with the right
    std::string amount_items_after;
    std::vector<BillListTotal> totals;
    bool payway_columns = false;  // with the right: pay way columns and sums from the report table
    std::vector<std::string> amount_tail;  // column tail after the pay ways, with the right
    std::vector<std::string> tail;         // column tail, always
    std::vector<std::string> money_fields;  // removed from the rows without the right (with the pay ways)
    // The arguments the kind adds (customer name source …), after the list's own.
    std::vector<services::RptProcArg> (*extra_args)() = nullptr;
    // Arguments that depend on the caller (its own-bills right …), after `extra_args`.
    std::vector<services::RptProcArg> (*caller_args)(Request&) = nullptr;
};

/// Binds RptQueryInput and replies the page: `extra` = reset, offset as sent, rpttag, limit (20
/// for 0); on a new run also the grid keys (unless nocolumns), rptcount, total and the columns
/// (the output items, then the tail). Throws what the right check, period and runner throw.
Reply BillListReply(Request& r, const BillListDef& def);

}  // namespace httpsrv::vantoq
