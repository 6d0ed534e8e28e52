/*
 * Serves a goods picker: it describes dbo.Goods to the shared picker query, with number and name
 * as its fields, and limits the rows to brands granted to the user.
 */
#include "httpsrv/vantoq/httppost/post_goods_some.h"

#include <string>

#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httpbase/pickers.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

Reply GoodsSome(Request& r) {
    const auto in = r.Bind<zucommon::model::QuerySomeFilter>();
    // The extra condition is filled in below as plain SQL text, so the user id is quoted as a
    // literal instead of being bound.
    httpbase::PickerDef def{
        .table = "dbo.Goods g",
        .fields = {{"id", "rtrim(g.Goods_No)"}, {"name", "g.Goods_Name"}},
        .default_keyword_fields = {"id", "name"},
        .default_query_fields = {"id", "name"},
        .group_by = "",
        .default_order = "g.Goods_No",
        .extra_condition = "",
    };
    // A user sees the goods of the brands granted to him; "全部" grants every brand.
    def.extra_condition = "exists (select 1 from dbo.RightBrand rb where rb.UserNo = " +
                          common::dbutil::QuoteLiteral(r.UserID()) +
                          " and (rb.Brand = g.brand or rb.Brand = N'全部'))";
    return Reply::Ok(httpbase::QuerySomeBase(r.Db(), in, def));
}

}  // namespace httpsrv::vantoq::httppost
