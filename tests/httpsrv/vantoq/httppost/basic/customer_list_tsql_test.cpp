// The customer lists on the T-SQL engine: both list procedures and the tag views through the
// handlers (order, filters, data rights, receivable money, tags, paging and the drop after the last
// page), and the procedures' refusal of names they do not know.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/dbutil/background.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_list.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_v2.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

using testing::ElementsAre;

// Checks which customers the two generations of the customer list return, in which order and with
// which worked-out columns. The setup stores four customers with different salesmen, phones and
// states, and the tests compare the codes or ids in the answers with the expected sequence. Paging
// goes through a report tag that the first answer carries and the next request sends back. BOSS
// lists as administrator, while U1 has a data right for K2 alone and serves the tests of rights.
// Options and extra rights are switched on inside a test, so the order of its steps matters.
class CustomerListTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // The inserts below rely on a database the base fixture has set up, so they are left out
        // after a skip or failure.
        if (IsSkipped() || HasFatalFailure()) return;
        // Background tasks run at once on the calling thread, so a query made after an answer
        // already sees their work.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        for (const char* table :
             {"dbo.Customer", "dbo.[Right]", "dbo.RightCust", "dbo.CustBrand", "dbo.Delivery", "dbo.Payment",
              "dbo.HReceivable", "vantoq.customer", "vantoq.customer_tag", "vantoq.customer_base_tag",
              "vantoq.ztuser", "vantoq.ztuser_role", "vantoq.perm_role", "vantoq.perm_role_detail"})
            Db().Exec(std::string("delete from ") + table);
        // Both options must be absent at the start: the tests first check the default behaviour
        // and then set the options themselves.
        Db().Exec(
            "delete from vantoq.option_setting where id in ('keywords_mobile_rule', "
            "'customer_list_check_right')");
        Db().Exec(
            "insert into dbo.[Right] (UserNo, UserName) values ('BOSS', N'老板'), ('U1', N'张'), ('U2', "
            "N'李')");
        Db().Exec("insert into vantoq.ztuser (id, isadmin) values ('BOSS', 1), ('U1', 0), ('U2', 0)");
        // K1 and K3 are S1's, K2 has no salesman, K4 is S2's.
        Db().Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev, Saleman, mobile, tel2, shutout, "
            "credit) values "
            "('K1', N'丁店', N'丁', 'S1', '13912345678', '', 0, 100), "
            "('K2', N'乙店', N'乙', '', '15800000139', '021139', 0, 200), "
            "('K3', N'甲店', N'甲', 'S1', '', '', 1, 300), "
            "('K4', N'丙店', N'丙', 'S2', '', '', 0, 400)");
        // K1 alone gets a row in vantoq.customer. The other three exist in the ERP table only and
        // must be listed all the same.
        Db().Exec(
            "insert into vantoq.customer (id, static_file_id, created_at) values ('K1', '', getdate())");
        // The name of T1 contains a double quote, so the tags only come out as valid JSON if it is
        // escaped.
        Db().Exec(
            "insert into vantoq.customer_base_tag (id, name, background_color, foreground_color, filled, "
            "state) "
            "values ('T1', N'大\"户', 'red', 'white', 1, 1), ('T2', N'老客', 'blue', 'black', 0, 1)");
        Db().Exec("insert into vantoq.customer_tag (customer_id, tag_id) values ('K1', 'T1'), ('K1', 'T2')");
        // These amounts are the whole receivable money: 50 for K1, 10 for K2 and nothing for K3
        // and K4.
        Db().Exec(
            "insert into dbo.HReceivable (Customer_ID, SaveDate, Amount) values ('K1', '2020-01-01', 50), "
            "('K2', '2020-01-01', 10)");
        Db().Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', 'K2')");
    }
    void TearDown() override {
        // Both overrides are cleared before the base fixture goes, so that a later test does not
        // inherit them.
        common::dbutil::SetDbBackgroundForTest({});
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // Deleting first lets a test set the same option several times; the id also serves as the
    // title.
    static void Option(const std::string& id, const std::string& content) {
        Db().Exec("delete from vantoq.option_setting where id = ?", id);
        Db().Exec("insert into vantoq.option_setting (id, title, sub_title, content) values (?, ?, '', ?)",
                  id, id, content);
    }
    // Returns one column in row order as texts. An error answer gives its body as the only
    // element, so the comparison fails and shows the message.
    static std::vector<std::string> Column(const Answer& a, const char* key) {
        std::vector<std::string> out;
        if (a.errcode() != 0) return {a.body};
        for (const auto& row : a.data().as_array()) {
            const auto& v = row.as_object().at(key);
            // Texts are taken without quotes and other values as JSON, so the number 50 reads "50"
            // and a JSON null reads "null". An empty text stays "", which keeps it apart from
            // null.
            out.push_back(v.is_string() ? std::string(v.as_string()) : zucommon::util::ToJson(v));
        }
        return out;
    }
};

TEST_F(CustomerListTsql, TheFirstGenerationOrdersFiltersAndKeepsToTheRights) {
    LogIn("BOSS");
    // The codes are compared with their order. Sorting by money downwards gives K1 (50) and K2
    // (10), then K3 and K4 tie at 0 and the code decides. State 0 means shut out, which is K3, and
    // state 2 lists both kinds. The `tel` filter finds K2, whose numbers end in 139, and not K1,
    // whose number begins with it.
    const struct {
        const char* body;
        std::vector<std::string> codes;
    } cases[] = {
        // The name order, with the money worked out for every row.
        {R"({"filter":{"show_receivable_money":true}})", {"K4", "K1", "K3", "K2"}},
        {R"({"filter":{"show_receivable_money":true},"orderby":[{"field":"code","order":1}]})",
         {"K1", "K2", "K3", "K4"}},
        {R"({"orderby":[{"field":"receivable_money","order":-1},{"field":"code","order":1}]})",
         {"K1", "K2", "K3", "K4"}},
        // A salesman's customers, then those without one; the others are not listed.
        {R"({"filter":{"salesman_id":"S1"}})", {"K1", "K3", "K2"}},
        {R"({"filter":{"state":0}})", {"K3"}},
        {R"({"filter":{"state":2}})", {"K4", "K1", "K3", "K2"}},
        {R"({"filter":{"tag_id":"T2"}})", {"K1"}},
        // Exact phone matching by default, while the code matches anywhere.
        {R"({"filter":{"keywords":"139"}})", {}},
        {R"({"filter":{"keywords":"K"}})", {"K4", "K1", "K3", "K2"}},
        {R"({"filter":{"tel":"139"}})", {"K2"}},
    };
    for (const auto& c : cases) {
        const auto a = Post(CustomerList, c.body);
        ASSERT_EQ(a.errcode(), 0) << c.body << a.body;
        EXPECT_EQ(Column(a, "code"), c.codes) << c.body;
    }
    const auto money = Post(CustomerList, R"({"filter":{"show_receivable_money":true}})");
    // The rows come as K4, K1, K3, K2, so the amounts are 0, 50, 0 and 10. Tags were not asked for
    // and are empty texts, even for K1.
    EXPECT_THAT(Column(money, "receivable_money"), ElementsAre("0", "50", "0", "10"));
    EXPECT_EQ(Column(money, "tags"), (std::vector<std::string>{"", "", "", ""}));

    // The ERP's own account procedure gives the same receivable.
    Configure([](common::config::Config& c) { c.custom.use_erp_receivable_fn = true; });
    const auto erp = Post(CustomerList, R"({"filter":{"show_receivable_money":true}})");
    ASSERT_EQ(erp.errcode(), 0) << erp.body;
    EXPECT_THAT(Column(erp, "receivable_money"), ElementsAre("0", "50", "0", "10"));
    Configure([](common::config::Config&) {});

    // With "beginlike" 139 matches the start of 13912345678 only, which is K1. With "like" it may
    // stand anywhere, so 15800000139 brings in K2 as well.
    Option("keywords_mobile_rule", "beginlike");
    EXPECT_THAT(Column(Post(CustomerList, R"({"filter":{"keywords":"139"}})"), "code"), ElementsAre("K1"));
    Option("keywords_mobile_rule", "like");
    EXPECT_THAT(Column(Post(CustomerList, R"({"filter":{"keywords":"139"}})"), "code"),
                ElementsAre("K1", "K2"));

    // Data rights: only in select mode, or everywhere by the option; "全部" grants all.
    LogIn("U1");
    EXPECT_EQ(Column(Post(CustomerList, "{}"), "code").size(), 4u);
    // U1's one right is for K2. The plain list just before showed four rows, and the select mode
    // alone narrows it.
    EXPECT_THAT(Column(Post(CustomerList, R"({"filter":{"_type_":"select"}})"), "code"), ElementsAre("K2"));
    Option("customer_list_check_right", "1");
    EXPECT_THAT(Column(Post(CustomerList, "{}"), "code"), ElementsAre("K2"));
    // The word stands in the customer column in place of a code. U1 keeps the row for K2 beside
    // it, and the wider right wins.
    Db().Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部')");
    EXPECT_EQ(Column(Post(CustomerList, "{}"), "code").size(), 4u);
}

TEST_F(CustomerListTsql, TheFirstGenerationPagesWithTagsDaysAndChosenColumns) {
    LogIn("BOSS");
    // The delivery is dated from the database's own clock, so the expected 3 days hold on whatever
    // day the test runs.
    Db().Exec(
        "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, [Type], Posted) values "
        "('D1', 'K1', dateadd(day, -3, getdate()), 1, 1)");
    // The second request reuses this text from its twelfth character on: `{"limit":2,` is eleven
    // characters long, and substr(11) leaves the filter and the columns. Changing that beginning
    // means changing the number too.
    const std::string body =
        R"({"limit":2,"filter":{"show_tags":true,"show_nonaccess_days":true},"outfields":["code","tags","nonaccess_days"]})";
    const auto first = Post(CustomerList, body);
    ASSERT_EQ(first.errcode(), 0) << first.body;
    // The name order (pinyin): 丙店, 丁店, 甲店, 乙店.
    EXPECT_THAT(Column(first, "code"), ElementsAre("K4", "K1"));
    // K4 has no delivery, so its days are null and not 0; K1 has the one from three days ago.
    EXPECT_THAT(Column(first, "nonaccess_days"), ElementsAre("null", "3"));
    // Tags were asked for here, and a customer without tags gives null.
    EXPECT_EQ(Column(first, "tags")[0], "null");
    const std::string tags = Column(first, "tags")[1];
    // The whole text is compared, which fixes the order of tags and keys, the escaped quote in the
    // name, and `filled` as the text "1" or "0".
    EXPECT_TRUE(
        tags ==
        R"([{"id":"T1","name":"大\"户","background_color":"red","foreground_color":"white","filled":"1"},{"id":"T2","name":"老客","background_color":"blue","foreground_color":"black","filled":"0"}])")
        << tags;
    // `is_self_shop` is in the row although the chosen columns do not name it.
    EXPECT_EQ(first.data().as_array()[0].as_object().at("is_self_shop").as_int64(), 0);
    EXPECT_EQ(first.extra().at("rptcount").as_int64(), 4);

    const std::string tag(first.extra().at("rpttag").as_string());
    // The next page sends the tag and offset together with the same filter and columns as the
    // first.
    const auto second =
        Post(CustomerList, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2,)" + body.substr(11));
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_THAT(Column(second, "code"), ElementsAre("K3", "K2"));
    // The order numbers continue over the pages, 3 and 4 here, while the total is given with the
    // first page only.
    EXPECT_THAT(Column(second, "ordidx"), ElementsAre("3", "4"));
    EXPECT_FALSE(second.extra().contains("rptcount"));

    // The procedure takes only the list's own names.
    EXPECT_NE(Db().QueryScalar("select 1"), std::nullopt);
    // The tries are an order text with a second statement, a column the list does not have, and a
    // table of the database as the result table. The plain query just before worked, so a DbError
    // here is the procedure's refusal and not a lost connection.
    for (const char* bad :
         {"@orderby = 'a.code; drop table x'", "@columns = 'code,secret'", "@resdata = 'dbo.customer'"}) {
        try {
            Db().Exec(std::string("exec vantoq.p_customer_list @userid = 'BOSS', @rpttag = "
                                  "'0123456789abcdef0123456789abcdef', ") +
                      bad);
            // Reached only if the procedure accepted the name. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << bad;
        } catch (const common::dbutil::DbError&) {
        }
    }
}

TEST_F(CustomerListTsql, TheSecondGenerationWorksOutItsColumnsAndDropsTheFinishedReport) {
    LogIn("BOSS");
    // This list applies data rights without being asked, as the test of rights below shows, so
    // BOSS is given the right to all customers first.
    Db().Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('BOSS', N'全部')");
    const auto a =
        Post(CustomerV2List, R"({"limit":2,"extra":{"outitems":["name","tags","receivable_money"]}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The output columns in their order are the default order: 丙店, 丁店, 甲店, 乙店.
    EXPECT_THAT(Column(a, "id"), ElementsAre("K4", "K1"));
    // K4 has an empty text and K1 the names of both tags; either order of the two names is
    // accepted.
    EXPECT_THAT(Column(a, "tags"),
                testing::AnyOf(ElementsAre("", "大\"户,老客"), ElementsAre("", "老客,大\"户")));
    EXPECT_THAT(Column(a, "receivable_money"), ElementsAre("0", "50"));
    // The code is present too, although `outitems` does not ask for it.
    EXPECT_THAT(Column(a, "code"), ElementsAre("K4", "K1"));
    EXPECT_TRUE(a.extra().at("showSn").as_bool());
    EXPECT_FALSE(a.extra().at("allowSorting").as_bool());
    const std::string tag(a.extra().at("rpttag").as_string());
    const auto last =
        Post(CustomerV2List,
             R"({"rpttag":")" + tag +
                 R"(","offset":2,"limit":2,"extra":{"outitems":["name","tags","receivable_money"]}})");
    ASSERT_EQ(last.errcode(), 0) << last.body;
    EXPECT_THAT(Column(last, "id"), ElementsAre("K3", "K2"));
    // Rows 3 and 4 were the last ones, so the report table no longer exists, and asking for a
    // further page with the old tag fails with 500.
    EXPECT_EQ(Db().QueryScalar("select object_id('kxrpt.r" + tag + "', 'U')"), std::nullopt);
    EXPECT_EQ(Post(CustomerV2List, R"({"rpttag":")" + tag + R"(","offset":4,"limit":2})").errcode(), 500);

    // Plain columns only: ordered by them; a list of ids as a table.
    const auto plain = Post(
        CustomerV2List, R"({"extra":{"outitems":["credit","abbrev"]},"filter":{"salesmans":["S1","S2"]}})");
    ASSERT_EQ(plain.errcode(), 0) << plain.body;
    // Credits of 100, 300 and 400 give K1, K3, K4. K2 has no salesman and is left out, unlike in
    // the first generation, where a salesman filter adds such customers.
    EXPECT_THAT(Column(plain, "id"), ElementsAre("K1", "K3", "K4"));
}

TEST_F(CustomerListTsql, TheSecondGenerationKeepsToTheRightsUnlessATransferPicksTheOtherShop) {
    LogIn("U1");
    // The request of a transfer that is choosing the shop on the other side; the three underscore
    // members together describe it.
    const std::string other =
        R"({"filter":{"_type_":"select","_bill_type":"customer_movein","_for":"out_customer_id"}})";
    EXPECT_THAT(Column(Post(CustomerV2List, "{}"), "id"), ElementsAre("K2"));
    // Without the transfer's right the rights still hold.
    EXPECT_THAT(Column(Post(CustomerV2List, other), "id"), ElementsAre("K2"));
    Db().Exec("insert into vantoq.perm_role (id, name, state) values ('R1', 'r', 1)");
    Db().Exec("insert into vantoq.ztuser_role (user_id, role_id) values ('U1', 'R1')");
    // The right hangs on three rows: user to role, role with state 1, and role to the rule `add`
    // of customer_movein. U1 still has the data right for K2 alone, so the four customers below
    // come from this rule.
    Db().Exec(
        "insert into vantoq.perm_role_detail (role_id, perm_id, rule_id) values ('R1', 'customer_movein', "
        "'add')");
    EXPECT_EQ(Column(Post(CustomerV2List, other), "id").size(), 4u);
    // With the right to all customers the plain request, which no transfer widens, returns four
    // rows as well.
    Db().Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部')");
    EXPECT_EQ(Column(Post(CustomerV2List, "{}"), "id").size(), 4u);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic
