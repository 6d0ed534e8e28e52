// A supplier from its add to its first shop purchase, through the handlers of both packages on
// the T-SQL engine: posted, listed with its paid money, read, printed; the supplier is then in use.

#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/background.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/basic/post_supplier.h"
#include "httpsrv/vantoq/httppost/post_shop_purchase_inbound.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq {
namespace {

class SupplierShopPurchaseTsql : public testsupport::HandlerTsqlTest {
protected:
    // The base SetUp may skip or fail, and either one only returns from that function, so this
    // override checks for both before it touches the database.
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Background tasks run at once on the calling thread, so their effects are in place when a
        // Post returns and the checks below need no waiting.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        common::dbutil::SetErpVersionForTest("mq");
        // The tables are emptied first so that the sums and single-row reads at the end see this
        // test's rows alone. Right is bracketed because it is a reserved word in T-SQL.
        EmptyTables({"Supply", "RightSupply", "[Right]", "ShopTin", "ShopTinGoods", "ShopTinDetail", "CStock",
                     "CStockDetail", "HCStock", "HPayable", "Payments", "DictSize", "DictColor", "GoodsColor",
                     "Goods", "Customer", "Pureceipt", "BillAttachment"},
                    {"supplier", "shop_purchase_inbound", "ztuser"});
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', N'老板')");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('BOSS', 1)");
        // Goods A below belongs to size class C3, so both sizes in the purchase, M1 and M2, need
        // their row here.
        Db().Exec(
            "insert into DictSize(Size_Class,[size],FieldName) values('C3','M1','S1'),('C3','M2','S2')");
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        // The unit price of 80 differs from the purchase price of 50 on purpose for the check: 5
        // pieces at 80 would leave a debt of 320, not the 170 expected later.
        Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('A',N'衬衫','C3',80)");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED')");
        Db().Exec("insert into Customer(Customer_ID,Customer_Na) values('S1',N'一店')");
        LogIn("BOSS");
    }
    void TearDown() override {
        // Both overrides outlive the fixture object, so they are cleared here or later tests would
        // run with them.
        common::dbutil::SetDbBackgroundForTest({});
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // A missing value becomes the text <null>, so a failed check prints it instead of
    // dereferencing an empty optional.
    static std::string Cell(const std::string& sql) { return Db().QueryScalar(sql).value_or("<null>"); }
};

// From a new supplier to its shop purchase: posted, listed with its paid money, read, printed;
// the supplier is then in use.
TEST_F(SupplierShopPurchaseTsql, ASupplierFromItsAddToItsFirstShopPurchase) {
    // The code is posted as v9, while every later step names the supplier V9.
    const auto supplier =
        Post(httppost::basic::SupplierAdd, R"({"fields":[],"data":{"code":"v9","name":"九号厂","state":1}})");
    ASSERT_EQ(supplier.errcode(), 0) << supplier.body;
    // Two pieces of M1 and three of M2 at 50 make 250; with 80 paid, 170 stays owed.
    const auto saved = Post(
        httppost::ShopPurchaseInboundAdd,
        R"({"fields":[],"data":{"shop_id":"S1","supplier_id":"V9","state":1,)"
        R"("paid_money":80,"balance_account_id":"现金",)" +
            std::string(
                R"("detail":[{"goods_id":"A","price":50,"detail":[{"color_id":"RED","size_id":"M1","quantity":2},{"color_id":"RED","size_id":"M2","quantity":3}]}])") +
            "}}");
    ASSERT_EQ(saved.errcode(), 0) << saved.body;
    // Copied into a string of its own, because the read, the print and the payment check all need
    // the id.
    const std::string id(saved.data().at("id").as_string());
    const auto list = Post(httppost::ShopPurchaseInboundList, R"({"filter":{"supplier_id":"V9"}})");
    ASSERT_EQ(list.errcode(), 0) << list.body;
    // Asserted, not just expected, because the next lines index the first row.
    ASSERT_EQ(list.data().as_array().size(), 1u);
    EXPECT_EQ(list.data().as_array()[0].at("paid_money").to_number<double>(), 80);
    EXPECT_EQ(list.data().as_array()[0].at("supplier_name").as_string(), "九号厂");
    EXPECT_EQ(Post(httppost::ShopPurchaseInboundGet, R"({"id":")" + id + R"("})")
                  .data()
                  .at("paid_money")
                  .to_number<double>(),
              80);
    testsupport::TempFolder folder;
    // The number at the end of the file name matches the print_type of 1 in the request below.
    folder.Write("templates/vantoq/shop_purchase_inbound.print_data-1.json",
                 R"({"debt":{{.bill_debt}},"payable":{{.payable_money}}})");
    // The template path is relative, so the temporary folder has to be the working one while
    // printing. Declared after folder, this is destroyed first, while the folder object still
    // exists.
    testsupport::ScopedWorkingFolder cwd(folder.path());
    EXPECT_EQ(
        zucommon::util::ToJson(
            Post(httppost::ShopPurchaseInboundPrintData, R"({"id":")" + id + R"(","print_type":1})").data()),
        R"({"debt":170,"payable":170})");
    // The purchase now refers to the supplier, so the delete must be refused with exactly this
    // message.
    EXPECT_EQ(Post(httppost::basic::SupplierDel, R"({"id":"V9"})").errmsg(), "供应商已经被使用，不能被删除");
    EXPECT_EQ(Cell("select sum(Quantity) from CStock"), "5");
    // Amount and purchase id are joined into one scalar, which ties the payment to this purchase.
    EXPECT_EQ(Cell("select cast(Amount as varchar)+'|'+ShopTinID from Payments"), "80.00|" + id);
}

}  // namespace
}  // namespace httpsrv::vantoq
