// The wholesale summary tabs through their handlers on the T-SQL engine: seeded deliveries and
// customer returns summed into a run, each tab's groups and total, the cost right and source, the
// supplier tab's right, tags and reloads, and the page and chart from the sample uiconfig files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pf_sum.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

namespace dbutil = common::dbutil;
using testing::ElementsAre;
using testing::ElementsAreArray;
using zucommon::util::Json;
using zucommon::util::ToJson;

// Goods A (B1, C1, K1, 2024 春, supplier S1, cost 60), B (no name, B2, no category, K1, 2024 夏,
// S2, cost 20), C (B2, C2, no second category, 2024 春, S9 without a Supply row, cost 10) and the
// shut-out X. Customers C1 (加盟, salesman 张三) and C2 (批发, no salesman) count; C3 (自营) and the
// shut-out C4 (代理) never do. Audited deliveries: C1 A 10 x 100 and B 4 x 50 on 03-05, C2 A 2 x 100
// on 03-10. Audited customer returns: C1 A 1 x 90 on 03-12 (3 on the "635" lines), C2 C 2 x 40 on
// 03-15 (never delivered). Left out: an unaudited delivery, a transfer, the other customers' and
// the shut-out goods' bills, a purchase receipt.
class RptPfSumTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("820");
        srvbase::SetUIConfigFolder(VANTOQ_SOURCE_DIR "/config/uiconfig");
        EmptyTables({"Goods", "Supply", "[Plan]", "Customer", "Delivery", "DeliveryGoods", "PuReceipt",
                     "PuReceiptGoods", "PuReceiptSSGoods", "RightCust", "RightBrand", "[Right]"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "rpttable"});
        Db().Exec(
            "insert into Goods(Goods_No,Goods_Name,Brand,Category,Category2,[Year],Season,Sex,Supply_No,"
            "WholeSalePrice,ShutOut) values"
            "('A',N'衬衫','B1','C1','K1','2024',N'春',N'男','S1',50,0),"
            "('B',null,'B2',null,'K1','2024',N'夏',N'女','S2',30,null),"
            "('C',N'外套','B2','C2',null,'2024',N'春',N'女','S9',5,0),"
            "('X',N'停用','B1','C1','K1','2024',N'春',N'男','S1',1,1)");
        Db().Exec("insert into Supply(Supply_No,Supply_Abv) values('S1',N'甲 '),('S2',N'乙')");
        Db().Exec("insert into [Plan](Goods_No,MachiningPrice) values('A',60),('B',20),('C',10),('X',1)");
        Db().Exec(
            "insert into Customer(Customer_ID,Abbrev,Mathod,Region,Saleman,ShutOut) values"
            "('C1',N'一号 ',N'加盟','R1',N'张三',0),('C2',N'二号',N'批发','R2',null,null),"
            "('C3',N'三号',N'自营','R1',null,0),('C4',N'四号',N'代理','R1',null,1)");
        Db().Exec(
            "insert into Delivery(DeliveryID,Customer_ID,Delivery_Date,[Type],Posted) values"
            "('D1','C1','2024-03-05',1,1),('D2','C2','2024-03-10 16:00',1,1),('D3','C1','2024-03-05',1,0),"
            "('D4','C1','2024-03-05',2,1),('D5','C3','2024-03-05',1,1),('D6','C4','2024-03-05',1,1)");
        Db().Exec(
            "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice) values"
            "('D1-1','D1','A',10,100),('D1-2','D1','B',4,50),('D1-3','D1','X',7,100),('D2-1','D2','A',2,100),"
            "('D3-1','D3','A',50,100),('D4-1','D4','A',50,100),('D5-1','D5','A',50,100),"
            "('D6-1','D6','A',50,100)");
        Db().Exec(
            "insert into PuReceipt(PuReceiptID,Customer_ID,Receipt_Date,[Type],Posted) values"
            "('R1','C1','2024-03-12',3,1),('R2','C2','2024-03-15',3,1),('R3','C1','2024-03-12',1,1)");
        Db().Exec(
            "insert into PuReceiptSSGoods(PuReceiptSSGoodsID,PuReceiptID,Goods_No,Quantity,BalancePrice) "
            "values('R1-1','R1','A',1,90),('R2-1','R2','C',2,40),('R3-1','R3','A',50,90)");
        Db().Exec(
            "insert into PuReceiptGoods(PuReceiptGoodsID,PuReceiptID,Goods_No,Quantity,BalancePrice) values"
            "('R1-1','R1','A',3,90),('R2-1','R2','C',2,40)");
        for (const char* u : {"ADM", "CLERK", "SEER"})
            Db().Exec("insert into dbo.[Right](UserNo,UserName) values(?,?)", u, u);
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('ADM',1),('CLERK',0),('SEER',0)");
        Db().Exec(
            "insert into RightCust(UserNo,Customer_ID) "
            "values('ADM',N'全部'),('CLERK','C1'),('SEER',N'全部')");
        Db().Exec(
            "insert into RightBrand(UserNo,Brand) values('ADM',N'全部'),('CLERK','B1'),('SEER',N'全部')");
        // SEER sees costs and suppliers; CLERK neither.
        Db().Exec("insert into " + App("perm_role") + "(id,name,state) values('R1','r',1)");
        Db().Exec("insert into " + App("perm_role_detail") +
                  "(role_id,perm_id,rule_id) values('R1','rpt_pf_sum','show_cost'),"
                  "('R1','rpt_pf_sum','show_supplier')");
        Db().Exec("insert into " + App("ztuser_role") + "(user_id,role_id) values('SEER','R1')");
    }
    void TearDown() override {
        srvbase::SetUIConfigFolder("");
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    static Answer List(const std::string& sum, const std::string& body = "{}") {
        return Post(RptPfSumList, body, "", "/vantoq/rpt_pf_sum.list?sum=" + sum, Guard::kOpen);
    }
    // "code name qty amount out_qty out_amount costamount ret_qty ret_amount goods_count maoli
    // maolilv" per row, the total first; the body when the reply is not a success.
    static std::vector<std::string> Rows(const Answer& a) {
        if (a.errcode() != 0) return {a.body};
        std::vector<std::string> out;
        for (const Json& row : a.data().at("datas").as_array()) {
            std::string text;
            for (const char* key : {"code", "name", "qty", "amount", "out_qty", "out_amount", "costamount",
                                    "ret_qty", "ret_amount", "goods_count", "maoli", "maolilv"})
                text += (text.empty() ? "" : " ") + ToJson(row.at(key));
            out.push_back(std::move(text));
        }
        return out;
    }
    static std::string Tag(const Answer& a) { return std::string(a.data().at("rpttag").as_string()); }
    static std::string WithTag(const std::string& tag, const std::string& more = "") {
        return R"({"rpttag":")" + tag + R"(")" + more + "}";
    }
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }

    static constexpr const char* kTotal = R"("合计" "" 13 1230 16 1400 720 3 170 3 510 41.46)";
};

TEST_F(RptPfSumTsql, EveryTabGroupsOneRunUnderItsTotal) {
    LogIn("ADM");
    const auto first = List("customer");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_THAT(Rows(first), ElementsAre(kTotal, R"("C1" "一号" 13 1110 14 1200 620 1 90 2 490 44.14)",
                                         R"("C2" "二号" 0 120 2 200 100 2 80 2 20 16.67)"));
    const Json& total = first.data().at("datas").as_array()[0];
    EXPECT_EQ(ToJson(total.at("_issum")), "true");
    EXPECT_FALSE(first.data().at("datas").as_array()[1].as_object().contains("_issum"));
    const std::string tag = Tag(first);
    const std::string table = dbutil::RptDataTableName(tag);
    EXPECT_EQ(Scalar("select count(*) from " + table), "5");
    EXPECT_EQ(Scalar("select name + '/' + cuserid from " + App("rpttable") + " where id = '" + tag + "'"),
              "rpt_pf_sum.list/ADM");
    EXPECT_TRUE(dbutil::ExistIndex(Db(), "idx_" + tag + "_goods_no", table));
    EXPECT_TRUE(dbutil::ExistIndex(Db(), "idx_" + tag + "_customer", table));
    // The sample chart: one section per group, coloured from chart_colors.json.
    EXPECT_EQ(ToJson(first.data().at("topWidget")),
              R"({"height":220,"sections":[{"color":"#5470c6","title":"C1","value":1110},)"
              R"({"color":"#91cc75","title":"C2","value":120}],"widget":"PieChart"})");

    // The tag regroups the same figures whatever the body's filter says.
    const std::string body = WithTag(tag, R"(,"filter":{"goodses":["NONE"]})");
    const std::vector<std::tuple<std::string, std::vector<std::string>>> tabs = {
        {"customersaleman",
         {R"("张三" "" 13 1110 14 1200 620 1 90 2 490 44.14)", R"("" "" 0 120 2 200 100 2 80 2 20 16.67)"}},
        {"supplier",
         {R"("S1" "甲" 11 1110 12 1200 660 1 90 1 450 40.54)", R"("S2" "乙" 4 200 4 200 80 0 0 1 120 60)",
          R"("S9" "" -2 -80 0 0 -20 2 80 1 -60 75)"}},
        {"goods",
         {R"("A" "衬衫" 11 1110 12 1200 660 1 90 1 450 40.54)", R"("B" null 4 200 4 200 80 0 0 1 120 60)",
          R"("C" "外套" -2 -80 0 0 -20 2 80 1 -60 75)"}},
        {"brand",
         {R"("B1" "" 11 1110 12 1200 660 1 90 1 450 40.54)", R"("B2" "" 2 120 4 200 60 2 80 2 60 50)"}},
        {"category",
         {R"("C1" "" 11 1110 12 1200 660 1 90 1 450 40.54)", R"("" "" 4 200 4 200 80 0 0 1 120 60)",
          R"("C2" "" -2 -80 0 0 -20 2 80 1 -60 75)"}},
        {"category2",
         {R"("K1" "" 15 1310 16 1400 740 1 90 2 570 43.51)", R"("" "" -2 -80 0 0 -20 2 80 1 -60 75)"}},
        {"yearseason",
         {R"("2024" "春" 9 1030 12 1200 640 3 170 2 390 37.86)",
          R"("2024" "夏" 4 200 4 200 80 0 0 1 120 60)"}},
    };
    for (const auto& [sum, groups] : tabs) {
        const auto a = List(sum, body);
        ASSERT_EQ(a.errcode(), 0) << sum << a.body;
        EXPECT_EQ(Tag(a), tag) << sum;
        std::vector<std::string> want{kTotal};
        want.insert(want.end(), groups.begin(), groups.end());
        EXPECT_THAT(Rows(a), ElementsAreArray(want)) << sum;
    }
    EXPECT_EQ(Scalar("select count(*) from " + App("rpttable")), "1");
}

TEST_F(RptPfSumTsql, FilterPeriodRightsAndTheErpVersionLimitANewRun) {
    LogIn("ADM");
    const std::vector<std::tuple<std::string, std::vector<std::string>>> cases = {
        {R"({"date_range":{"dtype":9,"start":"2024-03-06","end":"2024-03-31"},"goodses":["A"]})",
         {R"("合计" "" 1 110 2 200 60 1 90 1 50 45.45)", R"("C2" "二号" 2 200 2 200 120 0 0 1 80 40)",
          R"("C1" "一号" -1 -90 0 0 -60 1 90 1 -30 33.33)"}},
        {R"({"opn_modes":["批发"],"regions":["R2"]})",
         {R"("合计" "" 0 120 2 200 100 2 80 2 20 16.67)", R"("C2" "二号" 0 120 2 200 100 2 80 2 20 16.67)"}},
        // The wholesale modes hold with any filter; a self-run customer never counts.
        {R"({"customers":["C3"]})", {R"("合计" "" null null null null null null null 0 null 0)"}},
        // A date range without a date type is no period.
        {R"({"date_range":{"start":"2030-01-01"},"categories2":["K1"],"sexes":["男"],"suppliers":["S1"]})",
         {R"("合计" "" 11 1110 12 1200 660 1 90 1 450 40.54)",
          R"("C1" "一号" 9 910 10 1000 540 1 90 1 370 40.66)", R"("C2" "二号" 2 200 2 200 120 0 0 1 80 40)"}},
    };
    for (const auto& [filter, rows] : cases)
        EXPECT_THAT(Rows(List("customer", R"({"filter":)" + filter + "}")), ElementsAreArray(rows)) << filter;

    // The user's customer and brand rights limit every run, with or without a filter.
    LogIn("CLERK");
    EXPECT_THAT(Rows(List("customer")), ElementsAre(R"("合计" "" 9 910 10 1000 null 1 90 1 null null)",
                                                    R"("C1" "一号" 9 910 10 1000 null 1 90 1 null null)"));

    // On the "635" ERP the customer returns' lines are PuReceiptGoods.
    LogIn("ADM");
    dbutil::SetErpVersionForTest("635");
    EXPECT_EQ(Rows(List("customer"))[1], R"("C1" "一号" 11 930 14 1200 500 3 270 2 430 46.24)");
}

TEST_F(RptPfSumTsql, CostsComeFromTheConfiguredSourceAndOnlyWithTheRight) {
    // Without show_cost the cost, profit and margin are null; the order stays by net amount.
    LogIn("SEER");
    EXPECT_EQ(Rows(List("customer"))[0], kTotal);
    LogIn("CLERK");
    const auto hidden = List("goods");
    EXPECT_THAT(Rows(hidden), ElementsAre(R"("合计" "" 9 910 10 1000 null 1 90 1 null null)",
                                          R"("A" "衬衫" 9 910 10 1000 null 1 90 1 null null)"));

    LogIn("ADM");
    Configure([](common::config::Config& c) { c.custom.rpt_pf_sum_cost_price_field = "planprice"; });
    EXPECT_EQ(Rows(List("customer"))[0], kTotal);
    Configure([](common::config::Config& c) { c.custom.rpt_pf_sum_cost_price_field = "WholeSalePrice"; });
    EXPECT_EQ(Rows(List("customer"))[0], R"("合计" "" 13 1230 16 1400 660 3 170 3 570 46.34)");
    // A configured name that is no Goods column is refused before it reaches the statements.
    const std::string runs = Scalar("select count(*) from " + App("rpttable"));
    for (const std::string field : {"NoSuchPrice", "WholeSalePrice,0) from dbo.Goods --"}) {
        Configure([&](common::config::Config& c) { c.custom.rpt_pf_sum_cost_price_field = field; });
        const auto refused = List("customer");
        EXPECT_EQ(refused.errcode(), 500) << field;
        EXPECT_EQ(refused.errmsg(), "成本价字段" + field + "不存在");
    }
    EXPECT_EQ(Scalar("select count(*) from " + App("rpttable")), runs);
}

TEST_F(RptPfSumTsql, TheSumAndTheSupplierTabAreChecked) {
    // `sum` is checked before the session.
    for (const std::string sum : {"", "Customer", "payway", "shop"}) {
        const auto bad =
            Post(RptPfSumList, "{}", "no-such-session", "/vantoq/rpt_pf_sum.list?sum=" + sum, Guard::kOpen);
        EXPECT_EQ(bad.errcode(), 400) << sum;
        EXPECT_EQ(bad.errmsg(), "无效参数" + sum);
    }
    EXPECT_EQ(Post(RptPfSumList, "{}", "no-such-session", "/vantoq/rpt_pf_sum.list?sum=goods", Guard::kOpen)
                  .errcode(),
              500);
    LogIn("ADM");
    EXPECT_EQ(List("goods", R"({"reload":"x"})").errcode(), 400);

    for (const auto& [user, allowed] :
         {std::tuple{"ADM", true}, std::tuple{"SEER", true}, std::tuple{"CLERK", false}}) {
        LogIn(user);
        const auto a = List("supplier");
        EXPECT_EQ(a.errcode(), allowed ? 0 : 500) << user;
        if (!allowed) {
            EXPECT_EQ(a.errmsg(), "没有显示供应商权限");
        }
    }
    // The supplier filter itself is honoured without the right.
    EXPECT_THAT(Rows(List("goods", R"({"filter":{"suppliers":["S2"]}})")),
                ElementsAre(R"("合计" "" null null null null null null null 0 null null)"));
}

TEST_F(RptPfSumTsql, TagsContinueOnlyTheCallersRunAndReloadDropsIt) {
    LogIn("ADM");
    const std::string tag = Tag(List("goods"));
    const std::string table = dbutil::RptDataTableName(tag);

    // Another user's tag, and tags not of the server's form, start new runs and leave the run alone.
    LogIn("CLERK");
    for (const std::string& sent :
         {tag, std::string("x'; drop table " + table + "--"), std::string(tag.size(), 'A')}) {
        const auto other = List("goods", WithTag(sent, R"(,"reload":true)"));
        ASSERT_EQ(other.errcode(), 0) << other.body;
        EXPECT_NE(Tag(other), tag);
        EXPECT_EQ(Rows(other)[0], R"("合计" "" 9 910 10 1000 null 1 90 1 null null)");
    }
    EXPECT_EQ(Scalar("select count(*) from " + table), "5");

    // Reload of the caller's own run: a new tag over today's bills, the old table and row gone.
    LogIn("ADM");
    Db().Exec("update Goods set Brand = 'B9' where Goods_No = 'A'");
    EXPECT_EQ(Rows(List("brand", WithTag(tag)))[1], R"("B9" "" 11 1110 12 1200 660 1 90 1 450 40.54)");
    Db().Exec("delete from DeliveryGoods where DeliveryID = 'D2'");
    const auto again = List("brand", WithTag(tag, R"(,"reload":true)"));
    ASSERT_EQ(again.errcode(), 0) << again.body;
    EXPECT_NE(Tag(again), tag);
    EXPECT_FALSE(dbutil::ExistTable(Db(), table));
    EXPECT_EQ(Scalar("select count(*) from " + App("rpttable") + " where id = '" + tag + "'"), "0");
    EXPECT_EQ(Rows(again)[1], R"("B9" "" 9 910 10 1000 540 1 90 1 370 40.66)");
    // A registered run whose table is gone answers the database's error; reload recovers.
    const std::string gone = Tag(again);
    dbutil::DropTable(Db(), dbutil::RptDataTableName(gone));
    EXPECT_EQ(List("brand", WithTag(gone)).errcode(), 500);
    EXPECT_EQ(List("brand", WithTag(gone, R"(,"reload":true)")).errcode(), 0);
}

TEST_F(RptPfSumTsql, AnEmptyTabHasTheTotalOnlyAndMissingFilesFailTheRequest) {
    LogIn("ADM");
    // Filter values are bound, never SQL text.
    const auto none =
        List("goods", R"({"filter":{"goodses":["A' or '1'='1"],"customers":["C1') or (1=1"]}})");
    ASSERT_EQ(none.errcode(), 0) << none.body;
    EXPECT_THAT(Rows(none), ElementsAre(R"("合计" "" null null null null null null null 0 null 0)"));
    EXPECT_TRUE(none.data().at("topWidget").is_null());

    // A tab with groups needs the colours and the chart template; a failed new run leaves nothing.
    testsupport::TempFolder folder;
    srvbase::SetUIConfigFolder(folder.path());
    const std::string runs = "select count(*) from " + App("rpttable");
    const std::string tables = "select count(*) from information_schema.tables where table_schema = 'kxrpt'";
    const std::string before = Scalar(runs), tables_before = Scalar(tables);
    EXPECT_EQ(List("goods").errmsg(), "文件chart_colors.json不存在");
    folder.Write("chart_colors.json", R"(["#111111"])");
    const auto failed = List("goods");
    EXPECT_EQ(failed.errcode(), 500);
    EXPECT_EQ(failed.errmsg(), "文件rpt_pf_sum.tab.list.ui.topWidget.tpl不存在");
    EXPECT_EQ(Scalar(runs), before);
    EXPECT_EQ(Scalar(tables), tables_before);
    EXPECT_EQ(List("goods", R"({"filter":{"goodses":["NONE"]}})").errcode(), 0);
    EXPECT_EQ(Post(RptPfSumTabListUI, "{}").errmsg(), "文件rpt_pf_sum.tab.list.ui.itemWidget.tpl不存在");
    folder.Write("rpt_pf_sum.tab.list.ui.itemWidget.tpl", "{}");
    EXPECT_EQ(Post(RptPfSumTabListUI, "{}").errmsg(), "文件rpt_pf_sum.tab.list.ui.tpl不存在");
}

TEST_F(RptPfSumTsql, ThePageOffersTheSupplierTabAndFilterByRight) {
    for (const auto& [user, supplier, cost] :
         {std::tuple{"ADM", true, true}, std::tuple{"SEER", true, true}, std::tuple{"CLERK", false, false}}) {
        LogIn(user);
        const auto page = Post(RptPfSumTabListUI, "{}");
        ASSERT_EQ(page.errcode(), 0) << page.body;
        std::vector<std::string> ids;
        for (const Json& w : page.data().at("filter").at("datas").as_array())
            ids.emplace_back(w.at("id").as_string());
        std::vector<std::string> want{"base",        "customers", "goodses", "brands", "categories",
                                      "categories2", "years",     "seasons", "sexes"};
        if (supplier) want.emplace_back("suppliers");
        EXPECT_EQ(ids, want) << user;
        std::vector<std::string> tabs;
        for (const Json& t : page.data().at("tabs").as_array())
            tabs.emplace_back(t.at("id").as_string());
        EXPECT_EQ(std::find(tabs.begin(), tabs.end(), "supplier") != tabs.end(), supplier) << user;
        EXPECT_EQ(tabs.size(), supplier ? 8u : 7u) << user;
        EXPECT_EQ(ToJson(page.data().at("itemWidget")).find(R"(毛利: )") != std::string::npos, cost) << user;
    }
    LogIn("ADM");
    const auto page = Post(RptPfSumTabListUI, "{}");
    const auto& datas = page.data().at("filter").at("datas").as_array();
    const Json& date = datas[0].at("widget_items").as_array()[0];
    EXPECT_EQ(ToJson(datas[0].at("widget_name")), R"("FilterCustomWidget")");
    EXPECT_EQ(ToJson(date.at("id")) + ToJson(date.at("type")) + ToJson(date.at("label")),
              R"("date_range""MySelectDateRangeField""日期")");
    // The page decodes the form, so its keys come sorted.
    EXPECT_EQ(
        ToJson(datas[1]),
        R"({"add_ev_when_ek":false,"auto_query":false,"display_fields":["id","name"],"id":"customers",)"
        R"("item_ui":"","keywords_filter":true,"name":"客户","query_api":"customer.some?opnmodetype=4",)"
        R"("query_count":50,"value_field":"","widget_name":""})");
    EXPECT_EQ(ToJson(page.data().at("filter").at("cache")), "true");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::pf
