// The order-tracking report on the T-SQL engine: p_rpt_order_list over stand-in orders, picking and
// shipping bills, its grouping by the chosen columns, rights and the uiconfig override.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/order/post_rpt_order.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"
#include "support/temp_folder.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/url_escape.h"

namespace httpsrv::vantoq::httppost::order {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using zucommon::util::JsonObject;

// Seeds a single order, O1, with its picking and shipping bills, then posts to the report's
// handlers as one of two users and compares rows, totals and forms with figures worked out from
// those few lines. U1 is the administrator who sees everything, while U2 is held to one customer
// and one brand and may not see amounts. The column configuration is state outside the fixture:
// the handlers keep what they once read, so it is reset around each test and again inside a test
// that changes the file after a read. A change to the seeded quantities shifts the expected values
// of nearly all tests here.
class RptOrderTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp ends that function only, so without this check
        // the inserts below would still run with no usable database behind them.
        if (IsSkipped() || HasFatalFailure()) return;
        srvbase::SetUIConfigFolder(folder_.path());
        // A configuration kept from an earlier test would otherwise be served here, and the new
        // folder would not be looked at.
        ResetRptOrderUIConfigForTest();
        // The first list holds the dbo tables that stand in for the ERP, the second the
        // application's own tables, which the tests name through App(). Right is a reserved word
        // in T-SQL, hence the brackets.
        EmptyTables({"Orders", "OrderGoods", "OrderDetail", "Customer", "Goods", "GoodsColor", "DictColor",
                     "DictSize", "Delivery", "DeliveryGoods", "DeliveryDetail", "Sorting", "SortingGoods",
                     "SortingDetail", "RightCust", "RightBrand", "[Right]"},
                    {"ztuser", "rpttable"});
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 1)");
        // U2 is tied to customer C1 here and to brand B2 in the next insert. O1 belongs to C1, so
        // the brand alone decides which of its lines U2 gets: the one for G2.
        Db().Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C1')");
        Db().Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部'), ('U2', 'B2')");
        Db().Exec("insert into dbo.Customer (Customer_ID, abbrev, Customer_Na, Mathod) values ('C1', N'一店', N'一店公司', N'批发')");
        // Quantities are stored across the row, one column per size, and this table says which
        // column holds which size. For class C2, S1 is M and S2 is L, so a detail row with S1 = 3
        // and S2 = 2 means three M and two L.
        Db().Exec("insert into dbo.DictSize (Size_Class, [size], FieldName) values ('C2', 'M', 'S1'), ('C2', 'L', 'S2')");
        Db().Exec("insert into dbo.Goods (Goods_No, Size_Class, brand) values ('G1', 'C2', 'B1'), ('G2', 'C2', 'B2')");
        Db().Exec("insert into dbo.DictColor (ColorID, Color) values ('RED', N'红'), ('BLU', N'蓝')");
        Db().Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', 'RED'), ('G2', 'BLU')");
        // The order date is the boundary that the date filter cases lean on: a range starting
        // 2026-03-03 misses it and one ending 2026-03-02 still includes it.
        Db().Exec("insert into dbo.Orders (OrderID, Customer_ID, Order_Date, Posted) values ('O1', 'C1', '2026-03-02', 1)");
        // Each Quantity equals the sum of the sizes in OrderDetail: 3 + 2 = 5 for G1 and 1 + 0 = 1
        // for G2. Keep the two in step when changing either.
        Db().Exec("insert into dbo.OrderGoods (OrderGoodsID, OrderID, Goods_No, Quantity, UnitPrice) values "
                  "('O100001', 'O1', 'G1', 5, 10), ('O100002', 'O1', 'G2', 1, 5)");
        Db().Exec("insert into dbo.OrderDetail (OrderGoodsID, ColorID, S1, S2) values ('O100001', 'RED', 3, 2), "
                  "('O100002', 'BLU', 1, 0)");
        // Shipped: one M today on an audited bill; two L on a bill not audited, which counts nowhere.
        Db().Exec("insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, Posted, OrderID, [Type]) values "
                  "('D1', 'C1', convert(char(10), getdate(), 120), 1, 'O1', 1), ('D2', 'C1', getdate(), 0, 'O1', 1)");
        Db().Exec("insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity) values "
                  "('D100001', 'D1', 'G1', 1), ('D200001', 'D2', 'G1', 2)");
        Db().Exec("insert into dbo.DeliveryDetail (DeliveryGoodsID, ColorID, S1, S2) values ('D100001', 'RED', 1, 0), "
                  "('D200001', 'RED', 0, 2)");
        Db().Exec("insert into dbo.Sorting (SortingID, Customer_ID, Sorting_Date, Posted, OrderID) values "
                  "('S1', 'C1', '2026-03-03', 1, 'O1')");
        Db().Exec("insert into dbo.SortingGoods (SortingGoodsID, SortingID, Goods_No, Quantity) values ('S100001', 'S1', 'G1', 2)");
        // Both picked pieces are size L, while the audited shipment is size M, so a mix-up between
        // dist_qty and outbound_qty or between the size columns shows up in the rows.
        Db().Exec("insert into dbo.SortingDetail (SortingGoodsID, ColorID, S1, S2) values ('S100001', 'RED', 0, 2)");
        admin_ = LogIn("U1");
        clerk_ = LogIn("U2");
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skipped or failed SetUp, so this also runs when
        // the folder was never set. Later tests must not be left pointing at a temporary folder
        // that goes away with this fixture.
        srvbase::SetUIConfigFolder("");
        ResetRptOrderUIConfigForTest();
        HandlerTsqlTest::TearDown();
    }

    // Joins the chosen keys of each row with a bar, in the order given, so a whole answer can be
    // compared at a glance. Strings go in as they are and other values as JSON text, so the number
    // 2 reads as 2. A key missing from a row makes at() throw, which fails the test.
    static std::vector<std::string> Rows(const Answer& a, std::vector<const char*> keys) {
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array()) {
            std::string line;
            for (const char* k : keys) {
                const auto& v = row.at(k);
                line += (line.empty() ? "" : "|") + (v.is_string() ? std::string(v.as_string()) : zucommon::util::ToJson(v));
            }
            out.push_back(line);
        }
        return out;
    }
    // The argument is pasted in as raw JSON and has to be a complete array: ["order_qty"] becomes
    // {"extra":{"outitems":["order_qty"]}}.
    static std::string Outitems(const char* items) {
        return std::string(R"({"extra":{"outitems":)") + items + "}}";
    }

    // Stays empty unless a test writes rpt_order.json into it, and with no such file the built-in
    // columns apply.
    testsupport::TempFolder folder_;
    std::string admin_, clerk_;
};

TEST_F(RptOrderTsql, DefaultColumnsGiveOneRowPerLineColourAndSize) {
    const auto a = Post(RptOrderList, "{}", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.errmsg();
    // For G1 in M, 3 were ordered and 1 shipped, which leaves a diff_qty of 2. For L, 2 were
    // ordered and 2 picked, but the unaudited bill does not count, so outbound is 0 and the
    // difference stays 2. L comes before M because the sizes sort as text.
    EXPECT_THAT(Rows(a, {"goods_code", "color_name", "size", "order_qty", "dist_qty", "outbound_qty", "diff_qty",
                         "today_outbounded"}),
                ElementsAre("G1|红|L|2|2|0|2|0", "G1|红|M|3|0|1|2|1", "G2|蓝|M|1|0|0|1|0"));
    // Index 1 is the M row at a unit price of 10: 3 ordered make 30 and 1 shipped makes 10.
    const auto& first = a.data().as_array()[1].as_object();
    EXPECT_EQ(first.at("order_amount"), 30);
    EXPECT_EQ(first.at("outbound_amount"), 10);
    // The shipping date is the day of the run, so just its length is checked, ten characters as in
    // 2026-03-02. A line with nothing shipped gives an empty string, not null.
    EXPECT_EQ(first.at("first_outbound_date").as_string().size(), 10u);
    EXPECT_EQ(a.data().as_array()[0].at("first_outbound_date"), "");
    // The totals cover the whole report: 3 + 2 + 1 = 6 pieces ordered, one piece shipped at 10,
    // and three rows.
    const auto& total = a.extra().at("total").as_object();
    EXPECT_EQ(total.at("order_qty"), 6);
    EXPECT_EQ(total.at("outbound_amount"), 10);
    EXPECT_EQ(total.at("rptcount"), 3);
    EXPECT_EQ(a.extra().at("fixedLeftColumns"), 1);
}

TEST_F(RptOrderTsql, FewerColumnsAddUp) {
    const auto by_order = Post(RptOrderList, Outitems(R"(["bill_code","order_qty","outbound_qty"])"), admin_);
    ASSERT_EQ(by_order.errcode(), 0) << by_order.errmsg();
    // Goods, colour and size were not asked for, so the three detailed rows fold into one for the
    // order: 2 + 3 + 1 = 6 ordered and 1 shipped.
    EXPECT_THAT(Rows(by_order, {"bill_code", "order_qty", "outbound_qty"}), ElementsAre("O1|6|1"));
    const auto by_goods = Post(RptOrderList, Outitems(R"(["goods_code","first_outbound_date","dist_qty"])"), admin_);
    ASSERT_EQ(by_goods.errcode(), 0) << by_goods.errmsg();
    const auto rows = Rows(by_goods, {"goods_code", "dist_qty"});
    EXPECT_THAT(rows, ElementsAre("G1|2", "G2|0"));
    // G1 folds a shipped M and an unshipped L into one row. The real date has to win over the
    // empty one.
    EXPECT_EQ(by_goods.data().as_array()[0].at("first_outbound_date").as_string().size(), 10u);
    EXPECT_EQ(by_goods.data().as_array()[1].at("first_outbound_date"), "");
    // With no descriptive column left there is nothing to group by, and everything adds up into a
    // single row.
    const auto totals = Post(RptOrderList, Outitems(R"(["order_qty"])"), admin_);
    EXPECT_THAT(Rows(totals, {"order_qty"}), ElementsAre("6"));
}

// The shipping and picking scans run for the quoted columns that ask for them only: a column written
// without its double quotes is listed with nothing scanned for it.
TEST_F(RptOrderTsql, ShippingAndPickingScansFollowTheQuotedColumns) {
    struct Case {
        const char* raw;
        int64_t dist;
        int64_t outbound;
    } cases[] = {
        {R"(a."goods_code",a."dist_qty",a."outbound_qty")", 2, 1},
        {R"(a."goods_code",a."dist_qty",a.outbound_qty)", 2, 0},
        {R"(a."goods_code", a."outbound_qty",a.dist_qty)", 0, 1},
    };
    const std::string tag = "0123456789abcdef0123456789abcdef";
    for (const auto& c : cases) {
        // Calls the procedure itself, because the raw column text has to reach it exactly as
        // written in the case.
        const auto rows = Db().Query("exec " + App("p_rpt_order_list") +
                                         " @userid = 'U1', @rpttag = ?, @limit = -1, @rawoutfields = ?",
                                     tag, std::string(c.raw));
        ASSERT_EQ(rows.size(), 2u) << c.raw;
        EXPECT_EQ(rows[0].Text("goods_code"), "G1") << c.raw;
        // The seeded bills give G1 a dist_qty of 2 and an outbound_qty of 1. Where the quotes are
        // missing the same column reads 0, as in the second case, although a piece was shipped.
        EXPECT_EQ(rows[0].Int("dist_qty"), c.dist) << c.raw;
        EXPECT_EQ(rows[0].Int("outbound_qty"), c.outbound) << c.raw;
    }
    // These direct calls leave the report table behind, named r plus the tag in schema kxrpt, so
    // the test drops it by hand.
    Db().Exec("drop table kxrpt.[r" + tag + "]");
}

TEST_F(RptOrderTsql, RightsLimitRowsAndMoney) {
    // U2 holds brand B2 only and no amount right.
    const auto a = Post(RptOrderList, Outitems(R"(["goods_code","price","order_qty","order_amount"])"), clerk_);
    ASSERT_EQ(a.errcode(), 0) << a.errmsg();
    EXPECT_THAT(Rows(a, {"goods_code", "price", "order_qty"}), ElementsAre("G2|5|1"));
    // A forbidden column is left out of the row altogether, not sent as null or zero. The unit
    // price stays visible, since the right covers amounts.
    EXPECT_FALSE(a.data().as_array()[0].as_object().contains("order_amount"));
    EXPECT_THAT(zucommon::util::ToJson(a.extra()), testing::Not(HasSubstr("_amount")));
    const auto out = zucommon::util::ToJson(Post(RptOrderOutput, "", clerk_).data());
    EXPECT_THAT(out, testing::Not(HasSubstr("_amount")));
    EXPECT_THAT(out, HasSubstr(R"("price")"));
    // The administrator still gets diff_amount, which shows that its absence for U2 comes from the
    // right and not from the column map.
    EXPECT_THAT(zucommon::util::ToJson(Post(RptOrderOutput, "", admin_).data()), HasSubstr(R"("diff_amount")"));
}

TEST_F(RptOrderTsql, UiConfigFileIsReadOnceAndKept) {
    folder_.Write("rpt_order.json", R"({"outfields":["bill_code","order_qty"]})");
    const auto out = Post(RptOrderOutput, "", admin_);
    ASSERT_EQ(out.errcode(), 0) << out.errmsg();
    EXPECT_EQ(zucommon::util::ToJson(out.data().at("default")), R"(["bill_code","order_qty"])");
    // The column map stays the built-in one.
    EXPECT_THAT(zucommon::util::ToJson(out.data().at("datas")), HasSubstr(R"("name":"订货数")"));
    // The file changes with no reset in between, so the answer below must still be the two columns
    // read first.
    folder_.Write("rpt_order.json", R"({"outfields":["bill_code"]})");
    EXPECT_EQ(zucommon::util::ToJson(Post(RptOrderOutput, "", admin_).data().at("default")),
              R"(["bill_code","order_qty"])");
    const auto list = Post(RptOrderList, "{}", admin_);
    EXPECT_THAT(Rows(list, {"bill_code", "order_qty"}), ElementsAre("O1|6"));

    // A broken file is an error until it is mended, and nothing is kept meanwhile.
    ResetRptOrderUIConfigForTest();
    folder_.Write("rpt_order.json", "{broken");
    EXPECT_EQ(Post(RptOrderOutput, "", admin_).errcode(), 500);
    // A body that does not decode is the caller's fault, whatever the file says.
    EXPECT_EQ(Post(RptOrderList, "{bad", admin_).errcode(), 400);
    // No reset comes before this read either: the failed attempt left nothing behind, so the
    // mended file is picked up by the next request.
    folder_.Write("rpt_order.json", R"({"outfields":["bill_code"]})");
    EXPECT_EQ(zucommon::util::ToJson(Post(RptOrderOutput, "", admin_).data().at("default")), R"(["bill_code"])");
}

// A deployment's own column map and totals: the tag-price amount, a working column the built-in map
// does not show, offered under its own footer title.
TEST_F(RptOrderTsql, UiConfigFieldsAndTotalsReplaceTheBuiltInOnes) {
    // G2 keeps no tag price, so the amount for O1 comes from G1 alone: 5 pieces at 100 make 500.
    Db().Exec("update dbo.Goods set UnitPrice = 100 where Goods_No = 'G1'");
    folder_.Write("rpt_order.json", R"({"fields":{"bill_code":{"field":"bill_code","title":"单号"},)"
                                    R"("unit_amount":{"field":"unit_amount","title":"吊牌额","numeric":true}},)"
                                    R"("outfields":["bill_code","unit_amount"],"sumfields":{"unit_amount":"吊牌总额"}})");
    const auto list = Post(RptOrderList, "{}", admin_);
    ASSERT_EQ(list.errcode(), 0) << list.errmsg();
    EXPECT_THAT(Rows(list, {"bill_code", "unit_amount"}), ElementsAre("O1|500"));
    // The configured sumfields take the place of the built-in sums as a whole, so order_qty is
    // gone from the total, while rptcount is still added.
    EXPECT_EQ(zucommon::util::ToJson(list.extra().at("total")), R"({"unit_amount":500,"rptcount":1})");
    const auto out = zucommon::util::ToJson(Post(RptOrderOutput, "", admin_).data().at("datas"));
    EXPECT_EQ(out, R"([{"id":"bill_code","name":"单号"},{"id":"unit_amount","name":"吊牌额"}])");
    // order_qty is asked for on purpose although the configured map does not have it. It has to be
    // passed over without an error, and its title must not turn up in the footer.
    const auto ui = Post(RptOrderUIGet, "", admin_,
                         "/vantoq/test?outitems=" + zucommon::util::QueryEscape("bill_code,unit_amount,order_qty"));
    ASSERT_EQ(ui.errcode(), 0) << ui.errmsg();
    const std::string footer(ui.data().at("footerWidget").as_string());
    EXPECT_THAT(footer, HasSubstr(R"("text": "吊牌总额:")"));
    EXPECT_EQ(footer.find("订货数"), std::string::npos);
    // Without the amount right the tag-price amount goes like every other amount.
    EXPECT_EQ(zucommon::util::ToJson(Post(RptOrderOutput, "", clerk_).data().at("default")), R"(["bill_code"])");
}

TEST_F(RptOrderTsql, FiltersOfTheFormOnly) {
    // An empty rows list still expects errcode 0, since a filter that matches nothing is an
    // ordinary answer. The bill_code case shows a match on part of the code: O finds O1.
    struct Case {
        const char* filter;
        std::vector<std::string> rows;
    } cases[] = {
        {R"({"state":0})", {}},
        {R"({"state":-1})", {"G1|5", "G2|1"}},
        {R"({"bill_code":"O"})", {"G1|5", "G2|1"}},
        {R"({"bill_code":"X"})", {}},
        {R"({"customers":["C9"]})", {}},
        {R"({"opn_modes":["批发"]})", {"G1|5", "G2|1"}},
        {R"({"opn_modes":["自营"]})", {}},
        {R"({"brands":["B2"]})", {"G2|1"}},
        {R"({"goodses":["G1"]})", {"G1|5"}},
        {R"({"date_range":{"dtype":9,"start":"2026-03-03"}})", {}},
        {R"({"date_range":{"dtype":9,"end":"2026-03-02"}})", {"G1|5", "G2|1"}},
        // The procedure's other filters are not the report's: they restrict nothing.
        {R"({"manual_code":"X","created_begin":"2999-01-01","audited_end":"1900-01-01","salesmans":["S9"],)"
         R"("customer_groups":["X"]})",
         {"G1|5", "G2|1"}},
    };
    for (const auto& c : cases) {
        const auto a = Post(RptOrderList,
                            std::string(R"({"extra":{"outitems":["goods_code","order_qty"]},"filter":)") + c.filter + "}",
                            admin_);
        ASSERT_EQ(a.errcode(), 0) << c.filter << " " << a.errmsg();
        EXPECT_EQ(Rows(a, {"goods_code", "order_qty"}), c.rows) << c.filter;
    }
}

TEST_F(RptOrderTsql, FilterFormAndFooter) {
    // The extra parameter carries the filters the client already holds, and the form must leave
    // out the fields for those.
    const auto form = Post(RptOrderFilterGet, "", admin_,
                           "/vantoq/test?extra=" + zucommon::util::QueryEscape(R"({"state":"1","brands":["B1"]})"));
    ASSERT_EQ(form.errcode(), 0) << form.errmsg();
    const std::string text = zucommon::util::ToJson(form.data());
    EXPECT_THAT(text, testing::Not(HasSubstr(R"("id":"state")")));
    EXPECT_THAT(text, testing::Not(HasSubstr(R"("id":"brands")")));
    EXPECT_THAT(text, HasSubstr(R"({"id":"批发","name":"批发"})"));
    const auto ui = Post(RptOrderUIGet, "", admin_,
                         "/vantoq/test?outitems=" + zucommon::util::QueryEscape("bill_code,diff_qty,order_qty"));
    ASSERT_EQ(ui.errcode(), 0) << ui.errmsg();
    const std::string footer(ui.data().at("footerWidget").as_string());
    // The footer follows the order in which the columns were asked for, here diff_qty before
    // order_qty. If the first title were missing, find would return npos, the largest value, and
    // the comparison would fail as well.
    EXPECT_LT(footer.find("未出货数:"), footer.find("订货数:"));
    // bill_code is shown as a column but has no sum, so it gets no footer entry.
    EXPECT_EQ(footer.find("订货单号"), std::string::npos);
}

TEST_F(RptOrderTsql, ListPagesEveryLineOnce) {
    // A limit of -1 brings all rows in one answer, which serves as the reference for the paged
    // reading below.
    const auto all = Post(RptOrderList, R"({"limit":-1})", admin_);
    ASSERT_EQ(all.errcode(), 0) << all.errmsg();
    std::vector<std::string> every;
    for (const auto& row : all.data().as_array())
        every.push_back(testsupport::RowId(row));
    // With fewer than three rows a page size of 2 would never reach a second page, and the
    // comparison would prove nothing about paging.
    ASSERT_GE(every.size(), 3u);
    const auto post = [&](const std::string& body) { return Post(RptOrderList, body, admin_).envelope; };
    EXPECT_EQ(testsupport::ReadAllPages(post, "{}", 2), every);

    // The runner reports the page that reaches the end as finished, and that page takes the report
    // table with it; an earlier page leaves it.
    const auto first = Post(RptOrderList, R"({"limit":2})", admin_);
    ASSERT_EQ(first.errcode(), 0) << first.errmsg();
    const std::string tag(first.extra().at("rpttag").as_string());
    const int64_t count = first.extra().at("rptcount").as_int64();
    // object_id gives null for a table that does not exist, which arrives here as an empty
    // optional.
    const auto table_exists = [&] {
        return Db().QueryScalar("select object_id(?, 'U')", "kxrpt.r" + tag).has_value();
    };
    EXPECT_TRUE(table_exists());
    // The offset is the start of the last page, rounded down to a multiple of 2: with 3 rows (3 -
    // 1) / 2 * 2 = 2, and with 4 rows also 2. Its rows must still be delivered even though the
    // table is gone afterwards.
    const auto last = Post(
        RptOrderList,
        R"({"rpttag":")" + tag + R"(","offset":)" + std::to_string((count - 1) / 2 * 2) + R"(,"limit":2})",
        admin_);
    ASSERT_EQ(last.errcode(), 0) << last.errmsg();
    EXPECT_FALSE(last.data().as_array().empty());
    EXPECT_FALSE(table_exists());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::order
