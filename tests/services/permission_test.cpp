/*
 * Checks who is granted which rule on which module, and how many statements that costs. Rights
 * scripts the fake database to answer the rights query from a user state and a list of grants; the
 * tests then call the permission functions and look at the result, the error text and the recorded
 * SQL. The free functions read again on each call, while a UserRights object keeps what it has
 * read for one user. A module may also draw on the grants of its _list twin.
 */
#include "services/permission.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/names.h"
#include "support/fake_db.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testsupport::FakeDb;

// Matches both forms of the query: 1 when it starts with the user row, 2 when it reads only rules.
constexpr const char* kRightsSql = R"(^select [12] k, )";
// The column k tells the two kinds of row apart after the union. The null casts give this branch
// the same columns as the rules branch.
constexpr const char* kUserBranch =
    "select 1 k, isadmin, cast(null as varchar(100)) perm_id, cast(null as varchar(100)) rule_id from "
    "dbo.v_user "
    "where id = ? and state = 1";
// Ends at the open parenthesis, so a test adds one marker for each module it expects, such as
// "?,?)" for two.
constexpr const char* kRulesBranch =
    "select 2 k, cast(null as bit) isadmin, c.perm_id, c.rule_id from dbo.ztuser_role a inner join "
    "dbo.perm_role b "
    "on a.role_id = b.id inner join dbo.perm_role_detail c on a.role_id = c.role_id where a.user_id = ? and "
    "b.state = 1 and c.perm_id in (";

class PermissionTest : public testing::Test {
protected:
    // The expected SQL names the dbo schema, so the schema is fixed for the test and released
    // afterwards.
    void SetUp() override { common::dbutil::SetAppSchemaForTest("dbo"); }
    void TearDown() override { common::dbutil::SetAppSchemaForTest(std::nullopt); }

    // Answers the rights query as the database would: the user row when the user is active, and
    // the grants (perm id, rule id) of its active roles on the modules bound.
    void Rights(bool active, bool admin, std::vector<std::pair<std::string, std::string>> grants) {
        // The lambda runs long after Rights has returned, so it holds copies of the arguments.
        db.On(kRightsSql).Answer([=](const testsupport::FakeStatement& st) {
            Rows rows({{"k", "int"}, {"isadmin", "bit"}, {"perm_id", "varchar"}, {"rule_id", "varchar"}});
            const bool user_row = st.sql.starts_with("select 1 k");
            if (user_row && active) rows.Add(1, admin, nullptr, nullptr);
            // The user id is bound twice when the user row is read too, so modules start at index
            // 2, otherwise at 1. Grants are returned even for an inactive user, so it is the code
            // under test that must notice the missing user row.
            for (size_t i = user_row ? 2 : 1; i < st.args.size(); ++i)
                for (const auto& [perm, rule_id] : grants)
                    if (st.args[i] == Value(perm)) rows.Add(2, nullptr, perm, rule_id);
            common::dbutil::Result r;
            r.sets.push_back(std::move(rows));
            return r;
        });
    }

    FakeDb db;
};

TEST_F(PermissionTest, AdministratorHoldsEveryRuleWithoutReadingRules) {
    Rights(true, true, {});
    const PermCheck c = HasPermission(db, "u1", "nobody_mentions_this", rule::kDel);
    EXPECT_TRUE(c.granted);
    EXPECT_TRUE(c.admin);
    EXPECT_TRUE(CheckPermissionEx(db, "u1", "goods", rule::kAdd));
    // An empty rule list is granted to an administrator; for an ordinary user the same call is
    // refused further down.
    EXPECT_TRUE(HasPermissions(db, "u1", "goods", {}).granted);
    EXPECT_EQ(db.Statements().size(), 3u);

    // Known to be an administrator, a request's rights read nothing more.
    db.ClearRecords();
    UserRights rights("u1");
    EXPECT_TRUE(rights.Has(db, "goods", rule::kDel).admin);
    EXPECT_TRUE(rights.Has(db, "stock", rule::kGet).granted);
    EXPECT_EQ(db.Statements().size(), 1u);
}

TEST_F(PermissionTest, InactiveOrUnknownUserIsGrantedNothingButIsAdminStillReports) {
    Rights(false, true, {{"goods", "get"}});
    // IsAdmin sends its own statement, which has no condition on state. That is why it still says
    // yes for a user to whom the rights query gives nothing.
    db.On(R"(^select count\(\*\) int1 from dbo\.v_user where id = \? and isadmin = 1$)")
        .Return(Rows({{"int1", "int"}}).Add(1));
    EXPECT_FALSE(HasPermission(db, "u1", "goods", rule::kGet).granted);
    EXPECT_TRUE(IsAdmin(db, "u1"));
    EXPECT_THROW(CheckPermissionEx(db, "u1", "goods", rule::kGet), zucommon::util::Error);
}

TEST_F(PermissionTest, RoleGrantsAndTheListWideningOfShowAmount) {
    Rights(true, false,
           {{"purchase_list", "show_amount"}, {"purchase_list", "show_price"}, {"goods", "del"}});
    // The grant is on purchase_list only. show_amount carries over from the list to purchase,
    // show_price does not, although the list holds both.
    EXPECT_TRUE(HasPermission(db, "u1", "purchase", rule::kShowAmount).granted);
    EXPECT_FALSE(HasPermission(db, "u1", "purchase", rule::kShowPrice).granted);
    EXPECT_TRUE(HasPermission(db, "u1", "goods", rule::kDel).granted);
    EXPECT_FALSE(HasPermission(db, "u1", "goods", rule::kDel).admin);
    // One held rule of those listed is enough: del here. With add and set neither is held.
    EXPECT_TRUE(HasPermissions(db, "u1", "goods", {"add", "del"}).granted);
    EXPECT_FALSE(HasPermissions(db, "u1", "goods", {"add", "set"}).granted);
    EXPECT_FALSE(HasPermissions(db, "u1", "goods", {}).granted);

    const auto st = db.Statements();
    EXPECT_EQ(st[0].sql, std::string(kUserBranch) + " union all " + kRulesBranch + "?,?)");
    EXPECT_THAT(st[0].args, ElementsAre("u1", "u1", "purchase", "purchase_list"));
    // Seven checks were made above, and the one with the empty rule list sends its statement as
    // well.
    EXPECT_EQ(st.size(), 7u);  // one statement per check: user row and rules together
}

// The checks of one request read each module once: the five price rights of a goods list
// cost one statement, a later module one more, without the user row again.
TEST_F(PermissionTest, ARequestsRightsReadEachModuleOnce) {
    Rights(true, false,
           {{"goods", "show_whole_price"}, {"goods", "show_qiprice"}, {"stock_list", "show_amount"}});
    UserRights rights("u1");
    std::vector<bool> granted;
    // The order of the rules fixes the expected flags: only the second and the fifth are granted.
    for (PermRuleType r : {rule::kShowPurchasePrice, rule::kShowWholePrice, rule::kShowBuprice,
                           rule::kShowPuprice, rule::kShowQiprice})
        granted.push_back(rights.Has(db, "goods", r).granted);
    EXPECT_THAT(granted, ElementsAre(false, true, false, false, true));
    ASSERT_EQ(db.Statements().size(), 1u);

    EXPECT_TRUE(rights.Has(db, "stock", rule::kShowAmount).granted);
    EXPECT_FALSE(rights.Has(db, "stock", rule::kShowPrice).granted);
    const auto st = db.Statements();
    ASSERT_EQ(st.size(), 2u);
    // The user row is known from the first read, so only the rules branch is sent and the user id
    // is bound once.
    EXPECT_EQ(st[1].sql, std::string(kRulesBranch) + "?,?)");
    EXPECT_THAT(st[1].args, ElementsAre("u1", "stock", "stock_list"));
}

TEST_F(PermissionTest, RefusalTexts) {
    struct Case {
        PermRuleType rule_id;
        const char* label;
        const char* text;
    };
    Rights(true, false, {});
    // A label replaces the rule's own word: kState1 gives 启用 when it is passed and 审核 when it is
    // not. kShowCost has no word here and gives the bare refusal.
    for (const Case& c : {Case{rule::kDel, "", "没有删除权限"}, Case{rule::kAdd, "", "没有新增权限"},
                          Case{rule::kState1, "启用", "没有启用权限"},
                          Case{rule::kState1, "", "没有审核权限"}, Case{rule::kShowCost, "", "没有权限"}}) {
        try {
            CheckPermissionEx(db, "u1", "goods", c.rule_id, c.label);
            ADD_FAILURE() << c.rule_id;
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), c.text);
            EXPECT_EQ(e.code(), 500);
        }
    }
}

TEST_F(PermissionTest, SomePermIdsStopAtTheFirstGrant) {
    Rights(true, false, {{"sale_outbound_list", "set"}});
    // Refusal is a throw, so a false here does not mean refused: the user holds set through the
    // second id but is no administrator.
    EXPECT_FALSE(
        CheckPermissionBySomePermIdsEx(db, "u1", {"sale_outbound", "sale_outbound_list", "x"}, rule::kSet));
    EXPECT_EQ(db.Statements().size(), 1u);  // every module in one read
    db.ClearRecords();
    // With no ids there is nothing to grant; the call is refused without asking the database.
    EXPECT_THROW(CheckPermissionBySomePermIdsEx(db, "u1", {}, rule::kSet), zucommon::util::Error);
    EXPECT_TRUE(db.Statements().empty());
}

TEST_F(PermissionTest, AppIdsFindTheirPermId) {
    Rights(true, false, {{"goods", "get"}});
    db.On(R"(^select perm_id from dbo\.app_tree where id = \?$)")
        .WithArgs({Value("goods")})
        .Return(Rows({{"perm_id", "varchar"}}).Add(""));
    db.On(R"(^select perm_id from dbo\.app_tree where id = \?$)")
        .WithArgs({Value("app_goods")})
        .Return(Rows({{"perm_id", "varchar"}}).Add("goods"));
    // Answers for ids other than the two above, with no row at all.
    db.On(R"(^select perm_id from dbo\.app_tree where id = \?$)").Return(Rows({{"perm_id", "varchar"}}));

    // goods yields no perm id under its own name, so the lookup goes on with app_goods, which
    // leads to the module goods.
    EXPECT_TRUE(HasPermissionByAppID(db, "u1", "goods", rule::kGet).granted);
    try {
        HasPermissionByAppID(db, "u1", "app_x", rule::kGet);
        ADD_FAILURE();
    } catch (const zucommon::util::Error& e) {
        // An id that already starts with app_ is not prefixed again, whereas stock below is
        // reported as app_stock.
        EXPECT_STREQ(e.what(), "找不到权限ID，app_x");
    }
    try {
        HasPermissionByAppID(db, "u1", "stock", rule::kGet);
        ADD_FAILURE();
    } catch (const zucommon::util::Error& e) {
        EXPECT_STREQ(e.what(), "找不到权限ID，app_stock");
    }
}

TEST(PermRuleLabel, LabelsAndTheEmptyChoice) {
    // The trailing blank is part of the key: the lookup is exact, and the same id without the
    // blank has no label.
    EXPECT_EQ(PermRuleLabel("order_processing "), "订单处理");
    EXPECT_EQ(PermRuleLabel("order_processing"), "");
    EXPECT_EQ(PermRuleLabel("show_bank"), "显示银行");
    EXPECT_EQ(zucommon::util::ToJson(EmptyOptionValue()),
              R"({"id":"","abbrev":"\u003c空\u003e","name":"\u003c空\u003e"})");
}

}  // namespace
}  // namespace services
