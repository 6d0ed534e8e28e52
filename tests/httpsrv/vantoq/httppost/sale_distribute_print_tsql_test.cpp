// The print data of a distribution bill in each layout on the T-SQL engine, over stand-in ERP
// distribution rows.

#include <gtest/gtest.h>

#include <string>

#include "httpsrv/vantoq/httppost/post_sale_distribute.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Prints one distribution bill in the five layouts. The rows are emptied and written anew before a
// test, so the expected texts can be exact.
class SaleDistributePrintTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"DictSize", "Goods", "GoodsColor", "DictColor", "Customer", "Warehouse", "Sorting",
                     "SortingGoods", "SortingDetail", "[Right]"});
        Db().Exec("delete from " + App("ztuser") + "; delete from " + App("sale_distribute"));
        // The stored layout is set to 0 and the printer command is cleared, since a request
        // without a print_type falls back on these settings.
        Db().Exec("update " + App("print_setting") + " set print_type = 0, printer_cmd = '' where id = "
                  "'sale_distribute'");
        // Takes one letter of "SML" for each number: size S goes to column S1, M to S2 and L to
        // S3.
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName,DisplayIndex) values('C3',?,?,?)",
                      std::string(1, "SML"[k - 1]), "S" + std::to_string(k), k);
        Db().Exec("insert into Goods(Goods_No,Goods_Name,Size_Class,UnitPrice) values('A',N'衬衫','C3',100)");
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED')");
        Db().Exec("insert into Customer(Customer_ID,Customer_Na,abbrev) values('C1',N'一号客户',N'一号')");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓')");
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1)");
        // Two lines of A: 2 S at 50, 7 L at 40.
        Db().Exec("insert into Sorting(SortingID,Customer_ID,Warehouse_No,Sorting_Date,Operator) "
                  "values('S1','C1','W1','2030-05-02','U1')");
        // The two lines have the same goods and colour but different prices. They make 9 pieces
        // and 2 x 50 + 7 x 40 = 380.
        Db().Exec("insert into SortingGoods(SortingGoodsID,SortingID,Goods_No,Quantity,UnitPrice) "
                  "values('S100001','S1','A',2,50),('S100002','S1','A',7,40)");
        Db().Exec("insert into SortingDetail(SortingGoodsID,ColorID,Long,S1,S2,S3) "
                  "values('S100001','RED','0',2,0,0),('S100002','RED','0',0,0,7)");
        session_ = LogIn("U1");
    }
    std::string session_;
};

TEST_F(SaleDistributePrintTsql, EachLayout) {
    testsupport::TempFolder folder;
    // Opens a JSON string and leaves it open; each template adds its own part and the closing
    // quote.
    const std::string head =
        R"({"t":"{{.bill_quantity}}|{{.bill_amount}}|{{.bill_unit_amount}}|{{.__detail_length}}|{{.bill_goods_count}})";
    // These three layouts deliver the detail as groups of rows, hence the two nested ranges.
    for (const char* suffix : {"", "-1", "-2"})
        folder.Write(std::string("templates/vantoq/sale_distribute.print_data") + suffix + ".json",
                     head + R"(|{{range .detail}}{{range .}}{{.quantity}}x{{.price}};{{end}}{{end}}"})");
    folder.Write("templates/vantoq/sale_distribute.print_data-3.json",
                 head + R"(|{{range .sizes}}{{range .}}{{.}}{{end}}{{end}}|{{range .detail}}{{.s1}}{{.s3}};{{end}}"})");
    folder.Write("templates/vantoq/sale_distribute.print_data-4.json", head + R"(|{{.group_count}}"})");
    testsupport::ScopedWorkingFolder cwd(folder.path());
    // Gives the rendered text on success and the error message otherwise, so a refusal is compared
    // in the same way as a printout.
    const auto print = [&](const std::string& type) {
        const auto a = Post(SaleDistributePrintData, R"({"id":"S1")" + type + "}", session_);
        return a.errcode() == 0 ? std::string(a.data().at("t").as_string()) : a.errmsg();
    };
    // The stand-in pivot gives every size of the class: 3 per line.
    EXPECT_EQ(print(""), "9|380|900|6|1|2x50;0x50;0x50;0x40;0x40;7x40;");
    // One row for a line now. The goods count is 2 although both lines are of goods A.
    EXPECT_EQ(print(R"(,"print_type":1)"), "9|380|900|2|2|2x50;7x40;");
    // Goods and colour by price; the two prices of A come in no fixed order.
    const std::string by_colour = print(R"(,"print_type":2)");
    EXPECT_TRUE(by_colour == "9|380|900|2|1|2x50;7x40;" || by_colour == "9|380|900|2|1|7x40;2x50;") << by_colour;
    // This layout sets no goods count, and the template engine prints a missing key as "<no
    // value>". The flat rows show s1 and s3: 2 and 0 for the first line, 0 and 7 for the second.
    EXPECT_EQ(print(R"(,"print_type":3)"), "9|380|900|2|<no value>|SML|20;07;");
    EXPECT_EQ(print(R"(,"print_type":4)"), "9|380|900|<no value>|1|1");
    // The label printer command turns layout 4 into a refusal, while the same layout prints
    // without it.
    EXPECT_EQ(print(R"(,"print_type":4,"printer_cmd":"tsc")"), "标签打印机还未适配尺码横排打印");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
