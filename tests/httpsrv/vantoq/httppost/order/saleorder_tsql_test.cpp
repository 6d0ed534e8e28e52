// The saleorder list, its filter form, row UI and column chooser on the T-SQL engine, over the
// stand-in ERP orders and the installed p_saleorder_list.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/order/post_saleorder.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/url_escape.h"

namespace httpsrv::vantoq::httppost::order {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using zucommon::util::JsonObject;

// Seeds four orders of three customers, posts to the saleorder handlers as U1 or U2 and compares
// the answers with figures worked out from those orders. The orders differ on purpose: O1 has two
// lines, O2 is unaudited and has none, O3 belongs to a self-run customer and O4 is finished. U1 is
// the administrator, while U2 sees customer C1 alone, without amounts or the right to delete.
// List, filter form, row UI and column chooser are tested over the same data, so a changed order
// can affect several tests.
class SaleorderTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // The base SetUp can skip or fail without stopping this one, and the inserts need the
        // database it prepares.
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"Orders", "OrderGoods", "OrderDetail", "Customer", "Goods", "RightCust", "[Right]"},
                    {"ztuser", "rpttable"});
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 1)");
        Db().Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C1')");
        // Mathod decides whether a customer's orders are listed: those of C1 and C3 are, those of
        // C2 with 自营 are not.
        Db().Exec("insert into dbo.Customer (Customer_ID, abbrev, Customer_Na, Mathod) values "
                  "('C1', N'一店', N'一店公司', N'批发'), ('C2', N'二店', N'二店公司', N'自营'), "
                  "('C3', N'三店', N'三店公司', N'加盟')");
        Db().Exec("insert into dbo.Goods (Goods_No, brand) values ('G1', 'B1'), ('G2', 'B2')");
        // O2 has no Flag at all, which the list has to report as finish_state 0, the same as the
        // explicit 0 of O1.
        Db().Exec("insert into dbo.Orders (OrderID, Customer_ID, Order_Date, Posted, Flag, [Type], Input_Date) values "
                  "('O1', 'C1', '2026-03-02', 1, 0, N'期货', '2026-03-02 09:30:00'), "
                  "('O2', 'C1', '2026-02-01', 0, null, N'补货', '2026-02-01 10:00:00'), "
                  "('O3', 'C2', '2026-03-01', 1, 0, N'补货', '2026-03-01 10:00:00'), "
                  "('O4', 'C3', '2026-03-05', 1, 1, N'补货', '2026-03-05 10:00:00')");
        // O2 gets no lines, so it covers the empty case. The line of O3 is large enough to be
        // noticed: if that order slipped into the list, the total quantity would be 15 instead of
        // 6.
        Db().Exec("insert into dbo.OrderGoods (OrderGoodsID, OrderID, Goods_No, Quantity, UnitPrice) values "
                  "('O100001', 'O1', 'G1', 3, 10), ('O100002', 'O1', 'G2', 2, 5), ('O300001', 'O3', 'G1', 9, 1), "
                  "('O400001', 'O4', 'G2', 1, 7)");
        admin_ = LogIn("U1");
        clerk_ = LogIn("U2");
    }

    // Reads one key down all rows. Values that are not strings are turned into JSON text, so a
    // missing quantity appears as the word null.
    static std::vector<std::string> Column(const Answer& a, const char* key) {
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array()) {
            const auto& v = row.at(key);
            out.push_back(v.is_string() ? std::string(v.as_string()) : zucommon::util::ToJson(v));
        }
        return out;
    }
    static std::vector<std::string> Fields(const zucommon::util::Json& columns) {
        std::vector<std::string> out;
        for (const auto& c : columns.as_array()) out.emplace_back(c.at("field").as_string());
        return out;
    }

    std::string admin_, clerk_;
};

TEST_F(SaleorderTsql, ListsOrdersOfWholesaleCustomersWithTotals) {
    const auto a = Post(SaleorderList, R"({"limit":10})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.errmsg();
    // Self-run customers' orders never appear.
    EXPECT_THAT(Column(a, "code"), ElementsAre("O1", "O2", "O4"));
    // O1 adds up 3 + 2 = 5. An order without lines has a null quantity but an amount of 0, and
    // clients see that difference.
    EXPECT_THAT(Column(a, "quantity"), ElementsAre("5", "null", "1"));
    // For O1 the amount is 3 * 10 + 2 * 5 = 40, and for O4 it is 1 * 7.
    EXPECT_THAT(Column(a, "amount"), ElementsAre("40", "0", "7"));
    EXPECT_THAT(Column(a, "created_at"), ElementsAre("2026-03-02 09:30:00", "2026-02-01 10:00:00", "2026-03-05 10:00:00"));
    EXPECT_THAT(Column(a, "finish_state"), ElementsAre("0", "0", "1"));
    const auto& extra = a.extra();
    EXPECT_EQ(extra.at("fixedLeftColumns"), 2);
    EXPECT_EQ(extra.at("fixedLeftColumnsSm"), 1);
    EXPECT_EQ(extra.at("showSn"), true);
    const auto& total = extra.at("total").as_object();
    // The null quantity of O2 does not spoil the sum: 5 + 1 = 6, and the amounts make 40 + 0 + 7 =
    // 47.
    EXPECT_EQ(total.at("quantity"), 6);
    EXPECT_EQ(total.at("amount"), 47);
    EXPECT_EQ(total.at("rptcount"), 3);

    // Every row was on the first page: the report is gone, a further page fails.
    const std::string tag(extra.at("rpttag").as_string());
    EXPECT_NE(Post(SaleorderList, R"({"rpttag":")" + tag + R"(","offset":3})", admin_).errcode(), 0);
}

TEST_F(SaleorderTsql, FiltersActOnOrdersAndOnTheirLines) {
    // The quantities are checked beside the codes because a brand filter also narrows the lines
    // that are added up: with B1, O1 shows 3 and not its full 5. The created_end case shows that
    // the end day counts in full, as O4 was entered at 10:00 on that day.
    struct Case {
        const char* filter;
        std::vector<std::string> codes;
        std::vector<std::string> quantities;
    } cases[] = {
        {R"({"brands":["B1"]})", {"O1"}, {"3"}},
        {R"({"state":0})", {"O2"}, {"null"}},
        {R"({"state":-1,"finish_state":1})", {"O4"}, {"1"}},
        {R"({"keywords":"三店"})", {"O4"}, {"1"}},
        {R"({"customers":["C3"]})", {"O4"}, {"1"}},
        {R"({"order_types":["期货"]})", {"O1"}, {"5"}},
        {R"({"date_range":{"dtype":9,"start":"2026-03-01"}})", {"O1", "O4"}, {"5", "1"}},
        {R"({"date_range":{"dtype":10,"start":"2026-03-01"}})", {"O1", "O2", "O4"}, {"5", "null", "1"}},
        {R"({"created_begin":"2026-03-03","created_end":"2026-03-05"})", {"O4"}, {"1"}},
    };
    for (const auto& c : cases) {
        const auto a = Post(SaleorderList, std::string(R"({"filter":)") + c.filter + "}", admin_);
        ASSERT_EQ(a.errcode(), 0) << c.filter << " " << a.errmsg();
        EXPECT_EQ(Column(a, "code"), c.codes) << c.filter;
        EXPECT_EQ(Column(a, "quantity"), c.quantities) << c.filter;
    }
}

TEST_F(SaleorderTsql, AmountsStayHiddenWithoutTheRight) {
    // U2 sees only C1's orders and no money, whatever it asks for.
    const auto a = Post(SaleorderList, R"({"extra":{"outitems":["amount","quantity","bill_date"]},"outfields":["amount"]})",
                        clerk_);
    ASSERT_EQ(a.errcode(), 0) << a.errmsg();
    // Prints the whole answer with any failure below, since a wrong column or order is hard to
    // place from a single value.
    SCOPED_TRACE(zucommon::util::ToJson(a.envelope));
    // Ordered by the output columns: quantity first (none before some).
    EXPECT_THAT(Column(a, "code"), ElementsAre("O2", "O1"));
    // The columns come back in the list's own order and not as requested: bill_date was asked for
    // last and still follows quantity, while amount is dropped.
    EXPECT_THAT(Fields(a.extra().at("columns")), ElementsAre("quantity", "bill_date"));
    const auto& row = a.data().as_array()[1].as_object();
    EXPECT_FALSE(row.contains("amount"));
    // The row actions' columns come along unasked.
    EXPECT_TRUE(row.contains("state"));
    EXPECT_TRUE(row.contains("finish_state"));
    // The total loses its amount as well, so the sum cannot give away what the rows hide. The 5 is
    // O1 alone, as O2 has no quantity.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")), R"({"quantity":5,"rptcount":2})");

    const auto out = Post(SaleorderOutput, "", clerk_);
    EXPECT_THAT(zucommon::util::ToJson(out.data()), testing::Not(HasSubstr("\"amount\"")));
    EXPECT_THAT(zucommon::util::ToJson(Post(SaleorderOutput, "", admin_).data()), HasSubstr(R"({"id":"amount","name":"总金额")"));
}

TEST_F(SaleorderTsql, FilterFormLeavesOutWhatTheClientHolds) {
    // Flattens the form into plain ids. Items inside the base widget get the prefix base., which
    // keeps them apart from widgets that stand on their own.
    const auto ids = [](const Answer& a) {
        std::vector<std::string> out;
        for (const auto& w : a.data().at("datas").as_array()) {
            if (w.at("id") == "base")
                for (const auto& item : w.at("widget_items").as_array()) out.push_back("base." + std::string(item.at("id").as_string()));
            else
                out.emplace_back(w.at("id").as_string());
        }
        return out;
    };
    const auto all = Post(SaleorderFilterGet, "", admin_, "/vantoq/test");
    ASSERT_EQ(all.errcode(), 0) << all.errmsg();
    EXPECT_EQ(ids(all).size(), 9u + 12u);
    // A value of 0 counts as held, but null does not, so two of the three fields leave the form
    // and brands stays.
    const std::string held = zucommon::util::QueryEscape(R"({"state":0,"customers":["C1"],"brands":null})");
    const auto some = Post(SaleorderFilterGet, "", admin_, "/vantoq/test?extra=" + held);
    const auto got = ids(some);
    EXPECT_EQ(got.size(), 9u + 12u - 2u);
    EXPECT_EQ(std::count(got.begin(), got.end(), "base.state"), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), "customers"), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), "brands"), 1);
    EXPECT_EQ(Post(SaleorderFilterGet, "", admin_, "/vantoq/test?extra=" + zucommon::util::QueryEscape("{x")).errcode(),
              400);
}

TEST_F(SaleorderTsql, RowUiOffersDeleteOnlyWithTheRight) {
    const std::string q = "/vantoq/test?outitems=" + zucommon::util::QueryEscape("code,amount,quantity");
    const auto admin = Post(SaleorderUIGet, "", admin_, q);
    ASSERT_EQ(admin.errcode(), 0) << admin.errmsg();
    const auto& d = admin.data().as_object();
    // Deleting is offered with a condition on state 0, so even the administrator gets it for
    // unaudited orders only.
    EXPECT_EQ(zucommon::util::ToJson(d.at("endSlidables")), R"([{"label":"删除","type":"delete","condition":{"state":0}}])");
    EXPECT_EQ(d.at("columnActionsWidth").to_number<double>(), 60.0);
    // The footer text as clients compare it, byte for byte.
    const auto entry = [](const char* label, const char* value) {
        return R"({"widget":"Row","mainAxisSize":"min", "children":[{"widget": "Text", "text": ")" +
               std::string(label) + R"("},{"widget": "Text", "text": ")" + value +
               R"(","style":{"color":"primary","fontSize":18.0}}]})";
    };
    // The record count comes first, then the sums in the order asked for. code has no sum and
    // therefore no entry. The names in double braces are keys of the list's total, so renaming one
    // there breaks the footer.
    EXPECT_EQ(std::string(d.at("footerWidget").as_string()),
              R"({"widget":"Padding","padding":{"horizontal":10.0,"vertical":5.0},)"
              R"("child":{"widget":"Wrap","spacing":5.0,"runSpacing":0,"children":[)" +
                  entry("记录数:", "{{rptcount}}") + "," + entry("总金额:", "{{amount}}") + "," +
                  entry("总数量:", "{{quantity}}") + "]}}");
    const auto clerk = Post(SaleorderUIGet, "", clerk_, q);
    // Without the delete right both action fields are null, not empty lists.
    EXPECT_TRUE(clerk.data().at("endSlidables").is_null());
    EXPECT_TRUE(clerk.data().at("columnActions").is_null());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::order
