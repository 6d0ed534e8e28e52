// Sales orders on the T-SQL engine with the stand-in ERP and the installer's objects: the order
// endpoints and the operations on an audited order, through the handler adapter with a real
// session store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/redis.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/vantoq/httppost/order/post_order.h"
#include "httpsrv/vantoq/httppost/order/post_saleorder_op.h"
#include "httpsrv/vantoq/route.h"
#include "support/redis_server.h"
#include "support/tsql_engine.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq::httppost::order {
namespace {

namespace dbutil = ::common::dbutil;
using testing::ElementsAre;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

class OrderTsql : public testsupport::TsqlTest {
protected:
    static void SetUpTestSuite() {
        TsqlTest::SetUpTestSuite();
        redis_ = new testsupport::RedisServer();
    }
    static void TearDownTestSuite() {
        delete redis_;
        redis_ = nullptr;
        TsqlTest::TearDownTestSuite();
    }
    void SetUp() override {
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        redis_->FlushAll();
        Configure([](common::config::Config&) {});
        dbutil::SetDefaultRedisPool(dbutil::RedisPool(redis_->Settings()));
        dbutil::SetErpVersionForTest(std::nullopt);
        Reset();
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }

    template <class F>
    void Configure(F change) {
        common::config::Config c;
        c.httpServer.appid = "shop1";
        c.httpServer.token = "tok123456";
        c.redisDB.server = redis_->Address();
        c.database.schema = Database().options().schema;
        change(c);
        common::config::SetConfigForTest(c);
    }

    // A small ERP: one size class of three sizes, goods A (tag price 100, price type 吊牌价2: 200)
    // and B (50), two colours, a wholesale customer, two shops, a warehouse; U1 an administrator
    // who may see every customer, U2 a user without rights.
    void Reset() {
        for (const char* table :
             {"DictSize", "Goods", "GoodsColor", "DictColor", "Customer", "Warehouse", "Orders", "OrderGoods",
              "OrderDetail", "Sorting", "SortingGoods", "SortingDetail", "Delivery", "DeliveryGoods",
              "DeliveryDetail", "Renotice", "RenoticeGoods", "RenoticeDetail", "PuReceipt", "PuReceiptGoods",
              "PuReceiptDetail", "PuReceiptSSGoods", "PuReceiptSSDetail", "ShopApplyout", "ShopApplyoutGoods",
              "ShopApplyoutDetail", "ShopTout", "ShopToutGoods", "ShopToutDetail", "ShopTin", "ShopTinGoods",
              "ShopTinDetail", "ShopTinSSGoods", "ShopTinSSDetail", "CStock", "CStockDetail", "Stock",
              "StockDetail", "Accounting", "AccountingList", "SysLog", "LogData", "[Right]", "RightCust",
              "ValidateSetting", "options"})
            Db().Exec(std::string("delete from dbo.") + table);
        Db().Exec("delete from vantoq.ztuser");
        Db().Exec("delete from vantoq.rpttable");
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName,DisplayIndex) values('C3',?,?,?)",
                      std::string(1, "SML"[k - 1]), dbutil::SizeField(k), k);
        Db().Exec(
            "insert into Goods(Goods_No,Goods_Name,Size_Class,UnitPrice,DpPrice2) values('A',N'衬衫','C3',100,200),"
            "('B',N'长裤','C3',50,80)");
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红'),('BLU',N'蓝')");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED'),('A','BLU'),('B','RED')");
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,BalancePriceType) values('C1',N'一号客户',N'一号',"
            "null),('S1',N'一店',N'一店',null),('S2',N'二店',N'二店',N'吊牌价2')");
        Db().Exec("insert into Warehouse(Warehouse_No) values('W1')");
        Db().Exec("insert into [Right](UserNo,UserName) values('U1',N'安娜'),('U2',N'鲍勃'),('U3',N'陈')");
        Db().Exec("insert into vantoq.ztuser(id,isadmin,position) values('U1',1,0),('U2',0,0),('U3',0,1)");
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部'),('U3','C1')");
    }

    std::string LogIn(const std::string& user) {
        httpsrv::httputil::SessionRecord rec;
        rec.user_id = user;
        rec.user_code = user;
        rec.session_id = zucommon::util::NewUUID(true);
        httpsrv::httputil::DefaultSessionStore().SaveSession(httpsrv::httputil::kSessionCookie, user, rec);
        return rec.session_id;
    }

    JsonObject Post(ReplyFunc handler, const std::string& body, const std::string& user = "U1") {
        const std::string sid = LogIn(user);
        httpsrv::Context ctx("POST", "/vantoq/test",
                             {{"Content-Type", "application/json"},
                              {"Cookie", std::string(httpsrv::httputil::kSessionCookie) + "=" + sid}},
                             body, "10.1.2.3:5555");
        Serve(ctx, httpsrv::Guard::kSession, "Test", handler);
        return boost::json::parse(ctx.ReplyBody()).as_object();
    }
    static int64_t Code(const JsonObject& reply) { return reply.at("errcode").as_int64(); }
    static std::string Msg(const JsonObject& reply) {
        const auto* m = reply.if_contains("errmsg");
        return m && m->is_string() ? std::string(m->as_string()) : std::string();
    }
    std::string Scalar(const std::string& sql, std::vector<dbutil::Value> args = {}) {
        return Db().QueryScalar(sql, std::move(args)).value_or("<null>");
    }

    // An order of C1: A at 80 (RED S 2, M 3; BLU L 1), A at 90 (RED S 4), B at 0 (RED M 5).
    std::string AddOrder(const std::string& extra_data = "") {
        const auto reply = Post(OrderAdd, R"({"fields":[],"data":{"customer_id":"C1",)" + extra_data + R"("detail":[
            {"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"S","quantity":2},
                                                 {"color_id":"RED","size_id":"M","quantity":3},
                                                 {"color_id":"BLU","size_id":"L","quantity":1}]},
            {"goods_id":"A","price":90,"detail":[{"color_id":"RED","size_id":"S","quantity":4}]},
            {"goods_id":"B","price":0,"detail":[{"color_id":"RED","size_id":"M","quantity":5}]}]}})");
        EXPECT_EQ(Code(reply), 0) << zucommon::util::ToJson(reply);
        return std::string(reply.at("data").at("id").as_string());
    }
    std::string AuditedOrder(const std::string& extra_data = "") {
        const std::string id = AddOrder(extra_data);
        const auto reply = Post(OrderState, R"({"id":")" + id + R"(","state":1})");
        EXPECT_EQ(Code(reply), 0) << zucommon::util::ToJson(reply);
        return id;
    }

    // The open quantities as "goods@price color size=qty" texts, in reply order.
    std::vector<std::string> Open(const std::string& id, const std::string& mode) {
        const auto reply = Post(SaleorderOpGet, R"({"id":")" + id + R"(","opmode":")" + mode + R"("})");
        EXPECT_EQ(Code(reply), 0) << zucommon::util::ToJson(reply);
        std::vector<std::string> out;
        if (Code(reply) != 0) return out;
        for (const auto& g : reply.at("data").at("detail").as_array()) {
            const auto& row = g.as_object();
            for (const auto& c : row.at("detail").as_array()) {
                const auto& cell = c.as_object();
                out.push_back(std::string(row.at("id").as_string()) + "@" +
                              zucommon::util::ToJson(row.at("price")) + " " +
                              std::string(cell.at("color_id").as_string()) + " " +
                              std::string(cell.at("size_id").as_string()) + "=" +
                              zucommon::util::ToJson(cell.at("avlqty")));
            }
        }
        return out;
    }
    JsonObject OpAdd(const std::string& id, const std::string& mode, const std::string& place,
                     const std::string& detail) {
        return Post(SaleorderOpAdd, R"({"order_id":")" + id + R"(","opmode":")" + mode + R"(","io_item_id":")" +
                                        place + R"(","detail":)" + detail + "}");
    }

    static inline testsupport::RedisServer* redis_ = nullptr;
};

constexpr const char* kTwoOfA = R"([{"goods_id":"A","price":80,"color_id":"RED","size_id":"S","qty":1},
                                    {"goods_id":"A","price":80,"color_id":"RED","size_id":"S","qty":1}])";

TEST_F(OrderTsql, AddWithOnlyCustomerAndDetailWritesTheDefaultsAndDiscounts) {
    const auto reply = Post(OrderAdd, R"({"fields":["customer_id","detail"],"data":{"customer_id":"C1",
        "remark":"ignored","order_type":"期货","bill_date":"2020-01-01","detail":[
        {"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"S","quantity":2}]},
        {"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"M","quantity":3}]},
        {"goods_id":"B","price":0,"detail":[{"color_id":"RED","size_id":"L","quantity":1}]}]}})");
    ASSERT_EQ(Code(reply), 0) << zucommon::util::ToJson(reply);
    const std::string id(reply.at("data").at("id").as_string());
    EXPECT_EQ(reply.at("data").at("code").as_string(), id);
    EXPECT_EQ(id.substr(0, 1), "O");
    const auto head = Db().Query(
        "select convert(char(10),Order_Date,120) d, [Type] t, isnull(Remark,'?') r, isnull([Mode],'?') m, "
        "isnull(Saleman,'?') s, Operator o, cast(isnull(Posted,0) as int) p from Orders where OrderID=?",
        id);
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].Text("d"), Scalar("select convert(char(10),getdate(),120)"));
    EXPECT_EQ(head[0].Text("t"), "补货");
    EXPECT_EQ(head[0].Text("r"), "");
    EXPECT_EQ(head[0].Text("m"), "");
    EXPECT_EQ(head[0].Text("s"), "");
    EXPECT_EQ(head[0].Text("o"), "U1");
    EXPECT_EQ(head[0].Text("p"), "0");
    // Two lines of one goods and price become one row; the discount is price / tag price.
    const auto goods = Db().Query(
        "select OrderGoodsID k, Goods_No g, Quantity q, Discount d from OrderGoods where OrderID=? order by 1", id);
    ASSERT_EQ(goods.size(), 2u);
    EXPECT_EQ(goods[0].Text("k"), id + "00001");
    EXPECT_EQ(goods[0].Text("q"), "5");
    EXPECT_EQ(goods[0].Text("d"), "0.8000");
    EXPECT_EQ(goods[1].Text("d"), "0.0000");

    // A customer on a tag-price type: 160 / 200.
    Db().Exec("update Customer set BalancePriceType=N'吊牌价2' where Customer_ID='C1'");
    const auto typed = Post(OrderAdd, R"({"fields":[],"data":{"customer_id":"C1","order_type":"期货","detail":[
        {"goods_id":"A","price":160,"detail":[{"color_id":"RED","size_id":"S","quantity":1}]}]}})");
    ASSERT_EQ(Code(typed), 0);
    const std::string typed_id(typed.at("data").at("id").as_string());
    EXPECT_EQ(Scalar("select Discount from OrderGoods where OrderID=?", {typed_id}), "0.8000");
    EXPECT_EQ(Scalar("select [Type] from Orders where OrderID=?", {typed_id}), "期货");
}

TEST_F(OrderTsql, SaveRefusals) {
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {R"({"fields":[],"data":{"detail":[{"goods_id":"A"}]}})", "客户不能为空"},
        {R"({"fields":[],"data":{"customer_id":"C1","detail":[]}})", "明细不能为空"},
        {R"({"fields":[],"data":{"customer_id":"C1","detail":"x"}})", "明细不能为空"},
        {R"({"fields":[],"data":{"customer_id":"NOPE","detail":[
            {"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"S","quantity":1}]}]}})",
         "客户[NOPE]不存在"},
        {R"({"fields":[],"data":{"customer_id":"C1","detail":[
            {"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"XXL","quantity":1}]}]}})",
         "货品[A]的尺码组没有尺码[XXL]"},
    };
    for (const Case& c : cases) {
        const auto reply = Post(OrderAdd, c.body);
        EXPECT_EQ(Code(reply), 500) << c.body;
        EXPECT_EQ(Msg(reply), c.message) << c.body;
    }
    EXPECT_EQ(Scalar("select count(*) from Orders"), "0");
    EXPECT_EQ(Scalar("select count(*) from OrderGoods"), "0");

    // No chosen key: success without data, nothing written.
    EXPECT_EQ(zucommon::util::ToJson(Post(OrderAdd, R"({"fields":["other"],"data":{"customer_id":"C1"}})")),
              R"({"errcode":0})");
    EXPECT_EQ(Post(OrderAdd, R"({"data":{}})").at("errcode").as_int64(), 400);

    // Required fields: "SaleMan" is enforced, a rule of another spelling or field is not.
    const char* body = R"({"fields":[],"data":{"customer_id":"C1","detail":[
        {"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"S","quantity":1}]}]}})";
    Db().Exec(
        "insert into ValidateSetting(ModuleID,FieldName,IsValidate,Message) values('ReNewOrder','saleman',1,"
        "N'小写'),('ReNewOrder','Customer_ID',1,N'客户')");
    EXPECT_EQ(Code(Post(OrderAdd, body)), 0);
    Db().Exec("delete from ValidateSetting where FieldName='saleman'");
    Db().Exec(
        "insert into ValidateSetting(ModuleID,FieldName,IsValidate,Message) values('ReNewOrder','SaleMan',1,"
        "N'请选择销售员')");
    EXPECT_EQ(Msg(Post(OrderAdd, body)), "请选择销售员");

    // Rights: U2 holds none.
    EXPECT_EQ(Msg(Post(OrderAdd, body, "U2")), "没有新增权限");
}

TEST_F(OrderTsql, SetReplacesTheLinesUntilTheOrderIsAudited) {
    const std::string id = AddOrder(R"("remark":"r1",)");
    const auto set = Post(OrderSet, R"({"id":")" + id + R"(","fields":[],"data":{"customer_id":"C1",
        "detail":[{"goods_id":"B","price":25,"detail":[{"color_id":"RED","size_id":"L","quantity":7}]}]}})");
    ASSERT_EQ(Code(set), 0) << zucommon::util::ToJson(set);
    EXPECT_EQ(set.at("data").at("id").as_string(), id);
    const auto goods = Db().Query("select OrderGoodsID k, Goods_No g, Discount d from OrderGoods where OrderID=?", id);
    ASSERT_EQ(goods.size(), 1u);
    EXPECT_EQ(goods[0].Text("k"), id + "00001");
    EXPECT_EQ(goods[0].Text("d"), "0.5000");
    EXPECT_EQ(Scalar("select count(*) from OrderDetail where OrderGoodsID like ?", {id + "%"}), "1");
    // Every header column is written: the remark not sent is cleared.
    EXPECT_EQ(Scalar("select isnull(Remark,'') + '|' + Modi_Operator from Orders where OrderID=?", {id}), "|U1");

    // An unknown order is refused and gets no lines.
    const auto unknown = Post(OrderSet, R"({"id":"O-NONE","fields":[],"data":{"customer_id":"C1",
        "detail":[{"goods_id":"B","price":25,"detail":[{"color_id":"RED","size_id":"L","quantity":7}]}]}})");
    EXPECT_EQ(Msg(unknown), "单据信息不存在");
    EXPECT_EQ(Scalar("select count(*) from OrderGoods where OrderID='O-NONE'"), "0");

    // Audited: refused before the required-field rules.
    Db().Exec("insert into ValidateSetting(ModuleID,FieldName,IsValidate,Message) values('ReNewOrder','Remark',1,"
              "N'备注必填')");
    ASSERT_EQ(Code(Post(OrderState, R"({"id":")" + id + R"(","state":1})")), 0);
    EXPECT_EQ(Msg(Post(OrderSet, R"({"id":")" + id + R"(","fields":[],"data":{"customer_id":"C1","detail":[
        {"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"S","quantity":1}]}]}})")),
              "订货单已经审核过了，不能重复修改");
}

TEST_F(OrderTsql, GetKeepsEachLinesCellsAndSizes) {
    Configure([](common::config::Config& c) { c.custom.customer_abbrev_as_name = true; });
    const std::string id = AddOrder();
    const auto reply = Post(OrderGet, R"({"id":"  )" + id + R"(  ","extra":{"out_all":true}})");
    ASSERT_EQ(Code(reply), 0) << zucommon::util::ToJson(reply);
    const auto& data = reply.at("data").as_object();
    EXPECT_EQ(data.at("customer_name").as_string(), "一号");
    EXPECT_EQ(data.at("order_type").as_string(), "补货");
    EXPECT_EQ(data.at("size_count").as_int64(), 3);
    EXPECT_EQ(data.at("bill_quantity").as_int64(), 15);
    EXPECT_EQ(data.at("bill_amount").to_number<double>(), 80 * 6 + 90 * 4);
    EXPECT_TRUE(data.at("extra_infos").as_array().empty());
    EXPECT_EQ(zucommon::util::ToJson(data.at("sizes")), R"([{"id":"C3","sizes":["S","M","L"]}])");

    // Two lines of A at other prices: each lists only its own cells.
    const auto& detail = data.at("detail").as_array();
    ASSERT_EQ(detail.size(), 3u);
    std::vector<std::string> cells;
    for (const auto& g : detail) {
        std::string line = std::string(g.at("id").as_string()) + "@" + zucommon::util::ToJson(g.at("price")) + ":";
        for (const auto& c : g.at("detail").as_array())
            if (!c.at("quantity").is_null() && c.at("quantity").as_int64() != 0)
                line += " " + std::string(c.at("color_name").as_string()) + std::string(c.at("size_id").as_string()) +
                        "=" + std::to_string(c.at("quantity").as_int64()) + "#" +
                        std::to_string(c.at("size_ordidx").as_int64());
        cells.push_back(line);
    }
    EXPECT_THAT(cells, ElementsAre("A@80: 红S=2#1 红M=3#2 蓝L=1#3", "A@90: 红S=4#1", "B@0: 红M=5#2"));
    EXPECT_EQ(detail[0].at("name").as_string(), "衬衫");
    EXPECT_EQ(detail[0].at("unit_price").to_number<double>(), 100);

    const auto plain = Post(OrderGet, R"({"id":")" + id + R"("})");
    EXPECT_FALSE(plain.at("data").as_object().contains("bill_quantity"));
    EXPECT_EQ(Msg(Post(OrderGet, R"({"id":"O-NONE"})")), "单据信息不存在");
}

TEST_F(OrderTsql, DeleteAuditAndFinish) {
    const std::string id = AddOrder();
    EXPECT_EQ(Msg(Post(OrderState, R"({"id":")" + id + R"(","state":0})")), "未实现反审核功能");
    EXPECT_EQ(Msg(Post(OrderState, R"({"id":")" + id + R"(","state":2})")), "无效的state参数");
    EXPECT_EQ(Msg(Post(OrderState, R"({"id":"O-NONE","state":1})")), "单据信息不存在");
    EXPECT_EQ(Msg(Post(OrderFinish, R"({"id":")" + id + R"(","finish":true})")), "单据未审核");
    EXPECT_EQ(Msg(Post(OrderFinish, R"({"id":"O-NONE","finish":true})")), "单据信息不存在");

    ASSERT_EQ(Code(Post(OrderState, R"({"id":")" + id + R"(","state":1})")), 0);
    EXPECT_EQ(Scalar("select cast(cast(Posted as int) as varchar(5)) + PostUser from Orders where OrderID=?", {id}), "1U1");
    EXPECT_EQ(Msg(Post(OrderState, R"({"id":")" + id + R"(","state":1})")), "订货单已经审核过了，不能重复审核");
    EXPECT_EQ(Msg(Post(OrderDel, R"({"id":")" + id + R"("})")), "订货单已经审核过了，不能被删除");

    EXPECT_EQ(Code(Post(OrderFinish, R"({"id":")" + id + R"(","finish":true})")), 0);
    EXPECT_EQ(Scalar("select Flag from Orders where OrderID=?", {id}), "1");
    EXPECT_EQ(Code(Post(OrderFinish, R"({"id":")" + id + R"("})")), 0);
    EXPECT_EQ(Scalar("select Flag from Orders where OrderID=?", {id}), "0");

    // Deleting an unaudited order takes its lines with it.
    const std::string other = AddOrder();
    ASSERT_EQ(Code(Post(OrderDel, R"({"id":")" + other + R"("})")), 0);
    EXPECT_EQ(Scalar("select count(*) from Orders where OrderID=?", {other}), "0");
    EXPECT_EQ(Scalar("select count(*) from OrderGoods where OrderID=?", {other}), "0");
    EXPECT_EQ(Scalar("select count(*) from OrderDetail where OrderGoodsID like ?", {other + "%"}), "0");
    EXPECT_EQ(Msg(Post(OrderDel, R"({"id":")" + other + R"("})")), "单据信息不存在");
}

TEST_F(OrderTsql, AuditOnOlderGenerationsKeepsTheDayOnly) {
    dbutil::SetErpVersionForTest("635");
    const std::string id = AuditedOrder();
    EXPECT_EQ(Scalar("select convert(char(8),PostedDate,108) + '|' + convert(char(8),Input_Date,108) from Orders "
                     "where OrderID=?",
                     {id}),
              "00:00:00|00:00:00");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::order
