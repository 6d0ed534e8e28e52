/*
 * Checks the search for the last outbound price of a customer, for one goods and for a set of
 * goods whose result goes into a temporary table. Both forms first read the account customer and
 * then run one query over the deliveries. The same-parent setting decides whether that query
 * covers the customer alone or the customers who share its account. The fixture switches the
 * setting off before each test and resets the configuration afterwards.
 */
#include "services/last_price.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "support/fake_db.h"

namespace services {
namespace {

using common::dbutil::Decimal;
using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testsupport::FakeDb;

constexpr const char* kAccountSql =
    R"(^select top 1 rtrim\(AccountCustomer_ID\) account from Customer where Customer_ID = \?$)";
constexpr const char* kOwnSet = R"(a\.\[Type\] in \(1, 2\) and a\.Customer_ID = \? and)";
// Covers the account customer itself and those whose AccountCustomer_ID names it, so it binds two
// arguments where kOwnSet binds one.
constexpr const char* kParentSet =
    R"(a\.\[Type\] in \(1, 2\) and \(a\.Customer_ID = \? or a\.Customer_ID in \(select Customer_ID from Customer )"
    R"(where AccountCustomer_ID = \?\)\) and)";

class LastPriceTest : public testing::Test {
protected:
    void SetUp() override { SameParent(false); }
    void TearDown() override { common::config::ResetConfigForTest(); }
    void SameParent(bool on) {
        common::config::Config c;
        c.custom.use_same_parent_customer_last_out_price = on;
        common::config::SetConfigForTest(c);
    }
    void Account(const char* account) {
        Rows rows({{"account", "varchar"}});
        // A null account stands for a customer lookup without a row.
        if (account) rows.Add(account);
        db.On(kAccountSql).Return(rows);
    }
    static Rows Bill() {
        return Rows({{"bill_date", "varchar"},
                     {"bill_id", "varchar"},
                     {"customer_id", "varchar"},
                     {"price", "decimal"}})
            .Add("2024-03-05", "D0000000012", "B1", Decimal{"59.90"});
    }
    FakeDb db;
};

TEST_F(LastPriceTest, CustomerSetFollowsTheSettingAndTheAccountCustomer) {
    struct Case {
        bool same_parent;
        const char* account;
        const char* set;
        std::vector<Value> set_args;
    };
    // The wider set needs both the setting and an account customer. With the setting off, or
    // without an account, the search stays with A1 itself.
    for (const Case& c : {Case{false, "P1", kOwnSet, {"A1"}}, Case{true, nullptr, kOwnSet, {"A1"}},
                          Case{true, "P1", kParentSet, {"P1", "P1"}}}) {
        FakeDb fake;
        SameParent(c.same_parent);
        Rows account({{"account", "varchar"}});
        if (c.account) account.Add(c.account);
        fake.On(kAccountSql).WithArgs({"A1"}).Return(account);
        fake.On(c.set).Return(Bill());
        const LastOutboundPrice p = MorvayGetLastOutboundPrice(fake, "A1", "G1", "D0000000099");
        // The account customer is reported even when the setting is off and the search did not use
        // it.
        EXPECT_EQ(p.account_customer_id, c.account ? c.account : "");
        EXPECT_EQ(p.bill_date, "2024-03-05");
        EXPECT_EQ(p.bill_id, "D0000000012");
        EXPECT_EQ(p.customer_id, "B1");
        EXPECT_DOUBLE_EQ(p.price, 59.9);
        // The goods number is bound at both ends, with the customer set and the bill id between:
        // G1, A1, D0000000099, G1, or G1, P1, P1, D0000000099, G1 for the wider set.
        std::vector<Value> args{"G1"};
        args.insert(args.end(), c.set_args.begin(), c.set_args.end());
        args.insert(args.end(), {"D0000000099", "G1"});
        EXPECT_EQ(fake.Statements()[1].args, args);
        // Latest day first, then the larger bill id of that day.
        EXPECT_NE(fake.Statements()[1].sql.find(
                      "order by convert(varchar(10), a.Delivery_Date, 120) desc, a.DeliveryID desc"),
                  std::string::npos);
    }
}

TEST_F(LastPriceTest, NoCountedBillGivesEmptyTextsAndPriceZero) {
    Account("P1");
    // No row is returned, so the missing customer and price columns do not matter.
    db.On(kOwnSet).Return(Rows({{"bill_date", "varchar"}, {"bill_id", "varchar"}}));
    const LastOutboundPrice p = MorvayGetLastOutboundPrice(db, "A1", "G1", "");
    EXPECT_EQ(p.account_customer_id, "P1");
    EXPECT_EQ(p.bill_date, "");
    EXPECT_EQ(p.bill_id, "");
    EXPECT_EQ(p.customer_id, "");
    EXPECT_EQ(p.price, 0);
}

TEST_F(LastPriceTest, TableFormBindsTheSetTheGoodsAndTheSetting) {
    SameParent(true);
    Account("P1");
    // The given subquery is wrapped in another select, and its own placeholder stays in place.
    db.On(
        R"(^with c as \(.* and g\.Goods_No in \(select Goods_No from \(select distinct Goods_No from DeliveryGoods )"
        R"(where DeliveryID = \?\) t\)\).* into ##[0-9a-f]{32} from b inner join Delivery a)");
    const std::string table = MorvayLastOutboundPriceTable(
        db, "A1", "(select distinct Goods_No from DeliveryGoods where DeliveryID = ?)",
        {Value("D0000000012")});
    // A ## table is visible to other sessions on the server, so a fixed name would collide between
    // two users.
    EXPECT_THAT(table, testing::MatchesRegex("##[0-9a-f]{32}"));
    const auto st = db.Statements();
    // The arguments follow the placeholders: two for the customer set, then the subquery's own,
    // then the account customer and the setting.
    EXPECT_THAT(st[1].args, ElementsAre("P1", "P1", "D0000000012", "P1", true));
    EXPECT_NE(st[1].sql.find("into " + table + " "), std::string::npos);
}

TEST_F(LastPriceTest, GoodsTableMustBeANameOrASubquery) {
    // The text becomes part of the SQL, so it must be a plain name or a complete bracketed
    // subquery; "(x" opens a bracket and never closes it.
    for (const char* bad : {"goods; drop table x", "(x", "", "a b"}) {
        EXPECT_THROW(MorvayLastOutboundPriceTable(db, "A1", bad), zucommon::util::Error) << bad;
    }
    // The check comes first: not even the account customer has been read.
    EXPECT_TRUE(db.Statements().empty());
}

}  // namespace
}  // namespace services
