/*
 * Prices the lines of a bill through a work table with one row per line, whose price starts as
 * null. Sources are applied in turn: quantity breaks, then for a customer's sale or return the
 * optional last-price and lowest-price statements, and finally the plain price column. That last
 * step fills only lines still without a price, so it must stay last. The work tables are created,
 * read and dropped within one transaction.
 */
#include "httpsrv/vantoq/httppost/post_goods_prices.h"

#include <map>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/column_widths.h"
#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/sql/goods_prices_last_outprice.h"
#include "httpsrv/vantoq/httppost/sql/goods_prices_min_outprice.h"
#include "services/customer_account.h"
#include "services/goods_price.h"
#include "services/option_setting.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = common::dbutil;

// Together with IsReturnKind this decides whether a bill gets customer prices; other kinds take
// theirs from dbo.Goods.
bool IsSaleKind(std::string_view from) {
    return from == "sale_outbound" || from == "sale_distribute" || from == "company_sale_outbound" ||
           from == "company_sale_distribute";
}

bool IsReturnKind(std::string_view from) {
    return from == "sale_inbound_return" || from == "company_sale_inbound_return";
}

// The ERP Goods column of a goods price name; a name the map lacks is the column itself.
std::string GoodsPriceColumn(const std::string& field) {
    // Built once. The loop adds the numbered prices, so "unit_price3" gives DpPrice3, up to 12. An
    // unknown name passes through unchanged, which is why the caller quotes the result as an
    // identifier.
    static const std::map<std::string, std::string, std::less<>> columns = [] {
        std::map<std::string, std::string, std::less<>> m = {
            {"unit_price", "UnitPrice"}, {"purchase_price", "WholeSalePrice"},
            {"whole_price", "MaiPrice"}, {"MaiPrice", "MaiPrice"},
            {"puprice", "puprice"},      {"qiprice", "qiprice"},
            {"buprice", "buprice"}};
        for (int i = 2; i <= 12; ++i)
            m["unit_price" + std::to_string(i)] = "DpPrice" + std::to_string(i);
        return m;
    }();
    const auto it = columns.find(field);
    return it == columns.end() ? field : it->second;
}

// A line's quantity, read loosely: a number cut toward zero, a text of a whole number read,
// anything else 0.
int64_t LineQuantity(const zucommon::util::JsonObject& line) {
    return zucommon::util::ClientLooseInt(line.if_contains("quantity"));
}

}  // namespace

void BindRecord(const zucommon::util::Json& value, GoodsPricesRequest& out) {
    zucommon::model::RecordReader r(value, "GoodsPricesRequest");
    r.Text("From", "from", out.From, zucommon::model::Need::kRequired);
    r.Objects("Detail", "detail", out.Detail, zucommon::model::Need::kRequired);
    r.Text("Mode", "mode", out.Mode);
    r.Text("CustomerID", "customer_id", out.CustomerID);
    r.Finish();
}

Reply GoodsPrices(Request& r) {
    const auto in = r.Bind<GoodsPricesRequest>();
    // Nothing to price, so it returns before any work table is made.
    if (in.Detail.empty()) return Reply::Ok();
    // The mode chooses the price field; when it yields none, the bill kind's default is used.
    std::string field = services::GoodsGetPriceFieldByMode(in.Mode);
    if (field.empty()) field = services::GoodsGetDefaultPriceField(in.From);

    // The lines' work table holds a goods number of 100 characters and an int quantity: a line past
    // either is refused before the table is made.
    for (const auto& d : in.Detail) {
        if (const auto* goods = d.if_contains("goods_id"); !zucommon::util::IsAbsent(goods))
            dbutil::CheckIdTableIds("goods_id", {zucommon::util::ClientText("goods_id", goods)});
        // Compared as 64-bit values against the limits of a SQL int: 2147483647 passes and
        // 2147483648 is refused with status 400.
        if (const int64_t q = LineQuantity(d); q > 2147483647 || q < -2147483648LL)
            throw zucommon::util::Error(dbutil::NumberOutOfRangeText("quantity"), 400);
    }

    auto& db = r.Db();
    // The count comes back as text, so it is compared with "0"; no result counts as switched off.
    const bool quantity_breaks =
        db.QueryScalar(
              "select count(*) text1 from dbo.options where [name] = 'PriceByQuantitySetting' and "
              "[data] in ('1', 'true', 't')")
            .value_or("0") != "0";

    // A global temporary table, named uniquely per request. Its name is handed to a procedure and
    // spliced into the statements below.
    const std::string line = dbutil::SQLNewTableName("##");
    auto tx = db.Begin();
    tx->Exec("create table " + line + " (goods_no varchar(100), quantity int, price decimal(18, 2))");
    // Repeated goods keep a row each, since their quantities may fall into different breaks.
    for (const auto& d : in.Detail) {
        const auto* goods = d.if_contains("goods_id");
        dbutil::Value goods_no;
        if (!zucommon::util::IsAbsent(goods)) goods_no = zucommon::util::ClientText("goods_id", goods);
        tx->Exec("insert into " + line + " (goods_no, quantity) values (?, ?)", goods_no, LineQuantity(d));
    }
    if (quantity_breaks) {
        // The lower limit is included and the upper one is not: a break from 10 to 20 covers 10
        // but not 20. An upper limit of 0 means no upper end.
        tx->Exec("update l set price = p.DiscountPrice from " + line +
                 " l inner join dbo.PriceByQuantitySetting p on p.Goods_No = l.goods_no and l.quantity >= "
                 "p.LowerLimit "
                 "and (l.quantity < p.UpperLimit or p.UpperLimit = 0)");
    }
    // The customer price table is read by the field's own name, without GoodsPriceColumn, so this
    // name has to be translated beforehand.
    if (field == "whole_price") field = "MaiPrice";

    std::string source = "dbo.Goods";
    std::string column = GoodsPriceColumn(field);
    std::string price_table;
    if (!in.CustomerID.empty() && (IsSaleKind(in.From) || IsReturnKind(in.From))) {
        // Nothing here creates this table: the procedure must leave it filled under the given
        // name. It is global because a local temporary table made inside a procedure disappears
        // when the procedure returns.
        price_table = dbutil::SQLNewTableName("##");
        tx->Call("dbo.p_GetPriceByBatch",
                 {{"@Customer_ID", in.CustomerID}, {"@GoodsTable", line}, {"@DataTable", price_table}});
        source = price_table;
        // In this table the unit price is called DpPrice, whereas dbo.Goods calls it UnitPrice.
        column = field == "unit_price" ? "DpPrice" : field;

        const auto& custom = common::config::ReadConfig().custom;
        // Either the global setting or the option of this bill kind, such as
        // "sale_outbound_use_last_outprice", turns it on, but not for a customer that IsSanke
        // accepts.
        const bool last_price = !services::IsSanke(in.CustomerID) &&
                                (custom.use_last_outprice ||
                                 services::GetOptionSettingContentBool(*tx, in.From + "_use_last_outprice"));
        if (last_price) {
            std::string scope = "d.Customer_ID = ?";
            std::vector<dbutil::Value> args{in.CustomerID};
            // Widens the search to customers sharing an account. If C2 has account C1, bills of C1
            // and of customers whose account is C1 count, C2 among them. Without an account the
            // scope stays with the one customer.
            if (custom.use_same_parent_customer_last_out_price) {
                const std::string account =
                    tx->QueryScalar(
                          "select rtrim(ltrim(AccountCustomer_ID)) text1 from dbo.Customer where "
                          "Customer_ID = ?",
                          in.CustomerID)
                        .value_or("");
                if (!account.empty()) {
                    scope =
                        "(d.Customer_ID = ? or d.Customer_ID in (select Customer_ID from dbo.Customer where "
                        "AccountCustomer_ID = ?))";
                    args = {account, account};
                }
            }
            // Per goods: its latest day, the largest bill of that day, the lowest price on that bill.
            std::vector<dbutil::Value> all;
            // Three copies of the scope's arguments: three values for a single customer, six for
            // an account. The number must match the placeholders left once the scope is put into
            // the template.
            for (int i = 0; i < 3; ++i)
                all.insert(all.end(), args.begin(), args.end());
            tx->Exec(
                dbutil::ParseTplSql(sql::kGoodsPricesLastOutprice.raw, {{"Line", line}, {"Scope", scope}}),
                all);
        }
        // A separate option that runs after the last-price statement, whether or not that one ran.
        if (services::GetOptionSettingContentBool(*tx, in.From + "_use_min_outprice")) {
            tx->Exec(dbutil::ParseTplSql(sql::kGoodsPricesMinOutprice.raw, {{"Line", line}}), in.CustomerID);
        }
    }
    // Null and 0 both count as unpriced, so prices set earlier are kept. A line whose goods the
    // source lacks stays null and is returned as 0.
    tx->Exec("update l set price = s." + dbutil::QuoteIdent(column) + " from " + line + " l inner join " +
             source + " s on s.Goods_No = l.goods_no where isnull(l.price, 0) = 0");
    const auto rows = tx->Query("select goods_no goods_id, isnull(price, 0) price from " + line);
    // The name is empty unless customer prices were fetched. The rows have been read by now, so
    // both tables can go.
    if (!price_table.empty()) dbutil::DropWorkTable(*tx, price_table);
    dbutil::DropWorkTable(*tx, line);
    tx->Commit();
    return Reply::AllRows(rows);
}

}  // namespace httpsrv::vantoq::httppost
