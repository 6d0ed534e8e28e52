/*
 * Looks up what a customer last paid for goods on posted deliveries of type 1 or 2, for one goods
 * or for a whole set of goods at once. Both look-ups first turn the customer into a SQL condition
 * with its bound values, then splice that condition into their own statement. The values are bound
 * by position, so each argument list has to follow the order of the question marks in the finished
 * text. The single look-up returns a struct, the other fills a temporary table and returns its
 * name.
 */
#include "services/last_price.h"

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "zucommon/util/uuid.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Session;
using common::dbutil::Value;

// The customers whose bills count, as a condition on a.Customer_ID and its values.
struct CustomerSet {
    std::string account;
    std::string condition;
    std::vector<Value> args;
};

// An account that reads as empty leads to the one-customer condition even when the setting is on,
// so customers without an account are not pooled together.
CustomerSet ReadCustomerSet(Session& db, std::string_view customer_id) {
    CustomerSet set;
    set.account =
        db.QueryScalar("select top 1 rtrim(AccountCustomer_ID) account from Customer where Customer_ID = ?",
                       customer_id)
            .value_or(std::string());
    if (common::config::ReadConfig().custom.use_same_parent_customer_last_out_price && !set.account.empty()) {
        // The requesting customer is in the set through its own AccountCustomer_ID.
        set.condition =
            "(a.Customer_ID = ? or a.Customer_ID in (select Customer_ID from Customer where "
            "AccountCustomer_ID = ?))";
        // Bound twice because the condition has two placeholders: the account customer itself, and
        // the customers that settle under it.
        set.args = {Value(set.account), Value(set.account)};
    } else {
        set.condition = "a.Customer_ID = ?";
        set.args = {Value(customer_id)};
    }
    return set;
}

// Takes the first list by value so that a caller can move it in; the second goes behind it in
// unchanged order, as positional binding needs.
std::vector<Value> Concat(std::vector<Value> a, const std::vector<Value>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

LastOutboundPrice MorvayGetLastOutboundPrice(Session& db, std::string_view customer_id,
                                             std::string_view goods_no, std::string_view excluded_bill_id) {
    const CustomerSet set = ReadCustomerSet(db, customer_id);
    LastOutboundPrice out;
    out.account_customer_id = set.account;
    // Latest day first; on a tied day the larger bill id wins.
    std::vector<Value> args{Value(goods_no)};
    // The order follows the statement: goods for the price subselect, the customer set, the
    // excluded bill, then the goods again for the exists test.
    args = Concat(std::move(args), set.args);
    args.push_back(Value(excluded_bill_id));
    args.push_back(Value(goods_no));
    // The exists test passes over bills without the goods, so an older bill that has it is found.
    // Cutting the date to ten characters drops the time of day, and yyyy-mm-dd text sorts in date
    // order.
    const Rows rows = db.Query(
        "select top 1 convert(varchar(10), a.Delivery_Date, 120) bill_date, a.DeliveryID bill_id, "
        "rtrim(a.Customer_ID) customer_id, (select top 1 g.UnitPrice from DeliveryGoods g where g.DeliveryID "
        "= "
        "a.DeliveryID and g.Goods_No = ? order by g.DeliveryGoodsID) price from Delivery a where a.Posted = "
        "1 and "
        "a.[Type] in (1, 2) and " +
            set.condition +
            " and a.DeliveryID <> ? and exists (select 1 from DeliveryGoods g where g.DeliveryID = "
            "a.DeliveryID and "
            "g.Goods_No = ?) order by convert(varchar(10), a.Delivery_Date, 120) desc, a.DeliveryID desc",
        std::move(args));
    // Even without a bill the account customer is already filled in; the other fields keep their
    // defaults.
    if (rows.empty()) return out;
    out.bill_date = rows[0].Text("bill_date");
    out.bill_id = rows[0].Text("bill_id");
    out.customer_id = rows[0].Text("customer_id");
    const auto price = rows[0].Get("price");
    // A missing or unreadable price becomes 0, so bill_id is what tells a bill at price 0 from no
    // bill.
    out.price = price ? common::dbutil::ParseDouble(*price).value_or(0) : 0;
    return out;
}

std::string MorvayLastOutboundPriceTable(Session& db, std::string_view customer_id,
                                         std::string_view goods_table, const std::vector<Value>& goods_args) {
    // The text is spliced into the statement, not bound, so whatever is not in parentheses must
    // pass as an object name. A bare pair of parentheses is too short to count as a subquery.
    const bool subquery = goods_table.size() > 2 && goods_table.front() == '(' && goods_table.back() == ')';
    if (!subquery && !common::dbutil::IsSafeObjectName(goods_table))
        throw zucommon::util::Error("无效的货品表: " + std::string(goods_table));
    const CustomerSet set = ReadCustomerSet(db, customer_id);
    const bool same_parent = common::config::ReadConfig().custom.use_same_parent_customer_last_out_price;
    // A global temporary table is visible to other sessions, so its name has to be unique on the
    // server.
    const std::string table = "##" + zucommon::util::NewUUID(true);
    std::vector<Value> args = Concat(set.args, goods_args);
    args.push_back(Value(set.account));
    args.push_back(Value(same_parent));
    // Of bills 7 and 9 on the latest day and bill 12 on the day before, d keeps the latest day and
    // b then picks 9. The day is settled before the id, so bill 12 does not win by its number.
    db.Exec(
        "with c as (select distinct rtrim(g.Goods_No) goods_no, a.DeliveryID bill_id, "
        "convert(varchar(10), a.Delivery_Date, 120) bill_date from Delivery a inner join DeliveryGoods g on "
        "g.DeliveryID = a.DeliveryID where a.Posted = 1 and a.[Type] in (1, 2) and " +
            set.condition + " and g.Goods_No in (select Goods_No from " + std::string(goods_table) +
            " t)), d as (select goods_no, max(bill_date) bill_date from c group by goods_no), "
            "b as (select c.goods_no, max(c.bill_id) bill_id from c inner join d on d.goods_no = c.goods_no "
            "and "
            "d.bill_date = c.bill_date group by c.goods_no) "
            "select a.DeliveryID bill_id, convert(varchar(10), a.Delivery_Date, 120) bill_date, "
            "rtrim(a.Customer_ID) customer_id, rtrim(g.Goods_No) goods_id, g.UnitPrice price, "
            "cast(? as varchar(100)) accountCustomerID, cast(? as bit) useSameParentCustomerLastOutPrice "
            "into " +
            table +
            " from b inner join Delivery a on a.DeliveryID = b.bill_id inner join DeliveryGoods g on "
            "g.DeliveryID = b.bill_id and rtrim(g.Goods_No) = b.goods_no",
        std::move(args));
    return table;
}

}  // namespace services
