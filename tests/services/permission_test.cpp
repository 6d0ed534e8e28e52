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

constexpr const char* kUserSql = R"(^select id, isadmin from dbo\.v_user where id = \? and state = 1$)";
constexpr const char* kCountSql =
    R"(^select count\(\*\) int1 from dbo\.ztuser_role a inner join dbo\.perm_role b on a\.role_id = b\.id )"
    R"(inner join dbo\.perm_role_detail c on a\.role_id = c\.role_id where a\.user_id = \? and b\.state = 1 and )";

class PermissionTest : public testing::Test {
protected:
    void SetUp() override { common::dbutil::SetAppSchemaForTest("dbo"); }
    void TearDown() override { common::dbutil::SetAppSchemaForTest(std::nullopt); }

    void User(bool admin) {
        db.On(kUserSql).Return(Rows({{"id", "varchar"}, {"isadmin", "bit"}}).Add("u1", admin));
    }
    void NoUser() { db.On(kUserSql).Return(Rows({{"id", "varchar"}, {"isadmin", "bit"}})); }
    // Answers the rule count from the grants (perm id, rule id) of the user's active roles.
    void Grants(std::vector<std::pair<std::string, std::string>> grants) {
        db.On(kCountSql).Answer([grants](const testsupport::FakeStatement& st) {
            int64_t n = 0;
            const bool two_perms = st.sql.find("c.perm_id = ? or c.perm_id = ?") != std::string::npos;
            const size_t first_rule = two_perms ? 3 : 2;
            for (const auto& [perm, rule_id] : grants) {
                const bool perm_ok = st.args[1] == Value(perm) || (two_perms && st.args[2] == Value(perm));
                bool rule_ok = false;
                for (size_t i = first_rule; i < st.args.size(); ++i)
                    rule_ok = rule_ok || st.args[i] == Value(rule_id);
                if (perm_ok && rule_ok) ++n;
            }
            common::dbutil::Result r;
            r.sets.push_back(Rows({{"int1", "int"}}).Add(n));
            return r;
        });
    }

    FakeDb db;
};

TEST_F(PermissionTest, AdministratorHoldsEveryRuleWithoutReadingRules) {
    User(true);
    const PermCheck c = HasPermission(db, "u1", "nobody_mentions_this", rule::kDel);
    EXPECT_TRUE(c.granted);
    EXPECT_TRUE(c.admin);
    EXPECT_TRUE(CheckPermissionEx(db, "u1", "goods", rule::kAdd));
    EXPECT_TRUE(HasPermissions(db, "u1", "goods", {}).granted);
    EXPECT_EQ(db.Statements().size(), 3u);
}

TEST_F(PermissionTest, InactiveOrUnknownUserIsGrantedNothingButIsAdminStillReports) {
    NoUser();
    db.On(R"(^select count\(\*\) int1 from dbo\.v_user where id = \? and isadmin = 1$)")
        .Return(Rows({{"int1", "int"}}).Add(1));
    EXPECT_FALSE(HasPermission(db, "u1", "goods", rule::kGet).granted);
    EXPECT_TRUE(IsAdmin(db, "u1"));
    EXPECT_THROW(CheckPermissionEx(db, "u1", "goods", rule::kGet), zucommon::util::Error);
}

TEST_F(PermissionTest, RoleGrantsAndTheListWideningOfShowAmount) {
    User(false);
    Grants({{"purchase_list", "show_amount"}, {"purchase_list", "show_price"}, {"goods", "del"}});
    EXPECT_TRUE(HasPermission(db, "u1", "purchase", rule::kShowAmount).granted);
    EXPECT_FALSE(HasPermission(db, "u1", "purchase", rule::kShowPrice).granted);
    EXPECT_TRUE(HasPermission(db, "u1", "goods", rule::kDel).granted);
    EXPECT_FALSE(HasPermission(db, "u1", "goods", rule::kDel).admin);
    EXPECT_TRUE(HasPermissions(db, "u1", "goods", {"add", "del"}).granted);
    EXPECT_FALSE(HasPermissions(db, "u1", "goods", {"add", "set"}).granted);
    EXPECT_FALSE(HasPermissions(db, "u1", "goods", {}).granted);

    const auto st = db.Statements();
    EXPECT_THAT(st[1].args, ElementsAre("u1", "purchase", "purchase_list", "show_amount"));
    EXPECT_THAT(st[3].args, ElementsAre("u1", "purchase", "show_price"));
    EXPECT_THAT(st[9].sql, testing::EndsWith("c.perm_id = ? and c.rule_id in (?,?)"));
    EXPECT_EQ(st.size(), 13u);  // the empty list reads the user only
}

TEST_F(PermissionTest, RefusalTexts) {
    struct Case {
        PermRuleType rule_id;
        const char* label;
        const char* text;
    };
    User(false);
    Grants({});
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
    User(false);
    Grants({{"sale_outbound_list", "set"}});
    EXPECT_FALSE(
        CheckPermissionBySomePermIdsEx(db, "u1", {"sale_outbound", "sale_outbound_list", "x"}, rule::kSet));
    EXPECT_EQ(db.Statements().size(), 4u);
    db.ClearRecords();
    EXPECT_THROW(CheckPermissionBySomePermIdsEx(db, "u1", {}, rule::kSet), zucommon::util::Error);
    EXPECT_TRUE(db.Statements().empty());
}

TEST_F(PermissionTest, AppIdsFindTheirPermId) {
    User(false);
    Grants({{"goods", "get"}});
    db.On(R"(^select perm_id from dbo\.app_tree where id = \?$)")
        .WithArgs({Value("goods")})
        .Return(Rows({{"perm_id", "varchar"}}).Add(""));
    db.On(R"(^select perm_id from dbo\.app_tree where id = \?$)")
        .WithArgs({Value("app_goods")})
        .Return(Rows({{"perm_id", "varchar"}}).Add("goods"));
    db.On(R"(^select perm_id from dbo\.app_tree where id = \?$)").Return(Rows({{"perm_id", "varchar"}}));

    EXPECT_TRUE(HasPermissionByAppID(db, "u1", "goods", rule::kGet).granted);
    try {
        HasPermissionByAppID(db, "u1", "app_x", rule::kGet);
        ADD_FAILURE();
    } catch (const zucommon::util::Error& e) {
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
    EXPECT_EQ(PermRuleLabel("order_processing "), "订单处理");
    EXPECT_EQ(PermRuleLabel("order_processing"), "");
    EXPECT_EQ(PermRuleLabel("show_bank"), "显示银行");
    EXPECT_EQ(zucommon::util::ToJson(EmptyOptionValue()),
              R"({"id":"","abbrev":"\u003c空\u003e","name":"\u003c空\u003e"})");
}

}  // namespace
}  // namespace services
