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
          Case{"vantoq.v_customer where is_self_shop = 1", size.shops},
          Case{"dbo.[Check]",
               (size.retail_lines + size.retail_lines_per_bill - 1) / size.retail_lines_per_bill},
          Case{"dbo.CheckGoods", size.retail_lines}, Case{"dbo.CheckDetail", size.retail_lines},
          Case{"dbo.BuisnessMan", size.shops * 2}, Case{"dbo.CustomerVip", size.shops * 4}})
        EXPECT_EQ(Count(c.from), std::to_string(c.want)) << c.from;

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
