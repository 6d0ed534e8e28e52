// What every goods bill kind does alike, as tables over the kinds built so far, on the T-SQL
// engine with the stand-in ERP: an unknown id or one of another kind is not found before any
// closing is looked at, a set keeps what it was not given, and a save that fails halfway
// leaves no rows and a usable pool.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include <string>

#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/post_customer_return_notice.h"
#include "httpsrv/vantoq/httppost/post_sale_distribute.h"
#include "httpsrv/vantoq/httppost/post_sale_inbound_return.h"
#include "httpsrv/vantoq/httppost/post_sale_outbound.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;

struct Kind {
    const char* name;
    ReplyFunc add, set, del, state;
    const char* table;      // header table
    const char* id_column;  // its key
    const char* goods;      // goods table written by every save
    const char* date;       // bill day column
    const char* manual;     // manual number column; "''" when the kind has none
    const char* not_found;  // the kind's not-found text, "%s" standing for the id
    const char* other_id;   // a header row of another kind (or of no bill) in the fixture
};

const Kind kKinds[] = {
    {"sale_outbound", SaleOutboundAdd, SaleOutboundSet, SaleOutboundDel, SaleOutboundState, "Delivery",
     "DeliveryID", "DeliveryGoods", "Delivery_Date", "Manual_ID", "出货单[%s]不存在", "X0001"},
    {"sale_distribute", SaleDistributeAdd, SaleDistributeSet, SaleDistributeDel, SaleDistributeState,
     "Sorting", "SortingID", "SortingGoods", "Sorting_Date", "''", "配货单[%s]不存在", "X0001"},
    {"sale_inbound_return", SaleInboundReturnAdd, SaleInboundReturnSet, SaleInboundReturnDel,
     SaleInboundReturnState, "PuReceipt", "PuReceiptID", "PuReceiptGoods", "Receipt_Date", "Manual_ID",
     "销售退货单不存在", "V0001"},
    {"customer_return_notice", CustomerReturnNoticeAdd, CustomerReturnNoticeSet, CustomerReturnNoticeDel,
     CustomerReturnNoticeState, "Renotice", "RenoticeID", "RenoticeGoods", "Esti_Date", "''",
     "单据信息不存在", "X0001"},
};

std::string Fill(std::string text, const std::string& id) {
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, id);
    return text;
}

constexpr const char* kLines =
    R"("detail":[{"goods_id":"A","price":50,"detail":[{"color_id":"RED","size_id":"M1","quantity":2}]}])";

class BillKindsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("mq");
        for (const char* table : {"DictSize",        "DictColor",        "GoodsColor",
                                  "Goods",           "Customer",         "Warehouse",
                                  "Right",           "Delivery",         "DeliveryGoods",
                                  "DeliveryDetail",  "Sorting",          "SortingGoods",
                                  "SortingDetail",   "Pureceipt",        "PuReceiptGoods",
                                  "PuReceiptDetail", "PuReceiptSSGoods", "PuReceiptSSDetail",
                                  "Renotice",        "RenoticeGoods",    "RenoticeDetail",
                                  "Stock",           "StockDetail",      "CStock",
                                  "CStockDetail",    "Payment",          "Charges",
                                  "SysLog",          "HStock",           "HReceivable",
                                  "channeloptions"})
            Db().Exec(std::string("delete from dbo.[") + table + "]");
        for (const char* table : {"ztuser", "sale_outbound", "sale_distribute", "sale_inbound_return"})
            Db().Exec("delete from " + dbutil::FullTableName(table));
        Db().Exec("update " + dbutil::FullTableName("option_setting") +
                  " set content = '0' where id = 'customer_return_notice_check_return_cycle'");
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('A',N'衬衫','C3',80)");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED')");
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod,BuExchangeCyc) "
            "values('C1',N'一号客户','one',N'批发',30)");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na,Company_ID) values('W1',N'总仓','CO1')");
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1)");
        Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U1',1)");
        // Bills of other kinds in the same header tables: a transfer-out and a purchase receipt.
        Db().Exec(
            "insert into Delivery(DeliveryID,Warehouse_No,Customer_ID,Delivery_Date,[Type]) "
            "values('X0001','W1','C1','2030-05-01',3)");
        Db().Exec(
            "insert into PuReceipt(PuReceiptID,Warehouse_No,Customer_ID,Receipt_Date,[Type]) "
            "values('V0001','W1','C1','2030-05-01',1)");
        LogIn("U1");
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
    static std::string Add(const Kind& k) {
        const auto a =
            Post(k.add, R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1",)"
                        R"("bill_date":"2030-05-02","salesman_id":"S1","remark":"急","manual_code":"M-7",)" +
                            std::string(kLines) + "}}");
        EXPECT_EQ(a.errcode(), 0) << k.name << ": " << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    static std::string Count(const Kind& k) { return Scalar(std::string("select count(*) from ") + k.table); }
};

// The audit of an id that no bill of the kind has answered the receivable closing text with an
// empty date; now it is the kind's not-found text, before any closing, and nothing is written.
TEST_F(BillKindsTsql, UnknownIdsAndIdsOfAnotherKindAreNotFound) {
    for (const Kind& k : kKinds) {
        for (const std::string id : {std::string("ZZ404"), std::string(k.other_id)}) {
            SCOPED_TRACE(std::string(k.name) + " " + id);
            const std::string missing = Fill(k.not_found, id);
            EXPECT_EQ(Post(k.state, R"({"id":")" + id + R"(","state":1})").errmsg(), missing);
            EXPECT_EQ(Post(k.state, R"({"id":")" + id + R"(","state":1,"extra":{"force":true}})").errmsg(),
                      missing);
            EXPECT_EQ(Post(k.del, R"({"id":")" + id + R"("})").errmsg(), missing);
            EXPECT_EQ(Post(k.set, R"({"id":")" + id +
                                      R"(","fields":[],"data":{"warehouse_id":"W1",)"
                                      R"("customer_id":"C1",)" +
                                      std::string(kLines) + "}}")
                          .errmsg(),
                      missing);
        }
    }
    EXPECT_EQ(Scalar("select count(*) from SysLog"), "0");
    EXPECT_EQ(Scalar("select count(*) from Stock"), "0");
    EXPECT_EQ(Scalar("select count(*) from DeliveryGoods"), "0");
    EXPECT_EQ(Scalar("select count(*) from Delivery where isnull(Posted,0)=0 and Remark is null"), "1");
    EXPECT_EQ(Scalar("select count(*) from PuReceipt where isnull(Posted,0)=0 and Remark is null"), "1");
}

// A set with `fields` empty writes only what `data` holds: the remark, salesman, manual number
// and bill day it was not given stay as stored.
TEST_F(BillKindsTsql, ASetKeepsWhatItWasNotGiven) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string id = Add(k);
        ASSERT_FALSE(id.empty());
        const std::string read = std::string("select convert(char(10),") + k.date +
                                 ",120)+'|'+isnull(Remark,'')+'|'+"
                                 "isnull(Saleman,'')+'|'+isnull(" +
                                 k.manual + ",'') from " + k.table + " where " + k.id_column + "='" + id +
                                 "'";
        // Each value in its own column.
        EXPECT_EQ(Scalar(std::string("select rtrim(Warehouse_No)+'|'+rtrim(Customer_ID) from ") + k.table +
                         " where " + k.id_column + "='" + id + "'"),
                  "W1|C1");
        const std::string before = Scalar(read);
        EXPECT_EQ(before.rfind("2030-05-02|急|S1|", 0), 0u) << before;
        const auto set = Post(k.set, R"({"id":")" + id +
                                         R"(","fields":[],"data":{"warehouse_id":"W1",)"
                                         R"("customer_id":"C1",)" +
                                         std::string(kLines) + "}}");
        ASSERT_EQ(set.errcode(), 0) << set.body;
        EXPECT_EQ(Scalar(read), before);
        // A key sent is written, also as empty.
        ASSERT_EQ(Post(k.set, R"({"id":")" + id +
                                  R"(","fields":[],"data":{"warehouse_id":"W1","customer_id":"C1",)"
                                  R"("remark":"",)" +
                                  std::string(kLines) + "}}")
                      .errcode(),
                  0);
        EXPECT_EQ(Scalar(std::string("select isnull(Remark,'') from ") + k.table + " where " + k.id_column +
                         "='" + id + "'"),
                  "");
    }
    // The outbound bill keeps its own row's balance account too.
    Db().Exec("update " + dbutil::FullTableName("sale_outbound") + " set balance_account_id = N'现金'");
    const std::string id = Scalar("select top 1 DeliveryID from Delivery where [Type] in (1,2)");
    ASSERT_EQ(Post(SaleOutboundSet, R"({"id":")" + id +
                                        R"(","fields":[],"data":{"warehouse_id":"W1",)"
                                        R"("customer_id":"C1",)" +
                                        std::string(kLines) + "}}")
                  .errcode(),
              0);
    EXPECT_EQ(Scalar("select balance_account_id from " + dbutil::FullTableName("sale_outbound")), "现金");
}

// A save that fails after its header and some lines are written leaves nothing behind, and the
// next save on the pool goes through.
TEST_F(BillKindsTsql, ASaveThatFailsHalfwayLeavesNoRows) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string headers = Count(k);
        // A goods row the table refuses: the header is written by then.
        Db().Exec(std::string("alter table ") + k.goods +
                  " add constraint ck_test_quantity check (Quantity < 100)");
        const auto failed = Post(k.add, R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1",)"
                                        R"("detail":[{"goods_id":"A","price":50,"detail":[{"color_id":"RED",)"
                                        R"("size_id":"M1","quantity":500}]}]}})");
        Db().Exec(std::string("alter table ") + k.goods + " drop constraint ck_test_quantity");
        EXPECT_NE(failed.errcode(), 0) << failed.body;
        EXPECT_EQ(Count(k), headers);
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k.goods), "0");
        EXPECT_EQ(Scalar("select count(*) from SysLog"), "0");
        EXPECT_FALSE(Add(k).empty());
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k.goods), "1");
        Db().Exec(std::string("delete from ") + k.goods);
        Db().Exec("delete from SysLog");
    }
}

// A text key a save reads is text: a number is its decimal text, and a list or an object, which
// has no text, counts as empty, so that it is saved empty and a required key sent so is refused
// in the kind's own words for a missing value. A NUL in a text is refused before any SQL.
TEST_F(BillKindsTsql, TextKeysWithoutTextCountAsEmpty) {
    const std::map<std::string_view, std::pair<const char*, const char*>> kRequired = {
        {"sale_outbound", {"出货仓库不能为空", "收货客户不能为空"}},
        {"sale_distribute", {"出货仓库不能为空", "收货客户不能为空"}},
        {"sale_inbound_return", {"收货仓库不能为空", "退货客户不能为空"}},
        {"customer_return_notice", {"收货仓库不能为空", "退货客户不能为空"}},
    };
    const auto add = [](const Kind& k, const std::string& members) {
        return Post(k.add,
                    R"({"fields":[],"data":{"bill_date":"2030-05-02",)" + members + "," + kLines + "}}");
    };
    const std::string parties = R"("warehouse_id":"W1","customer_id":"C1")";
    const auto stored = [](const Kind& k, const std::string& id) {
        return Scalar(std::string("select isnull(Remark,'')+'|'+isnull(Saleman,'') from ") + k.table +
                      " where " + k.id_column + "='" + id + "'");
    };
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const auto& [no_warehouse, no_customer] = kRequired.at(k.name);
        for (const std::string value : {"[1]", "{}", R"([])", R"({"a":"急"})"}) {
            const auto saved = add(k, parties + R"(,"remark":)" + value + R"(,"salesman_id":)" + value);
            ASSERT_EQ(saved.errcode(), 0) << value << ": " << saved.body;
            EXPECT_EQ(stored(k, std::string(saved.data().at("id").as_string())), "|") << value;
            const std::string headers = Count(k);
            EXPECT_EQ(add(k, R"("warehouse_id":)" + value + R"(,"customer_id":"C1")").errmsg(), no_warehouse);
            EXPECT_EQ(add(k, R"("warehouse_id":"W1","customer_id":)" + value).errmsg(), no_customer);
            EXPECT_EQ(Count(k), headers);
        }
        const auto numbers = add(k, parties + R"(,"remark":12.5,"salesman_id":7)");
        ASSERT_EQ(numbers.errcode(), 0) << numbers.body;
        EXPECT_EQ(stored(k, std::string(numbers.data().at("id").as_string())), "12.5|7");
        const auto nul = add(k, parties + R"(,"remark":"a\u0000b")");
        EXPECT_EQ(nul.errcode(), 400);
        EXPECT_EQ(nul.errmsg(), "remark不能包含空字符");
    }
}

// A bill list shows one column per pay way, named without the blanks around it: " 现金" and "现金 "
// are one pay way, whose column holds the amounts of both.
TEST_F(BillKindsTsql, PayWayColumnsAreOnePerTrimmedName) {
    const struct {
        const char* kind;
        ReplyFunc list;
        double amount;
    } kLists[] = {
        {"sale_outbound", SaleOutboundList, 15},
        {"sale_distribute", SaleDistributeList, 15},
        {"sale_inbound_return", SaleInboundReturnList, -15},
    };
    for (const auto& l : kLists) {
        SCOPED_TRACE(l.kind);
        const Kind& k = *std::find_if(std::begin(kKinds), std::end(kKinds), [&](const Kind& kind) {
            return std::string_view(kind.name) == l.kind;
        });
        const auto saved = Post(
            k.add, R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","bill_date":"2030-05-02",)"
                   R"("state":1,"pay_datas":[{"id":" 现金","amount":10},{"id":"现金 ","amount":5}],)" +
                       std::string(kLines) + "}}");
        ASSERT_EQ(saved.errcode(), 0) << saved.body;
        const auto list = Post(l.list, R"({"reset":true,"filter":{"date_type":"all"}})");
        ASSERT_EQ(list.errcode(), 0) << list.body;
        ASSERT_EQ(list.data().as_array().size(), 1u) << list.body;
        std::string columns;
        for (const auto& member : list.data().as_array()[0].as_object())
            if (member.key().starts_with("_m_")) columns += std::string(member.key()) + ";";
        EXPECT_EQ(columns, "_m_现金_m_;");
        EXPECT_EQ(list.data().as_array()[0].at("_m_现金_m_").to_number<double>(), l.amount);
        for (const char* table : {"Payment", "Charges", k.table})
            Db().Exec(std::string("delete from ") + table);
    }
}

// Every kind that keeps typed payments reads them alike: an amount that is no money, or a line
// that is no object, refuses the save, audited at save or not, and nothing of the bill or its
// payments stays; a line without an amount (null, an empty text) pays nothing and is left out;
// money read as text still posts.
TEST_F(BillKindsTsql, PayAmountsThatAreNoMoneyRefuseTheSave) {
    const std::pair<const char*, const char*> kRefused[] = {
        {R"([{"id":"现金","amount":1e300}])", "付款方式[现金]的金额无效"},
        {R"([{"id":"现金","amount":"abc"}])", "付款方式[现金]的金额无效"},
        {R"([{"id":"现金","amount":[100]}])", "付款方式[现金]的金额无效"},
        {R"([{"id":"现金","amount":{}}])", "付款方式[现金]的金额无效"},
        {R"([{"id":"现金","amount":true}])", "付款方式[现金]的金额无效"},
        {R"([{"id":"现金","amount":30},1])", "无效的pay_datas参数"},
        {R"([["现金",30]])", "无效的pay_datas参数"},
    };
    for (const Kind& k : kKinds) {
        if (std::string_view(k.name) == "customer_return_notice") continue;  // keeps no payments
        SCOPED_TRACE(k.name);
        const std::string headers = Count(k);
        for (const char* state : {"0", "1"})
            for (const auto& [pay_datas, text] : kRefused) {
                const auto refused = Post(
                    k.add, std::string(R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1",)") +
                               R"("bill_date":"2030-05-02","state":)" + state + R"(,"pay_datas":)" + pay_datas +
                               "," + kLines + "}}");
                EXPECT_EQ(refused.errmsg(), text) << state << " " << pay_datas;
                if (std::string_view(text).starts_with("付款方式")) {
                    EXPECT_EQ(refused.errcode(), 400);
                }
            }
        EXPECT_EQ(Count(k), headers);
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k.goods), "0");
        EXPECT_EQ(Scalar("select count(*) from Payment"), "0");
        const auto saved = Post(
            k.add, R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","bill_date":"2030-05-02",)"
                   R"("state":1,"pay_datas":[{"id":"现金","amount":"30"},{"id":"刷卡","amount":null},)"
                   R"({"id":"微信","amount":""},{"id":"-change-","amount":" "}],)" +
                       std::string(kLines) + "}}");
        ASSERT_EQ(saved.errcode(), 0) << saved.body;
        EXPECT_EQ(Scalar("select count(*) from Payment where Posted=1 and abs(Amount)=30"), "1");
        EXPECT_EQ(Scalar("select count(*) from Payment") + "/" + Scalar("select count(*) from Charges"),
                  "1/0");
        Db().Exec("delete from Payment");
    }
}

// The pay rows of a bill name its customer as the customer has its code, as the bill does,
// whatever text the request gave it (letter case, trailing blanks): written by a save with state
// 1 and by the audit of a saved bill.
TEST_F(BillKindsTsql, ThePayRowsNameTheCustomerFound) {
    int rows = 0, sent_text = 0;
    for (const Kind& k : kKinds) {
        if (std::string_view(k.name) == "customer_return_notice") continue;  // keeps no payments
        for (const char* customer : {"c1", "C1 "})
            for (const char* state : {"1", "0"}) {
                SCOPED_TRACE(std::string(k.name) + " [" + customer + "] state " + state);
                const auto saved = Post(
                    k.add,
                    std::string(R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":")") + customer +
                        R"(","bill_date":"2030-05-02","state":)" + state +
                        R"(,"pay_datas":[{"id":"现金","amount":"30"},{"id":"-express-","amount":"5"}],)" +
                        kLines + "}}");
                ASSERT_EQ(saved.errcode(), 0) << saved.body;
                const std::string id(saved.data().at("id").as_string());
                if (std::string_view(state) == "0") {
                    const auto audited = Post(k.state, R"({"id":")" + id + R"(","state":1})");
                    ASSERT_EQ(audited.errcode(), 0) << audited.body;
                }
                EXPECT_EQ(Scalar(std::string("select Customer_ID from ") + k.table + " where " + k.id_column +
                                 "='" + id + "'"),
                          "C1");
                int written = 0;
                for (const char* table : {"Payment", "Charges"})
                    for (const auto row : Db().Query(
                             std::string("select Customer_ID v from ") + table + " where Remarks like ?",
                             "%" + id + "%")) {
                        ++written;
                        sent_text += row.Text("v") == "C1" ? 0 : 1;
                        EXPECT_EQ(row.Text("v"), "C1") << table;
                    }
                EXPECT_EQ(written, 2);
                rows += written;
            }
    }
    std::cout << "pay rows: " << rows << " rows, " << sent_text << " naming the text sent\n";
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

namespace httpsrv::vantoq::httppost {
namespace {

// Each write of each kind without its right is refused with the right's text and leaves the
// stored bill as it was.
TEST_F(BillKindsTsql, EachOperationNeedsItsRight) {
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',0)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',0)");
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        LogIn("U1");
        const std::string id = Add(k);
        ASSERT_FALSE(id.empty());
        const std::string read =
            std::string(
                "select cast(cast(isnull(Posted,0) as int) as varchar(2))+'|'+isnull(Remark,'') from ") +
            k.table + " where " + k.id_column + "='" + id + "'";
        const std::string headers = Count(k), stored = Scalar(read);
        LogIn("U2");
        struct Case {
            ReplyFunc handler;
            std::string body;
            const char* message;
        };
        const Case cases[] = {
            {k.add,
             R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1",)" + std::string(kLines) + "}}",
             "没有新增权限"},
            {k.set,
             R"({"id":")" + id +
                 R"(","fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","remark":"改",)" +
                 std::string(kLines) + "}}",
             "没有修改权限"},
            {k.del, R"({"id":")" + id + R"("})", "没有删除权限"},
            {k.state, R"({"id":")" + id + R"(","state":1})", "没有审核权限"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.message) << c.body;
        EXPECT_EQ(Count(k), headers);
        EXPECT_EQ(Scalar(read), stored);
    }
    EXPECT_EQ(Scalar("select count(*) from Stock"), "0");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

namespace httpsrv::vantoq::httppost {
namespace {

// The audit of a kind that moves stock and money meets the closings the save met: a stored bill
// dated inside a warehouse stock or receivable closing is not audited.
TEST_F(BillKindsTsql, ClosingsGuardTheAudit) {
    struct Case {
        const Kind& kind;
        const char* closing;
        const char* message;
    };
    const Case cases[] = {
        {kKinds[0], "insert into HStock(Warehouse_No,StockDate) values('W1','2030-05-31')",
         "在2030-05-31存在库存结存，此日期之前的单据不能保存"},
        {kKinds[0], "insert into HReceivable(Customer_ID,SaveDate) values('C1','2030-05-30')",
         "在2030-05-30存在应收款结存，此日期之前的单据不能保存"},
        {kKinds[2], "insert into HStock(Warehouse_No,StockDate) values('W1','2030-05-31')",
         "在2030-05-31存在库存结存，此日期之前的单据不能保存"},
        {kKinds[2], "insert into HReceivable(Customer_ID,SaveDate) values('C1','2030-05-30')",
         "在2030-05-30存在应收款结存，此日期之前的单据不能保存"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + ": " + c.closing);
        const std::string id = Add(c.kind);
        ASSERT_FALSE(id.empty());
        Db().Exec(c.closing);
        EXPECT_EQ(Post(c.kind.state, R"({"id":")" + id + R"(","state":1})").errmsg(), c.message);
        EXPECT_EQ(Scalar(std::string("select cast(isnull(Posted,0) as int) from ") + c.kind.table +
                         " where " + c.kind.id_column + "='" + id + "'"),
                  "0");
        Db().Exec("delete from HStock; delete from HReceivable");
    }
    EXPECT_EQ(Scalar("select count(*) from Stock"), "0");
}

// A bill day written another way is the day it names: inside the customer's receivable closing
// it is refused on add and set as the dashed form is, past it the bill keeps that day; a text
// that names no day is refused before any SQL.
TEST_F(BillKindsTsql, ADayInAnyFormMeetsTheClosingAsTheDayItNames) {
    Db().Exec("insert into HReceivable(Customer_ID,SaveDate) values('C1','2024-05-01')");
    for (const Kind& k : {kKinds[0], kKinds[2]}) {
        SCOPED_TRACE(k.name);
        const std::string id = Add(k);
        ASSERT_FALSE(id.empty());
        const auto body = [&](const std::string& day, bool set) {
            return std::string(R"({)") + (set ? R"("id":")" + id + R"(",)" : "") +
                   R"("fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","bill_date":")" + day +
                   R"(",)" + kLines + "}}";
        };
        const std::string before = Count(k) + Scalar(std::string("select count(*) from ") + k.goods);
        for (const char* day : {"2024/04/01", "20240401", "2024-4-1", "2024/5/1 10:00"}) {
            EXPECT_EQ(Post(k.add, body(day, false)).errmsg(),
                      "在2024-05-01存在应收款结存，此日期之前的单据不能保存")
                << day;
            EXPECT_EQ(Post(k.set, body(day, true)).errmsg(),
                      "在2024-05-01存在应收款结存，此日期之前的单据不能保存")
                << day;
        }
        for (const char* day : {"notadate", "2024-02-30", "2026-13-45"}) {
            const auto a = Post(k.add, body(day, false));
            EXPECT_EQ(a.errcode(), 400) << day << ": " << a.body;
            EXPECT_EQ(a.errmsg(), "无效的日期格式: bill_date") << day;
            EXPECT_EQ(Post(k.set, body(day, true)).errmsg(), "无效的日期格式: bill_date") << day;
        }
        EXPECT_EQ(Count(k) + Scalar(std::string("select count(*) from ") + k.goods), before);
        EXPECT_EQ(Post(k.set, body("2024/6/2", true)).errcode(), 0);
        EXPECT_EQ(Scalar(std::string("select convert(char(10),") + k.date + ",120) from " + k.table +
                         " where " + k.id_column + "='" + id + "'"),
                  "2024-06-02");
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
