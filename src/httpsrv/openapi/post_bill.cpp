/*
 * Builds the JSON page of a bill from constant tables: a bill type word selects a PageSpec, which
 * names the header query, the line tables, the money and price rules and the blocks in display
 * order. BuildBillPage is the common path for all of them: party, header row, payments, goods and
 * sums, debts, then the blocks. The header object is the state these steps share: sums and debts
 * are added to it as keys, and the block specs read their cells from it by key. Each step must
 * therefore have put its keys before the blocks are laid out.
 */
#include "httpsrv/openapi/post_bill.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/sql_text.h"
#include "httpsrv/openapi/bill_goods.h"
#include "httpsrv/openapi/sql/mp_bill_goods_sums.h"
#include "httpsrv/openapi/sql/mp_bill_pay_cells.h"
#include "httpsrv/openapi/sql/mp_order_header.h"
#include "httpsrv/openapi/sql/mp_purchase_header.h"
#include "httpsrv/openapi/sql/mp_receipt_header.h"
#include "httpsrv/openapi/sql/mp_receivable_fee_header.h"
#include "httpsrv/openapi/sql/mp_sale_distribute_header.h"
#include "httpsrv/openapi/sql/mp_sale_inbound_return_header.h"
#include "httpsrv/openapi/sql/mp_sale_outbound_header.h"
#include "httpsrv/openapi/sql/mp_shop_receive_header.h"
#include "httpsrv/openapi/sql/mp_shop_retailsale_header.h"
#include "httpsrv/openapi/sql/mp_shop_return_header.h"
#include "services/customer_account.h"
#include "services/price_payway.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::openapi {

// The money rule of a page: what the bill adds to its customer's debt.
enum class Money {
    // Adds no debt keys to the header, so a page with this rule must not show cells that read
    // them.
    kNone,
    kSale,     // amount + express − received − change, for an ordinary customer
    kReturn,   // −(amount − paid − change), for an ordinary customer
    kReceipt,  // −amount
    kFee,      // +amount
};

// The `price` of a line: a column of the line, or for a self-run customer the goods' tag price.
enum class Price { kLine, kLineOrTag };

// The sheet styles the mini-program knows: none, round top, the remark's and the debts'.
enum class Look { kPlain, kTop, kNote, kDebt };
enum class Block { kSheet, kGoods, kPayLines };
// A kOrdinary block is left out when the bill's party is a self-run customer.
enum class When { kAlways, kOrdinary };

// A cell: `literal` when no key is named, else the text of `key`, with " " and the text of
// `key2` when one is named.
struct CellSpec {
    std::string_view label, key, key2, literal;
};
// A fixed array with a count keeps the specs compile-time constants; unused cells stay empty and
// are not shown.
struct RowSpec {
    std::array<CellSpec, 2> cells{};
    int count = 0;
};
// Holds at most three rows. `look`, `rows` and `count` matter to kSheet alone; the other two kinds
// take their content from elsewhere.
struct BlockSpec {
    Block block = Block::kSheet;
    Look look = Look::kPlain;
    When when = When::kAlways;
    std::array<RowSpec, 3> rows{};
    int count = 0;
};

// Empty names switch steps off: without `party_table` no party is read and the customer counts as
// ordinary, without `pay_link` no posted payments are read, and without `goods` there are no
// lines, sums or footer flags.
struct PageSpec {
    std::string_view title;
    common::dbutil::SqlText header;  // bound: abbrev flag, ordinary flag, bill number
    // The party whose kind decides money and prices: its column in the bill head (none: table "").
    std::string_view party_table, party_key, party_column;
    Money money = Money::kNone;
    std::string_view pay_link;  // the Payment and Charges column naming the bill, for pay lines
    bool retail_pay = false;    // pay lines and change from CheckPay
    PageGoodsTables goods_635;  // the line tables on ERP "635", when they differ
    PageGoodsTables goods;      // empty: a page without goods
    std::string_view price_column;
    Price price = Price::kLine;
    bool price_isnull = false;     // P is isnull(<price>,0)
    bool view_unit_price = false;  // unit_price is v_goods' own, whatever the hide switch says
    // Room for eight blocks in display order; a ninth argument to Page would not compile.
    std::array<BlockSpec, 8> content{};
    int count = 0;
};

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr CellSpec Val(std::string_view label, std::string_view key) {
    return {label, key, {}, {}};
}
constexpr CellSpec Lit(std::string_view label, std::string_view literal) {
    return {label, {}, {}, literal};
}
constexpr CellSpec Pair(std::string_view label, std::string_view key, std::string_view key2) {
    return {label, key, key2, {}};
}
constexpr RowSpec Row(CellSpec a) {
    return {{a, {}}, 1};
}
constexpr RowSpec Row(CellSpec a, CellSpec b) {
    return {{a, b}, 2};
}
// The count comes from the argument pack, so it cannot disagree with the rows given, and a fourth
// row fails to compile.
template <class... R>
constexpr BlockSpec Sheet(Look look, When when, R... rows) {
    return {Block::kSheet, look, when, {rows...}, sizeof...(rows)};
}
// Marks just the place of the goods lines among the blocks; the lines themselves travel in the
// page's rawData.
constexpr BlockSpec kGoodsMarker{Block::kGoods};
constexpr BlockSpec PayLines(When when) {
    return {Block::kPayLines, Look::kPlain, when};
}
// Takes the designated fields as a whole PageSpec and fills in the blocks, so no spec states its
// own block count.
template <class... B>
constexpr PageSpec Page(PageSpec spec, B... blocks) {
    spec.content = {blocks...};
    spec.count = sizeof...(blocks);
    return spec;
}

constexpr BlockSpec kCustomerSheet =
    Sheet(Look::kTop, When::kAlways, Row(Pair("客户: ", "customer_id", "customer_name")));
constexpr BlockSpec kShopSheet =
    Sheet(Look::kTop, When::kAlways, Row(Pair("店铺: ", "customer_id", "customer_name")));
constexpr BlockSpec kWarehouseSheet =
    Sheet(Look::kTop, When::kAlways, Row(Pair("仓库: ", "warehouse_id", "warehouse_name")));
constexpr BlockSpec kRemarkSheet = Sheet(Look::kNote, When::kAlways, Row(Val("备注: ", "remark")));
constexpr BlockSpec kTotalsSheet =
    Sheet(Look::kTop, When::kAlways, Row(Val("总数量: ", "bill_quantity"), Val("总金额: ", "bill_amount")));
// Its four keys are present for an ordinary customer only: three are put by PutMoney and PutDebts
// under Money::kSale, hence kOrdinary.
constexpr BlockSpec kSaleDebtSheet =
    Sheet(Look::kDebt, When::kOrdinary, Row(Val("上单欠款: ", "last_debt"), Val("本单应收: ", "bill_money")),
          Row(Val("本单实收: ", "received_money"), Val("累计欠款: ", "total_debt")));

// `word` is shown as it stands, while the other cells name header keys. The spec stores views, so
// pass string literals.
constexpr BlockSpec SaleFirstSheet(std::string_view word) {
    return Sheet(Look::kPlain, When::kAlways, Row(Val("单号: ", "id"), Lit("", word)),
                 Row(Val("销售: ", "salesman_name"), Val("", "bill_date")),
                 Row(Val("审核日期: ", "audit_date"), Val("", "outbound_mode")));
}
constexpr BlockSpec ShopFirstSheet(std::string_view word, std::string_view clerk) {
    return Sheet(Look::kPlain, When::kAlways, Row(Val("单号: ", "id"), Lit("", word)),
                 Row(Val(clerk, "salesman_name"), Val("", "bill_date")),
                 Row(Val("审核日期: ", "audit_date")));
}
// `kind_key` is a header key, "payment" or "item", unlike the literal `word` of the two sheets
// above.
constexpr BlockSpec MoneyFirstSheet(std::string_view kind_key) {
    return Sheet(Look::kPlain, When::kAlways, Row(Val("单号: ", "id"), Val("", kind_key)),
                 Row(Val("日期: ", "bill_date"), Val("金额: ", "amount")),
                 Row(Val("审核日期: ", "audit_date")));
}

// A line's price becomes isnull(g.UnitPrice,0) for an ordinary customer, and the isnull of a gd
// column for a self-run one.
constexpr PageSpec kSaleOutbound =
    Page({.title = "仓库出货单",
          .header = httpsrv::openapi::sql::kMpSaleOutboundHeader,
          .party_table = "Delivery",
          .party_key = "DeliveryID",
          .party_column = "Customer_ID",
          .money = Money::kSale,
          .pay_link = "DeliveryID",
          .goods = {"DeliveryGoods", "DeliveryDetail", "DeliveryID", "DeliveryGoodsID"},
          .price_column = "UnitPrice",
          .price = Price::kLineOrTag,
          .price_isnull = true},
         SaleFirstSheet("出货"), kCustomerSheet, kRemarkSheet, kGoodsMarker, kTotalsSheet, kSaleDebtSheet,
         PayLines(When::kOrdinary));

// Follows the rules of the outbound page on the Sorting tables; the same blocks rely on the same
// header keys.
constexpr PageSpec kSaleDistribute =
    Page({.title = "仓库配货单",
          .header = httpsrv::openapi::sql::kMpSaleDistributeHeader,
          .party_table = "Sorting",
          .party_key = "SortingID",
          .party_column = "Customer_ID",
          .money = Money::kSale,
          .pay_link = "SortingID",
          .goods = {"SortingGoods", "SortingDetail", "SortingID", "SortingGoodsID"},
          .price_column = "UnitPrice",
          .price = Price::kLineOrTag,
          .price_isnull = true},
         SaleFirstSheet("配货"), kCustomerSheet, kRemarkSheet, kGoodsMarker, kTotalsSheet, kSaleDebtSheet,
         PayLines(When::kOrdinary));

// Money::kReturn puts no bill_money, so this page has its own debt sheet with just the balance
// before and after.
constexpr PageSpec kSaleInboundReturn = Page(
    {.title = "退货单",
     .header = httpsrv::openapi::sql::kMpSaleInboundReturnHeader,
     .party_table = "Pureceipt",
     .party_key = "PureceiptID",
     .party_column = "Customer_ID",
     .money = Money::kReturn,
     .pay_link = "PureceiptID",
     .goods_635 = {"PureceiptGoods", "PuReceiptDetail", "PureceiptID", "PuReceiptGoodsID"},
     .goods = {"PuReceiptSSGoods", "PuReceiptSSDetail", "PureceiptID", "PuReceiptSSGoodsID"},
     .price_column = "BalancePrice",
     .price = Price::kLineOrTag,
     .price_isnull = true},
    SaleFirstSheet("退货"), kCustomerSheet, kRemarkSheet, kGoodsMarker, kTotalsSheet,
    Sheet(Look::kDebt, When::kOrdinary, Row(Val("上单欠款: ", "last_debt"), Val("累计欠款: ", "total_debt"))),
    PayLines(When::kOrdinary));

// There is no money rule and no debt sheet, yet the party is still read: a self-run customer's tag
// price field decides the lines' unit_price.
constexpr PageSpec kOrder = Page(
    {.title = "订货单",
     .header = httpsrv::openapi::sql::kMpOrderHeader,
     .party_table = "Orders",
     .party_key = "OrderID",
     .party_column = "Customer_ID",
     .goods = {"OrderGoods", "OrderDetail", "OrderID", "OrderGoodsID"},
     .price_column = "UnitPrice"},
    Sheet(Look::kPlain, When::kAlways, Row(Val("单号: ", "id"), Val("", "order_type")),
          Row(Val("销售: ", "salesman_name"), Val("", "bill_date")), Row(Val("审核日期: ", "audit_date"))),
    kCustomerSheet, kRemarkSheet, kGoodsMarker, kTotalsSheet);

// No party is named, so the kReceipt rule applies whatever kind of customer the bill has, and its
// debt sheet is kAlways.
constexpr PageSpec kReceipt =
    Page({.title = "回款单", .header = httpsrv::openapi::sql::kMpReceiptHeader, .money = Money::kReceipt},
         MoneyFirstSheet("payment"), kCustomerSheet, kRemarkSheet,
         Sheet(Look::kPlain, When::kAlways, Row(Val("上单欠款: ", "last_debt"), Val("本单回款: ", "amount")),
               Row(Val("累计欠款: ", "total_debt"))));

constexpr PageSpec kReceivableFee =
    Page({.title = "费用单", .header = httpsrv::openapi::sql::kMpReceivableFeeHeader, .money = Money::kFee},
         MoneyFirstSheet("item"), kCustomerSheet, kRemarkSheet,
         Sheet(Look::kPlain, When::kAlways, Row(Val("上单欠款: ", "last_debt"), Val("本单欠款: ", "amount")),
               Row(Val("累计欠款: ", "total_debt"))));

// Payments come from CheckPay rather than a `pay_link`, and are shown for self-run customers as
// well, since the block is kAlways.
constexpr PageSpec kShopRetailSale =
    Page({.title = "零售单",
          .header = httpsrv::openapi::sql::kMpShopRetailsaleHeader,
          .party_table = "vn_Check",
          .party_key = "CheckID",
          .party_column = "Customer_ID",
          .retail_pay = true,
          .goods = {"vn_CheckGoods", "vn_CheckDetail", "CheckID", "CheckGoodsID"},
          .price_column = "DiscountPrice"},
         ShopFirstSheet("零售", "销售: "), kShopSheet, kRemarkSheet, kGoodsMarker, kTotalsSheet,
         PayLines(When::kAlways));

// The party is the receiving column TinShop, not Customer_ID. The line tables differ on ERP "635",
// so both sets are given.
constexpr PageSpec kShopReceive =
    Page({.title = "店铺收货单",
          .header = httpsrv::openapi::sql::kMpShopReceiveHeader,
          .party_table = "ShopTin",
          .party_key = "ShopTinID",
          .party_column = "TinShop",
          .goods_635 = {"ShopTinGoods", "ShopTinDetail", "ShopTinID", "ShopTinGoodsID"},
          .goods = {"ShopTinSSGoods", "ShopTinSSDetail", "ShopTinID", "ShopTinSSGoodsID"},
          .price_column = "UnitPrice"},
         ShopFirstSheet("店铺收货", "业务员: "), kShopSheet, kWarehouseSheet, kRemarkSheet, kGoodsMarker,
         kTotalsSheet);

constexpr PageSpec kShopReturn =
    Page({.title = "店铺退货单",
          .header = httpsrv::openapi::sql::kMpShopReturnHeader,
          .party_table = "Dealereturn",
          .party_key = "DealereturnID",
          .party_column = "Customer_ID",
          .goods = {"DealereturnGoods", "DealereturnDetail", "DealereturnID", "DealereturnGoodsID"},
          .price_column = "UnitPrice"},
         ShopFirstSheet("店铺退货", "业务员: "), kShopSheet, kWarehouseSheet, kRemarkSheet, kGoodsMarker,
         kTotalsSheet);

// Has no party, so prices never depend on a customer; the bill column is spelled with an
// underscore here, unlike in the other specs.
constexpr PageSpec kPurchase =
    Page({.title = "采购单",
          .header = httpsrv::openapi::sql::kMpPurchaseHeader,
          .goods = {"PurchaseGoods", "PurchaseDetail", "Purchase_ID", "PurchaseGoodsID"},
          .price_column = "Price",
          .view_unit_price = true},
         Sheet(Look::kPlain, When::kAlways, Row(Val("单号: ", "id")),
               Row(Val("单据日期: ", "bill_date"), Val("审核日期: ", "audit_date"))),
         Sheet(Look::kTop, When::kAlways, Row(Pair("供应商: ", "supplier_id", "supplier_name"))),
         kRemarkSheet, kGoodsMarker, kTotalsSheet);

struct Word {
    std::string_view word;
    const PageSpec* spec;
};
// Several words may share one spec. The match is exact, so a new spelling needs its own entry.
constexpr Word kWords[] = {
    {"outbound_bill", &kSaleOutbound},
    {"sale_outbound", &kSaleOutbound},
    {"出货", &kSaleOutbound},
    {"批发", &kSaleOutbound},
    {"配货出货", &kSaleOutbound},
    {"distribute_bill", &kSaleDistribute},
    {"sale_distribute", &kSaleDistribute},
    {"配货", &kSaleDistribute},
    {"sale_inbound_return", &kSaleInboundReturn},
    {"退货", &kSaleInboundReturn},
    {"order", &kOrder},
    {"receipt", &kReceipt},
    {"回款", &kReceipt},
    {"receivable_fee", &kReceivableFee},
    {"费用", &kReceivableFee},
    {"shop_retailsale", &kShopRetailSale},
    {"shop_receive", &kShopReceive},
    {"shop_return", &kShopReturn},
    {"purchase", &kPurchase},
};

// Table and column names cannot be bound as query parameters. Those this code joins into SQL text
// are checked here first, and a name that fails ends the request with an Error.
std::string Plain(std::string_view name) {
    if (!dbutil::IsSafeObjectName(name)) throw Error("无效的名称: " + std::string(name));
    return std::string(name);
}

// A missing key gives an empty text, because CellText accepts the null pointer that if_contains
// returns.
std::string Text(const JsonObject& o, std::string_view key) {
    return CellText(o.if_contains(key));
}

// Missing, null and unreadable values all count as 0, so optional money columns need no test by
// the callers.
double Number(const JsonObject& o, std::string_view key) {
    const Json* v = o.if_contains(key);
    if (v == nullptr || v->is_null()) return 0;
    return zucommon::util::TryCastFloat64(*v).value_or(0);
}

// Money in cents: the sums and differences of two-place amounts stay exact.
int64_t Cents(double v) {
    // Rounds instead of truncating: 19.99 * 100 is slightly below 1999 in binary, and a plain cast
    // would give 1998.
    return std::llround(v * 100);
}
double FromCents(int64_t c) {
    return static_cast<double>(c) / 100;
}

JsonArray Ints(std::initializer_list<int> values) {
    JsonArray out;
    for (int v : values)
        out.push_back(v);
    return out;
}

JsonObject Cell(std::string label, std::string value) {
    JsonObject cell;
    cell["label"] = std::move(label);
    cell["value"] = std::move(value);
    return cell;
}

JsonObject RowOf(JsonArray cells) {
    JsonObject row;
    row["type"] = "lvrow";
    row["content"] = std::move(cells);
    return row;
}

// Each look adds fixed `round` and `margin` lists; kPlain adds neither key, and kTop has no
// margin.
JsonObject SheetOf(Look look, JsonArray rows) {
    JsonObject sheet;
    sheet["type"] = "sheet";
    switch (look) {
        case Look::kPlain:
            break;
        case Look::kTop:
            sheet["round"] = Ints({3, 3, 0, 0});
            break;
        case Look::kNote:
            sheet["round"] = Ints({0, 0, 3, 3});
            sheet["margin"] = Ints({32, 2, 32, 0});
            break;
        case Look::kDebt:
            sheet["round"] = Ints({0, 0, 3, 3});
            sheet["margin"] = Ints({32, 4, 32, 0});
            break;
    }
    sheet["content"] = std::move(rows);
    return sheet;
}

// A named key wins over the literal. "C01" and "East" give "C01 East"; the space is added even
// when one of the two texts is empty.
std::string CellValue(const CellSpec& c, const JsonObject& header) {
    if (c.key.empty()) return std::string(c.literal);
    std::string value = Text(header, c.key);
    if (!c.key2.empty()) value += " " + Text(header, c.key2);
    return value;
}

// Pay cells two to a row; the last row holds one when their number is odd.
JsonArray PayRows(const std::vector<JsonObject>& cells) {
    JsonArray rows;
    // Steps by two and tests for the second cell: three cells give one row of two and one row of
    // one.
    for (size_t i = 0; i < cells.size(); i += 2) {
        JsonArray row;
        row.push_back(cells[i]);
        if (i + 1 < cells.size()) row.push_back(cells[i + 1]);
        rows.push_back(RowOf(std::move(row)));
    }
    return rows;
}

std::string PayLabel(const std::string& name) {
    // A payment without a name gets an empty label rather than a lone colon.
    return name.empty() ? std::string() : name + ": ";
}

// The posted payments of the bill by pay way, its posted rounding-off (stored negative, shown
// as given back) and its express fee.
std::vector<JsonObject> BillPayCells(dbutil::Session& db, std::string_view link, std::string_view bill_id) {
    // The column name is substituted into the template's text, so it must pass Plain; the bill
    // number is bound, once for each of the three places that ask for it.
    const std::string col = Plain(link);
    const auto rows =
        db.Query(dbutil::ParseTplSql(sql::kMpBillPayCells.raw, {{"Link", col}}), bill_id, bill_id, bill_id);
    std::vector<JsonObject> cells;
    for (const Json& line : dbutil::BaseSQLRows2JsonArray(rows)) {
        const JsonObject& o = line.as_object();
        cells.push_back(Cell(PayLabel(Text(o, "id")), Text(o, "amount")));
    }
    return cells;
}

// A retail bill's payments other than 0, then its change when that is not 0.
std::vector<JsonObject> RetailPayCells(dbutil::Session& db, std::string_view bill_id) {
    const auto rows = db.Query(
        "select rp.PaymentName name,cp.PayMoney amount from dbo.CheckPay cp with (nolock) left join "
        "dbo.RetailPayment rp with (nolock) on rp.PaymentID=cp.PaymentID where cp.CheckID = ? and "
        "cp.PayMoney<>0",
        bill_id);
    std::vector<JsonObject> cells;
    for (const Json& line : dbutil::BaseSQLRows2JsonArray(rows)) {
        const JsonObject& o = line.as_object();
        cells.push_back(Cell(PayLabel(Text(o, "name")), Text(o, "amount")));
    }
    // An aggregate without grouping returns a row even when nothing matches, and isnull turns its
    // null into 0, so a bill without payments shows no change.
    const auto change = db.Query(
        "select isnull(sum(Balance),0) change from dbo.CheckPay with (nolock) where CheckID = ?", bill_id);
    if (!change.empty() && change[0].Double("change") != 0) {
        // Read back through the JSON conversion so that the change is formatted by the same rules
        // as the payments above it.
        JsonObject row = dbutil::BaseSQLRows2JsonArray(change)[0].as_object();
        cells.push_back(Cell("找零: ", Text(row, "change")));
    }
    return cells;
}

// The debts around the bill: `effect` (cents) is what the bill adds to the customer's debt.
// On the third ERP generation last_debt is the balance brought forward to the bill's audit (up to
// now while it is open) and total_debt adds the bill; on "635" and "820" total_debt is the
// customer's current receivable (no end date) and last_debt that without the bill.
void PutDebts(dbutil::Session& db, JsonObject& header, int64_t effect) {
    const std::string customer = Text(header, "customer_id");
    int64_t last = 0;
    if (dbutil::IsVersionMq()) {
        const int64_t state = static_cast<int64_t>(Number(header, "state"));
        last = Cents(services::GetCustomerLastDebt(db, customer, Text(header, "audit_time"), state));
    } else {
        // The current receivable already contains this bill, so its effect is taken off: with
        // 500.00 owed and an effect of 120.00, last_debt is 380.00 and total_debt 500.00 again.
        last = Cents(services::GetCustomerReceivableMoney(db, customer, "")) - effect;
    }
    header["last_debt"] = FromCents(last);
    header["total_debt"] = FromCents(last + effect);
}

void PutMoney(dbutil::Session& db, const PageSpec& spec, bool ordinary, JsonObject& header) {
    // For the goods pages this is the sum BuildBillPage has just put in the header, so the call
    // must follow that step.
    const int64_t amount = Cents(Number(header, "bill_amount"));
    switch (spec.money) {
        case Money::kNone:
            return;
        case Money::kSale: {
            // For a self-run customer the debt keys stay absent; the blocks reading them are
            // kOrdinary and are skipped too.
            if (!ordinary) return;
            // An amount of 1000 with 20 express and 300 received gives bill_money 1020 and,
            // without change, bill_debt 720.
            const int64_t money = amount + Cents(Number(header, "express_money"));
            const int64_t debt =
                money - Cents(Number(header, "received_money")) - Cents(Number(header, "change_money"));
            header["bill_money"] = FromCents(money);
            header["bill_debt"] = FromCents(debt);
            PutDebts(db, header, debt);
            return;
        }
        case Money::kReturn: {
            if (!ordinary) return;
            const int64_t debt =
                amount - Cents(Number(header, "paid_money")) - Cents(Number(header, "change_money"));
            header["bill_debt"] = FromCents(debt);
            // A return lowers the debt, so the sign is turned: 500 returned with 100 paid back
            // stores bill_debt 400 but passes an effect of -400.
            PutDebts(db, header, -debt);
            return;
        }
        case Money::kReceipt:
            // Uses the bill's own `amount`; these pages have no goods, so no bill_amount is
            // computed for them.
            PutDebts(db, header, -Cents(Number(header, "amount")));
            return;
        case Money::kFee:
            PutDebts(db, header, Cents(Number(header, "amount")));
            return;
    }
}

// `price` and `unit_price` of the lines, over the line (g) and its ERP Goods row (gd).
struct PriceExprs {
    std::string price, unit_price;
};

// Builds SQL fragments, not values; aliases g and gd must exist in each query they are placed
// into.
PriceExprs PricesOf(dbutil::Session& db, const PageSpec& spec, const std::string& party, bool self) {
    std::string tag = "UnitPrice";
    // A self-run customer may have its own price field; when none is set the default column stays.
    // The choice affects unit_price as well as price.
    if (self) {
        const std::string field = services::GetGoodsUnitPriceFieldBase(db, party, "DpPriceType");
        if (!field.empty()) tag = Plain(field);
    }
    PriceExprs out;
    // The tag price needs both the page's rule and a self-run customer; otherwise the line's own
    // column is used, for example g.BalancePrice.
    out.price = spec.price == Price::kLineOrTag && self ? "gd." + tag : "g." + Plain(spec.price_column);
    if (spec.price_isnull) out.price = "isnull(" + out.price + ",0)";
    // Left empty for `view_unit_price`, which tells the reader to use the view's price. Hiding
    // sends a constant 0, so the field remains in each line.
    if (!spec.view_unit_price) {
        out.unit_price = common::config::ReadConfig().custom.dorvelmp_hide_unit_price
                             ? "cast(0 as decimal(18,2))"
                             : "isnull(gd." + tag + ",0)";
    }
    return out;
}

JsonObject Style() {
    JsonObject style;
    style["sheetPadding"] = Ints({24, 0, 24, 24});
    style["rowClass"] = "flex-row-center-between mt-16";
    return style;
}

}  // namespace

std::string CellText(const Json* value) {
    if (value == nullptr) return {};
    // Doubles are formatted apart from other values. The test for 0 also catches negative zero,
    // which would otherwise risk a minus sign.
    if (value->is_double()) {
        const double v = value->get_double();
        if (v == 0) return "0";
        return zucommon::util::DecimalText(v).value_or(std::string());
    }
    return zucommon::util::TryCastString(*value).value_or(std::string());
}

// The four results are all words of kWords, so they can be handed to PageSpecFor; any other word
// gives an empty view.
std::string_view ShortBillTypeWord(std::string_view word) {
    static constexpr std::pair<std::string_view, std::string_view> kShort[] = {
        {"outbound", "出货"}, {"return", "退货"}, {"receipt", "回款"}, {"fee", "费用"}};
    for (const auto& [english, chinese] : kShort)
        if (english == word) return chinese;
    return {};
}

// Points into constants that live as long as the program, so the caller neither frees nor copies
// it; null means an unknown word.
const PageSpec* PageSpecFor(std::string_view bill_type) {
    for (const Word& w : kWords)
        if (w.word == bill_type) return w.spec;
    return nullptr;
}

JsonObject BuildBillPage(dbutil::Db& db, const PageSpec& spec, std::string_view bill_id) {
    const auto& custom = common::config::ReadConfig().custom;
    // The helpers take the Session base, while ReadPageGoods needs the Db itself; both names refer
    // to the same object.
    dbutil::Session* session = &db;
    std::string party;
    bool self = false;
    if (!spec.party_table.empty()) {
        // Runs before the header query because that query binds the ordinary flag, which depends
        // on the party. A missing bill already ends here.
        const auto rows = session->Query("select rtrim(" + Plain(spec.party_column) + ") party from dbo." +
                                             Plain(spec.party_table) + " with (nolock) where " +
                                             Plain(spec.party_key) + " = ?",
                                         bill_id);
        if (rows.empty()) throw Error(std::string(kBillNotFoundText));
        party = rows[0].Text("party");
        self = services::IsSelfCustomer(*session, party);
    }
    // The bound values follow the order of the template's markers: abbreviation flag, ordinary
    // flag (1 unless self-run), bill number.
    const auto head =
        session->Query(spec.header, custom.customer_abbrev_as_name ? 1 : 0, self ? 0 : 1, bill_id);
    if (head.empty()) throw Error(std::string(kBillNotFoundText));
    JsonObject header = dbutil::BaseSQLRows2JsonArray(head)[0].as_object();

    std::vector<JsonObject> pay_cells;
    // Self-run customers have no payment block, so the query is spared for them.
    if (!spec.pay_link.empty() && !self) pay_cells = BillPayCells(*session, spec.pay_link, bill_id);
    if (spec.retail_pay) pay_cells = RetailPayCells(*session, bill_id);

    const bool with_goods = !spec.goods.goods.empty();
    PageGoods goods;
    if (with_goods) {
        // The "635" tables are used when the spec has them and the ERP is that version; every
        // other combination falls back to `goods`.
        const PageGoodsTables& t =
            !spec.goods_635.goods.empty() && dbutil::IsVersion635() ? spec.goods_635 : spec.goods;
        const PriceExprs prices = PricesOf(*session, spec, party, self);
        goods = ReadPageGoods(db, t, bill_id, prices.price, prices.unit_price);
        // Sums over the same price expression and tables as the lines just read, so the totals
        // follow the same price rule as the lines.
        const auto sums = session->Query(
            dbutil::ParseTplSql(
                sql::kMpBillGoodsSums.raw,
                {{"Price", prices.price}, {"Goods", Plain(t.goods)}, {"BillId", Plain(t.bill_id)}}),
            bill_id);
        // Put under keys the totals sheet shows, replacing any header column of that name; without
        // a row both totals are 0.
        header["bill_quantity"] = sums.empty() ? 0 : sums[0].Int("quantity");
        header["bill_amount"] = sums.empty() ? 0.0 : FromCents(Cents(sums[0].Double("amount")));
    }
    // Has to stand between the sums, which it reads, and the block loop, which shows what it adds.
    PutMoney(*session, spec, !self, header);

    JsonArray content;
    for (int i = 0; i < spec.count; ++i) {
        const BlockSpec& b = spec.content[i];
        if (b.when == When::kOrdinary && self) continue;
        if (b.block == Block::kGoods) {
            JsonObject marker;
            marker["type"] = "goodsDetail";
            marker["class"] = "flex-row-center-between px-32 py-10";
            // Stays empty on purpose of the format here: the lines are under rawData.
            marker["content"] = JsonArray();
            content.push_back(std::move(marker));
        } else if (b.block == Block::kPayLines) {
            // A bill without payments gets no sheet at all rather than an empty one.
            if (!pay_cells.empty()) content.push_back(SheetOf(Look::kPlain, PayRows(pay_cells)));
        } else {
            JsonArray rows;
            for (int r = 0; r < b.count; ++r) {
                JsonArray cells;
                for (int c = 0; c < b.rows[r].count; ++c)
                    cells.push_back(
                        Cell(std::string(b.rows[r].cells[c].label), CellValue(b.rows[r].cells[c], header)));
                rows.push_back(RowOf(std::move(cells)));
            }
            content.push_back(SheetOf(b.look, std::move(rows)));
        }
    }

    JsonObject page;
    page["title"] = spec.title;
    // These keys are absent, not false, on the receipt and fee pages.
    if (with_goods) {
        page["showFooter"] = true;
        page["downloadImg"] = true;
        page["toggleStyle"] = true;
    }
    page["style"] = Style();
    page["content"] = std::move(content);
    if (with_goods) {
        JsonObject raw;
        raw["detail"] = std::move(goods.detail);
        // Null when the bill has no lines, while `detail` is then an empty array.
        raw["sizes"] = std::move(goods.sizes);
        page["rawData"] = std::move(raw);
    }
    return page;
}

// Bill type and number both come from the ticket; the request supplies just the database.
vantoq::Reply MpBillDetailGet(vantoq::Request& r, const TicketData& ticket) {
    const PageSpec* spec = PageSpecFor(ticket.Text("bill_type"));
    // An unknown type is refused before the database is asked for.
    if (spec == nullptr) throw Error(std::string(kBillTypeUnknownText));
    return vantoq::Reply::Ok(Json(BuildBillPage(r.Db(), *spec, ticket.Text("bill_id"))));
}

}  // namespace httpsrv::openapi
