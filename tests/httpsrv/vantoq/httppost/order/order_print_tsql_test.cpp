// Sales order print data on the T-SQL engine: an order saved through /order.add, then printed in
// each layout through the "order" print templates, by both route families.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "httpsrv/context.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/vantoq/httppost/order/post_order.h"
#include "httpsrv/vantoq/httppost/order/post_saleorder.h"
#include "httpsrv/vantoq/httppost/order/routes.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::order {
namespace {

using zucommon::util::JsonObject;
using zucommon::util::ToJson;

class OrderPrintTsql : public testsupport::HandlerTsqlTest {
protected:
    // Size classes of 5 and 8 sizes; A (tag price 100, second tag price 200) in the first, B (50,
    // 80) in the second; customer C1 settles at the second tag price.
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"DictSize", "Goods", "GoodsColor", "DictColor", "Customer", "Orders", "OrderGoods",
                     "OrderDetail", "BillPrint", "[Right]", "RightCust"});
        Db().Exec("delete from " + App("ztuser"));
        Db().Exec("update " + App("print_setting") + " set print_type = 0, printer_cmd = '' where id = 'order'");
        const char* five[] = {"XS", "S", "M", "L", "XL"};
        for (int k = 1; k <= 5; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName,DisplayIndex) values('C5',?,?,?)", five[k - 1],
                      "S" + std::to_string(k), k);
        for (int k = 1; k <= 8; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName,DisplayIndex) values('C8',?,?,?)",
                      std::to_string(27 + k), "S" + std::to_string(k), k);
        Db().Exec("insert into Goods(Goods_No,Goods_Name,Size_Class,UnitPrice,DpPrice2) values"
                  "('A',N'衬衫','C5',100,200),('B',N'长裤','C8',50,80)");
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红'),('BLU',N'蓝')");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED'),('A','BLU'),('B','RED'),('B','BLU')");
        Db().Exec("insert into Customer(Customer_ID,Customer_Na,abbrev,BalancePriceType,province) values"
                  "('C1',N'一号客户',N'一号',N'吊牌价2',N'浙江')");
        Db().Exec("insert into [Right](UserNo,UserName) values('U1',N'安娜')");
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1)");
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
        session_ = LogIn("U1");
    }

    // A at 80 (RED XS 2, S 3; BLU M 1), B at 40 (RED 30: 4), B at 45 (BLU 29: 1).
    std::string AddOrder() {
        const auto a = Post(OrderAdd, R"({"fields":[],"data":{"customer_id":"C1","remark":"第一行\n第二行","detail":[
            {"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"XS","quantity":2},
                                                 {"color_id":"RED","size_id":"S","quantity":3},
                                                 {"color_id":"BLU","size_id":"M","quantity":1}]},
            {"goods_id":"B","price":40,"detail":[{"color_id":"RED","size_id":"30","quantity":4}]},
            {"goods_id":"B","price":45,"detail":[{"color_id":"BLU","size_id":"29","quantity":1}]}]}})",
                            session_);
        EXPECT_EQ(a.errcode(), 0) << a.errmsg();
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : "";
    }

    // Templates that write what each layout put into the data object, as one text.
    void WriteTemplates(testsupport::TempFolder& folder) {
        const std::string head =
            R"({"t":"{{.id}}|{{.customer_name}}|{{.customer_province}}|{{.cuser_name}}|{{.remark}}|)"
            R"({{.bill_quantity}}|{{.bill_amount}}|{{.bill_unit_amount}}|{{.__detail_length}}|{{.bill_goods_count}}|)";
        const auto grouped = [](const std::string& row) {
            return "{{range .detail}}[{{range .}}" + row + ";{{end}}]{{end}}\"}";
        };
        const std::string money = ":{{.price}}x{{.quantity}}={{.amount}},{{.unit_price}}x={{.unit_amount}}";
        folder.Write("templates/vantoq/order.print_data.json",
                     head + grouped("{{.id}}/{{.color_id}}/{{.color_name}}/{{.size_name}}" + money));
        folder.Write("templates/vantoq/order.print_data-1.json", head + grouped("{{.id}}" + money));
        folder.Write("templates/vantoq/order.print_data-2.json",
                     head + grouped("{{.id}}/{{.color_id}}/{{.color_name}}" + money));
        folder.Write("templates/vantoq/order.print_data-3.json",
                     head + R"({{.sizes_last_index}}|{{range .sizes}}[{{range .}}{{.}},{{end}}]{{end}}|)"
                            R"({{range .detail}}{{.code}}/{{.color_id}}/{{.s1}}/{{.s3}}/{{.s5}})"
                            R"(:{{.quantity}}={{.amount}},{{.unit_amount}};{{end}}"})");
        folder.Write("templates/vantoq/order.print_data-4.json",
                     head + R"({{.group_count}}|{{.max_size_count}}|)"
                            R"({{range .detail}}{{.sizegroup}}:{{len .detail}};{{end}}"})");
    }
    std::string Print(ReplyFunc handler, const std::string& members) {
        const auto a = Post(handler, "{" + members + "}", session_);
        if (a.errcode() != 0) return a.errmsg();
        return a.data().is_object() && a.data().as_object().contains("t") ? std::string(a.data().at("t").as_string())
                                                                           : ToJson(a.data());
    }

    std::string session_;
};

TEST_F(OrderPrintTsql, EachLayoutOfASavedOrder) {
    const std::string id = AddOrder();
    ASSERT_FALSE(id.empty());
    testsupport::TempFolder folder;
    WriteTemplates(folder);
    testsupport::ScopedWorkingFolder cwd(folder.path());
    const std::string head = id + "|一号客户|浙江|安娜|第一行 第二行|11|685|1600|";
    const std::string id_field = R"("id":")" + id + R"(")";

    // One row per goods line, grouped by goods.
    EXPECT_EQ(Print(OrderPrintData, id_field + R"(,"print_type":1)"),
              head + "3|3|[A:80x6=480,200x=1200;][B:40x4=160,80x=320;B:45x1=45,80x=80;]");
    // Goods and colour, the sizes summed.
    EXPECT_EQ(Print(OrderPrintData, id_field + R"(,"print_type":2)"),
              head + "4|2|[A/BLU/蓝:80x1=80,200x=200;A/RED/红:80x5=400,200x=1000;]"
                     "[B/BLU/蓝:45x1=45,80x=80;B/RED/红:40x4=160,80x=320;]");
    // A column per size; the size lists of both classes are as long as the longest.
    const std::string type3 = Print(OrderPrintData, id_field + R"(,"print_type":3)");
    EXPECT_THAT(type3, testing::StartsWith(head + "4|<no value>|1|[XS,S,M,L,XL,,,,][28,29,30,31,32,33,34,35,]|"));
    for (const char* row : {"A/RED/2/0/0:5=400,1000;", "A/BLU/0/1/0:1=80,200;", "B/RED/0/4/0:4=160,320;",
                            "B/BLU/0/0/0:1=45,80;"})
        EXPECT_THAT(type3, testing::HasSubstr(row));
    // Groups per size class.
    EXPECT_EQ(Print(OrderPrintData, id_field + R"(,"print_type":4)"),
              head + "<no value>|2|2|3|C5:2;C8:2;");

    // Without a print type the setting's (0) gives a row per size cell; the stand-in pivot keeps
    // the empty cells too: 5 sizes for each of A's colours, 8 for each of B's.
    const std::string per_size = Print(OrderPrintData, id_field);
    EXPECT_THAT(per_size, testing::StartsWith(head + "26|2|[A/"));
    EXPECT_THAT(per_size, testing::HasSubstr("A/RED/红/XS:80x2=160,200x=400;"));
    EXPECT_THAT(per_size, testing::HasSubstr("B/RED/红/30:40x4=160,80x=320;"));
    // As they come, in one list: one run of A, one of B.
    folder.Write("templates/vantoq/order.print_data.json",
                 R"({"t":"{{.__detail_length}}|{{.bill_goods_count}}|{{range .detail}}{{.id}}{{end}}"})");
    EXPECT_EQ(Print(OrderPrintData, id_field + R"(,"non_group":true)"),
              "26|2|" + std::string(10, 'A') + std::string(16, 'B'));

    // The second family prints the same, from the same setting and templates.
    for (const char* type :
         {"", R"(,"print_type":1)", R"(,"print_type":2)", R"(,"print_type":3)", R"(,"print_type":4)"})
        EXPECT_EQ(Print(SaleorderPrintData, id_field + type), Print(OrderPrintData, id_field + type)) << type;

    // Printing counts nothing and writes nothing.
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.BillPrint").value_or(""), "0");
}

TEST_F(OrderPrintTsql, RefusalsAndEmptyOrders) {
    const std::string id = AddOrder();
    ASSERT_FALSE(id.empty());
    Db().Exec("insert into dbo.Orders(OrderID,Customer_ID,Order_Date) values('OEMPTY','C1','2030-01-02'),"
              "('OGONE','GONE','2030-01-02')");
    testsupport::TempFolder folder;
    WriteTemplates(folder);
    testsupport::ScopedWorkingFolder cwd(folder.path());
    std::string lower = id;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
        std::string members;
        std::string want;
    } cases[] = {
        // Label printers: refused before the order is read.
        {R"("id":"nothing","print_type":3,"printer_cmd":"tsc")", "标签打印机还未适配尺码横排打印"},
        {R"("id":"nothing","print_type":4,"printer_cmd":"tsc")", "标签打印机还未适配尺码横排打印"},
        {R"("id":"nothing","print_type":2,"printer_cmd":"tsc")", "单据信息不存在"},
        // Only the label printer's own command counts.
        {R"("id":"nothing","print_type":3,"printer_cmd":"TSC")", "单据信息不存在"},
        // The database finds these, but they are not the stored number.
        {R"("id":")" + lower + R"(","print_type":1)", "单据信息不存在"},
        {R"("id":")" + id + R"( ","print_type":1)", "单据信息不存在"},
        {R"("id":"OGONE","print_type":1)", "客户[GONE]不存在"},
        // No lines: totals of 0, the amount as the text "0".
        {R"("id":"OEMPTY","print_type":1)", "OEMPTY|一号客户|浙江|<no value>|<no value>|0|0|0|0|0|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Print(OrderPrintData, c.members), c.want) << c.members;
    // The seeded setting with "tsc" refuses the size-column layouts asked by print type alone.
    Db().Exec("update " + App("print_setting") + " set printer_cmd = 'tsc' where id = 'order'");
    EXPECT_EQ(Print(SaleorderPrintData, R"("id":")" + id + R"(","print_type":3)"),
              "标签打印机还未适配尺码横排打印");
    EXPECT_THAT(Print(SaleorderPrintData, R"("id":")" + id + R"(","print_type":1)"), testing::StartsWith(id + "|"));
}

// The seven bill operations of the second family reach the bodies of the first.
TEST_F(OrderPrintTsql, TheSevenForwardersResolve) {
    const auto route = [](std::string_view path) -> const httpsrv::Handler* {
        for (const auto& r : Routes())
            if (r.path == path) return &r.handler;
        return nullptr;
    };
    const auto call = [&](std::string_view path, const std::string& body) {
        const httpsrv::Handler* h = route(path);
        EXPECT_NE(h, nullptr) << path;
        if (h == nullptr) return JsonObject{};
        httpsrv::Context ctx("POST", "/vantoq" + std::string(path),
                             {{"Content-Type", "application/json"},
                              {"Cookie", std::string(httpsrv::httputil::kSessionCookie) + "=" + session_}},
                             body, "10.1.2.3:5555");
        h->invoke(ctx);
        auto reply = boost::json::parse(ctx.ReplyBody()).as_object();
        EXPECT_EQ(reply.at("errcode").as_int64(), 0) << path << " " << ToJson(reply);
        return reply;
    };
    const std::string detail =
        R"("detail":[{"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"XS","quantity":2}]}])";
    const auto added = call("/saleorder.add", R"({"fields":[],"data":{"customer_id":"C1",)" + detail + "}}");
    ASSERT_TRUE(added.contains("data"));
    const std::string id(added.at("data").at("id").as_string());
    const std::string id_body = R"({"id":")" + id + R"("})";
    call("/saleorder.set", R"({"id":")" + id + R"(","fields":[],"data":{"customer_id":"C1","remark":"改",)" +
                               detail + "}}");
    EXPECT_EQ(call("/saleorder.get", id_body).at("data").at("remark"), "改");
    testsupport::TempFolder folder;
    WriteTemplates(folder);
    testsupport::ScopedWorkingFolder cwd(folder.path());
    EXPECT_THAT(ToJson(call("/saleorder.print_data", R"({"id":")" + id + R"(","print_type":1})").at("data")),
                testing::HasSubstr(id + "|一号客户|浙江|安娜|改|2|160|400|1|1|"));
    call("/saleorder.state", R"({"id":")" + id + R"(","state":1})");
    call("/saleorder.finish", R"({"id":")" + id + R"(","finish":true})");
    EXPECT_EQ(Db().QueryScalar("select cast(Posted as int) * 10 + Flag from dbo.Orders where OrderID = ?", id)
                  .value_or(""),
              "11");
    const auto other = call("/saleorder.add", R"({"fields":[],"data":{"customer_id":"C1",)" + detail + "}}");
    const std::string other_id(other.at("data").at("id").as_string());
    call("/saleorder.del", R"({"id":")" + other_id + R"("})");
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.Orders where OrderID = ?", other_id).value_or(""), "0");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::order
