/*
 * Builds one parameterised query from the bill's line table and runs it again for each row that
 * has an id, storing the result in the row itself.
 */
#include "services/goods_preview.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace services {

namespace dbutil = ::common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;

void GoodsPreview(dbutil::Session& db, const GoodsPreviewSource& source, JsonArray& rows, int timeout_seconds,
                  std::string_view id_key) {
    // Table and column names cannot be bound as parameters and are spliced into the text, so they
    // are checked first.
    if (!dbutil::IsSafeObjectName(source.line_table) || !dbutil::IsSafeObjectName(source.bill_column))
        throw zucommon::util::Error("无效的名称: " + source.line_table + "." + source.bill_column);
    dbutil::Statement st;
    // exists keeps a goods single even when several bill lines carry it.
    st.sql = "select a.id,rtrim(a.code) code,rtrim(a.name) name,a.avatar_url from " +
             dbutil::FullTableName("v_goods") + " a where exists(select 1 from " + source.line_table +
             " b where b." + source.bill_column + "=? and a.code=b.goods_no)";
    if (!source.brand_right_user.empty())
        st.sql +=
            " and exists(select 1 from dbo.RightBrand rb with (nolock) where rb.UserNo=? and "
            "(rb.Brand=a.brand_id or rb.Brand=N'全部'))";
    st.timeout_seconds = timeout_seconds;
    for (Json& row : rows) {
        if (!row.is_object()) continue;
        auto& o = row.as_object();
        const Json* id = o.if_contains(id_key);
        if (id == nullptr || id->is_null()) {
            o["goods"] = JsonArray();
            continue;
        }
        // A string id is bound as it is, because ToJson would add quotes; a number 123 becomes
        // "123". The order of the arguments must follow the placeholders: bill, then user.
        st.args = {
            dbutil::Value(id->is_string() ? std::string(id->as_string()) : zucommon::util::ToJson(*id))};
        if (!source.brand_right_user.empty()) st.args.emplace_back(source.brand_right_user);
        o["goods"] = dbutil::BaseSQLRows2JsonArray(db.Run(st).First());
    }
}

}  // namespace services
