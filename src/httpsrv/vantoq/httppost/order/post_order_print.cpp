// Print data of a sales order: its header, the goods lines in the layout of the print type and
// the totals, rendered through the "order" print setting and templates for both route families.

#include <string>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/order/post_order.h"
#include "httpsrv/vantoq/httppost/order/sql/order_print_header.h"
#include "services/bill_print_lines.h"
#include "services/bill_texts.h"
#include "services/price_payway.h"
#include "services/print_data.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::order {

namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonObject;

// The print setting and templates are those of "order" whichever family asks.
constexpr std::string_view kOrderPrintSetting = "order";

const services::BillLineTables kOrderLines{"OrderGoods", "OrderDetail", "OrderID", "OrderGoodsID"};

std::string OrderPrintHeaderSql() {
    const bool abbrev = ::common::config::ReadConfig().custom.customer_abbrev_as_name;
    return dbutil::ParseTplSql(sql::kOrderPrintHeader.raw,
                               {{"CustomerName", abbrev ? "ct.abbrev" : "ct.name"}});
}

std::string TextOf(const JsonObject& o, std::string_view key) {
    const Json* v = o.if_contains(key);
    return v != nullptr && v->is_string() ? std::string(v->as_string()) : std::string();
}

}  // namespace

Reply OrderPrintDataBase(Request& r, std::string_view /*module_id*/) {
    // Printing needs a session only; the module id takes part in no check.
    const auto req = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const auto setting = services::ReadBillPrintSetting(db, kOrderPrintSetting, req);

    const auto rows = db.Query(OrderPrintHeaderSql(), req.ID);
    JsonObject data;
    if (!rows.empty()) data = dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    // The database matches ids loosely (letter case, trailing blanks); a print is of the stored
    // number only.
    if (rows.empty() || TextOf(data, "id") != req.ID) throw Error(std::string(services::kBillNotFound));
    const std::string customer = TextOf(data, "customer_id");
    const std::string tag_price = services::GetGoodsUnitPriceFieldBase(db, customer, "BalancePriceType");
    if (tag_price.empty()) throw Error("客户[" + zucommon::util::ShownValue(customer) + "]不存在");

    services::FillBillPrintLines(db, kOrderLines, req.ID, tag_price, setting.print_type, req.NonGroup, data);

    const auto totals = services::ReadBillPrintTotals(db, kOrderLines, req.ID, tag_price);
    data["bill_quantity"] = totals.quantity;
    data["bill_amount"] = zucommon::util::ToJson(Json(totals.amount));
    data["bill_unit_amount"] = totals.unit_amount;
    return Reply::Ok(services::CommonPrintData(db, kOrderPrintSetting, data, req));
}

Reply OrderPrintData(Request& r) {
    return OrderPrintDataBase(r, kOrderModule);
}

}  // namespace httpsrv::vantoq::httppost::order
