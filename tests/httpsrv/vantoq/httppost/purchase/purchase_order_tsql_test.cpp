// The purchase order through its handlers on the T-SQL engine with the stand-in ERP: save, read,
// delete, audit, finish and print, the refusals of each as tables, and what stays unwritten.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/post_purchase_inbound.h"
#include "httpsrv/vantoq/httppost/purchase/post_purchase.h"
#include "httpsrv/vantoq/httppost/purchase/post_rpt_purchase_detail.h"
#include "support/bill_run_pages.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::purchase {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Json;

// A on two lines of other prices (its own cells each), B at a tag price of 0.
constexpr const char* kLines =
    R"("detail":[{"goods_id":"A","price":50,"remark":"r1","delivery_date":"2030-06-01","detail":[)"
    R"({"color_id":"RED","size_id":"M1","quantity":2},{"color_id":"RED","size_id":"M2","quantity":3}]},)"
    R"({"goods_id":"A","price":60,"remark":"r2","detail":[{"color_id":"RED","size_id":"M3","quantity":4}]},)"
    R"({"goods_id":"B","price":10,"detail":[{"color_id":"RED","size_id":"M1","quantity":1}]}])";

// Gives each test emptied tables with one supplier, two goods and two users: U1 is an
// administrator, U2 is not. The helpers post as whoever is logged in, which is U1 until a test
// changes it.
class PurchaseOrderTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone. Without
        // this check the inserts below would still run, on a database that may not be there.
        if (IsSkipped() || HasFailure()) return;
        // The version is set through a free function and not held by the fixture, so it would
        // outlast the test if TearDown did not take it back.
        dbutil::SetErpVersionForTest("mq");
        // The first list holds tables named directly in the SQL here, the second those reached
        // through App(). Right stands in brackets because it is a reserved word in T-SQL.
        EmptyTables({"DictSize", "DictColor", "GoodsColor", "Goods", "Supply", "[Right]", "Purchase",
                     "PurchaseGoods", "PurchaseDetail", "BillAttachment", "options"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "print_setting"});
        // Size Mk of class C3 is kept in column Sk, so a quantity entered for M2 is later looked
        // for in PurchaseDetail.S2.
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        // A has a tag price of 200 and B one of 0. The zero is there for the discount, which
        // divides by the tag price and has to cope with B.
        Db().Exec(
            "insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('A',N'衬衫','C3',200),"
            "('B',N'裤子','C3',0)");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED'),('B','RED')");
        Db().Exec("insert into Supply(Supply_No,Supply_Na,Supply_Abv) values('V1',N'一号厂',N'一号')");
        // The administrator mark is set in two places, SuperPower here and isadmin in ztuser
        // below, and the two agree for both users.
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1),('U2','Clerk',0)");
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1),('U2',0)");
        LogIn("U1");
    }
    // GoogleTest runs TearDown after a skipped or failed SetUp too, so the version is reset on
    // those paths as well.
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // An absent value becomes the text (null), so a comparison fails with something readable
    // instead of reading an empty optional.
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
    // The argument is pasted behind "from", so callers may add a where clause to the table name,
    // as the delete test does.
    static std::string Count(const std::string& table) { return Scalar("select count(*) from " + table); }
    // The extra text is spliced in ahead of the detail and has to end with a comma. The start of
    // the result matters to callers: substr(1) drops the brace so that an id can be put in front,
    // and substr(13) drops {"fields":[], so that another fields list can take its place.
    static std::string Body(const std::string& more = "") {
        return std::string(R"({"fields":[],"data":{"supplier_id":"V1","bill_date":"2030-05-02",)") + more +
               kLines + "}}";
    }
    // Uses EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns a string. A failed add gives an empty string, which callers test for
    // before they go on.
    static std::string Add(const std::string& more = "") {
        const auto a = Post(PurchaseAdd, Body(more));
        EXPECT_EQ(a.errcode(), 0) << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    // The extra text follows the id inside the same object, so it has to begin with a comma.
    static std::string Id(const std::string& id, const std::string& more = "") {
        return R"({"id":")" + id + R"(")" + more + "}";
    }
    // Sums up what a refused request must leave alone: the row counts of the three tables and the
    // highest Posted, Flag and Remark. With empty tables it reads 0/0/0/-1/-1/-, and NULL flags
    // also give -1. A changed price or supplier does not show in it, so tests that care about
    // those query them directly.
    static std::string Snapshot() {
        return Count("Purchase") + "/" + Count("PurchaseGoods") + "/" + Count("PurchaseDetail") + "/" +
               Scalar("select isnull(max(cast(Posted as int)),-1) from Purchase") + "/" +
               Scalar("select isnull(max(cast(Flag as int)),-1) from Purchase") + "/" +
               Scalar("select isnull(max(Remark),'-') from Purchase");
    }
};

TEST_F(PurchaseOrderTsql, AnAddStoresTheOrderItsLinesAndDiscounts) {
    const std::string id = Add(R"("remark":"m","manual_code":"H7",)");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(id.find('P'), 0u) << id;
    // In T-SQL joining a NULL to a string gives NULL, so a single missing column would turn the
    // whole text into (null). The two columns that may be NULL or vary with the clock are
    // therefore wrapped: Input_Date becomes yes or no, Posted becomes the word null.
    EXPECT_EQ(
        Scalar("select Supply_No+'|'+convert(char(10),Purch_Date,120)+'|'+Operator+'|'+Remark+'|'+Manual_ID+"
               "'|'+case when Input_Date is null then 'no' else 'yes' end+'|'+isnull(cast(Posted as "
               "varchar),'null') from Purchase"),
        "V1|2030-05-02|U1|m|H7|yes|null");
    // Price 50 and 60 over a tag price of 200; 0 over a tag price of 0. An empty delivery day is today.
    const auto goods = Db().Query(
        "select PurchaseGoodsID k,Goods_No+'|'+cast(Quantity as varchar)+'|'+cast(Discount as varchar)+'|'+"
        "isnull(Explain,'') v,case when "
        "convert(varchar(10),deliver_date,120)=convert(varchar(10),getdate(),120) "
        "then 'today' else convert(varchar(10),deliver_date,120) end d from PurchaseGoods order by "
        "PurchaseGoodsID");
    ASSERT_EQ(goods.size(), 3u);
    // A line's key is the order number followed by a five-digit line number, and ordering by it
    // returns the lines as they were sent.
    EXPECT_EQ(goods[0].Text("k"), id + "00001");
    // Quantity is the sum of the line's cells, 2 + 3 = 5, and the discount is price over tag
    // price, 50 / 200 = 0.2500. The second line gives 60 / 200 = 0.3000.
    EXPECT_EQ(goods[0].Text("v") + "|" + goods[0].Text("d"), "A|5|0.2500|r1|2030-06-01");
    EXPECT_EQ(goods[1].Text("v") + "|" + goods[1].Text("d"), "A|4|0.3000|r2|today");
    // B has no tag price to divide by, and its discount is stored as 0 rather than failing the
    // save.
    EXPECT_EQ(goods[2].Text("v"), "B|1|0.0000|");
    // Reads 2, 3 and 0 from S1, S2 and S3: the cells M1 and M2 of the first line, and nothing from
    // M3, which belongs to the second line of the same goods.
    EXPECT_EQ(Scalar("select cast(S1 as varchar)+cast(S2 as varchar)+cast(S3 as varchar) from PurchaseDetail "
                     "where PurchaseGoodsID='" +
                     id + "00001'"),
              "230");
}

TEST_F(PurchaseOrderTsql, AGetReadsEachLineWithItsOwnCells) {
    const std::string id = Add();
    ASSERT_FALSE(id.empty());
    // The blanks around the number must be stripped by the handler, or the order would not be
    // found.
    const auto get = Post(PurchaseGet, R"({"id":"  )" + id + R"(  "})");
    ASSERT_EQ(get.errcode(), 0) << get.body;
    const auto& bill = get.data().as_object();
    EXPECT_EQ(bill.at("supplier_name"), Json("一号"));
    // Neither audited nor finished yet: the NULL flags come out as null and not as 0.
    EXPECT_TRUE(bill.at("state").is_null());
    EXPECT_TRUE(bill.at("finished").is_null());
    // The totals and extra_infos belong to the out_all form that is requested further down; a
    // plain read leaves the keys out altogether.
    EXPECT_FALSE(bill.contains("bill_quantity"));
    EXPECT_FALSE(bill.contains("extra_infos"));
    const auto& lines = bill.at("detail").as_array();
    ASSERT_EQ(lines.size(), 3u);
    // Lists a line's cells as size=quantity and skips zeros, so sizes the reply lists without a
    // quantity do not disturb the comparison.
    const auto quantities = [](const Json& line) {
        std::string q;
        for (const Json& c : line.at("detail").as_array())
            if (c.at("quantity").as_int64() != 0)
                q += std::string(c.at("size_id").as_string()) + "=" +
                     std::to_string(c.at("quantity").as_int64()) + ";";
        return q;
    };
    // Both lines are of goods A in RED. Cells matched by goods and colour would appear on both
    // lines, so this shows they are matched by line.
    EXPECT_EQ(quantities(lines[0]), "M1=2;M2=3;");
    EXPECT_EQ(quantities(lines[1]), "M3=4;");
    EXPECT_EQ(lines[0].at("remark"), Json("r1"));
    EXPECT_EQ(lines[0].at("delivery_date"), Json("2030-06-01"));
    EXPECT_EQ(zucommon::util::TryCastFloat64(lines[1].at("price")).value_or(-1), 60);

    // With out_all the reply adds the totals: 5 + 4 + 1 = 10 pieces, and 5x50 + 4x60 + 1x10 = 500.
    // Asked for on behalf of an inbound bill, it also blanks the line remarks, so r1 and r2 do not
    // come along.
    const auto all = Post(PurchaseGet, Id(id, R"(,"extra":{"out_all":true,"for":"purchase_inbound"})"));
    ASSERT_EQ(all.errcode(), 0) << all.body;
    EXPECT_EQ(all.data().at("bill_quantity").as_int64(), 10);
    EXPECT_EQ(zucommon::util::TryCastFloat64(all.data().at("bill_amount")).value_or(-1), 500);
    EXPECT_TRUE(all.data().at("extra_infos").as_array().empty());
    for (const Json& line : all.data().at("detail").as_array())
        EXPECT_EQ(line.at("remark"), Json(""));
    EXPECT_EQ(Post(PurchaseGet, Id("P404")).errmsg(), "单据信息不存在");
}

TEST_F(PurchaseOrderTsql, ASetWritesOnlyWhatItTakesAndNeverUnderAMissingNumber) {
    const std::string id = Add(R"("remark":"keep","manual_code":"H1",)");
    ASSERT_FALSE(id.empty());
    // fields without bill_date, remark and manual_code: those stay.
    const auto set =
        Post(PurchaseSet, R"({"id":")" + id +
                              R"(","fields":["supplier_id","detail"],"data":{"supplier_id":"V1",)"
                              R"("bill_date":"2031-01-01","remark":"x",)" +
                              std::string(kLines) + "}}");
    ASSERT_EQ(set.errcode(), 0) << set.body;
    EXPECT_EQ(set.data().at("code"), Json(id));
    // The request did carry 2031-01-01 and the remark x, but fields did not name them, so the
    // stored values stand. The user who saved is noted in Modi_Operator.
    EXPECT_EQ(
        Scalar("select convert(char(10),Purch_Date,120)+'|'+Remark+'|'+Manual_ID+'|'+Modi_Operator from "
               "Purchase"),
        "2030-05-02|keep|H1|U1");
    // Still three and not six: the lines sent replace the old ones instead of being added to them.
    EXPECT_EQ(Count("PurchaseGoods"), "3");
    EXPECT_EQ(Count("PurchaseDetail"), "3");
    // No `fields`: a `data` without remark keeps it; one with it writes it.
    ASSERT_EQ(Post(PurchaseSet, R"({"id":")" + id + R"(",)" + Body().substr(1)).errcode(), 0);
    EXPECT_EQ(Scalar("select Remark from Purchase"), "keep");
    ASSERT_EQ(Post(PurchaseSet, R"({"id":")" + id + R"(",)" + Body(R"("remark":"new",)").substr(1)).errcode(),
              0);
    EXPECT_EQ(Scalar("select Remark from Purchase"), "new");

    // Taken after the successful saves above, so the refusals below are measured against the order
    // as it now stands, with the remark new.
    const std::string before = Snapshot();
    // A null message marks a request that succeeds without doing anything and answers with the
    // bare errcode 0.
    struct Case {
        std::string body;
        const char* message;
    };
    // The third case has a supplier in data but names only detail in fields; the supplier is then
    // not taken and is refused as empty. The last one is complete except that its supplier is
    // unknown, so it gets as far as that lookup.
    const Case cases[] = {
        {R"({"id":"P404",)" + Body().substr(1), "采购单[P404]不存在"},
        {R"({"id":")" + id + R"(","fields":["nothing"],"data":{}})", nullptr},
        {R"({"id":")" + id + R"(","fields":["detail"],)" + Body().substr(13), "供应商不能为空"},
        {R"({"id":")" + id + R"(","fields":[],"data":{"supplier_id":"V1","detail":[]}})", "明细不能为空"},
        {R"({"id":")" + id + R"(","fields":[],"data":{"supplier_id":"V9",)" + std::string(kLines) + "}}",
         "供应商[V9]不存在"},
    };
    for (const Case& c : cases) {
        const auto a = Post(PurchaseSet, c.body);
        if (c.message) {
            EXPECT_EQ(a.errmsg(), c.message) << c.body;
        } else {
            EXPECT_EQ(a.body, R"({"errcode":0})");
        }
    }
    EXPECT_EQ(Snapshot(), before);
    // A set writes lines under the number it is given, so lines written before the order was
    // looked up would be left here without a header.
    EXPECT_EQ(Count("PurchaseGoods where Purchase_ID='P404'"), "0");
    // An add whose fields name unknown keys only writes nothing.
    EXPECT_EQ(Post(PurchaseAdd, R"({"fields":["x"],"data":{"supplier_id":"V1"}})").body, R"({"errcode":0})");
    // An add treats fields as a set does: the supplier in data does not count unless fields names
    // it.
    EXPECT_EQ(Post(PurchaseAdd, R"({"fields":["detail"],)" + Body().substr(13)).errmsg(), "供应商不能为空");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(PurchaseOrderTsql, AuditPostsOnceAndLocksTheOrder) {
    const std::string id = Add();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Post(PurchaseState, Id(id, R"(,"state":0)")).errmsg(), "未实现反审核功能");
    EXPECT_EQ(Post(PurchaseState, Id(id, R"(,"state":2)")).errmsg(), "无效的state参数");
    ASSERT_EQ(Post(PurchaseState, Id(id, R"(,"state":1)")).body, R"({"errcode":0})");
    // The audit records the flag, the user and the time together; the time varies and is reduced
    // to yes or no.
    EXPECT_EQ(Scalar("select cast(Posted as varchar)+'|'+PostUser+'|'+case when PostedDate is null then 'no' "
                     "else 'yes' end from Purchase"),
              "1|U1|yes");
    // Taken after the audit, so it holds Posted 1, and the refused requests below must leave the
    // audited order as it is.
    const std::string before = Snapshot();
    EXPECT_EQ(Post(PurchaseState, Id(id, R"(,"state":1)")).errmsg(), "采购单已经审核过了，不能重复审核");
    EXPECT_EQ(Post(PurchaseSet, R"({"id":")" + id + R"(",)" + Body().substr(1)).errmsg(),
              "采购单已经审核过了，不能重复修改");
    EXPECT_EQ(Post(PurchaseDel, Id(id)).errmsg(), "采购单已经审核过了，不能被删除");
    EXPECT_EQ(Snapshot(), before);
    // Finish and its undo on an audited order; an unknown one is refused.
    ASSERT_EQ(Post(PurchaseFinish, Id(id, R"(,"finish":true)")).body, R"({"errcode":0})");
    // Finishing is still allowed once the order is audited; the audit locks its content and its
    // deletion, not this flag.
    EXPECT_EQ(Post(PurchaseGet, Id(id)).data().at("finished").as_int64(), 1);
    ASSERT_EQ(Post(PurchaseFinish, Id(id, R"(,"finish":false)")).body, R"({"errcode":0})");
    // Undoing a finish stores 0 and does not bring back the NULL of a new order.
    EXPECT_EQ(Scalar("select cast(Flag as varchar) from Purchase"), "0");
    // One body with both a state and a finish flag serves the three handlers, so each of them gets
    // past its own parameters and reaches the lookup of the order.
    for (auto handler : {PurchaseState, PurchaseDel, PurchaseFinish})
        EXPECT_EQ(Post(handler, Id("P404", R"(,"state":1,"finish":true)")).errmsg(), "采购单[P404]不存在");
}

TEST_F(PurchaseOrderTsql, ADeleteTakesLinesAndAttachments) {
    const std::string id = Add();
    // A second order of the same content shows that the delete keeps to its own number; with one
    // order alone, emptied tables would prove nothing about that.
    const std::string other = Add();
    ASSERT_FALSE(other.empty());
    // The type WPurchase together with the order number ties the attachment to the order, and the
    // delete has to find it by these.
    Db().Exec(
        "insert into BillAttachment(BillType,BillID,FileName,FilePath,orderindex) values('WPurchase',?,"
        "'a.png','/f/',1)",
        id);
    ASSERT_EQ(Post(PurchaseDel, Id(id)).body, R"({"errcode":0})");
    EXPECT_EQ(Count("Purchase"), "1");
    EXPECT_EQ(Count("PurchaseGoods where Purchase_ID='" + id + "'"), "0");
    // The size rows are found through the line key, which begins with the order number, so a
    // prefix match covers the rows of the deleted order.
    EXPECT_EQ(Count("PurchaseDetail where PurchaseGoodsID like '" + id + "%'"), "0");
    // The three rows left are the three lines of the other order.
    EXPECT_EQ(Count("PurchaseDetail"), "3");
    EXPECT_EQ(Count("BillAttachment"), "0");
}

// Every operation without its right is refused with its label and writes nothing; the audit's
// state is tested before the right.
// A save that fails after its header and a goods line are written (a size row the table refuses)
// leaves nothing behind, and the next save on the pool goes through.
TEST_F(PurchaseOrderTsql, ASaveThatFailsHalfwayLeavesNoRows) {
    const std::string before = Snapshot();
    // The quantity 500 for M1 goes to column S1, where this check refuses it. By then the header
    // and the goods line have been written, which is the state the rollback has to undo.
    Db().Exec("alter table PurchaseDetail add constraint ck_test_s1 check (S1 < 100)");
    const std::string body = R"({"fields":[],"data":{"supplier_id":"V1","detail":[)"
                             R"({"goods_id":"A","price":5,"detail":[)"
                             R"({"color_id":"RED","size_id":"M1","quantity":500}]}]}})";
    const auto failed = Post(PurchaseAdd, body);
    // Dropped before anything is checked, because the constraint belongs to the table and would go
    // on refusing quantities in later saves.
    Db().Exec("alter table PurchaseDetail drop constraint ck_test_s1");
    EXPECT_NE(failed.errcode(), 0) << failed.body;
    // The tables were empty at the start, so the snapshot must be back at zero counts.
    EXPECT_EQ(Snapshot(), before);
    // Without the refusing table the same save goes through: it failed on the size row alone.
    EXPECT_EQ(Post(PurchaseAdd, body).errcode(), 0);
}

TEST_F(PurchaseOrderTsql, EachOperationNeedsItsRight) {
    const std::string id = Add();
    ASSERT_FALSE(id.empty());
    const std::string before = Snapshot();
    // The order was saved as U1. From here U2 acts, who is no administrator and has been given no
    // rule.
    LogIn("U2");
    struct Case {
        ReplyFunc handler;
        std::string body;
        const char* message;
    };
    // Finishing and undoing it are refused with different labels, so the flag in the body decides
    // which right is asked for. The bodies are otherwise valid, which leaves the right as the
    // reason for refusal.
    const Case cases[] = {
        {PurchaseAdd, Body(), "没有新增权限"},
        {PurchaseSet, R"({"id":")" + id + R"(",)" + Body().substr(1), "没有修改权限"},
        {PurchaseDel, Id(id), "没有删除权限"},
        {PurchaseState, Id(id, R"(,"state":0)"), "未实现反审核功能"},
        {PurchaseState, Id(id, R"(,"state":1)"), "没有审核权限"},
        {PurchaseFinish, Id(id, R"(,"finish":true)"), "没有完成权限"},
        {PurchaseFinish, Id(id, R"(,"finish":false)"), "没有取消完成权限"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.message) << c.body;
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(PurchaseOrderTsql, OnTheFirstGenerationTheNumberTakesTheBillPrefix) {
    dbutil::SetErpVersionForTest("635");
    const std::string first = Add(), second = Add();
    // The prefix is asked of the same helper rather than written out, so the test holds whatever
    // prefix it gives; what is fixed here is the counter of six digits that starts at 1 and goes
    // up by one.
    const std::string pre = dbutil::GetBillPre(Db(), "P");
    EXPECT_EQ(first, pre + "000001");
    EXPECT_EQ(second, pre + "000002");
    // Converting to char(10) in style 120 keeps the day alone. An Input_Date equal to its own day
    // has no time part, and this must hold for both orders.
    EXPECT_EQ(
        Scalar("select count(*) from Purchase where Input_Date=cast(convert(char(10),Input_Date,120) as "
               "datetime)"),
        "2");
}

TEST_F(PurchaseOrderTsql, PrintData) {
    // Inside the raw string \n stays a JSON escape, so the stored remark holds a real line break.
    // Printing turns it into a blank, hence "a b" below.
    const std::string id = Add(R"("remark":"a\nb",)");
    ASSERT_FALSE(id.empty());
    testsupport::TempFolder folder;
    // The text is an unfinished JSON object: the loop closes it after adding the number of detail
    // rows, so one printed string shows the remark, the three totals and the row count.
    const std::string head = R"({"t":"{{.remark}}|{{.bill_quantity}}|{{.bill_amount}}|{{.bill_unit_amount}})";
    for (const char* suffix : {"", "-1", "-2", "-3", "-4"})
        folder.Write(std::string("templates/vantoq/purchase.print_data") + suffix + ".json",
                     head + R"(|{{.__detail_length}}"})");
    // The templates are looked up relative to the working directory. Declared after the folder,
    // this object is destroyed first, so the process has left the folder by the time the folder
    // goes.
    testsupport::ScopedWorkingFolder cwd(folder.path());
    // Gives either the rendered text or the error message, so prints that succeed and prints that
    // are refused are compared in the same way.
    const auto print = [&](const std::string& more) {
        const auto a = Post(PurchasePrintData, R"({"id":")" + id + R"(")" + more + "}");
        return a.errcode() == 0 ? std::string(a.data().at("t").as_string()) : a.errmsg();
    };
    // 2x50+3x50+4x60+1x10 = 500 at the line price, 9x200 at the tag price.
    EXPECT_EQ(print(R"(,"print_type":1)"), "a b|10|500|1800|3");
    // The totals do not depend on the print type, but the number of detail rows does: 3 with type
    // 1, one for each order line, against 9 when no type is given.
    EXPECT_EQ(print(""), "a b|10|500|1800|9");
    // It takes the label command together with type 3 or 4 to be refused; the same command with
    // type 1 prints normally.
    for (const char* type : {"3", "4"})
        EXPECT_EQ(print(std::string(R"(,"printer_cmd":"tsc","print_type":)") + type),
                  "标签打印机还未适配尺码横排打印");
    EXPECT_EQ(print(R"(,"printer_cmd":"tsc","print_type":1)"), "a b|10|500|1800|3");
    EXPECT_EQ(Post(PurchasePrintData, R"({"id":"P404"})").errmsg(), "单据信息不存在");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::purchase

namespace httpsrv::vantoq::httppost::purchase {
namespace {

// Three orders: P1 of V1 audited and finished, P2 of V2 with Posted 0, P3 of V1 with Posted NULL
// and no lines. The admin U1 sees every supplier, U2 (no amount right) only V1, U3 none.
class PurchaseListTsql : public PurchaseOrderTsql {
protected:
    void SetUp() override {
        PurchaseOrderTsql::SetUp();
        // The check is needed again at each level, because the return in the parent's SetUp does
        // not end this one.
        if (IsSkipped() || HasFailure()) return;
        // The parent has already filled Right, so it is emptied before U1 and U2 are inserted anew
        // with FindBillDays; otherwise each would have two rows.
        EmptyTables({"RightSupply", "[Right]"}, {"rpttable"});
        Db().Exec(
            "insert into [Right](UserNo,UserName,SuperPower,FindBillDays) values('U1','Boss',1,0),"
            "('U2','Clerk',0,0),('U3','Nobody',0,0)");
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U3',0)");
        Db().Exec("insert into Supply(Supply_No,Supply_Na,Supply_Abv) values('V2',N'二号厂',N'二号')");
        // The value 全部 opens all suppliers to U1. U2 gets V1 alone, and U3 has no row, which means
        // no supplier at all.
        Db().Exec("insert into RightSupply(UserNo,Supply_No) values('U1',N'全部'),('U2','V1')");
        // The order days do not follow the numbers: newest first gives P2, P3, P1, so a list
        // sorted by number would be noticed. The flags cover Posted 1, 0 and NULL.
        Db().Exec(
            "insert into Purchase(Purchase_ID,Supply_No,Purch_Date,Input_Date,Posted,Flag,Remark) values"
            "('P1','V1','2030-05-01','2030-05-01 08:00',1,1,'a'),"
            "('P2','V2','2030-05-03','2030-05-03 08:00',0,0,'b'),"
            "('P3','V1','2030-05-02','2030-05-02 08:00',null,1,'c')");
        // The amounts are 3x10 + 2x5 = 40 for P1 and 4x20 = 80 for P2. P3 has no lines on purpose,
        // to see that an order without lines is still listed.
        Db().Exec(
            "insert into PurchaseGoods(PurchaseGoodsID,Purchase_ID,Goods_No,Quantity,Price) values"
            "('P100001','P1','A',3,10),('P100002','P1','B',2,5),('P200001','P2','A',4,20)");
    }
    // Keeps the order of the rows, so a comparison checks the sorting as well as which orders are
    // there.
    static std::string Codes(const Answer& a) {
        std::string out;
        for (const Json& row : a.data().as_array())
            out += std::string(row.at("code").as_string()) + ";";
        return out;
    }
    // False for an empty list too, so it tells something only after the rows themselves have been
    // checked.
    static bool HasKey(const Json& rows, std::string_view key) {
        for (const Json& row : rows.as_array())
            if (row.as_object().contains(key)) return true;
        return false;
    }
};

TEST_F(PurchaseListTsql, ListsTheOrdersOfTheSuppliersTheUserMaySee) {
    const auto all = Post(PurchaseList, R"({"limit":2,"filter":{"bill_begin":"2000-01-01"}})");
    ASSERT_EQ(all.errcode(), 0) << all.body;
    EXPECT_EQ(Codes(all), "P2;P3;");
    const auto& extra = all.extra();
    EXPECT_EQ(extra.at("rptcount"), 3);
    EXPECT_EQ(extra.at("showSn"), true);
    EXPECT_EQ(extra.at("allowSorting"), true);
    // The totals cover the whole result and not the page of two: 3 + 2 + 4 = 9 pieces and 40 + 80
    // = 120.
    EXPECT_EQ(extra.at("total").at("quantity"), 9);
    EXPECT_EQ(zucommon::util::TryCastFloat64(extra.at("total").at("amount")).value_or(-1), 120);
    EXPECT_EQ(extra.at("total").at("rptcount"), 3);
    // P3 is stored with Posted NULL and has no lines, yet the list shows 0 for both. It counts as
    // a draft although its Flag is 1, because it is not audited.
    const auto& p3 = all.data().as_array()[1];
    EXPECT_EQ(p3.at("state"), 0);
    EXPECT_EQ(p3.at("quantity"), 0);
    EXPECT_EQ(p3.at("state_code"), Json("draft"));
    // The second page: the rest, without columns.
    const auto next =
        Post(PurchaseList, R"({"limit":2,"offset":2,"rpttag":")" +
                               std::string(extra.at("rpttag").as_string()) + R"(","reset":false})");
    ASSERT_EQ(next.errcode(), 0) << next.body;
    EXPECT_EQ(Codes(next), "P1;");
    // P1 is both audited and finished, which is what finished takes; P3 has the same Flag but
    // lacks the audit.
    EXPECT_EQ(next.data().as_array()[0].at("state_code"), Json("finished"));
    EXPECT_FALSE(next.extra().contains("columns"));

    // State 0 is Posted 0, not NULL; the order by amount, largest first.
    EXPECT_EQ(Codes(Post(PurchaseList, R"({"filter":{"state":0}})")), "P2;");
    // Largest amount first: 80 for P2, 40 for P1 and 0 for P3.
    EXPECT_EQ(Codes(Post(PurchaseList, R"({"orderby":[{"field":"amount","order":-1}],"one_filter":true,)"
                                       R"("extra":{"x":1}})")),
              "P2;P1;P3;");
    EXPECT_EQ(Post(PurchaseList, R"({"filter":{"date_type":"soon"}})").errmsg(), "无效的date_type参数");
    // Without a period the begin is the earliest day, whatever the client sent; the client's end
    // stays, read as a day.
    EXPECT_EQ(Codes(Post(PurchaseList, R"({"filter":{"bill_begin":"2030-05-02","bill_end":"2030/05/02"}})")),
              "P3;P1;");
    EXPECT_EQ(Codes(Post(PurchaseList, R"({"filter":{"date_type":"all","bill_begin":"2099-01-01"}})")),
              "P2;P3;P1;");
    // The text has the form of a date but February has no 30th day, so the value is refused and
    // not moved into March.
    EXPECT_EQ(Post(PurchaseList, R"({"filter":{"bill_end":"2030-02-30"}})").errmsg(),
              "无效的日期格式: bill_end");
    // A goods keeps the orders with a line of it; a goods no order has, none.
    EXPECT_EQ(Codes(Post(PurchaseList, R"({"filter":{"goods_id":"B"}})")), "P1;");
    // A is on a line of P2 and of P1, B of P1 alone; P3 has no line and drops out as soon as goods
    // are filtered.
    EXPECT_EQ(Codes(Post(PurchaseList, R"({"filter":{"goods_code":"A"}})")), "P2;P1;");
    EXPECT_EQ(Codes(Post(PurchaseList, R"({"filter":{"goods_code":"NOPE9"}})")), "");
    // A state that is no number counts as 0: the unaudited orders.
    EXPECT_EQ(Codes(Post(PurchaseList, R"({"filter":{"state":"abc"}})")), "P2;");

    LogIn("U2");
    // The amount is asked for by name and must still be left out of the rows, the totals and the
    // columns. The order P2 is missing because V2 is not among the suppliers of U2.
    const auto own = Post(PurchaseList, R"({"outfields":["code","amount"]})");
    ASSERT_EQ(own.errcode(), 0) << own.body;
    EXPECT_EQ(Codes(own), "P3;P1;");
    EXPECT_FALSE(HasKey(own.data(), "amount"));
    EXPECT_FALSE(own.extra().at("total").as_object().contains("amount"));
    for (const Json& c : own.extra().at("columns").as_array())
        EXPECT_NE(c.at("field"), Json("amount"));

    LogIn("U3");
    // A user without suppliers gets an empty list and no error. With nothing to add up there is no
    // total key either.
    const auto none = Post(PurchaseList, "{}");
    ASSERT_EQ(none.errcode(), 0) << none.body;
    EXPECT_TRUE(none.data().as_array().empty());
    EXPECT_EQ(none.extra().at("rptcount"), 0);
    EXPECT_FALSE(none.extra().contains("total"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::purchase

namespace httpsrv::vantoq::httppost::purchase {
namespace {

using zucommon::util::JsonObject;

// The second-generation list over orders whose receipts and returns are audited or not.
class PurchaseV2Tsql : public PurchaseListTsql {
protected:
    void SetUp() override {
        PurchaseListTsql::SetUp();
        if (IsSkipped() || HasFailure()) return;
        // Purchase and its lines are not in this list, because the three orders inserted by the
        // parent are the ones the receipts refer to.
        EmptyTables({"PuReceipt", "PuReceiptGoods", "PuReceiptDetail", "PuReturn", "PuReturnGoods",
                     "Warehouse", "Stock", "StockDetail", "HStock", "HPayable", "Payments"},
                    {"purchase_inbound"});
        // P1 ordered 5: received 10 and 5 (audited), 7 (not audited); returned 3 (audited), 1 (not).
        Db().Exec(
            "insert into PuReceipt(PuReceiptID,Purchase_ID,[Type],Posted,Supply_No) values"
            "('U1','P1',1,1,'V1'),('U2','P1',1,1,'V1'),('U3','P1',1,0,'V1')");
        // These receipt numbers look like the user names but have nothing to do with them. U1 and
        // U2 are audited and bring 10 + 5 = 15; the 7 of U3 must not be counted.
        Db().Exec(
            "insert into PuReceiptGoods(PuReceiptGoodsID,PuReceiptID,Goods_No,Quantity) values"
            "('U100001','U1','A',10),('U200001','U2','A',5),('U300001','U3','A',7)");
        Db().Exec(
            "insert into PuReturn(PuReturnID,Purchase_ID,Posted,Supply_No) values('Q1','P1',1,'V1'),"
            "('Q2','P1',0,'V1')");
        Db().Exec(
            "insert into PuReturnGoods(PuReturnGoodsID,PuReturnID,Goods_No,Quantity) values"
            "('Q100001','Q1','A',3),('Q200001','Q2','A',1)");
    }
    // The result points into the answer, so the answer has to outlive it and must not be a
    // temporary. A missing row is reported and an empty object handed back, on which a following
    // at() throws.
    static const JsonObject& Row(const Answer& a, std::string_view code) {
        static const JsonObject none;
        for (const Json& row : a.data().as_array())
            if (row.at("id") == Json(code)) return row.as_object();
        ADD_FAILURE() << "no row " << code << " in " << a.body;
        return none;
    }
    // Joins the column fields in the order of the reply, with a comma after the last one too, so a
    // test fixes both the choice and the sequence.
    static std::string Fields(const Json& columns) {
        std::string out;
        for (const Json& c : columns.as_array())
            out += std::string(c.at("field").as_string()) + ",";
        return out;
    }
};

TEST_F(PurchaseV2Tsql, ReceivedReturnedAndOwedFromAuditedBills) {
    // State -1 does not narrow the list: all three orders come back, audited or not.
    const auto a = Post(PurchaseV2List, R"({"filter":{"state":-1}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const auto& p1 = Row(a, "P1");
    EXPECT_EQ(p1.at("quantity"), 5);
    EXPECT_EQ(p1.at("received_qty"), 15);
    EXPECT_EQ(p1.at("returned_qty"), 3);
    // Ordered less received plus returned: 5 - 15 + 3 = -7. More came in than was ordered, and the
    // figure goes below zero instead of stopping there.
    EXPECT_EQ(p1.at("receivable_qty"), -7);
    // An order without a receipt shows 0 and not null.
    EXPECT_EQ(Row(a, "P3").at("received_qty"), 0);
    const auto& extra = a.extra();
    EXPECT_EQ(extra.at("rptcount"), 3);
    EXPECT_EQ(extra.at("fixedLeftColumns"), 2);
    EXPECT_EQ(extra.at("fixedLeftColumnsSm"), 1);
    EXPECT_EQ(extra.at("allowSorting"), false);
    EXPECT_EQ(extra.at("total").at("received_qty"), 15);
    EXPECT_EQ(extra.at("total").at("rptcount"), 3);
    // A first page that is also the last takes its table with it.
    EXPECT_EQ(Scalar("select count(*) from sys.tables t join sys.schemas s on s.schema_id=t.schema_id where "
                     "s.name='kxrpt' and t.name='r" +
                     std::string(extra.at("rpttag").as_string()) + "'"),
              "0");

    // The owed count alone brings what it is made of; the rows keep their number and states.
    const auto owed = Post(PurchaseV2List, R"({"extra":{"outitems":["receivable_qty"]}})");
    ASSERT_EQ(owed.errcode(), 0) << owed.body;
    // The owed figure comes first because it was asked for, and the two it is worked out from are
    // added behind it.
    EXPECT_EQ(Fields(owed.extra().at("columns")), "receivable_qty,received_qty,returned_qty,");
    const auto& row = Row(owed, "P1");
    EXPECT_EQ(row.at("receivable_qty"), -7);
    EXPECT_EQ(row.at("returned_qty"), 3);
    // These keys stay in the rows although they were not chosen as columns; the delete condition
    // of the row actions, for one, refers to state.
    for (const char* key : {"code", "state", "finish_state"})
        EXPECT_TRUE(row.contains(key)) << key;
    EXPECT_FALSE(row.contains("amount"));
    EXPECT_EQ(owed.extra().at("total").at("returned_qty"), 3);
}

// The amount right cuts the column from the rows, the totals, the chooser and the card.
TEST_F(PurchaseV2Tsql, WithoutTheAmountRightNoAmountAnywhere) {
    LogIn("U2");
    const auto a = Post(PurchaseV2List, R"({"extra":{"outitems":["code","amount","quantity"]}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The columns keep the order in which they were asked for, with amount taken out from between
    // the other two.
    EXPECT_EQ(Fields(a.extra().at("columns")), "code,quantity,");
    EXPECT_FALSE(Row(a, "P1").contains("amount"));
    EXPECT_FALSE(a.extra().at("total").as_object().contains("amount"));
    // The quotes around amount limit the search to that exact name, so a longer name that contains
    // it would not count.
    const auto out = Post(PurchaseV2Output, "");
    ASSERT_EQ(out.errcode(), 0) << out.body;
    EXPECT_THAT(out.body, ::testing::Not(::testing::HasSubstr(R"("amount")")));
    // No delete right: no delete actions.
    const auto ui = Post(PurchaseUIV2Get, "");
    ASSERT_EQ(ui.errcode(), 0) << ui.body;
    EXPECT_TRUE(ui.data().at("endSlidables").is_null());
    EXPECT_TRUE(ui.data().at("columnActions").is_null());

    LogIn("U3");
    const auto none = Post(PurchaseV2List, "{}");
    ASSERT_EQ(none.errcode(), 0) << none.body;
    EXPECT_EQ(none.extra().at("rptcount"), 0);
    EXPECT_FALSE(none.extra().contains("total"));
}

TEST_F(PurchaseV2Tsql, FilterFormAndRowUi) {
    const auto form = Post(PurchaseFilterV2Get, "");
    ASSERT_EQ(form.errcode(), 0) << form.body;
    EXPECT_THAT(form.body, ::testing::HasSubstr(R"("id":"suppliers")"));
    EXPECT_THAT(form.body, ::testing::HasSubstr(R"("label":"审核状态")"));
    const auto ui = Post(PurchaseUIV2Get, "");
    ASSERT_EQ(ui.errcode(), 0) << ui.body;
    // Compared as complete JSON text, so an additional action or a lost condition fails as well.
    // The condition ties the delete to rows with state 0.
    EXPECT_EQ(zucommon::util::ToJson(ui.data().at("endSlidables")),
              R"([{"label":"删除","type":"delete","condition":{"state":0}}])");
    EXPECT_EQ(zucommon::util::TryCastFloat64(ui.data().at("columnActionsWidth")).value_or(0), 60);
    EXPECT_EQ(ui.data().at("replaceWhenDetailBack"), false);
    EXPECT_THAT(std::string(ui.data().at("footerWidget").as_string()), ::testing::HasSubstr("记录数:"));
    EXPECT_EQ(Post(PurchaseDetailUIV2Get, "").body, R"({"data":null,"errcode":0})");
}

// Each filter narrows the list by its own column, over the three orders of the set-up with entry
// days ten days before their order days (P1 04-21/05-01, P2 04-23/05-03, P3 04-22/05-02), P1
// audited on 05-04 with manual number H1: a value that matches and one that matches none. The
// supplier and the brand, which the list does not offer, through the procedure itself.
TEST_F(PurchaseV2Tsql, EachFilterNarrowsItsList) {
    // Moves the entry days away from the order days. If a filter on one were applied to the other,
    // the rows would come out differently instead of matching by chance.
    Db().Exec("update Purchase set Input_Date = dateadd(day, -10, Input_Date)");
    Db().Exec(
        "update Purchase set Manual_ID = 'H1', PostedDate = '2030-05-04 09:00' where Purchase_ID = 'P1'");
    // The filter is the inside of a JSON object without its braces, which the loop adds around it.
    struct Case {
        const char* filter;
        const char* codes;
    };
    // The end days include the whole day: P3 was entered on 04-22 at 08:00 and is kept by
    // created_end 2030-04-22, as P1, audited at 09:00, is by audited_end 2030-05-04. Where two
    // orders match they are expected in ascending number, unlike in the first list, which goes by
    // day.
    const Case cases[] = {
        {R"("keywords":"二号")", "P2;"},
        {R"("keywords":"九号")", ""},
        {R"("code":"P3")", "P3;"},
        {R"("code":"P9")", ""},
        {R"("manual_code":"H1")", "P1;"},
        {R"("manual_code":"H9")", ""},
        {R"("state":1)", "P1;"},
        {R"("state":0)", "P2;"},
        {R"("finish_state":1)", "P1;P3;"},
        {R"("finish_state":0)", "P2;"},
        {R"("created_begin":"2030-04-22")", "P2;P3;"},
        {R"("created_begin":"2030-04-24")", ""},
        {R"("created_end":"2030-04-22")", "P1;P3;"},
        {R"("created_end":"2030-04-20")", ""},
        {R"("bill_begin":"2030-05-03")", "P2;"},
        {R"("bill_begin":"2030-05-04")", ""},
        {R"("bill_end":"2030-05-01")", "P1;"},
        {R"("bill_end":"2030-04-30")", ""},
        {R"("audited_begin":"2030-05-04")", "P1;"},
        {R"("audited_begin":"2030-05-05")", ""},
        {R"("audited_end":"2030-05-04")", "P1;"},
        {R"("audited_end":"2030-05-03")", ""},
        {R"("suppliers":["V2"])", "P2;"},
        {R"("suppliers":["V9"])", ""},
        {R"("goodses":["B"])", "P1;"},
        {R"("goodses":["C"])", ""},
    };
    for (const Case& c : cases) {
        const auto reply = Post(PurchaseV2List, std::string(R"({"limit":-1,"filter":{)") + c.filter + "}}");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        EXPECT_EQ(Codes(reply), c.codes) << c.filter;
    }

    // Only B gets the brand, and B is ordered in P1 alone, so the brand filter has a single right
    // answer.
    Db().Exec("update Goods set Brand = 'BR' where Goods_No = 'B'");
    // Calls the procedure without the handler. The filter text is pasted in as a further
    // parameter, so it has to be in the form @name = value.
    const auto codes = [](const std::string& filter) {
        std::string out;
        for (const auto& row : Db().Query("exec " + App("p_purchase_v2_list") +
                                          " @userid = 'U1', @rpttag = 'v2filters', @limit = -1, " + filter))
            out += row.Text("code") + ";";
        return out;
    };
    EXPECT_EQ(codes("@supplier_id = 'V2'"), "P2;");
    EXPECT_EQ(codes("@supplier_id = 'V9'"), "");
    EXPECT_EQ(codes("@brand_id = 'BR'"), "P1;");
    EXPECT_EQ(codes("@brand_id = 'XX'"), "");
}

// Order, audit, a receipt of it audited at its save, then the list shows what was received.
TEST_F(PurchaseV2Tsql, AnOrderReceivedThroughTheReceiptHandler) {
    Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓')");
    const std::string id = Add();
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(Post(PurchaseState, Id(id, R"(,"state":1)")).errcode(), 0);
    // State 1 in the body audits the receipt while it is saved, and purchase_id links it to the
    // order. Both are needed for the 4 pieces to count as received.
    const auto receipt = Post(httppost::PurchaseInboundAdd,
                              R"({"fields":[],"data":{"warehouse_id":"W1","supplier_id":"V1","state":1,)"
                              R"("bill_date":"2030-05-04","purchase_id":")" +
                                  id +
                                  R"(","detail":[{"goods_id":"A","price":50,"detail":[)"
                                  R"({"color_id":"RED","size_id":"M1","quantity":4}]}]}})");
    ASSERT_EQ(receipt.errcode(), 0) << receipt.body;
    const auto a = Post(PurchaseV2List, R"({"filter":{"code":")" + id + R"("}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    ASSERT_EQ(a.data().as_array().size(), 1u);
    const auto& row = Row(a, id);
    EXPECT_EQ(row.at("quantity"), 10);
    EXPECT_EQ(row.at("received_qty"), 4);
    // The order has 10 pieces on its lines and 4 of them came in, so 10 - 4 = 6 are still owed.
    EXPECT_EQ(row.at("receivable_qty"), 6);
    EXPECT_EQ(row.at("state"), 1);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::purchase

namespace httpsrv::vantoq::httppost::purchase {
namespace {

// The order-line report over one saved order (A: 2+3 at 50, 4 at 60; B: 1 at 10).
class PurchaseLineReportTsql : public PurchaseListTsql {
protected:
    void SetUp() override {
        PurchaseListTsql::SetUp();
        if (IsSkipped() || HasFailure()) return;
        // Removes the three orders of the parent so that the saved one is the only order in the
        // report and the sums can be worked out from its lines.
        EmptyTables({"RightBrand", "Purchase", "PurchaseGoods", "PurchaseDetail"}, {});
        Db().Exec("update Goods set Brand='BR'");
        // The report also goes by brand. Both goods carry BR, so U1 with 全部 and U2 with BR see the
        // same lines until a test changes a brand.
        Db().Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部'),('U2','BR')");
        Db().Exec("insert into " + App("perm_role") + "(id,name,state) values('R1','r',1)");
        // U2 gets its rules through the role R1, which starts without any; Grant adds them one at
        // a time.
        Db().Exec("insert into " + App("ztuser_role") + "(user_id,role_id) values('U2','R1')");
        // Saved through the handler as U1, who was logged in by the base SetUp. If the add fails,
        // it is reported there and the number stays empty.
        order_ = Add();
    }
    // Adds a rule to the role and not to the user, and for the order report alone. Rules pile up
    // until a test deletes them.
    static void Grant(const std::string& rule) {
        Db().Exec("insert into " + App("perm_role_detail") +
                      "(role_id,perm_id,rule_id) values('R1','rpt_purchase_order',?)",
                  rule);
    }
    static std::string Fields(const Json& columns) {
        std::string out;
        for (const Json& c : columns.as_array())
            out += std::string(c.at("field").as_string()) + ",";
        return out;
    }
    std::string order_;
};

TEST_F(PurchaseLineReportTsql, SumsOverTheChosenColumns) {
    const auto by_goods = Post(RptPurchaseOrderList,
                               R"({"extra":{"outitems":["goods_code","quantity","amount","unit_amount"]}})");
    ASSERT_EQ(by_goods.errcode(), 0) << by_goods.body;
    std::string rows;
    for (const Json& row : by_goods.data().as_array())
        rows += std::string(row.at("goods_code").as_string()) + "=" +
                std::to_string(row.at("quantity").as_int64()) + ";";
    // The two lines of A fall into one row, 5 + 4 = 9, because neither the price nor the size was
    // asked for.
    EXPECT_EQ(rows, "A=9;B=1;");
    EXPECT_EQ(by_goods.extra().at("total").at("quantity"), 10);
    EXPECT_EQ(zucommon::util::TryCastFloat64(by_goods.extra().at("total").at("amount")).value_or(-1), 500);
    // Unit_amount counts the pieces at the tag price: 9x200 for A and 1x0 for B make 1800, while
    // amount uses the line prices.
    EXPECT_EQ(zucommon::util::TryCastFloat64(by_goods.extra().at("total").at("unit_amount")).value_or(-1),
              1800);
    // Two prices of one goods: two rows while the price is chosen.
    const auto by_price =
        Post(RptPurchaseOrderList, R"({"extra":{"outitems":["goods_code","price","quantity"]}})");
    ASSERT_EQ(by_price.errcode(), 0) << by_price.body;
    // The price now splits A into a row at 50 and one at 60; with B at 10 that makes three.
    EXPECT_EQ(by_price.data().as_array().size(), 3u);
    // Only the figures: one row of grand totals.
    const auto grand = Post(RptPurchaseOrderList, R"({"extra":{"outitems":["quantity"]}})");
    ASSERT_EQ(grand.data().as_array().size(), 1u) << grand.body;
    EXPECT_EQ(grand.data().as_array()[0].at("quantity"), 10);
    // Audited orders only: none yet.
    const auto audited = Post(RptPurchaseOrderList, R"({"filter":{"state":1}})");
    ASSERT_EQ(audited.errcode(), 0) << audited.body;
    EXPECT_EQ(audited.extra().at("rptcount"), 0);
    EXPECT_FALSE(audited.extra().contains("total"));
    // Only the figures without lines: no row either, not one of nulls.
    const auto none = Post(RptPurchaseOrderList, R"({"filter":{"state":1},"extra":{"outitems":["quantity"]}})");
    ASSERT_EQ(none.errcode(), 0) << none.body;
    // A sum without a group normally gives one row of nulls in SQL, so this case has to be kept
    // apart from an order that adds up to something.
    EXPECT_EQ(none.extra().at("rptcount"), 0);
    EXPECT_TRUE(none.data().as_array().empty()) << none.body;
}

// Rows grouped by columns of different goods and sizes, and ordered by a goods column and a size
// column downward (sizes of class C3 are listed with zeros).
TEST_F(PurchaseLineReportTsql, GroupsAndOrdersByTheChosenColumnsAcrossGoods) {
    // The second argument names the column printed before the size, so the requests have to ask
    // for it as well as for size and quantity.
    const auto rows = [](const std::string& body, const char* first) {
        const auto a = Post(RptPurchaseOrderList, body);
        EXPECT_EQ(a.errcode(), 0) << a.body;
        std::string out;
        for (const Json& row : a.data().as_array())
            out += std::string(row.at(first).as_string()) + "/" + std::string(row.at("size").as_string()) + "=" +
                   std::to_string(row.at("quantity").as_int64()) + ";";
        return out;
    };
    // Both goods share the brand, so their cells are added by size: M1 is 2 from A and 1 from B,
    // M2 is 3 and M3 is 4.
    EXPECT_EQ(rows(R"({"extra":{"outitems":["brand","size","quantity"]}})", "brand"), "BR/M1=3;BR/M2=3;BR/M3=4;");
    EXPECT_EQ(rows(R"({"extra":{"outitems":["goods_code","size","quantity"]},)"
                   R"("orderby":[{"field":"goods_code","order":-1},{"field":"size","order":-1}]})",
                   "goods_code"),
              "B/M3=0;B/M2=0;B/M1=1;A/M3=4;A/M2=3;A/M1=2;");
}

// Which money columns a user gets, by the report's two rights.
TEST_F(PurchaseLineReportTsql, ThePriceAndAmountRightsCutTheColumns) {
    // The flags say which columns the rules open. The price rule opens price and amount together,
    // since an amount and a quantity would give the price away; unit_amount depends on the other
    // rule.
    struct Case {
        std::vector<std::string> rules;
        bool price, unit_amount;
    };
    const Case cases[] = {{{}, false, false},
                          {{"show_price"}, true, false},
                          {{"show_amount"}, false, true},
                          {{"show_price", "show_amount"}, true, true}};
    LogIn("U2");
    for (const Case& c : cases) {
        // Clears the rules of the round before. The login is not repeated, so the change in the
        // table has to take effect with the next request.
        Db().Exec("delete from " + App("perm_role_detail"));
        for (const std::string& rule : c.rules)
            Grant(rule);
        const auto a =
            Post(RptPurchaseOrderList,
                 R"({"extra":{"outitems":["goods_code","price","quantity","amount","unit_amount"]}})");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        const std::string fields = Fields(a.extra().at("columns"));
        // Builds the expected list in the order of the request, so a column that is cut must not
        // shift the ones around it.
        const std::string want = std::string("goods_code,") + (c.price ? "price," : "") + "quantity," +
                                 (c.price ? "amount," : "") + (c.unit_amount ? "unit_amount," : "");
        EXPECT_EQ(fields, want) << c.rules.size();
        EXPECT_EQ(a.extra().at("total").as_object().contains("amount"), c.price);
        const auto out = Post(RptPurchaseOrderOutput, "");
        EXPECT_EQ(out.body.find(R"("id":"price")") != std::string::npos, c.price) << out.body;
    }
    // Without any RightBrand row: nothing.
    LogIn("U3");
    // Opens the suppliers to U3, so that the missing brand row is what leaves the report empty.
    Db().Exec("insert into RightSupply(UserNo,Supply_No) values('U3',N'全部')");
    EXPECT_EQ(Post(RptPurchaseOrderList, "{}").extra().at("rptcount"), 0);
}

TEST_F(PurchaseLineReportTsql, FilterFormHidesWhatTheClientFixes) {
    const auto all = Post(RptPurchaseOrderFilterGet, "");
    ASSERT_EQ(all.errcode(), 0) << all.body;
    EXPECT_THAT(all.body, ::testing::HasSubstr(R"("label":"完成状态")"));
    EXPECT_THAT(all.body, ::testing::Not(::testing::HasSubstr("warehouses")));
    EXPECT_THAT(Post(RptPurchaseInboundFilterGet, "").body, ::testing::HasSubstr(R"("id":"warehouses")"));
    // The receipt and return kinds of the one body run (a receipt line of 3 at 20).
    EmptyTables({"RightWare", "Warehouse", "PuReceipt", "PuReceiptGoods", "PuReceiptDetail"}, {});
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部')");
    Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓')");
    // The two receipts differ in Type. The inbound report takes type 1 and leaves type 3 out, so
    // U2 with its 5 pieces must not appear.
    Db().Exec(
        "insert into PuReceipt(PuReceiptID,Warehouse_No,Supply_No,Receipt_Date,[Type],Purchase_ID) values"
        "('U1','W1','V1','2030-05-02',1,'P9'),('U2','W1','V1','2030-05-02',3,'')");
    Db().Exec(
        "insert into PuReceiptGoods(PuReceiptGoodsID,PuReceiptID,Goods_No,Quantity,UnitPrice) values"
        "('U100001','U1','A',3,20),('U200001','U2','A',5,20)");
    Db().Exec(
        "insert into PuReceiptDetail(PuReceiptGoodsID,ColorID,Long,S2) values('U100001','RED','0',3),"
        "('U200001','RED','0',5)");
    const auto inbound =
        Post(RptPurchaseInboundList,
             R"({"extra":{"outitems":["bill_code","order_code","warehouse_name","quantity"]}})");
    ASSERT_EQ(inbound.errcode(), 0) << inbound.body;
    // One row with 3 pieces is the receipt U1 alone, and its Purchase_ID comes back as order_code.
    ASSERT_EQ(inbound.data().as_array().size(), 1u) << inbound.body;
    EXPECT_EQ(inbound.data().as_array()[0].at("quantity"), 3);
    EXPECT_EQ(inbound.data().as_array()[0].at("order_code"), Json("P9"));
    EXPECT_EQ(Post(RptPurchaseOutboundReturnList, "{}").errcode(), 0);
    const auto ui = Post(RptPurchaseInboundUIGet, "");
    ASSERT_EQ(ui.errcode(), 0) << ui.body;
    EXPECT_THAT(std::string(ui.data().at("footerWidget").as_string()), ::testing::HasSubstr("记录数:"));
}

// Each filter of the line reports narrows its report by its own column: a value that matches and
// one that does not. Receipts U1 (V1, W1, goods A, audited, with an order, a manual number and entry
// and audit days) and U2 (V2, W2, goods B, in June, not audited).
TEST_F(PurchaseLineReportTsql, EachFilterNarrowsItsList) {
    EmptyTables({"RightWare", "Warehouse", "PuReceipt", "PuReceiptGoods", "PuReceiptDetail"}, {});
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部')");
    Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓'),('W2',N'分仓')");
    // A and B differ in every goods attribute the report can filter by, so each such filter has to
    // separate the two receipts.
    Db().Exec("update Goods set Category='CA',[Year]='2030',Season='SP' where Goods_No='A'");
    Db().Exec("update Goods set Brand='BB',Category='CB',[Year]='2031',Season='SU' where Goods_No='B'");
    // The receipt U2 has neither an entry nor an audit day. It therefore drops out of the created
    // and audited ranges, even those that give an end and no beginning.
    Db().Exec(
        "insert into PuReceipt(PuReceiptID,Warehouse_No,Supply_No,Receipt_Date,[Type],Purchase_ID,Manual_ID,"
        "Posted,Input_Date,PostedDate) values"
        "('U1','W1','V1','2030-05-02',1,'P9','M1',1,'2030-05-10','2030-05-11'),"
        "('U2','W2','V2','2030-06-02',1,'',null,0,null,null)");
    Db().Exec(
        "insert into PuReceiptGoods(PuReceiptGoodsID,PuReceiptID,Goods_No,Quantity,UnitPrice) values"
        "('U100001','U1','A',3,20),('U200001','U2','B',2,20)");
    Db().Exec(
        "insert into PuReceiptDetail(PuReceiptGoodsID,ColorID,Long,S2) values('U100001','RED','0',3),"
        "('U200001','RED','0',2)");
    Db().Exec("update Purchase set Flag=1 where Purchase_ID=?", order_);
    // Takes the handler as an argument so that the order report can use it as well. The numbers
    // are joined with blanks; after an error the result is empty, but the failed check has already
    // been noted.
    const auto bills = [](Reply (*list)(Request&), const std::string& filter) {
        const auto a = Post(
            list, R"({"limit":-1,"filter":)" + filter + R"(,"extra":{"outitems":["bill_code","quantity"]}})");
        EXPECT_EQ(a.errcode(), 0) << filter << a.body;
        std::string out;
        if (a.errcode() != 0) return out;
        for (const Json& row : a.data().as_array())
            out += (out.empty() ? "" : " ") + std::string(row.at("bill_code").as_string());
        return out;
    };
    struct Case {
        const char* filter;
        const char* bills;
    };
    const Case cases[] = {
        {"{}", "U1 U2"},
        {R"({"keywords":"一号"})", "U1"},
        {R"({"keywords":"ZZ"})", ""},
        {R"({"bill_code":"U2"})", "U2"},
        {R"({"bill_code":"U9"})", ""},
        {R"({"manual_code":"M1"})", "U1"},
        {R"({"manual_code":"M9"})", ""},
        {R"({"order_code":"P9"})", "U1"},
        {R"({"order_code":"P8"})", ""},
        {R"({"date_range":{"dtype":9,"start":"2030-06-01","end":"2030-06-30"}})", "U2"},
        {R"({"date_range":{"dtype":9,"start":"2030-07-01","end":"2030-07-31"}})", ""},
        {R"({"suppliers":["V2"]})", "U2"},
        {R"({"suppliers":["V9"]})", ""},
        {R"({"warehouses":["W1"]})", "U1"},
        {R"({"warehouses":["W9"]})", ""},
        {R"({"goodses":["B"]})", "U2"},
        {R"({"goodses":["Q"]})", ""},
        {R"({"brands":["BB"]})", "U2"},
        {R"({"brands":["BX"]})", ""},
        {R"({"categories":["CA"]})", "U1"},
        {R"({"categories":["CX"]})", ""},
        {R"({"years":["2031"]})", "U2"},
        {R"({"years":["2029"]})", ""},
        {R"({"seasons":["SP"]})", "U1"},
        {R"({"seasons":["WI"]})", ""},
        {R"({"state":1})", "U1"},
        {R"({"state":0})", "U2"},
        {R"({"created_begin":"2030-05-10"})", "U1"},
        {R"({"created_begin":"2030-05-11"})", ""},
        {R"({"created_end":"2030-05-10"})", "U1"},
        {R"({"created_end":"2030-05-09"})", ""},
        {R"({"audited_begin":"2030-05-11"})", "U1"},
        {R"({"audited_begin":"2030-05-12"})", ""},
        {R"({"audited_end":"2030-05-11"})", "U1"},
        {R"({"audited_end":"2030-05-10"})", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bills(RptPurchaseInboundList, c.filter), c.bills) << c.filter;
    // The order's finished flag, on the order report.
    EXPECT_EQ(bills(RptPurchaseOrderList, R"({"finished":1})"), order_);
    // The one order in the table is finished, so the opposite value must leave nothing.
    EXPECT_EQ(bills(RptPurchaseOrderList, R"({"finished":0})"), "");
}

// In the default order a run keeps its names apart and each page names its own rows: every
// page, at every page size, equals the whole result numbered at once, with the same count and
// totals, for a user with 全部 and for one with suppliers, warehouses and brands of his own, for
// each of the three reports. Twelve bills of each kind of one to three lines over two suppliers,
// two warehouses, both goods (B of a brand U2 may not see) and two colours, the third line of a bill
// the goods and colour of its first at another price; beside them the order of the fixture.
TEST_F(PurchaseLineReportTsql, RunsOfTheDefaultOrderPageAsTheWholeResult) {
    EmptyTables({"RightWare", "Warehouse", "PuReceipt", "PuReceiptGoods", "PuReceiptDetail", "PuReturn",
                 "PuReturnGoods", "PuReturnDetail"},
                {});
    Db().Exec("insert into DictColor(ColorID,Color) values('BLU',N'蓝')");
    Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','BLU'),('B','BLU')");
    Db().Exec("update Goods set Brand='BR2' where Goods_No='B'");
    Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓'),('W2',N'分仓')");
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部'),('U2','W1')");
    // Gives U2 both money rules on all three reports, so the pages compared for U2 carry the money
    // columns as well.
    for (const char* module : {"rpt_purchase_inbound", "rpt_purchase_order", "rpt_purchase_outbound_return"})
        for (const char* rule : {"show_price", "show_amount"})
            Db().Exec("insert into " + App("perm_role_detail") + "(role_id,perm_id,rule_id) values('R1',?,?)",
                      module, rule);
    // Names what differs between the three kinds of bill, so that one loop can fill them all. The
    // question marks in values have to agree in number and order with the arguments passed below;
    // the receipt has its Type written in as 1.
    struct Kind {
        const char *header, *goods, *detail, *bill, *line, *price, *columns, *values;
    };
    const Kind kinds[] = {
        {"PuReceipt", "PuReceiptGoods", "PuReceiptDetail", "PuReceiptID", "PuReceiptGoodsID", "UnitPrice",
         "Warehouse_No,Supply_No,Receipt_Date,[Type],Posted", "?,?,?,1,?"},
        {"Purchase", "PurchaseGoods", "PurchaseDetail", "Purchase_ID", "PurchaseGoodsID", "Price",
         "Supply_No,Purch_Date,Posted", "?,?,?"},
        {"PuReturn", "PuReturnGoods", "PuReturnDetail", "PuReturnID", "PuReturnGoodsID", "UnitPrice",
         "Warehouse_No,Supply_No,Receipt_Date,Posted", "?,?,?,?"}};
    for (int b = 1; b <= 12; ++b) {
        // Padded to two digits, which gives a valid day and numbers that sort as text in the order
        // of the loop.
        const std::string n = (b < 10 ? "0" : "") + std::to_string(b);
        // Bills 3, 6, 9 and 12 go to V2, and bills 4, 8 and 12 to W2, so bill 12 differs from the
        // first in both.
        const std::string supplier = b % 3 == 0 ? "V2" : "V1", warehouse = b % 4 == 0 ? "W2" : "W1";
        const std::string day = "2030-05-" + n;
        for (const Kind& k : kinds) {
            // The prefix is the first three letters of the table: receipts and returns both get
            // numbers such as PuR05. That does no harm, since they are kept in different tables.
            const std::string id = std::string(k.header).substr(0, 3) + n;
            const std::string head = std::string("insert into ") + k.header + "(" + k.bill + "," + k.columns +
                                     ") values(?," + k.values + ")";
            // An order has no warehouse column, so it is bound with one argument less.
            if (std::string_view(k.header) == "Purchase")
                Db().Exec(head, id, supplier, day, b % 2);
            else
                Db().Exec(head, id, warehouse, supplier, day, b % 2);
            // Bill 1 gets two lines, bill 2 three and bill 3 one, and then the same again.
            for (int l = 1; l <= 1 + b % 3; ++l) {
                const std::string line = id + "-" + std::to_string(l), goods = l == 2 ? "B" : "A";
                const std::string color = (b + l) % 2 ? "RED" : "BLU";
                const std::string price = std::to_string(10 + b) + (l == 3 ? ".75" : ".25");
                Db().Exec(std::string("insert into ") + k.goods + "(" + k.line + "," + k.bill + ",Goods_No," +
                              k.price + ") values(?,?,?,?)",
                          line, id, goods, price);
                Db().Exec(std::string("insert into ") + k.detail + "(" + k.line +
                              ",ColorID,S1,S2,S3) values(?,?,?,?,?)",
                          line, color, b, l, (b * l) % 5);
            }
        }
    }
    for (const auto list : {RptPurchaseInboundList, RptPurchaseOrderList, RptPurchaseOutboundReturnList}) {
        for (const char* user : {"U1", "U2"}) {
            SCOPED_TRACE(user);
            LogIn(user);
            // One row a page, where each page cuts a bill, for the first report and user only.
            const bool each_row = list == RptPurchaseInboundList && user == std::string_view("U1");
            // The helper knows neither the report nor the database. It gets one function that
            // posts a body and returns the envelope, and one that reads a single value.
            testsupport::ExpectPagesAsTheWholeResult(
                {[&](const std::string& body) { return Post(list, body).envelope; },
                 [](const std::string& sql, const std::string& arg) { return Db().QueryScalar(sql, arg); }},
                each_row ? std::vector<int>{1, 5, 1000} : std::vector<int>{5, 1000}, 20);
        }
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::purchase

namespace httpsrv::vantoq::httppost::purchase {
namespace {

// The history of A: receipts U1 (10 at 20) and U2 (5 at 20, 1 at 25) on one day, return Q1 (3 at
// 20) on that day too; U3 and Q2 are not audited.
class GoodsPurchaseHistoryTsql : public PurchaseV2Tsql {
protected:
    void SetUp() override {
        PurchaseV2Tsql::SetUp();
        if (IsSkipped() || HasFailure()) return;
        // All bills fall on the same day, so the date cannot decide their order and what is tested
        // is how ties are broken.
        Db().Exec("update PuReceipt set Receipt_Date='2030-05-02'");
        Db().Exec("update PuReturn set Receipt_Date='2030-05-02'");
        // Has to run before the insert below, which adds the line at 25; run afterwards, it would
        // set that price to 20 too.
        Db().Exec("update PuReceiptGoods set UnitPrice=20");
        Db().Exec("update PuReturnGoods set UnitPrice=20");
        Db().Exec(
            "insert into PuReceiptGoods(PuReceiptGoodsID,PuReceiptID,Goods_No,Quantity,UnitPrice) values"
            "('U200002','U2','A',1,25)");
    }
    // Puts the kind of bill before its number, so a return listed among the receipts would be
    // noticed.
    static std::string Rows(const Answer& a) {
        std::string out;
        for (const Json& row : a.data().as_array())
            out += std::string(row.at("bill_type_id").as_string()) + ":" +
                   std::string(row.at("bill_code").as_string()) + ":" +
                   std::to_string(row.at("quantity").as_int64()) + ";";
        return out;
    }
};

TEST_F(GoodsPurchaseHistoryTsql, ReceiptsBeforeReturnsNewestNumberFirst) {
    // The request asks for ascending quantity, but the expected rows do not follow it: the history
    // keeps its own order.
    const auto a = Post(RptOneGoodsPurchDetailList,
                        R"({"filter":{"goods_id":"A"},"orderby":[{"field":"quantity","order":1}]})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The two prices of U2 share date, kind and number: their order is not fixed.
    EXPECT_THAT(Rows(a), ::testing::AnyOf("pureceipt:U2:5;pureceipt:U2:1;pureceipt:U1:10;pureturn:Q1:-3;",
                                          "pureceipt:U2:1;pureceipt:U2:5;pureceipt:U1:10;pureturn:Q1:-3;"));
    const auto& extra = a.extra();
    EXPECT_EQ(extra.at("showSn"), false);
    // Returns count as negative: 10 + 5 + 1 - 3 = 13 pieces, and 200 + 100 + 25 - 60 = 265.
    EXPECT_EQ(extra.at("total").at("quantity"), 13);
    EXPECT_EQ(zucommon::util::TryCastFloat64(extra.at("total").at("amount")).value_or(-1), 265);
    EXPECT_EQ(extra.at("goods_info").at("name"), Json("衬衫"));
    EXPECT_EQ(a.data().as_array()[0].at("bill_type"), Json("|^green^|进货"));

    // Never bought: no rows, no total, the goods still described; an unknown goods: no goods_info.
    const auto never = Post(RptOneGoodsPurchDetailList, R"({"filter":{"goods_id":"B"}})");
    ASSERT_EQ(never.errcode(), 0) << never.body;
    EXPECT_EQ(never.extra().at("rptcount"), 0);
    EXPECT_FALSE(never.extra().contains("total"));
    EXPECT_TRUE(never.extra().contains("goods_info"));
    EXPECT_FALSE(
        Post(RptOneGoodsPurchDetailList, R"({"filter":{"goods_id":"ZZ"}})").extra().contains("goods_info"));

    // A missing filter and an empty goods number are refused alike, with errcode 400, and do not
    // lead to a history of all goods.
    for (const char* body : {R"({})", R"({"filter":{"goods_id":""}})"}) {
        const auto refused = Post(RptOneGoodsPurchDetailList, body);
        EXPECT_EQ(refused.errcode(), 400) << body;
        EXPECT_EQ(refused.errmsg(), "缺少goods_id参数") << body;
    }
    // Without the price right: no price or amount, the total only the quantity.
    LogIn("U2");
    // U2 may see V1, to which these bills belong, so rows are there and the missing amount is due
    // to the right and not to an empty result.
    const auto clerk = Post(RptOneGoodsPurchDetailList, R"({"filter":{"goods_id":"A"}})");
    ASSERT_EQ(clerk.errcode(), 0) << clerk.body;
    EXPECT_FALSE(clerk.data().as_array()[0].as_object().contains("amount"));
    EXPECT_FALSE(clerk.extra().at("total").as_object().contains("amount"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::purchase
