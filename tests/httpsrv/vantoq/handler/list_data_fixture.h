#pragma once

// The generator's small data set with a few more rows of each dictionary, master record and bill
// kind that it leaves empty or short, so that every list of the main API has rows to page and to
// filter.

#include <string>

#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "scale_data.h"
#include "support/scale_data_fixture.h"

namespace testsupport {

class ListDataTsqlTest : public ScaleDataTsqlTest {
protected:
    /// FillScaleData and the further rows, the dictionaries and master records through their own adds.
    static void FillListData() {
        FillScaleData();
        // Four more rows of each dictionary and master record the generator leaves empty or
        // short, through their own adds.
        LogIn(erpscale::kScaleUser);
        for (const char* add : {"/brand.add",
                                "/warehouse.add",
                                "/company.add",
                                "/shop.add",
                                "/supplier.add",
                                "/supplier_group.add",
                                "/salesman.add",
                                "/pf_salesman.add",
                                "/user.add",
                                "/perm_role.add",
                                "/mode.add",
                                "/region.add",
                                "/customer_sort.add",
                                "/customer_base_category.add",
                                "/customer_base_tag.add",
                                "/balance_account.add",
                                "/fee_item.add",
                                "/freight_mode.add",
                                "/return_mode.add",
                                "/goods_base_authorisation.add",
                                "/goods_base_category.add",
                                "/goods_base_category2.add",
                                "/goods_base_color.add",
                                "/goods_base_execute_standard.add",
                                "/goods_base_fill_material.add",
                                "/goods_base_inside_material.add",
                                "/goods_base_item.add",
                                "/goods_base_made_in.add",
                                "/goods_base_manufacturer.add",
                                "/goods_base_material.add",
                                "/goods_base_newold.add",
                                "/goods_base_property.add",
                                "/goods_base_reserve1.add",
                                "/goods_base_safe_category.add",
                                "/goods_base_season.add",
                                "/goods_base_series.add",
                                "/goods_base_sex.add",
                                "/goods_base_style.add",
                                "/goods_base_unit.add",
                                "/goods_base_xingzhi.add",
                                "/goods_base_year.add"})
            for (const char* key : {"PG1", "PG2", "PG3", "PG4"}) {
                const auto reply = PostRoute(testsupport::AllPostRoutes().at(add),
                                             std::string(R"({"fields":[],"data":{"id":")") + key +
                                                 R"(","code":")" + key + R"(","name":"页)" + key + R"("}})",
                                             "", std::string("/vantoq") + add);
                ASSERT_EQ(reply.errcode(), 0) << add << " " << reply.body;
            }
        // Four rows of each money bill and of the bank accounts.
        Db().Exec(
            "insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Amount, Posted) values "
            "('PM1', 'ZT0000001', '2025-12-01', 10, 1), ('PM2', 'ZT0000001', '2025-12-02', 20, 0), "
            "('PM3', 'ZT0000002', '2025-12-02', 30, 1), ('PM4', 'ZT0000002', '2025-12-03', 40, 0)");
        Db().Exec(
            "insert into dbo.Charges (Charge_No, Customer_ID, Charge_Date, Amount, Posted) values "
            "('CH1', 'ZT0000001', '2025-12-01', 1, 1), ('CH2', 'ZT0000001', '2025-12-02', 2, 0), "
            "('CH3', 'ZT0000002', '2025-12-02', 3, 1), ('CH4', 'ZT0000002', '2025-12-03', 4, 0)");
        Db().Exec(
            "insert into dbo.Payments (Payment_No, Supply_No, Pay_Date, Amount, Posted) values "
            "('PS1', 'PG1', '2025-12-01', 10, 1), ('PS2', 'PG1', '2025-12-02', 20, 0), "
            "('PS3', 'PG2', '2025-12-02', 30, 1), ('PS4', 'PG2', '2025-12-03', 40, 0)");
        Db().Exec(
            "insert into dbo.PayCharge (PayCharge_No, Supply_No, PayCharge_Date, Amount, Posted) values "
            "('PC1', 'PG1', '2025-12-01', 1, 1), ('PC2', 'PG1', '2025-12-02', 2, 0), "
            "('PC3', 'PG2', '2025-12-02', 3, 1), ('PC4', 'PG2', '2025-12-03', 4, 0)");
        Db().Exec(
            "insert into dbo.DictAccounts (Accounts, Bank, AccountsName) values ('A1', N'一行', N'甲'), "
            "('A2', N'二行', N'乙'), ('A3', N'三行', N'丙'), ('A4', N'四行', N'丁')");
        // A wholesale customer's and a supplier's statement of a few rows, the receipts on more days.
        Db().Exec(
            "insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Amount, Posted, Company_ID) "
            "values "
            "('PM5', 'ZT0000004', '2025-12-04', 50, 1, 'PG1'), ('PM6', 'ZT0000004', '2025-12-05', 60, 1, "
            "'PG1'), "
            "('PM7', 'ZT0000004', '2025-12-06', 70, 1, 'PG1')");
        Db().Exec(
            "insert into dbo.Payments (Payment_No, Supply_No, Pay_Date, Amount, Posted) values "
            "('PS5', 'PG1', '2025-12-04', 50, 1), ('PS6', 'PG1', '2025-12-05', 60, 1)");
        // Receipts of the pay way of the first bank account, for the reports with a column per way.
        Db().Exec(
            "update dbo.Payment set Payment = (select min(Payway) from dbo.DictPayway) where Payment_No like "
            "'PM%'");
        // Two receipts from a supplier, for the sell-through report and the stock card.
        Db().Exec(
            "insert into dbo.Pureceipt (PureceiptID, Supply_No, Warehouse_No, Receipt_Date, [Type], Posted) "
            "values "
            "('PR1', 'PG1', 'ZW0000001', '2025-11-01', 1, 1), ('PR2', 'PG1', 'ZW0000001', '2025-11-02', 1, "
            "1)");
        Db().Exec(
            "insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('PR1-1', 'PR1', 'ZG0000001', 5, 40), ('PR1-2', 'PR1', 'ZG0000002', 5, 40), "
            "('PR2-1', 'PR2', 'ZG0000003', 5, 40), ('PR2-2', 'PR2', 'ZG0000004', 5, 40)");
        Db().Exec(
            "insert into dbo.PuReceiptDetail (PuReceiptGoodsID, ColorID, S1, S2) values ('PR1-1', "
            "'ZC0000001', 2, 3), "
            "('PR1-2', 'ZC0000002', 2, 3), ('PR2-1', 'ZC0000003', 2, 3), ('PR2-2', 'ZC0000004', 2, 3)");
        // Four shop purchase receipts and returns.
        Db().Exec(
            "insert into dbo.ShopTin (ShopTinID, TinShop, Supply_No, Tin_Date, [Type], Posted) values "
            "('PT1', 'ZT0000001', 'PG1', '2025-12-01', 3, 1), ('PT2', 'ZT0000002', 'PG1', '2025-12-02', 3, "
            "0), "
            "('PT3', 'ZT0000003', 'PG2', '2025-12-02', 3, 1), ('PT4', 'ZT0000001', 'PG2', '2025-12-03', 3, "
            "0)");
        Db().Exec(
            "insert into dbo.DealeReturn (DealeReturnID, Customer_ID, Supply_No, Return_Date, [Type], "
            "Posted) values "
            "('PN1', 'ZT0000001', 'PG1', '2025-12-01', 2, 1), ('PN2', 'ZT0000002', 'PG1', '2025-12-02', 2, "
            "0), "
            "('PN3', 'ZT0000003', 'PG2', '2025-12-02', 2, 1), ('PN4', 'ZT0000001', 'PG2', '2025-12-03', 2, "
            "0)");
        // The first customer, also a shop, trades one brand: the brand filters, which let a
        // customer without such rows pass, leave it out for another brand.
        Db().Exec("insert into dbo.CustBrand (Customer_ID, Brand) values ('ZT0000001', 'PG1')");
        // The second customer has a salesman: the salesman filter lets customers without one pass.
        Db().Exec("update dbo.Customer set Saleman = 'PG1' where Customer_ID = 'ZT0000002'");
    }
};

}  // namespace testsupport
