#include "httpsrv/vantoq/httppost/post_sale_distribute_get.h"

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/post_sale_outbound.h"
#include "httpsrv/vantoq/httppost/sql/sale_distribute_get.h"
#include "services/bill_read.h"
#include "services/bill_texts.h"
#include "services/pay_lines.h"
#include "services/price_payway.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {
using zucommon::util::Json;
using zucommon::util::JsonObject;

}  // namespace

Reply SaleDistributeGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = zucommon::util::TrimSpace(in.ID);
    auto& db = r.Db();
    const auto rows = db.Query(sql::kSaleDistributeGet, id);
    if (rows.empty() || rows[0].Text("id").empty())
        throw zucommon::util::Error(std::string(services::kBillNotFound));
    JsonObject h = common::dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    const bool old_erp = !common::dbutil::IsVersionMq();
    h["customer_name"] = h.at(common::config::ReadConfig().custom.customer_abbrev_as_name ? "_customer_abbrev"
                                                                                          : "_customer_na");
    h["audit_time"] = h.at(old_erp ? "_posted_date" : "_posted_time");
    for (const char* key : {"_customer_abbrev", "_customer_na", "_posted_date", "_posted_time"})
        h.erase(key);
    const bool audited = !rows[0].IsNull("state") && rows[0].Int("state") == 1;
    if (audited) {
        h["pay_datas"] = services::BillPayDatas(db, services::kSortingPayRows, id, true);
    } else {
        try {
            h["pay_datas"] = services::ParseStoredPayDatas(rows[0].Text("pay_datas"));
        } catch (const zucommon::util::Error&) {
            h["pay_datas"] = nullptr;
        }
    }
    const services::BillReadTables tables{"SortingGoods", "SortingDetail", "SortingID", "SortingGoodsID",
                                          "UnitPrice"};
    auto goods = services::ReadBillGoods(
        db, tables, id, services::GetGoodsUnitPriceFieldByBatchForV(db, rows[0].Text("customer_id")));
    h["detail"] = std::move(goods.detail);
    h["size_count"] = goods.size_count;
    h["sizes"] = std::move(goods.sizes);
    // No express fee on a distribution bill: bill_money is its amount.
    if (zucommon::model::ExtraFlag(in.Extra, "out_all"))
        services::PutBillDebts(db, tables, id, zucommon::model::ExtraFlag(in.Extra, "isCompany"), h);
    return Reply::Ok(Json(std::move(h)));
}

}  // namespace httpsrv::vantoq::httppost
