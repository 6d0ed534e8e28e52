// The print data of the warehouse and shop purchase receipts and returns: the bill's header with
// its money and the supplier's payable balance, its lines in the print type's layout, and the
// totals.

#include <boost/multiprecision/cpp_dec_float.hpp>

#include <cstdlib>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/record.h"
#include "common/dbutil/rowset.h"
#include "dbmodel/settings.h"
#include "httpsrv/vantoq/httppost/post_purchase_inbound.h"
#include "httpsrv/vantoq/httppost/post_purchase_outbound_return.h"
#include "httpsrv/vantoq/httppost/post_shop_purchase_inbound.h"
#include "httpsrv/vantoq/httppost/post_shop_purchase_outbound_return.h"
#include "httpsrv/vantoq/httppost/sql/purchase_inbound_print_header.h"
#include "httpsrv/vantoq/httppost/sql/purchase_outbound_return_print_header.h"
#include "httpsrv/vantoq/httppost/sql/shop_purchase_inbound_print_header.h"
#include "httpsrv/vantoq/httppost/sql/shop_purchase_outbound_return_print_header.h"
#include "services/bill_kind.h"
#include "services/bill_print_lines.h"
#include "services/bill_texts.h"
#include "services/print_data.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonObject;

std::string ShortestText(double v) {
    std::string out;
    zucommon::util::AppendJsonDouble(out, v);
    return out;
}

// `a - b` on the two figures' shortest decimal forms, so that 1.1 - 0.2 is 0.9 and not the
// double-precision 0.9000000000000001.
double DecimalDifference(double a, double b) {
    using Dec = boost::multiprecision::cpp_dec_float_50;
    const Dec diff = Dec(ShortestText(a)) - Dec(ShortestText(b));
    return std::strtod(diff.str(20).c_str(), nullptr);
}

struct PurchasePrint {
    std::string_view setting_id;  // the print setting and template: "purchase_inbound"
    std::string_view kind;        // its bill-kind entry
    std::string_view header_sql;
    std::string_view money_key;  // the money the bill settled: "paid_money"
    bool help_remember = false;
    // A shop bill: no size-column form on any printer, the size-group form printed as cells, and
    // the shop named as the site names customers.
    bool shop = false;
};

// The print setting with the request's type and printer; a shop bill has no size-column form.
dbmodel::PrintSetting ShopPrintSetting(common::dbutil::Session& db, std::string_view setting_id,
                                       const zucommon::model::PrintData& req) {
    dbmodel::PrintSetting setting;
    common::dbutil::First(db, setting, "id = ?", setting_id);
    services::ApplyPrintRequest(setting, req);
    if (setting.print_type == 3) throw zucommon::util::Error("还未适配尺码横排打印");
    return setting;
}

Reply PurchasePrintData(Request& r, const PurchasePrint& p) {
    const auto in = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const auto setting = p.shop ? ShopPrintSetting(db, p.setting_id, in)
                                : services::ReadBillPrintSetting(db, p.setting_id, in);
    const services::BillKind& kind = services::GetBillKind(p.kind);
    // The number exactly as sent, and a bill of this kind: a padded number or another kind's bill
    // in the same table is no bill to print.
    const auto header = db.Query(std::string(p.header_sql) + services::KindCondition(kind, "a."), in.ID);
    if (header.empty() || header[0].Text("id") != in.ID)
        throw zucommon::util::Error(std::string(services::kBillNotFound));
    JsonObject data = common::dbutil::BaseSQLRows2JsonArray(header)[0].as_object();
    if (p.shop) {
        if (common::config::ReadConfig().custom.customer_abbrev_as_name)
            data["shop_name"] = data["shop_abbrev"];
        data.erase("shop_abbrev");
    }

    const services::LineTables& lines = services::PrimaryLines(kind);
    const services::BillLineTables tables{.goods_table = lines.goods_table,
                                          .detail_table = lines.detail_table,
                                          .bill_id_column = kind.bill_id_column,
                                          .key_column = lines.goods_key_column,
                                          .trim_line_id = false,
                                          .count_line_rows = false,
                                          .size_rows_then_by = "color_name",
                                          .size_column_forms = !p.shop,
                                          .tag_prices = false,
                                          .help_remember = p.help_remember};
    services::FillBillPrintLines(db, tables, in.ID, "UnitPrice", setting.print_type, in.NonGroup, data);
    const auto totals = services::ReadBillPrintTotals(db, tables, in.ID, "UnitPrice");
    data["bill_quantity"] = totals.quantity;
    data["bill_amount"] = ShortestText(totals.amount);
    double settled = 0;
    if (const Json* v = data.if_contains(p.money_key); v && !v->is_null())
        settled = zucommon::util::TryCastFloat64(*v).value_or(0);
    data["bill_debt"] = DecimalDifference(totals.amount, settled);
    return Reply::Ok(services::CommonPrintData(db, p.setting_id, data, in));
}

}  // namespace

Reply PurchaseInboundPrintData(Request& r) {
    return PurchasePrintData(r, {.setting_id = "purchase_inbound",
                                 .kind = "purchase_receipt",
                                 .header_sql = sql::kPurchaseInboundPrintHeader,
                                 .money_key = "paid_money"});
}

Reply PurchaseOutboundReturnPrintData(Request& r) {
    return PurchasePrintData(r, {.setting_id = "purchase_outbound_return",
                                 .kind = "purchase_return",
                                 .header_sql = sql::kPurchaseOutboundReturnPrintHeader,
                                 .money_key = "received_money",
                                 .help_remember = true});
}

Reply ShopPurchaseInboundPrintData(Request& r) {
    return PurchasePrintData(r, {.setting_id = "shop_purchase_inbound",
                                 .kind = "shop_purchase_receipt",
                                 .header_sql = sql::kShopPurchaseInboundPrintHeader,
                                 .money_key = "paid_money",
                                 .shop = true});
}

Reply ShopPurchaseOutboundReturnPrintData(Request& r) {
    return PurchasePrintData(r, {.setting_id = "shop_purchase_outbound_return",
                                 .kind = "shop_purchase_return",
                                 .header_sql = sql::kShopPurchaseOutboundReturnPrintHeader,
                                 .money_key = "received_money",
                                 .shop = true});
}

}  // namespace httpsrv::vantoq::httppost
