#include "scale_data.h"

#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/sql_script.h"
#include "support/tsql_engine.h"

namespace {

class ScaleDataTsql : public testsupport::TsqlTest {
protected:
    static std::string Count(const std::string& from) {
        return Db().QueryScalar("select count(*) from " + from).value_or("?");
    }
};

// The smallest size, loaded twice (a reload replaces the rows of the first), holds what its
// numbers say and what the server's views and rights read.
TEST_F(ScaleDataTsql, TheTinySizeLoadsTheCountsItNamesAndReloads) {
    const erpscale::ScaleSize size = erpscale::NamedSize("tiny");
    const std::string script = erpscale::ScaleDataSql(size, "vantoq");
    common::dbutil::RunSqlScript(Db(), script);
    common::dbutil::RunSqlScript(Db(), script);

    struct Case {
        const char* from;
        long want;
    };
    const long goods = size.goods;
    for (const Case c :
         {Case{"dbo.Goods", goods}, Case{"dbo.GoodsColor", goods * size.colours_per_goods},
          Case{"dbo.Customer", size.customers}, Case{"dbo.Warehouse", size.warehouses},
          Case{"dbo.Stock", goods * 2}, Case{"dbo.StockDetail", goods * 2 * size.colours_per_goods},
          Case{"dbo.CStock", (goods + 9) / 10}, Case{"dbo.Delivery", size.bill_lines / size.lines_per_bill},
          Case{"dbo.DeliveryGoods", size.bill_lines}, Case{"dbo.DeliveryDetail", size.bill_lines},
          Case{"dbo.DictSize", 22}, Case{"dbo.DictColor", 20}, Case{"vantoq.v_goods", goods},
          Case{"vantoq.v_customer where is_self_shop = 1", size.shops}, Case{"dbo.Supply", size.suppliers},
          Case{"dbo.UnPostApply", size.unaudit_applies},
          Case{"dbo.[Check]",
               (size.retail_lines + size.retail_lines_per_bill - 1) / size.retail_lines_per_bill},
          Case{"dbo.CheckGoods", size.retail_lines}, Case{"dbo.CheckDetail", size.retail_lines},
          Case{"dbo.BuisnessMan", size.shops * 2}, Case{"dbo.CustomerVip", size.shops * 4},
          // The customer returns' lines as received beside the copy, and the audited sales,
          // distributions and returns booked on their wholesale customers.
          Case{"dbo.PuReceiptSSGoods", size.kind_bills * size.lines_per_bill},
          Case{"dbo.PuReceiptSSDetail", size.kind_bills * size.lines_per_bill},
          Case{"dbo.Accounting", size.bill_lines / size.lines_per_bill / 2 + size.kind_bills},
          Case{"dbo.AccountingList", size.bill_lines / 2 + size.kind_bills * size.lines_per_bill}})
        EXPECT_EQ(Count(c.from), std::to_string(c.want)) << c.from;

    // Each further kind: its bills with the party the kind's lists read, half of them audited, and a
    // size cell of a colour of the line's goods on every line.
    struct Kind {
        std::string head;
        std::string party;  // a term over the bill a
        std::string lines;  // the lines l and their join
        std::string cells;  // the size cells d and their join
    };
    const std::string supplier = "a.Supply_No in (select Supply_No from dbo.Supply)";
    const std::string wholesale =
        "a.Customer_ID in (select Customer_ID from dbo.Customer where Mathod = N'批发')";
    const auto shop = [](const std::string& col) {
        return " and a." + col + " in (select id from vantoq.v_customer where is_self_shop = 1)";
    };
    for (const Kind& k : {Kind{"Purchase", supplier, "PurchaseGoods l on l.Purchase_ID = a.Purchase_ID",
                               "PurchaseDetail d on d.PurchaseGoodsID = l.PurchaseGoodsID"},
                          Kind{"Pureceipt", supplier + " and a.[Type] = 1 and a.Warehouse_No is not null",
                               "PureceiptGoods l on l.PureceiptID = a.PureceiptID",
                               "PuReceiptDetail d on d.PuReceiptGoodsID = l.PureceiptGoodsID"},
                          Kind{"PuReturn", supplier + " and a.Warehouse_No is not null",
                               "PuReturnGoods l on l.PuReturnID = a.PuReturnID",
                               "PuReturnDetail d on d.PuReturnGoodsID = l.PuReturnGoodsID"},
                          Kind{"Orders", wholesale, "OrderGoods l on l.OrderID = a.OrderID",
                               "OrderDetail d on d.OrderGoodsID = l.OrderGoodsID"},
                          Kind{"Sorting", wholesale + " and a.Warehouse_No is not null",
                               "SortingGoods l on l.SortingID = a.SortingID",
                               "SortingDetail d on d.SortingGoodsID = l.SortingGoodsID"},
                          Kind{"Pureceipt", wholesale + " and a.[Type] = 3",
                               "PureceiptGoods l on l.PureceiptID = a.PureceiptID",
                               "PuReceiptDetail d on d.PuReceiptGoodsID = l.PureceiptGoodsID"},
                          Kind{"ShopTin", supplier + shop("TinShop") + " and a.[Type] = 3",
                               "ShopTinGoods l on l.ShopTinID = a.ShopTinID",
                               "ShopTinDetail d on d.ShopTinGoodsID = l.ShopTinGoodsID"},
                          Kind{"Dealereturn", supplier + shop("Customer_ID") + " and a.[Type] = 2",
                               "DealereturnGoods l on l.DealereturnID = a.DealereturnID",
                               "DealereturnDetail d on d.DealereturnGoodsID = l.DealereturnGoodsID"}}) {
        SCOPED_TRACE(k.head + " where " + k.party);
        const std::string bills = "dbo." + k.head + " a where " + k.party;
        EXPECT_EQ(Count(bills), std::to_string(size.kind_bills));
        EXPECT_EQ(Count(bills + " and a.Posted = 1"), std::to_string(size.kind_bills / 2));
        EXPECT_EQ(
            Count("dbo." + k.head + " a join dbo." + k.lines + " join dbo." + k.cells +
                  " join dbo.GoodsColor gc on gc.Goods_No = l.Goods_No and gc.ColorID = d.ColorID where " +
                  k.party),
            std::to_string(size.kind_bills * size.lines_per_bill));
    }
    // Every application names a bill of its kind.
    EXPECT_EQ(
        Count("dbo.UnPostApply u join vantoq.unaudit_bill_type t on t.name = u.BillType where exists "
              "(select 1 from dbo.Sorting b where b.SortingID = u.BillNo and t.id = 'sale_distribute') or "
              "exists (select 1 from dbo.Pureceipt b where b.PureceiptID = u.BillNo and b.[Type] = 1 and "
              "t.id = 'purchase_inbound') or exists (select 1 from dbo.PuReturn b where b.PuReturnID = "
              "u.BillNo and t.id = 'purchase_outbound_return') or exists (select 1 from dbo.Pureceipt b "
              "where b.PureceiptID = u.BillNo and b.[Type] = 3 and t.id = 'sale_inbound_return')"),
        std::to_string(size.unaudit_applies));

    // Every line names a goods and a colour of that goods; every stock cell a colour of its goods.
    EXPECT_EQ(Count("dbo.DeliveryGoods g join dbo.DeliveryDetail d on d.DeliveryGoodsID = g.DeliveryGoodsID "
                    "join dbo.GoodsColor c on c.Goods_No = g.Goods_No and c.ColorID = d.ColorID"),
              std::to_string(size.bill_lines));
    EXPECT_EQ(Count("dbo.Stock s join dbo.StockDetail d on d.StockCode = s.StockCode "
                    "join dbo.GoodsColor c on c.Goods_No = s.Goods_No and c.ColorID = d.ColorID"),
              std::to_string(goods * 2 * size.colours_per_goods));
    // Every retail line names a goods and a colour of it, and is sold at one of the bill's shops by
    // its own salesperson; every bill is paid in full (besides the vouchers).
    EXPECT_EQ(Count("dbo.CheckGoods g join dbo.CheckDetail d on d.CheckGoodsID = g.CheckGoodsID "
                    "join dbo.GoodsColor c on c.Goods_No = g.Goods_No and c.ColorID = d.ColorID "
                    "join dbo.[Check] k on k.CheckID = g.CheckID join dbo.BuisnessMan m on m.BuisnessManID = "
                    "g.BusiManID and m.CustomerID = k.Customer_ID"),
              std::to_string(size.retail_lines));
    EXPECT_EQ(
        Count("dbo.[Check] k where (select sum(PayMoney) from dbo.CheckPay p where p.CheckID = k.CheckID "
              "and p.PaymentID <> 'ZP0000003') = (select sum(Quantity * DiscountPrice) from "
              "dbo.CheckGoods g where g.CheckID = k.CheckID)"),
        Count("dbo.[Check]"));
    // Nine goods in ten are of a brand the user may see.
    EXPECT_EQ(
        Count("dbo.Goods g where exists (select 1 from dbo.RightBrand r where r.UserNo = 'ZU1' and r.Brand = "
              "g.brand)"),
        std::to_string(goods * 9 / 10));
    EXPECT_EQ(Count("vantoq.v_user where id = 'ZU1' and state = 1"), "1");
}

}  // namespace
