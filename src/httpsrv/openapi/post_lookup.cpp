/*
 * Answers three small lookups with one query each. The customer and supplier handlers differ only
 * in their SQL and share PartyGet, which binds the ticket's number to the single placeholder and
 * turns the first row into the reply. The goods handler hands its keywords to the pickers' shared
 * query instead.
 */
#include "httpsrv/openapi/post_lookup.h"

#include <string>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httpbase/pickers.h"
#include "zucommon/util/json.h"

namespace httpsrv::openapi {
namespace {

// One party by its number: `id` when given, else `code` (both name the same column).
vantoq::Reply PartyGet(vantoq::Request& r, const TicketData& ticket, const std::string& sql) {
    const std::string id = ticket.Text("id");
    // A ticket with both id "A1" and code "B2" looks up "A1"; code counts only when id has no
    // text.
    const auto rows = r.Db().Query(sql, id.empty() ? ticket.Text("code") : id);
    if (rows.empty()) return vantoq::Reply::Ok();
    return vantoq::Reply::Ok(common::dbutil::BaseSQLRows2JsonArray(rows)[0]);
}

}  // namespace

vantoq::Reply CustomerGet(vantoq::Request& r, const TicketData& ticket) {
    // The setting only picks between two fixed column names, so no ticket text enters the SQL
    // string; the number itself is bound.
    const bool abbrev = common::config::ReadConfig().custom.customer_abbrev_as_name;
    return PartyGet(r, ticket,
                    std::string("select rtrim(Customer_ID) id, rtrim(Customer_ID) code, rtrim(") +
                        (abbrev ? "Abbrev" : "Customer_Na") +
                        ") name from dbo.Customer with (nolock) where Customer_ID = ?");
}

vantoq::Reply SupplierGet(vantoq::Request& r, const TicketData& ticket) {
    return PartyGet(r, ticket,
                    "select rtrim(Supply_No) id, rtrim(Supply_No) code, rtrim(Supply_Na) name "
                    "from dbo.Supply with (nolock) where Supply_No = ?");
}

vantoq::Reply GoodsSome(vantoq::Request& r, const TicketData& ticket) {
    // Built on the first call and kept for the process, so the table name is resolved once.
    static const vantoq::httpbase::PickerDef kGoods{
        .table = common::dbutil::FullTableName("v_goods"),
        .fields = {{"code", "code"}, {"name", "name"}, {"avatar_url", "avatar_url"}},
        .default_keyword_fields = {"code", "name"},
        .default_query_fields = {"code", "name", "avatar_url"},
        .group_by = {},
        .default_order = "code",
    };
    zucommon::model::QuerySomeFilter in;
    in.Filter["keywords"] = ticket.Text("keywords");
    in.QueryCount = 5;
    return vantoq::Reply::Ok(vantoq::httpbase::QuerySomeBase(r.Db(), in, kGoods));
}

}  // namespace httpsrv::openapi
