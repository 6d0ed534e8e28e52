#pragma once

// A list endpoint declared as data: what a list handler would otherwise spell out around the
// report runner. A package declares each list once and routes it:
//
//   const services::ListDef kGoodsNewOld{
//       .api_name = "goods_base_newold.list",
//       .procedure = "p_goods_base_newold_list",
//       .perm_id = "goods_base_newold", .rule = services::rule::kGet,
//       .columns = kGoodsNewOldColumns(),
//       .default_items = {"goods_no", "goods_name"},
//       .filters = {{"keywords", "string"}, {"brands", "string_slice", "brand_id"}}};
//   Reply GoodsBaseNewoldList(Request& r) { return ListReply(r, kGoodsNewOld); }   //
//   httpsrv/vantoq/list_reply.h
//
// The procedure's text goes into the installer's registry like any other object.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/permission.h"
#include "services/rpt_runner.h"

namespace services {

/// One declared filter: the `filter` member (and procedure parameter) `param`, cast to
/// `param_type`; a `string_slice` reaches the procedure as the name of an id table whose column is
/// `id_field` (`id` when empty). With a default the parameter is always passed.
struct FilterDecl {
    std::string param;
    std::string param_type = "string";
    std::string id_field;
    std::optional<zucommon::util::Json> default_value;
};

struct ListDef {
    std::string api_name;   // the path without its leading slash: the registry row's name
    std::string procedure;  // of the application schema
    std::string perm_id;    // module whose `rule` the user must hold; empty: a session is enough
    std::string rule = std::string(rule::kGet);
    RptFieldMap columns;
    std::vector<std::string> default_items;  // output items when the request names none
    // Columns this user may not see (money without the amount right): a request that names them
    // in `extra.outitems` or `outfields` does not get them.
    std::vector<std::string> hidden_items;
    std::vector<FilterDecl> filters;
    // The procedure takes @rawoutfields: the SQL column texts of the output items.
    bool pass_rawoutfields = false;
    bool erp_version = true;
    bool drop_when_finished = false;
    // The filter's `date_type` (with `begin_date`, `end_date`) sets `bill_begin` and `bill_end`
    // within the user's look-back days (GetDateRange); declare those two as filters.
    bool date_period = false;
    // The bill lists: the date period, a tag with offset 0 reads its first page again,
    // "desc"-only sorting, `one_filter` and `extra` as JSON, the configured command time-out.
    bool bill_list = false;

    // The first-generation paged list (MssqlCommonRptQueryList's first-generation mode): only
    // `reset` or no usable tag start a new report; `@columns`, `@orderby` and the filters go with
    // a new report only, unless `args_every_page`; the configured command time-out; the report
    // table is left to the clean-up. `columns` give the order-by columns (as "a.<item>").
    bool first_generation = false;
    // The page columns of the procedure: an output field outside them is refused before any SQL.
    std::vector<std::string> page_columns;
    bool args_every_page = false;
};

/// The filter definitions of `filters` in the runner's form {param, param_type, id_field, default}.
std::vector<zucommon::util::JsonObject> FilterDefs(const std::vector<FilterDecl>& filters);

/// The runner's call for `def`, with the output items, order-by columns and default columns that
/// `in` chooses among the columns not hidden (CommonRptQueryListVarsBase with prefix "a."); cuts
/// `in.OutFields` to those the user may see.
RptQueryCall ListCall(const ListDef& def, zucommon::model::RptQueryInput& in, std::string_view user_id);

/// RunListDef: checks the list's right, applies the bill period when the list asks for it, and
/// runs the list's procedure (MssqlCommonRptQueryList). `extra_args` are passed after the list's
/// own. Throws what the right check, the period rule and the runner throw.
RptQueryResult RunListDef(common::dbutil::Db& db, const zucommon::model::RptQueryInput& in,
                          std::string_view user_id, const ListDef& def,
                          const std::vector<RptProcArg>& extra_args = {});

}  // namespace services
