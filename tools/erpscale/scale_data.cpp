#include "scale_data.h"

#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace erpscale {
namespace {

// `with d(n) … , num(n) …` numbering 0 … count-1 (the caller adds `from num where n < count`): as many
// digit tables as the count needs, so a small size makes no million rows first.
std::string Numbers(long count) {
    std::string sql =
        "with d(n) as (select 0 union all select 1 union all select 2 union all select 3 union all select 4 "
        "union all select 5 union all select 6 union all select 7 union all select 8 union all select 9),\n"
        "num(n) as (select ";
    int digits = 1;
    for (long c = 10; c < count; c *= 10)
        ++digits;
    std::string from;
    long weight = 1;
    for (int i = 0; i < digits; ++i, weight *= 10) {
        const std::string t = "d" + std::to_string(i);
        sql += (i > 0 ? " + " : "") + std::to_string(weight) + " * " + t + ".n";
        from += (i > 0 ? " cross join d " : "d ") + t;
    }
    return sql + " from " + from + ")\n";
}

// `prefix` followed by `expr` + 1 in seven digits ("ZG0000001").
std::string Key(const std::string& prefix, const std::string& expr) {
    return "'" + prefix + "' + right('0000000' + cast((" + expr + ") + 1 as varchar(10)), 7)";
}

std::string N(long v) {
    return std::to_string(v);
}

// Who a further bill kind is with.
enum class Party {
    kSupplier,          // a supplier, into a warehouse when the kind has one
    kCustomer,          // a wholesale customer, from a warehouse
    kShopFromSupplier,  // a shop's purchase from a supplier
};

// A further bill kind: its header, lines and size cells, filled like the sale outbound bills.
struct BillKind {
    const char* head;
    const char* id;
    const char* prefix;  // of the bill numbers; the line numbers add "L"
    const char* date;    // the bill day column
    const char* type;    // the [Type] value that the kind's lists select, or nullptr
    Party party;
    const char* party_col;  // the customer or shop column (kCustomer, kShopFromSupplier)
    bool warehouse;
    const char* flag;  // the finished flag, or nullptr
    const char* lines;
    const char* line_id;
    bool balance_price;  // the lines keep a settlement price beside the unit price
    const char* price;   // the lines' price column
    const char* detail;  // the size cells, keyed by the line id
    // Where the newer ERP generations keep the lines as received (goods, cells, line id), the same
    // lines again, or nullptr: the server reads them there and copies them into `lines`.
    const char* staged_lines = nullptr;
    const char* staged_detail = nullptr;
    const char* staged_line_id = nullptr;
    // Goods come back at the price they went out: the settlement price is the unit price.
    bool settles_at_unit_price = false;
    // ReturnType as the server's save writes it for a wholesale customer, or nullptr.
    const char* return_type = nullptr;
    // The server's audit stamps PostedTime beside PostedDate (the kinds without stamp it not).
    bool posted_time = true;
};

// When an audited bill of the day `day` (a T-SQL expression over n) was audited: its day at an
// hour of the working day, written where the server's audit writes its time.
std::string AuditedAt(const std::string& day) {
    return "dateadd(mi, 30 + n % 7 * 53, dateadd(hh, 9 + n % 8, " + day + "))";
}

constexpr BillKind kKinds[] = {
    {"Purchase", "Purchase_ID", "ZPA", "Purch_Date", nullptr, Party::kSupplier, nullptr, false, "Flag",
     "PurchaseGoods", "PurchaseGoodsID", false, "Price", "PurchaseDetail", nullptr, nullptr, nullptr, false,
     nullptr, false},
    {"Pureceipt", "PureceiptID", "ZPB", "Receipt_Date", "1", Party::kSupplier, nullptr, true, nullptr,
     "PureceiptGoods", "PureceiptGoodsID", true, "UnitPrice", "PuReceiptDetail"},
    {"PuReturn", "PuReturnID", "ZPC", "Receipt_Date", nullptr, Party::kSupplier, nullptr, true, nullptr,
     "PuReturnGoods", "PuReturnGoodsID", false, "UnitPrice", "PuReturnDetail", nullptr, nullptr, nullptr, false,
     nullptr, false},
    {"Orders", "OrderID", "ZOA", "Order_Date", nullptr, Party::kCustomer, "Customer_ID", false, "Flag",
     "OrderGoods", "OrderGoodsID", true, "UnitPrice", "OrderDetail", nullptr, nullptr, nullptr, false, nullptr,
     false},
    {"Sorting", "SortingID", "ZOB", "Sorting_Date", nullptr, Party::kCustomer, "Customer_ID", true, "flag",
     "SortingGoods", "SortingGoodsID", true, "UnitPrice", "SortingDetail"},
    {"Pureceipt", "PureceiptID", "ZOC", "Receipt_Date", "3", Party::kCustomer, "Customer_ID", true, nullptr,
     "PureceiptGoods", "PureceiptGoodsID", true, "UnitPrice", "PuReceiptDetail", "PuReceiptSSGoods",
     "PuReceiptSSDetail", "PuReceiptSSGoodsID", true, "N'批发'"},
    {"ShopTin", "ShopTinID", "ZHA", "Tin_Date", "3", Party::kShopFromSupplier, "TinShop", false, nullptr,
     "ShopTinGoods", "ShopTinGoodsID", true, "UnitPrice", "ShopTinDetail"},
    {"Dealereturn", "DealereturnID", "ZHB", "Return_Date", "2", Party::kShopFromSupplier, "Customer_ID",
     false, nullptr, "DealereturnGoods", "DealereturnGoodsID", true, "UnitPrice", "DealereturnDetail"},
};

// The bills whose audit books them on their customer's receivable (the accounting rows of the
// server's audit): the module, the bill table, its key, its price-type column, the lines read and
// their price, and the direction (1 raises the receivable, 2 lowers it).
struct AccountedKind {
    const char* module;
    const char* head;
    const char* id;
    const char* price_type;
    const char* lines;
    const char* price;
    int type;
    const char* which;  // a term over the bill b: the bills of the kind in a shared table
};
constexpr AccountedKind kAccounted[] = {
    {"Delivery", "Delivery", "DeliveryID", "[Mode]", "DeliveryGoods", "UnitPrice", 1, "1 = 1"},
    {"Sorting", "Sorting", "SortingID", "[Type]", "SortingGoods", "UnitPrice", 1, "1 = 1"},
    {"Pureceipt", "Pureceipt", "PureceiptID", "PriceType", "PuReceiptSSGoods", "BalancePrice", 2,
     "b.[Type] = 3"},
};

// The un-audit applications name bills of these kinds (their names in the application's bill
// kind table and the prefixes of kKinds).
constexpr std::pair<const char*, const char*> kUnauditKinds[] = {
    {"配货", "ZOB"}, {"厂家来货", "ZPB"}, {"采购退货", "ZPC"}, {"收退货", "ZOC"}};
// Retail sale bills of the shops (customers 1 … `shops`), a bill a shop a day back from
// 2025-12-31, one in ten left unaudited; each line one goods in one colour of it with its cells in
// S1, sold by one of the shop's two salespeople, a line in fifteen given away; a bill in three of
// one of the shop's four members; each bill paid by cash or card, one in five also with a voucher
// that is no income. Its keys start with "ZR" (bills), "ZQ" (lines), "ZP" (payments), "ZM"
// (salespeople) and "ZV" (members).
void AddRetailBills(const ScaleSize& s, const std::string& user,
                    const std::function<void(const std::string&)>& batch) {
    batch(
        "delete from dbo.CheckPay where CheckID like 'Z%'\n"
        "delete from dbo.CheckDetail where CheckGoodsID like 'Z%'\n"
        "delete from dbo.CheckGoods where CheckID like 'Z%'\n"
        "delete from dbo.[Check] where CheckID like 'Z%'\n"
        "delete from dbo.RetailPayment where PaymentID like 'Z%'\n"
        "delete from dbo.BuisnessMan where BuisnessManID like 'Z%'\n"
        "delete from dbo.CustomerVip where VipID like 'Z%'");
    const long lines = s.retail_lines, per_bill = s.retail_lines_per_bill, shops = s.shops, goods = s.goods;
    if (shops == 0 || lines == 0) return;
    const long bills = (lines + per_bill - 1) / per_bill;
    batch(
        "insert into dbo.RetailPayment (PaymentID, PaymentName, SetDefault, ReturnChange, NotInCome, "
        "IsAddValue) "
        "values ('ZP0000001', N'现金', 1, 1, 0, 0), ('ZP0000002', N'银行卡', 0, 0, 0, 0), "
        "('ZP0000003', N'代金券', 0, 0, 1, 0)");
    // Salesperson k of shop i is "ZM" i * 2 + k, member k of shop i "ZV" i * 4 + k.
    batch(Numbers(shops * 2) + "insert into dbo.BuisnessMan (BuisnessManID, Name, CustomerID) select " +
          Key("ZM", "n") + ", 'salesperson ' + cast(n + 1 as varchar(10)), " + Key("ZT", "n / 2") +
          " from num where n < " + N(shops * 2));
    batch(Numbers(shops * 4) +
          "insert into dbo.CustomerVip (VipID, Customer_ID, vip, VipName, [status], Input_Date, BirthDate) "
          "select " +
          Key("ZV", "n") + ", " + Key("ZT", "n / 4") + ", " + Key("ZV", "n") +
          ", 'member ' + cast(n + 1 as varchar(10)), N'正常', dateadd(dd, -n, '20251201'), "
          "dateadd(dd, n * 20, '19900101') from num where n < " +
          N(shops * 4));
    batch(
        Numbers(bills) +
        "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, CheckTime, Posted, PostedDate, Operator, "
        "Input_Date, manual_id, vip_card) select " +
        Key("ZR", "n") + ", " + Key("ZT", "n % " + N(shops)) + ", dateadd(dd, -(n / " + N(shops) +
        "), '20251231'), dateadd(hh, 9 + n % 12, dateadd(dd, -(n / " + N(shops) +
        "), '20251231')), case when n % 10 = 9 then 0 else 1 end, case when n % 10 <> 9 then dateadd(hh, 9 + n % 12, "
        "dateadd(dd, -(n / " + N(shops) + "), '20251231')) end, '" + user + "', dateadd(dd, -(n / " +
        N(shops) + "), '20251231'), 'm' + cast(n + 1 as varchar(10)), case when n % 3 = 0 then " +
        Key("ZV", "n % " + N(shops) + " * 4 + n / 3 % 4") + " end from num where n < " + N(bills));
    // The goods of a line: every goods in turn, three apart.
    const std::string g = "cast(n as bigint) * 3 % " + N(goods);
    batch(Numbers(lines) +
          "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, ColorID, UnitPrice, Quantity, "
          "DiscountPrice, Discount, BalancePrice, Status, BusiManID) select " +
          Key("ZQ", "n") + ", " + Key("ZR", "n / " + N(per_bill)) + ", " + Key("ZG", g) + ", " +
          Key("ZC", g + " % 20") + ", 100 + " + g + " % 400, 1 + n % 2, (100 + " + g +
          " % 400) * 0.9, 0.9, 40 + " + g + " % 160, case when n % 15 = 14 then N'赠送' end, " +
          Key("ZM", "n / " + N(per_bill) + " % " + N(shops) + " * 2 + n % 2") + " from num where n < " +
          N(lines));
    batch(Numbers(lines) + "insert into dbo.CheckDetail (CheckGoodsID, ColorID, S1) select " +
          Key("ZQ", "n") + ", " + Key("ZC", g + " % 20") + ", 1 + n % 2 from num where n < " + N(lines));
    batch(
        "insert into dbo.CheckPay (CheckPayID, CheckID, PaymentID, PayMoney, Balance) "
        "select c.CheckID + '-1', c.CheckID, case when cast(right(c.CheckID, 7) as int) % 2 = 0 then "
        "'ZP0000001' "
        "else 'ZP0000002' end, sum(g.Quantity * g.DiscountPrice), 0 "
        "from dbo.[Check] c join dbo.CheckGoods g on g.CheckID = c.CheckID where c.CheckID like 'ZR%' "
        "group by c.CheckID\n"
        "insert into dbo.CheckPay (CheckPayID, CheckID, PaymentID, PayMoney, Balance) "
        "select CheckID + '-2', CheckID, 'ZP0000003', 10, 0 from dbo.[Check] "
        "where CheckID like 'ZR%' and cast(right(CheckID, 7) as int) % 5 = 1");
}

}  // namespace

ScaleSize NamedSize(const std::string& name) {
    ScaleSize s;
    if (name == "tiny") {
        s.goods = 40;
        s.customers = 12;
        s.shops = 3;
        s.warehouses = 3;
        s.bill_lines = 200;
        s.suppliers = 4;
        s.kind_bills = 8;
        s.unaudit_applies = 8;
        s.retail_lines = 60;
    } else if (name == "5k") {
        s.goods = 5000;
        s.customers = 500;
        s.bill_lines = 50000;
    } else if (name == "50k") {
        s.goods = 50000;
        s.customers = 2000;
        s.bill_lines = 500000;
        s.suppliers = 200;
        s.kind_bills = 5000;
        s.unaudit_applies = 1000;
        s.retail_lines = 100000;
    } else {
        throw std::invalid_argument("unknown size " + name + " (tiny, 5k, 50k)");
    }
    return s;
}

std::string ScaleDataSql(const ScaleSize& s, const std::string& app_schema) {
    if (s.goods < 1 || s.colours_per_goods < 1 || s.colours_per_goods > 20 || s.customers < 1 ||
        s.shops < 0 || s.shops > s.customers || s.warehouses < 1 || s.bill_lines < 0 ||
        s.lines_per_bill < 1 || s.suppliers < 1 || s.kind_bills < 0 || s.unaudit_applies < 0 ||
        s.retail_lines < 0 || s.retail_lines_per_bill < 1)
        throw std::invalid_argument("size out of range");
    const std::string app = app_schema.empty() ? "dbo" : app_schema;
    const long goods = s.goods, colours = s.colours_per_goods, customers = s.customers, shops = s.shops,
               warehouses = s.warehouses, lines = s.bill_lines, per_bill = s.lines_per_bill,
               suppliers = s.suppliers, kind_bills = s.kind_bills, unaudit_applies = s.unaudit_applies;
    const long bills = (lines + per_bill - 1) / per_bill;
    const std::string user = kScaleUser;
    std::string sql = "set nocount on\n";
    auto batch = [&](const std::string& text) { sql += text + "\nGO\n"; };

    // What an earlier load left, children first.
    std::string kinds_cleanup = "delete from dbo.UnPostApply where UnPostApplyID like 'Z%'\n";
    for (const AccountedKind& a : kAccounted)
        kinds_cleanup += std::string(
                             "delete from dbo.AccountingList where AccountingID in (select AccountingID "
                             "from dbo.Accounting where ModuleID = '") +
                         a.module + "' and BillID like 'Z%')\ndelete from dbo.Accounting where ModuleID = '" +
                         a.module + "' and BillID like 'Z%'\n";
    for (const BillKind& k : kKinds) {
        if (k.staged_lines != nullptr)
            kinds_cleanup += std::string("delete from dbo.") + k.staged_detail + " where " +
                             k.staged_line_id + " like 'Z%'\ndelete from dbo." + k.staged_lines + " where " +
                             k.id + " like 'Z%'\n";
        kinds_cleanup += std::string("delete from dbo.") + k.detail + " where " + k.line_id + " like 'Z%'\n" +
                         "delete from dbo." + k.lines + " where " + k.id + " like 'Z%'\n" +
                         "delete from dbo." + k.head + " where " + k.id + " like 'Z%'\n";
    }
    batch(kinds_cleanup +
          "delete from dbo.DeliveryDetail where DeliveryGoodsID like 'Z%'\n"
          "delete from dbo.DeliveryGoods where DeliveryID like 'Z%'\n"
          "delete from dbo.Delivery where DeliveryID like 'Z%'\n"
          "delete from dbo.StockDetail where StockCode like 'Z%'\n"
          "delete from dbo.Stock where StockCode like 'Z%'\n"
          "delete from dbo.CStockDetail where StockCode like 'Z%'\n"
          "delete from dbo.CStock where StockCode like 'Z%'\n"
          "delete from dbo.GoodsColor where Goods_No like 'Z%'\n"
          "delete from dbo.Goods where Goods_No like 'Z%'\n"
          "delete from dbo.Customer where Customer_ID like 'Z%'\n"
          "delete from dbo.Warehouse where Warehouse_No like 'Z%'\n"
          "delete from dbo.DictColor where ColorID like 'Z%'\n"
          "delete from dbo.DictSize where Size_Class like 'Z%'\n"
          "delete from dbo.DictBrand where Brand like 'Z%'\n"
          "delete from dbo.DictCategory where Category like 'Z%'\n"
          "delete from dbo.DictSeason where Season like 'Z%'\n"
          "delete from dbo.DictYear where [Year] like 'Z%'\n"
          "delete from dbo.Supply where Supply_No like 'Z%'\n"
          "delete from dbo.RightBrand where UserNo like 'Z%'\n"
          "delete from dbo.RightSupply where UserNo like 'Z%'\n"
          "delete from dbo.RightWare where UserNo like 'Z%'\n"
          "delete from dbo.RightCust where UserNo like 'Z%'\n"
          "delete from dbo.[Right] where UserNo like 'Z%'\n"
          "delete from " +
          app +
          ".perm_role_detail where role_id like 'Z%'\n"
          "delete from " +
          app +
          ".ztuser_role where user_id like 'Z%'\n"
          "delete from " +
          app +
          ".perm_role where id like 'Z%'\n"
          "delete from " +
          app + ".ztuser where id like 'Z%'");

    // Dictionaries: 20 colours, 4 size classes of 4 to 7 sizes, 10 brands, 20 categories,
    // 4 seasons, 3 years.
    batch(Numbers(20) + "insert into dbo.DictColor (ColorID, Color) select " + Key("ZC", "n") +
          ", 'colour ' + cast(n + 1 as varchar(10)) from num where n < 20");
    batch(
        Numbers(28) +
        "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) select 'ZS' + cast(n / 7 as "
        "varchar(10)), 'Z' + cast(n % 7 + 1 as varchar(10)), 'S' + cast(n % 7 + 1 as varchar(10)), n % 7 + 1 "
        "from num where n < 28 and n % 7 < 4 + n / 7");
    batch(Numbers(10) + "insert into dbo.DictBrand (Brand, BrandCode) select " + Key("ZB", "n") +
          ", cast(n as varchar(10)) from num where n < 10");
    batch(Numbers(20) + "insert into dbo.DictCategory (Category, CategoryCode) select " + Key("ZK", "n") +
          ", cast(n as varchar(10)) from num where n < 20");
    batch(Numbers(4) + "insert into dbo.DictSeason (Season, SeasonCode) select " + Key("ZE", "n") +
          ", cast(n as varchar(10)) from num where n < 4");
    batch(Numbers(3) +
          "insert into dbo.DictYear ([Year], YearCode) select 'Z' + cast(2024 + n as varchar(10)), "
          "cast(n as varchar(10)) from num where n < 3");

    // Goods: brand, category, season, year and size class cycle at different strides; prices
    // from the number, so every price column differs from goods to goods.
    batch(
        Numbers(goods) +
        "insert into dbo.Goods (Goods_No, Goods_Name, Input_Date, category, Sex, Unit, brand, [year], "
        "season, "
        "Size_Class, shutout, UnitPrice, WholeSalePrice, MaiPrice, qiprice, puprice, buprice, HelpRemember) "
        "select " +
        Key("ZG", "n") + ", 'goods ' + cast(n + 1 as varchar(10)), dateadd(dd, n % 700, '20240101'), " +
        Key("ZK", "n % 20") + ", case n % 3 when 0 then 'M' when 1 then 'F' else 'U' end, 'pcs', " +
        Key("ZB", "n % 10") + ", 'Z' + cast(2024 + n % 3 as varchar(10)), " + Key("ZE", "n % 4") +
        ", 'ZS' + cast(n % 4 as varchar(10)), case when n % 50 = 49 then 1 else 0 end, "
        "100 + n % 400, 40 + n % 160, 60 + n % 240, 90 + n % 360, 80 + n % 320, 70 + n % 280, "
        "'zg' + cast(n + 1 as varchar(10)) from num where n < " +
        N(goods));
    batch(Numbers(goods * colours) + "insert into dbo.GoodsColor (Goods_No, ColorID) select " +
          Key("ZG", "n / " + N(colours)) + ", " +
          Key("ZC", "(n / " + N(colours) + " + n % " + N(colours) + ") % 20") + " from num where n < " +
          N(goods * colours));

    // Customers (the first `shops` are the company's own shops) and warehouses.
    batch(Numbers(customers) +
          "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev, discount, shutout, Mathod, province, "
          "city) "
          "select " +
          Key("ZT", "n") +
          ", 'customer ' + cast(n + 1 as varchar(10)), 'c' + cast(n + 1 as varchar(10)), "
          "1, 0, case when n < " +
          N(shops) +
          " then N'自营' else N'批发' end, 'P' + cast(n % 30 as varchar(10)), "
          "'C' + cast(n % 90 as varchar(10)) from num where n < " +
          N(customers));
    batch(Numbers(warehouses) + "insert into dbo.Warehouse (Warehouse_No, Warehouse_Na, ShutOut) select " +
          Key("ZW", "n") + ", 'warehouse ' + cast(n + 1 as varchar(10)), 0 from num where n < " +
          N(warehouses));

    // Stock: every goods in two warehouses, every colour of it with cells in its first sizes;
    // a goods in ten is in one shop too.
    batch(Numbers(goods * 2) + "insert into dbo.Stock (StockCode, Warehouse_No, Goods_No, Quantity) select " +
          Key("ZS", "n") + ", " + Key("ZW", "(n / 2 + n % 2) % " + N(warehouses)) + ", " +
          Key("ZG", "n / 2") + ", " + N(colours) + " * (n % 5 + 3) from num where n < " + N(goods * 2));
    batch(Numbers(goods * 2 * colours) +
          "insert into dbo.StockDetail (StockCode, ColorID, S1, S2, S3) select " +
          Key("ZS", "n / " + N(colours)) + ", " +
          Key("ZC", "(n / " + N(colours * 2) + " + n % " + N(colours) + ") % 20") + ", 1, n / " + N(colours) +
          " % 5 + 1, 1 from num where n < " + N(goods * 2 * colours));
    if (shops > 0) {
        const long shop_goods = (goods + 9) / 10;
        batch(Numbers(shop_goods) +
              "insert into dbo.CStock (StockCode, Customer_ID, Goods_No, Quantity) select " + Key("ZH", "n") +
              ", " + Key("ZT", "n % " + N(shops)) + ", " + Key("ZG", "n * 10") + ", 2 from num where n < " +
              N(shop_goods));
        batch(Numbers(shop_goods) + "insert into dbo.CStockDetail (StockCode, ColorID, S1, S2) select " +
              Key("ZH", "n") + ", " + Key("ZC", "(n * 10) % 20") + ", 1, 1 from num where n < " +
              N(shop_goods));
    }

    // Sale outbound bills of the wholesale customers, one a day back from 2025-12-31 per 20
    // bills, half of them audited; each line one goods and one colour with three size cells.
    const long wholesale = customers - shops > 0 ? customers - shops : customers;
    const long first_wholesale = customers - shops > 0 ? shops : 0;
    if (bills > 0) {
        batch(
            Numbers(bills) +
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, [Type], Posted, "
            "PostedDate, PostedTime, PostUser, Operator, Input_Date) select " +
            Key("ZD", "n") + ", " + Key("ZT", N(first_wholesale) + " + n % " + N(wholesale)) + ", " +
            Key("ZW", "n % " + N(warehouses)) + ", dateadd(dd, -(n / 20), '20251231'), 1, n % 2, case when n % 2 = 1 then " +
            AuditedAt("dateadd(dd, -(n / 20), '20251231')") + " end, case when n % 2 = 1 then " +
            AuditedAt("dateadd(dd, -(n / 20), '20251231')") + " end, case when n % 2 = 1 then '" + user +
            "' end, '" + user + "', dateadd(dd, -(n / 20), '20251231') from num where n < " + N(bills));
        const std::string goods_of_line = Key("ZG", "cast(n as bigint) * 7919 % " + N(goods));
        batch(Numbers(lines) +
              "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice, "
              "BalancePrice, "
              "Discount, DiscountPrice) select " +
              Key("ZL", "n") + ", " + Key("ZD", "n / " + N(per_bill)) + ", " + goods_of_line +
              ", 3 + n % 3, 100 + cast(n as bigint) * 7919 % " + N(goods) +
              " % 400, 60 + cast(n as bigint) * 7919 % " + N(goods) +
              " % 240, 0.8, (80 + cast(n as bigint) * 7919 % " + N(goods) +
              " % 320) * 0.8 from num where n < " + N(lines));
        batch(Numbers(lines) +
              "insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1, S2, S3) select " +
              Key("ZL", "n") + ", " + Key("ZC", "cast(n as bigint) * 7919 % " + N(goods) + " % 20") +
              ", 1, n % 3 + 1, 1 from num where n < " + N(lines));
    }

    // Suppliers, and the further kinds' bills over them, the wholesale customers and the shops:
    // dated and audited as the sale outbound bills, their lines at the same goods, prices and
    // cells.
    batch(Numbers(suppliers) + "insert into dbo.Supply (Supply_No, Supply_Na, Supply_Abv, ShutOut) select " +
          Key("ZV", "n") +
          ", 'supplier ' + cast(n + 1 as varchar(10)), 's' + cast(n + 1 as varchar(10)), 0 from num where n "
          "< " +
          N(suppliers));
    const long kind_lines = kind_bills * per_bill;
    const std::string day = "dateadd(dd, -(n / 20), '20251231')";
    for (const BillKind& k : kKinds) {
        if (kind_bills == 0 || (k.party == Party::kShopFromSupplier && shops == 0)) continue;
        std::string cols = std::string(k.id) + ", " + k.date + ", Posted, PostedDate, Operator, Input_Date";
        std::string values = Key(k.prefix, "n") + ", " + day + ", n % 2, case when n % 2 = 1 then " +
                             AuditedAt(day) + " end, '" + user + "', " + day;
        if (k.posted_time) {
            cols += ", PostedTime";
            values += ", case when n % 2 = 1 then " + AuditedAt(day) + " end";
        }
        if (k.type != nullptr) {
            cols += ", [Type]";
            values += std::string(", ") + k.type;
        }
        if (k.party != Party::kCustomer) {
            cols += ", Supply_No";
            // Two bills in turn to a supplier, so that its audited ones (every other bill) reach
            // every supplier.
            values += ", " + Key("ZV", "n / 2 % " + N(suppliers));
        }
        if (k.party == Party::kCustomer) {
            cols += std::string(", ") + k.party_col;
            values += ", " + Key("ZT", N(first_wholesale) + " + n % " + N(wholesale));
        } else if (k.party == Party::kShopFromSupplier) {
            cols += std::string(", ") + k.party_col;
            values += ", " + Key("ZT", "n % " + N(shops));
        }
        if (k.warehouse) {
            cols += ", Warehouse_No";
            values += ", " + Key("ZW", "n % " + N(warehouses));
        }
        if (k.flag != nullptr) {
            cols += std::string(", ") + k.flag;
            values += ", 0";
        }
        if (k.return_type != nullptr) {
            cols += ", ReturnType";
            values += std::string(", ") + k.return_type;
        }
        batch(Numbers(kind_bills) + "insert into dbo." + k.head + " (" + cols + ") select " + values +
              " from num where n < " + N(kind_bills));
        const std::string line = std::string(k.prefix) + "L";
        const std::string goods_index = "cast(n as bigint) * 7919 % " + N(goods);
        const std::string unit_price = "100 + " + goods_index + " % 400";
        const std::string balance_price =
            k.settles_at_unit_price ? unit_price : "60 + " + goods_index + " % 240";
        batch(Numbers(kind_lines) + "insert into dbo." + k.lines + " (" + k.line_id + ", " + k.id +
              ", Goods_No, Quantity, " + k.price + (k.balance_price ? ", BalancePrice" : "") + ") select " +
              Key(line, "n") + ", " + Key(k.prefix, "n / " + N(per_bill)) + ", " + Key("ZG", goods_index) +
              ", 3 + n % 3, " + unit_price + (k.balance_price ? ", " + balance_price : std::string()) +
              " from num where n < " + N(kind_lines));
        batch(Numbers(kind_lines) + "insert into dbo." + k.detail + " (" + k.line_id +
              ", ColorID, S1, S2, S3) select " + Key(line, "n") + ", " + Key("ZC", goods_index + " % 20") +
              ", 1, n % 3 + 1, 1 from num where n < " + N(kind_lines));
        // The lines as received, as the server's save leaves them beside its copy.
        if (k.staged_lines != nullptr) {
            batch(std::string("insert into dbo.") + k.staged_lines + " (" + k.staged_line_id + ", " + k.id +
                  ", Goods_No, Quantity, UnitPrice, BalancePrice) select " + k.line_id + ", " + k.id +
                  ", Goods_No, Quantity, " + k.price + ", BalancePrice from dbo." + k.lines + " where " +
                  k.id + " like '" + k.prefix + "%'");
            batch(std::string("insert into dbo.") + k.staged_detail + " (" + k.staged_line_id +
                  ", ColorID, S1, S2, S3) select d." + k.line_id + ", d.ColorID, d.S1, d.S2, d.S3 from dbo." +
                  k.detail + " d join dbo." + k.lines + " l on l." + k.line_id + " = d." + k.line_id +
                  " where l." + k.id + " like '" + k.prefix + "%'");
        }
    }
    // The audited bills' accounting, as the server's audit books it: one row on the bill's customer
    // unless it is a self-run one (which carries no receivable), its goods lines at the kind's price.
    // The warehouses are accounted to no customer. The lines join the rows just written, as the
    // insert gives them back: a join to dbo.Accounting by its module and bill could be planned
    // before the engine has counted the new rows, as a scan of every line per row (minutes at scale).
    for (const AccountedKind& a : kAccounted)
        batch(std::string("create table #accounted (AccountingID uniqueidentifier not null, "
                          "BillID varchar(20) not null)\n"
                          "insert into dbo.Accounting (AccountingID, ModuleID, BillID, AccountingType, "
                          "RegistrationID, PriceType) output inserted.AccountingID, inserted.BillID into "
                          "#accounted select newid(), '") +
              a.module + "', b." + a.id + ", " + std::to_string(a.type) + ", b.Customer_ID, b." +
              a.price_type + " from dbo." + a.head +
              " b join dbo.Customer c on c.Customer_ID = b.Customer_ID where b." + a.id +
              " like 'Z%' and b.Posted = 1 and " + a.which +
              " and isnull(c.Mathod, '') not in (N'自营', N'专柜')\n"
              "insert into dbo.AccountingList (AccountingID, Goods_No, Price, Quantity, Amount) "
              "select a.AccountingID, g.Goods_No, g." +
              a.price + ", g.Quantity, g." + a.price + " * g.Quantity from #accounted a join dbo." + a.lines +
              " g on g." + a.id + " = a.BillID\ndrop table #accounted");
    // Un-audit applications for bills of the kinds of kUnauditKinds in turn, every other one
    // carried out.
    if (kind_bills > 0 && unaudit_applies > 0) {
        const std::string turns = N(static_cast<long>(std::size(kUnauditKinds)));
        std::string kind_name = "case n % " + turns, bill_no = "case n % " + turns;
        for (size_t i = 0; i < std::size(kUnauditKinds); ++i) {
            kind_name += " when " + std::to_string(i) + " then N'" + kUnauditKinds[i].first + "'";
            bill_no += " when " + std::to_string(i) + " then " +
                       Key(kUnauditKinds[i].second, "n / " + turns + " % " + N(kind_bills));
        }
        const std::string applied = "dateadd(dd, -(n / " + turns + "), '20251231')";
        batch(Numbers(unaudit_applies) +
              "insert into dbo.UnPostApply (UnPostApplyID, BillType, BillNo, Remark, UnPostApplyUser, "
              "UnPostApplyDate, UnPostedUser, UnPostedDate) select " +
              Key("ZQ", "n") + ", " + kind_name + " end, " + bill_no +
              " end, 'apply ' + cast(n + 1 as varchar(10)), '" + user + "', " + applied +
              ", case when n % 2 = 1 then '" + user + "' end, case when n % 2 = 1 then " + applied +
              " end from num where n < " + N(unaudit_applies));
    }

    AddRetailBills(s, user, batch);

    // The user: rights on brands 1 to 9 and on every supplier, warehouse and customer, a role
    // holding every goods rule of the lists.
    batch("insert into dbo.[Right] (UserNo, UserName, ShutOut) values ('" + user +
          "', 'scale user', 0)\n"
          "insert into " +
          app + ".ztuser (id, isadmin) values ('" + user +
          "', 0)\n"
          "insert into " +
          app +
          ".perm_role (id, name, state) values ('ZR1', 'scale role', 1)\n"
          "insert into " +
          app + ".ztuser_role (user_id, role_id) values ('" + user +
          "', 'ZR1')\n"
          "insert into dbo.RightSupply (UserNo, Supply_No) values ('" +
          user +
          "', N'全部')\n"
          "insert into dbo.RightWare (UserNo, Warehouse_No) values ('" +
          user +
          "', N'全部')\n"
          "insert into dbo.RightCust (UserNo, Customer_ID) values ('" +
          user + "', N'全部')");
    batch(Numbers(9) + "insert into dbo.RightBrand (UserNo, Brand) select '" + user + "', " + Key("ZB", "n") +
          " from num where n < 9");
    std::string rules;
    for (const char* r :
         {"get", "add", "set", "del", "export", "print", "show_amount", "show_price", "show_purchase_price",
          "show_whole_price", "show_buprice", "show_puprice", "show_qiprice"})
        rules += std::string(rules.empty() ? "" : " union all ") + "select '" + r + "'";
    batch(
        "insert into " + app +
        ".perm_role_detail (role_id, perm_id, rule_id) select 'ZR1', p.id, r.id from "
        "(select 'goods' id union all select 'goods_list' union all select 'sale_outbound') p cross join (" +
        rules + ") r(id)");
    return sql;
}

}  // namespace erpscale
