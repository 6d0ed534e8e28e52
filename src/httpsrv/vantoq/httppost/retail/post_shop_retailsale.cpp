/*
 * Serves requests on shop retail sales, which lie in one of two bill families, each described by a
 * BillKind that gives the table and column names the SQL is built from. A new sale takes its
 * family from its shop; a stored sale takes it from where its number is found, so a later change
 * to the shop does not move it. Saves run through StockBillSave with a form whose callbacks check
 * the family, write the header and then finish the lines and payments. Payments of both families
 * share the CheckPay table, keyed by the bill number. Reads and prints settle the family first,
 * then hand its tables to the shared bill readers.
 */
#include "httpsrv/vantoq/httppost/retail/post_shop_retailsale.h"

#include <string>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "common/dbutil/transaction.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_bill.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_retailsale_get.h"
#include "httpsrv/vantoq/httppost/retail/sql/shop_retailsale_print_header.h"
#include "httpsrv/vantoq/httppost/stock_bill.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/bill_kind.h"
#include "services/bill_print_lines.h"
#include "services/bill_read.h"
#include "services/bill_save.h"
#include "services/bill_texts.h"
#include "services/customer_account.h"
#include "services/list_filters.h"
#include "services/local_time.h"
#include "services/pay_lines.h"
#include "services/permission.h"
#include "services/print_data.h"
#include "services/supplier_payment.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Both families are guarded by this one permission id, so a user's rights do not depend on which
// family a sale is in.
constexpr std::string_view kPermId = "shop_retailsale";

const services::BillKind& SelfRunKind() {
    return services::GetBillKind("shop_retail");
}
const services::BillKind& OtherKind() {
    return services::GetBillKind("shop_retail_l");
}

// A shop no Customer row has goes with the franchise shops.
const services::BillKind& KindOfShop(dbutil::Session& db, const std::string& shop) {
    // Only the kind's name is compared by the callers, so the answer holds for the moment of this
    // read; a save has to ask again once it holds the shop.
    return services::IsSelfCustomer(db, shop) ? SelfRunKind() : OtherKind();
}

// What a set that would move a bill into the other family answers.
std::string OtherFamilyText(const std::string& shop, const std::string& id) {
    return "店铺[" + zucommon::util::ShownValue(shop) + "]的零售单不能记在零售单[" +
           zucommon::util::ShownValue(id) + "]上";
}

// The family of an add was chosen before its transaction; a rename, delete or change of mode of the
// shop that committed before the save's hold on it moves the sale to the other family, as a save
// after that write would go. Not an Error: it never reaches a client (the add saves again).
struct ShopFamilyMoved {};

// Under the save's hold on its shop: the family chosen is still the shop's.
void RequireFamily(dbutil::Session& tx, const services::BillKind& kind, const StockBillInput& in) {
    // A blank shop passes here because it has no family to compare; the form's required list is
    // what names shop_id as mandatory.
    const std::string shop = in.Text("shop_id");
    if (shop.empty() || KindOfShop(tx, shop).name == kind.name) return;
    // An empty id marks an add, which can still be saved in the other family, so the signal goes
    // back to ShopRetailSaleAdd for another try. A stored bill cannot change its tables, so a set
    // ends in an error the client sees.
    if (in.id.empty()) throw ShopFamilyMoved{};
    throw Error(OtherFamilyText(shop, in.id));
}

// A stored bill is worked on where it lies, whatever its shop is now; an unknown number falls to
// the other family, whose guards refuse it.
const services::BillKind& KindOfStored(dbutil::Session& db, const std::string& id) {
    // The self-run family is asked first, so a number held by both would resolve there. An empty
    // id skips the lookup and gives the other family.
    return !id.empty() && services::BillExists(db, SelfRunKind(), id) ? SelfRunKind() : OtherKind();
}

// Writes the one header row of the sale, inserting for an add and updating for a set. CheckDate
// takes the day as it was sent, while CheckTime joins its first ten characters to the clock part
// of the current local time: a day of 2024-05-03 saved at 14:20:05 gives 2024-05-03 14:20:05. A
// set therefore moves CheckTime too, and the cost lookup of a later read may compare against it.
void WriteHeader(dbutil::Session& tx, const services::BillKind& kind, const std::string& id,
                 const StockBillInput& in, bool add) {
    // The table name is spliced into the SQL because a name cannot be a bound parameter; it comes
    // from the kind and not from the request. All request values are bound.
    const std::string table = "[" + std::string(kind.header_table) + "]";
    // The day as sent, at the server's time of day of this save.
    const std::string time =
        in.day.substr(0, 10) + " " + services::LocalDateTimeText(httpbase::GateNow()).substr(11);
    const std::string shop = in.Text("shop_id"), salesman = in.Text("salesman_id"), vip = in.Text("vip_id");
    if (add) {
        // Eight placeholders take the eight values in column order. The entry time is SQL text
        // placed between the remark and the salesman, so it must not bring a placeholder of its
        // own or the later values would shift.
        tx.Exec(
            "insert into " + table +
                "(CheckID,Customer_ID,CheckDate,Operator,Remark,Input_Date,BuisnessManID,Vip_Card,ClassName,"
                "CheckTime) values(?,?,?,?,?," +
                std::string(EntryTimeSql()) + ",?,?,'A',?)",
            id, shop, in.day, in.user, in.Text("remark"), salesman, vip, time);
        return;
    }
    // A remark the set was not given stays as stored.
    const bool remark = in.keys.contains("remark");
    // Operator and Input_Date are left out, so the bill keeps who entered it and when; only
    // Modi_Date records the change. ClassName is filled with 'A' when blank and otherwise kept.
    const std::string set = "update " + table + " set Customer_ID=?,CheckDate=?,CheckTime=?," +
                            (remark ? "Remark=?," : "") +
                            "Modi_Date=getdate(),BuisnessManID=?,Vip_Card=?,ClassName=case when "
                            "isnull(ClassName,'')='' then 'A' else ClassName end where CheckID=?";
    // The values must follow the text built above: seven with the remark, which sits between the
    // time and the salesman, and six without it.
    if (remark)
        tx.Exec(set, shop, in.day, time, in.Text("remark"), salesman, vip, id);
    else
        tx.Exec(set, shop, in.day, time, salesman, vip, id);
}

// Money goes in as decimal text, read as every pay line's amount is; a missing value is 0.
dbutil::Decimal Money(const JsonObject& item, std::string_view key, const std::string& payment) {
    return services::PayAmountOf(item.if_contains(key), payment).value_or(dbutil::Decimal{"0"});
}

// Replaces the whole set of payment lines instead of merging, so a payment missing from the given
// list is gone afterwards. Call it only when the list is meant to be the full one.
void WritePayments(dbutil::Session& tx, const std::string& id, const Json* pays) {
    tx.Exec("delete from CheckPay where CheckID=?", id);
    for (const JsonObject* line : zucommon::util::ClientObjects("pay_datas", pays)) {
        const JsonObject& item = *line;
        const std::string payment = DataText(item, "id");
        // A line without a payment id cannot be tied to a method and is dropped without an error.
        if (payment.empty()) continue;
        const dbutil::Decimal amount = Money(item, "amount", payment),
                              balance = Money(item, "balance", payment);
        // Only a line with both values zero is dropped. An amount of 0 with a balance of 5 is
        // still stored, since the balance counts towards the change on the print.
        if (services::IsZeroMoney(amount.text) && services::IsZeroMoney(balance.text)) continue;
        tx.Exec("insert into CheckPay(CheckID,PaymentID,PayMoney,Balance) values(?,?,?,?)", id, payment,
                amount, balance);
    }
}

// What the shared line save leaves to the sale: the status by sign, the discount from the two
// prices, the salesmen, then the payment lines.
void CompleteSale(dbutil::Session& tx, const services::BillKind& kind, const std::string& id,
                  const StockBillInput& in, const services::FoundNames& found) {
    // Runs after the lines are saved, because every statement here updates or counts the stored
    // goods rows of the bill.
    const std::string goods = "[" + std::string(kind.lines.goods_table) + "]";
    // A line of -1 becomes a return, and zero or more a sale. A unit price of 100 sold at 80
    // stores a discount of 0.80; a missing or zero unit price stores 0, which also avoids a
    // division by zero.
    tx.Exec("update " + goods +
                " set Status=case when Quantity<0 then N'退货' else N'销售' end,Discount=case when "
                "isnull(UnitPrice,0)=0 then 0 else cast(DiscountPrice/UnitPrice as decimal(18,2)) end "
                "where CheckID=?",
            id);
    const auto& custom = common::config::ReadConfig().custom;
    // When salesmen are not kept per line, the header's salesman is copied to every line, using
    // the code found for the name that was sent. This has to come before the check below, which
    // reads the same column.
    if (!custom.retailsale_salesman_in_detail)
        tx.Exec("update " + goods + " set BusiManID=? where CheckID=?",
                found.CodeOf(services::NamedKind::kSalesman, in.Text("salesman_id")), id);
    // Counts the lines still without a salesman after the copy above, so one blank line is enough
    // to refuse the sale. With salesmen on the header, a blank header salesman leaves every line
    // blank and is refused in the same way.
    if (custom.retailsale_salesman_must_exist &&
        tx.QueryScalar("select count(*) n from " + goods + " where CheckID=? and isnull(BusiManID,'')=''", id)
                .value_or("0") != "0")
        throw Error(std::string(kRetailSalesmanRequired));
    // Payment lines the set was not given stay; an empty list given clears them.
    const Json* pays = in.keys.if_contains("pay_datas");
    // The early return is for a set only; an add always goes on to write its payments.
    if (!in.id.empty() && zucommon::util::IsAbsent(pays)) return;
    WritePayments(tx, id, pays);
}

// Picks the save form of a family. The two forms differ only in their name and in the kind their
// callbacks pass on; both are built once and shared by all requests, so they must hold nothing
// taken from a request.
const StockBillForm& FormOf(const services::BillKind& kind) {
    // One list serves both add and set, so a field added here is accepted by both.
    static const std::vector<std::string_view> keys = {"shop_id", "bill_date", "salesman_id", "detail",
                                                       "remark",  "vip_id",    "pay_datas"};
    // The callbacks come in as plain function pointers, which cannot capture, so each form below
    // names its kind inside the lambda bodies. The salesman setting is a function and not a value,
    // so the configuration is read when it is called and not frozen when the form is built.
    static const auto make = [](std::string_view name, auto check, auto header, auto after) {
        return StockBillForm{
            .kind = name,
            .perm_id = kPermId,
            .add_keys = keys,
            .set_keys = keys,
            .required = {{"shop_id", kRetailShopRequired}, {"detail", kRetailLinesRequired}},
            .places = {{"salesman_id", PlaceKind::kSalesman}},
            .lines_name_salesmen =
                [] { return common::config::ReadConfig().custom.retailsale_salesman_in_detail; },
            .held_shop_key = "shop_id",
            .check = check,
            .write_header = header,
            .after_save = after};
    };
    // The kind name here and the one used in the three callbacks must stay the same family;
    // otherwise the header would be written to one family's table and the lines to another's.
    static const StockBillForm self_run = make(
        "shop_retail",
        +[](dbutil::Session& tx, const StockBillInput& in) { RequireFamily(tx, SelfRunKind(), in); },
        +[](dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
            WriteHeader(tx, SelfRunKind(), id, in, add);
        },
        +[](dbutil::Session& tx, const std::string& id, const StockBillInput& in,
            const services::FoundNames& found) { CompleteSale(tx, SelfRunKind(), id, in, found); });
    static const StockBillForm other = make(
        "shop_retail_l",
        +[](dbutil::Session& tx, const StockBillInput& in) { RequireFamily(tx, OtherKind(), in); },
        +[](dbutil::Session& tx, const std::string& id, const StockBillInput& in, bool add) {
            WriteHeader(tx, OtherKind(), id, in, add);
        },
        +[](dbutil::Session& tx, const std::string& id, const StockBillInput& in,
            const services::FoundNames& found) { CompleteSale(tx, OtherKind(), id, in, found); });
    // Any kind other than the self-run one gets the other form.
    return kind.name == self_run.kind ? self_run : other;
}

std::string ShopOf(const JsonArray& fields, const JsonObject& data) {
    // A shop that is in the data but not named in the field list counts as not given, so the
    // family is chosen from what the save will really take.
    if (!FieldsName(fields, "shop_id")) return {};
    // Both families read their texts alike: the shop is read before it names the family.
    return services::SaveText(SelfRunKind(), "shop_id", data.if_contains("shop_id"));
}

// The cost of each goods by the configured rule, on the read's cell table.
void FillCosts(dbutil::Session& db, const std::string& cells, std::string_view rule, const std::string& shop,
               const std::string& bill_time) {
    // Goods without a row in vplan are not touched by the inner join and keep the 0 they started
    // with.
    if (rule == "plan") {
        db.Exec("update c set cost_price=isnull(p.CostPrice,0) from " + cells +
                " c inner join vplan p on p.Goods_No=c.Goods_No");
        return;
    }
    // The lowest price of the goods on the latest posted delivery to the shop that holds it,
    // when that delivery is older than the sale.
    const std::string holds =
        " from Delivery d where d.Posted=1 and d.[Type] in (1,2) and d.Customer_ID=? and exists(select 1 "
        "from DeliveryGoods e where e.DeliveryID=d.DeliveryID and e.Goods_No=c.Goods_No)";
    // The latest delivery date is picked first, the highest DeliveryID settles several on that
    // date, and the comparison with the sale comes last. With deliveries on 1 and 10 March and a
    // sale on 5 March, the one of the 10th is chosen and then fails the comparison, so the cost is
    // 0 and not the price of the 1st. The shop is bound twice because the delivery condition
    // appears twice.
    db.Exec(
        "update c set cost_price=isnull((select min(dg.UnitPrice) from DeliveryGoods dg where "
        "dg.Goods_No=c.Goods_No and dg.DeliveryID=(select max(d.DeliveryID)" +
            holds + " and d.Delivery_Date=(select max(d.Delivery_Date)" + holds +
            ") and d.Delivery_Date<?)),0) from " + cells + " c",
        shop, shop, bill_time);
    // Only goods still at 0 after the delivery lookup take the price from Goods, so this must run
    // second. A delivery price that is itself 0 is replaced as well.
    if (rule == "closest_outbound_gbuprice")
        db.Exec("update c set cost_price=isnull(g.buprice,0) from " + cells +
                " c inner join Goods g on g.Goods_No=c.Goods_No where c.cost_price=0");
}

// A missing key and a null both read as empty text, which lets the caller test for either with
// empty().
std::string TextOf(const JsonObject& o, std::string_view key) {
    const Json* v = o.if_contains(key);
    return v && !v->is_null() ? zucommon::util::CastString(*v) : std::string();
}

services::BillLineTables PrintTables(const services::BillKind& kind) {
    return {.goods_table = kind.lines.goods_table,
            .detail_table = kind.lines.detail_table,
            .bill_id_column = kind.bill_id_column,
            .key_column = kind.lines.goods_key_column,
            .price_column = kind.price_column,
            .tag_price_on_line = true,
            .discount_column = "Discount"};
}

}  // namespace

// The definition is built on the first call and reused by later ones, so nothing that depends on
// the user or request may go into it.
Reply ShopRetailSaleList(Request& r) {
    static const services::ListDef def =
        ShopBillList({.api_name = "shop_retailsale.list",
                      .procedure = "p_shop_retailsale_list",
                      .columns = BillListColumns({{"code", "单据编号", 120},
                                                  {"shop_code", "店铺编号", 100},
                                                  {"shop_name", "店铺名称", 120},
                                                  {"bill_date", "单据日期", 150},
                                                  {"quantity", "数量", 90, true},
                                                  {"amount", "金额", 100, true},
                                                  {"state", "已审核", 90},
                                                  {"audit_time", "审核时间", 150},
                                                  {"remark", "备注"}}),
                      .default_items = {"code", "shop_code", "shop_name", "bill_date", "quantity", "amount",
                                        "state", "audit_time", "remark"},
                      .filters = services::ShopRetailSaleListFilters(),
                      .page_columns = {"code", "state", "shop_code", "shop_name", "bill_date", "created_at",
                                       "audit_time", "quantity", "amount", "print_times", "remark"}});
    return ListReply(r, def);
}

// Reads one sale with its lines, sizes and payments. Costs are worked out during the line read,
// through a callback on the temporary cells, and are not stored.
Reply ShopRetailSaleGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    const std::string id = TrimSpaces(in.ID);
    auto& db = r.Db();
    // A rule other than the three tested below switches costs off for everyone, whatever their
    // permission.
    const std::string rule = common::config::ReadConfig().custom.shop_retail_cost_field;
    // A signed caller has no user and sees no costs.
    const bool costs =
        (rule == "plan" || rule == "closest_outbound" || rule == "closest_outbound_gbuprice") &&
        r.HasSession() && r.Has(kPermId, "show_cost");
    const auto rows = db.Query(std::string(sql::kShopRetailsaleGet), id);
    if (id.empty() || rows.empty() || rows[0].Text("id").empty())
        throw Error(std::string(services::kBillNotFound));
    JsonObject bill = dbutil::BaseSQLRows2JsonArray(rows)[0].as_object();
    ResolveShopHeader(bill);
    const services::BillKind& kind = KindOfStored(db, id);
    // The time of the sale is preferred because deliveries are compared with it; the plain bill
    // date stands in when no time is stored.
    std::string bill_time = TextOf(bill, "bill_time");
    if (bill_time.empty()) bill_time = TextOf(bill, "bill_date");
    const std::string shop = TextOf(bill, "shop_id");
    double cost_amount = 0;
    // The cost starts as a typed decimal 0 so that FillCosts has a column to update. When costs
    // are not allowed no callback is set, so that 0 is never replaced.
    services::BillReadTables tables{
        .goods_table = kind.lines.goods_table,
        .detail_table = kind.lines.detail_table,
        .bill_id_column = kind.bill_id_column,
        .goods_key_column = kind.lines.goods_key_column,
        .price_column = kind.price_column,
        .unit_price_expr = "g.UnitPrice",
        .line_select =
            ",cast(0 as decimal(18,4)) cost_price,g.Discount discount,isnull(g.BusiManID,'') "
            "salesman_id,bm.Name salesman_name",
        .line_joins = " left join BuisnessMan bm on bm.BuisnessManID=g.BusiManID",
        .line_columns = ",c.cost_price,c.discount,c.salesman_id,c.salesman_name",
    };
    // The callback captures local variables by reference, so it may only run while this function
    // does. The total weighs each cell by its quantity, so returns lower it: 3 sold and 1 returned
    // at a cost of 20 give 40.
    if (costs)
        tables.on_cells = [&](dbutil::Session& tx, const std::string& cells) {
            FillCosts(tx, cells, rule, shop, bill_time);
            cost_amount =
                dbutil::ParseDouble(
                    tx.QueryScalar("select isnull(sum(cost_price*quantity),0) n from " + cells).value_or("0"))
                    .value_or(0);
        };
    auto goods = services::ReadBillGoods(db, tables, id, "unit_price");
    // Must follow ReadBillGoods, whose callback sets the total. Without the right to see costs the
    // key is left out altogether, not sent as 0.
    if (costs) bill["cost_amount"] = cost_amount;
    bill["size_count"] = goods.size_count;
    // No sizes are sent as null and not as an empty list.
    bill["sizes"] = goods.sizes.empty() ? Json(nullptr) : Json(std::move(goods.sizes));
    bill["detail"] = std::move(goods.detail);
    // The left join keeps a payment whose method is no longer in RetailPayment; it then comes back
    // with a null name.
    bill["pay_datas"] = dbutil::BaseSQLRows2JsonArray(
        db.Query("select rtrim(p.PaymentID) id,r.PaymentName name,p.PayMoney amount,p.Balance balance from "
                 "CheckPay p left join RetailPayment r on r.PaymentID=p.PaymentID where p.CheckID=? order by "
                 "p.PaymentID",
                 id));
    return Reply::Ok(Json(std::move(bill)));
}

Reply ShopRetailSaleAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const std::string shop = ShopOf(in.Fields, in.Data);
    // Without a shop the save refuses before anything is looked up. The family is chosen again
    // when the shop changed before the save held it; a shop that keeps changing is busy.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Looked up anew on each attempt, since the second one exists to see the shop's changed
        // family. The same fields and data are used again, so they must not be moved from in the
        // first.
        const services::BillKind& kind = shop.empty() ? OtherKind() : KindOfShop(r.Db(), shop);
        try {
            // An ordinary Error passes through the catch and ends the request at once; only the
            // family signal leads to another attempt.
            return StockBillSave(r, FormOf(kind), in.Fields, in.Data, "");
        } catch (const ShopFamilyMoved&) {
        }
    }
    throw Error(std::string(dbutil::kBusyText));
}

Reply ShopRetailSaleSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    auto& db = r.Db();
    const services::BillKind& kind = KindOfStored(db, in.ID);
    const std::string shop = ShopOf(in.Fields, in.Data);
    // A bill never moves between the families: its lines and payments would land beside another
    // family's header.
    if (!shop.empty() && !in.ID.empty() && services::BillExists(db, kind, in.ID) &&
        KindOfShop(db, shop).name != kind.name)
        throw Error(OtherFamilyText(shop, in.ID));
    // An empty id is how an add calls StockBillSave, so a set without a number must stop here or
    // it would be taken for a new sale.
    if (in.ID.empty()) throw Error(services::BillNotFoundText(kind, in.ID));
    return StockBillSave(r, FormOf(kind), in.Fields, in.Data, in.ID);
}

Reply ShopRetailSaleDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    auto& db = r.Db();
    // The permission is checked before the bill is looked up, so a user without it learns nothing
    // about whether the number exists.
    r.Require(kPermId, services::rule::kDel);
    const services::BillKind& kind = KindOfStored(db, in.ID);
    services::RequireUnpostedBill(db, kind, in.ID, services::BillOp::kDel);
    // The bill and its payments go in one write. CheckPay is cleared by its own statement here, as
    // the payments are not part of what the kind describes.
    services::RunBillWrite(db, r.UserID(), {}, [&](common::dbutil::Tx& tx) {
        services::DeleteBill(tx, kind, in.ID);
        tx.Exec("delete from CheckPay where CheckID=?", in.ID);
    });
    return Reply::Ok();
}

Reply ShopRetailSaleState(Request& r) {
    const auto in = r.Bind<zucommon::model::SetState>();
    return StockBillState(r, KindOfStored(r.Db(), in.ID).name, kPermId);
}

Reply ShopRetailSalePrintData(Request& r) {
    const auto in = r.Bind<zucommon::model::PrintData>();
    auto& db = r.Db();
    const auto setting = services::ReadBillPrintSetting(db, kPermId, in);
    const services::BillKind& kind = KindOfStored(db, in.ID);
    // The template's Header mark is replaced by the family's table, so one print query serves both
    // families.
    const auto header =
        db.Query(dbutil::ParseTplSql(sql::kShopRetailsalePrintHeader.raw,
                                     {{"Header", "[" + std::string(kind.header_table) + "]"}}),
                 in.ID);
    // SQL Server ignores trailing spaces when it compares text, so the number is compared again
    // here and must match exactly as sent.
    if (header.empty() || header[0].Text("id") != in.ID) throw Error(std::string(services::kBillNotFound));
    JsonObject data = dbutil::BaseSQLRows2JsonArray(header)[0].as_object();
    ResolveShopHeader(data);
    const services::BillLineTables tables = PrintTables(kind);
    services::FillBillPrintLines(db, tables, in.ID, "UnitPrice", setting.print_type, in.NonGroup, data);
    // The totals are read by their own query and do not depend on how the lines were grouped for
    // the chosen print type.
    const auto totals = services::ReadBillPrintTotals(db, tables, in.ID, "UnitPrice");
    data["bill_quantity"] = totals.quantity;
    data["bill_amount"] = totals.amount;
    data["bill_unit_amount"] = totals.unit_amount;
    JsonArray pays = dbutil::BaseSQLRows2JsonArray(
        db.Query("select r.PaymentName name,p.PayMoney amount from CheckPay p left join RetailPayment r on "
                 "r.PaymentID=p.PaymentID where p.CheckID=? and isnull(p.PayMoney,0)<>0 order by p.PaymentID",
                 in.ID));
    // The balances of all payments are summed into one closing line of change. With balances of 0
    // and 5 the print ends with 找零 5; a sum of 0 adds no line. A payment with an amount of 0 is
    // left out of the list above, yet its balance still counts here.
    const double change =
        dbutil::ParseDouble(
            db.QueryScalar("select isnull(sum(Balance),0) n from CheckPay where CheckID=?", in.ID)
                .value_or("0"))
            .value_or(0);
    if (change != 0) {
        JsonObject line;
        line["name"] = "找零";
        line["amount"] = change;
        pays.push_back(std::move(line));
    }
    data["pay_datas"] = std::move(pays);
    return Reply::Ok(services::CommonPrintData(db, kPermId, data, in));
}

}  // namespace httpsrv::vantoq::httppost::retail
