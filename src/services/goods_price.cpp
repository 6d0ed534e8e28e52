/*
 * Fills the price fields of a goods record for a bill being entered. ApplyBillEntryPrices picks
 * the shop, purchase or sale path by price type, and each path writes into the same record. The
 * purchase and sale paths start from a price field already in the record, then let the partner's
 * earlier bills replace it where options allow. Sale prices also draw on the batch price
 * procedure, which has the last word when no earlier price was used. Throughout, a price of 0
 * stands for no price.
 */
#include "services/goods_price.h"

#include <cmath>

#include "common/config/config.h"
#include "common/dbutil/background.h"
#include "common/dbutil/db.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "services/bill_save_log.h"
#include "services/customer_account.h"
#include "services/last_price.h"
#include "services/option_setting.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/json_writer.h"

namespace services {

namespace {

using common::dbutil::Param;
using zucommon::util::JsonObject;

bool OneOf(std::string_view kind, std::initializer_list<std::string_view> kinds) {
    for (std::string_view k : kinds)
        if (k == kind) return true;
    return false;
}

// A missing key and a value that cannot be cast both count as 0, so callers need no separate check
// for absent prices.
double Num(const JsonObject& o, std::string_view key) {
    const auto it = o.find(key);
    if (it == o.end()) return 0;
    return zucommon::util::TryCastFloat64(it->value()).value_or(0);
}

// The first row of a result as a row object; none when the set is empty.
std::optional<JsonObject> FirstRowObject(const common::dbutil::Rows& rows) {
    // The guard is needed because front() below requires at least one row.
    if (rows.empty()) return std::nullopt;
    auto set = common::dbutil::BaseSQLRows2JsonArray(rows);
    return set.front().as_object();
}

bool OptionOn(common::dbutil::Session& db, std::string_view kind, std::string_view suffix) {
    // The option name is the bill kind plus the suffix, for example
    // "sale_outbound_use_last_outprice", so each kind is switched separately.
    return GetOptionSettingContentBool(db, std::string(kind) + std::string(suffix));
}

// Without a supplier only the default price is set, and the last_purchase_price and first_purchase
// fields are not written.
void PurchasePrices(common::dbutil::Session& db, JsonObject& record, std::string_view goods_id,
                    const BillEntryContext& ctx) {
    record["price"] = Num(record, GoodsGetDefaultPriceField(ctx.price_type));
    if (ctx.supplier_id.empty()) return;
    // Takes the newest posted receipt line of this supplier and goods; the receipt id decides
    // between receipts of the same date.
    const auto rows = db.Query(
        "select top 1 g.UnitPrice from dbo.PuReceipt a join dbo.PuReceiptGoods g on g.PuReceiptID = a.PuReceiptID "
        "where a.Type = 1 and a.Posted = 1 and a.Supply_No = ? and g.Goods_No = ? "
        "order by a.Receipt_Date desc, a.PuReceiptID desc",
        ctx.supplier_id, goods_id);
    const double last = rows.empty() ? 0 : rows[0].Double("UnitPrice");
    record["last_purchase_price"] = last;
    // Depends on whether a line was found, not on its price: an earlier purchase at 0 still makes
    // this false.
    record["first_purchase"] = rows.empty();
    if (last != 0 && OptionOn(db, ctx.price_type, "_use_last_purchase_price")) record["price"] = last;
}

void SalePrices(common::dbutil::Session& db, JsonObject& record, std::string_view goods_id,
                std::string_view goods_code, const BillEntryContext& ctx) {
    // The mode's price field goes first and the kind's default steps in when the mode names none.
    // The same name later selects the column of the batch row.
    std::string name = GoodsGetPriceFieldByMode(ctx.mode);
    if (name.empty()) name = GoodsGetDefaultPriceField(ctx.price_type);
    record["price"] = Num(record, name);
    if (ctx.customer_id.empty()) return;

    const auto last = MorvayGetLastOutboundPrice(db, ctx.customer_id, goods_id, "");
    record["last_outbound_price"] = last.price;
    // The log is written in the background, so the lambda holds its own copies; goods_id is a view
    // whose text may be gone by the time it runs.
    common::dbutil::RunDbBackground([customer = ctx.customer_id, goods = std::string(goods_id), user = ctx.user_id,
                                     last] {
        writeLastOutboundPriceLog(customer, goods, user, last.bill_date, last.price, last.bill_id,
                                  last.account_customer_id, last.customer_id);
    });
    const auto& custom = common::config::ReadConfig().custom;
    // Records whether a price from earlier bills was taken, which decides below whether the batch
    // price replaces it.
    bool used = false;
    // The option is looked up only when the general setting is off, which spares a read. A
    // customer for whom IsSanke holds does not get the last price.
    if (!IsSanke(ctx.customer_id) && last.price != 0 &&
        (custom.use_last_outprice || OptionOn(db, ctx.price_type, "_use_last_outprice"))) {
        record["price"] = last.price;
        used = true;
    }
    // The minimum over no lines is NULL in SQL, which ends up as 0 and is then ignored as a price.
    const auto min = db.QueryScalar(
        "select min(g.UnitPrice) from dbo.Delivery a join dbo.DeliveryGoods g on g.DeliveryID = a.DeliveryID "
        "where a.Posted = 1 and a.Type in (1, 2) and a.Customer_ID = ? and g.Goods_No = ?",
        ctx.customer_id, goods_id);
    const double min_price = min ? std::strtod(min->c_str(), nullptr) : 0;
    record["min_outbound_price"] = min_price;
    // Runs after the last price and so overrides it: with last 80, minimum 75 and both options on,
    // the price is 75.
    if (min_price != 0 && OptionOn(db, ctx.price_type, "_use_min_outprice")) {
        record["price"] = min_price;
        used = true;
    }

    const auto batch = GoodsGetPriceByBatch(db, ctx.customer_id, goods_code, name);
    if (batch.row) {
        // The batch row's columns are renamed to the record's fields here: dpprice becomes
        // unit_price and maiprice becomes whole_price.
        record["unit_price"] = Num(*batch.row, "dpprice");
        for (const char* key : {"qiprice", "puprice", "buprice"}) record[key] = Num(*batch.row, key);
        record["whole_price"] = Num(*batch.row, "maiprice");
    }
    if (Num(record, "price") == 0) record["price"] = batch.price;
    // The batch price wins unless an earlier price was used and a last bill exists. With last 80
    // but no option on, a batch price of 90 gives 90, and the tag price goes into unit_price.
    if (last.bill_id.empty() || !used) {
        record["price"] = batch.price;
        record["unit_price"] = batch.tag_price;
    }
    record["first_outbound"] = last.bill_id.empty();
}

}  // namespace

bool IsSaleGroupKind(std::string_view kind) {
    return OneOf(kind, {"sale_outbound", "sale_distribute", "company_sale_outbound", "company_sale_distribute",
                        "sale_inbound_return", "company_sale_inbound_return"});
}

bool IsPurchaseGroupKind(std::string_view kind) { return OneOf(kind, {"purchase_inbound", "purchase_outbound_return"}); }

bool IsShopPriceKind(std::string_view kind) { return OneOf(kind, {"shop_retailsale", "shop_receive", "shop_return"}); }

// Surrounding blanks are ignored. An unknown or blank mode gives "", which SalePrices takes as the
// signal to use the default field of the bill kind.
std::string GoodsGetPriceFieldByMode(std::string_view mode) {
    const size_t b = mode.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    mode = mode.substr(b, mode.find_last_not_of(' ') - b + 1);
    if (mode == "买断") return "whole_price";
    if (mode == "期货") return "qiprice";
    if (mode == "补货") return "buprice";
    if (mode == "铺货") return "puprice";
    return {};
}

// Deliveries and returns each have their own configured field, with "buprice" when it is empty.
// Kinds not listed here, such as "order" and the shop kinds, get "unit_price".
std::string GoodsGetDefaultPriceField(std::string_view kind) {
    const auto& custom = common::config::ReadConfig().custom;
    if (IsPurchaseGroupKind(kind)) return "purchase_price";
    if (OneOf(kind, {"sale_outbound", "sale_distribute", "company_sale_outbound", "company_sale_distribute"}))
        return custom.sale_outbound_default_price.empty() ? "buprice" : custom.sale_outbound_default_price;
    if (OneOf(kind, {"sale_inbound_return", "company_sale_inbound_return"}))
        return custom.sale_inbound_return_default_price.empty() ? "buprice" : custom.sale_inbound_return_default_price;
    return "unit_price";
}

GoodsPriceRow GoodsGetPriceByBatch(common::dbutil::Session& db, std::string_view customer_id,
                                   std::string_view goods_no, std::string_view price_name) {
    const int digits = common::dbutil::GetBalancePriceDigit(db);
    const auto result = db.Call("dbo.p_GetPriceByBatch", {common::dbutil::In("Customer_ID", std::string(customer_id)),
                                                          common::dbutil::In("Goods_No", std::string(goods_no))});
    GoodsPriceRow out;
    out.row = FirstRowObject(result.First());
    if (!out.row) return out;
    JsonObject& row = *out.row;
    // Prices are cut down, not rounded: 12.78 becomes 12 with 0 digits and 12.7 with 1. The small
    // addend keeps a product such as 122.9999999999 from losing a whole step through binary error.
    // Other digit settings leave the row as it came.
    if (digits == 0 || digits == 1) {
        const double scale = digits == 0 ? 1 : 10;
        // The row itself is changed, so callers reading out.row see the cut prices too; a column
        // that is absent is added as 0.
        for (const char* key : {"dpprice", "unitprice", "buprice", "qiprice", "puprice", "maiprice"})
            row[key] = std::floor(Num(row, key) * scale + 1e-9) / scale;
    }
    // whole_price is the one name translated to its column, maiprice; other names are looked up in
    // the row unchanged.
    out.price = Num(row, price_name == "whole_price" ? std::string_view("maiprice") : price_name);
    out.tag_price = Num(row, "dpprice");
    return out;
}

GoodsPriceRow GoodsGetPriceByRetail(common::dbutil::Session& db, std::string_view customer_id,
                                    std::string_view goods_no) {
    const auto result = db.Call("dbo.p_GetPriceByRetail", {common::dbutil::In("Customer_ID", std::string(customer_id)),
                                                           common::dbutil::In("Goods_No", std::string(goods_no))});
    GoodsPriceRow out;
    if (!result.sets.empty()) out.row = FirstRowObject(result.sets[0]);
    // The procedure may return its row in the second result set, which is consulted only when the
    // first is empty.
    if (!out.row && result.sets.size() > 1) out.row = FirstRowObject(result.sets[1]);
    if (!out.row) return out;
    out.price = Num(*out.row, "unitprice");
    out.tag_price = Num(*out.row, "dpprice");
    return out;
}

// A price type outside the three groups and "order" leaves the record untouched, as does a shop
// price look-up without a row. The price procedures are given goods_code, while the queries on
// earlier bills use goods_id.
void ApplyBillEntryPrices(common::dbutil::Session& db, JsonObject& record, std::string_view goods_id,
                          std::string_view goods_code, const BillEntryContext& ctx) {
    if (IsShopPriceKind(ctx.price_type)) {
        const auto shop = GoodsGetPriceByRetail(db, ctx.shop_id, goods_code);
        if (!shop.row) return;
        record["unit_price"] = shop.tag_price;
        record["retail_price"] = shop.price;
        record["price"] = shop.price;
    } else if (IsPurchaseGroupKind(ctx.price_type)) {
        PurchasePrices(db, record, goods_id, ctx);
    } else if (IsSaleGroupKind(ctx.price_type) || ctx.price_type == "order") {
        SalePrices(db, record, goods_id, goods_code, ctx);
    }
}

// Packs the loose values into a LastOutboundPrice for WriteLastOutboundPriceLog, whose name
// differs only in its first letter.
void writeLastOutboundPriceLog(std::string_view customer_id, std::string_view goods_id, std::string_view user_id,
                               std::string_view outbound_date, double outbound_price, std::string_view outbound_id,
                               std::string_view account_customer_id, std::string_view last_customer_id) {
    // One writer for the goods log, so look-ups and bill saves append to the same file.
    LastOutboundPrice last;
    last.bill_date = std::string(outbound_date);
    last.bill_id = std::string(outbound_id);
    last.account_customer_id = std::string(account_customer_id);
    last.customer_id = std::string(last_customer_id);
    last.price = outbound_price;
    WriteLastOutboundPriceLog(customer_id, goods_id, user_id, last);
}

}  // namespace services
