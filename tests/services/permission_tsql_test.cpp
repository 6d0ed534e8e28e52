#include "services/permission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tsql_engine.h"

namespace services {
namespace {

class PermissionTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        auto& db = Db();
        for (const char* table : {"dbo.[Right]", "vantoq.ztuser", "vantoq.perm_role", "vantoq.ztuser_role",
                                  "vantoq.perm_role_detail"})
            db.Exec(std::string("delete from ") + table);
        // Administrators (one shut out), users with active and inactive roles, one holding ids in
        // other cases and with trailing blanks, one without roles, one shut out with a role.
        for (const char* u : {"A1", "A2", "U1", "U2", "U3", "U4"})
            db.Exec("insert into dbo.[Right] (UserNo, UserName, ShutOut) values (?, ?, ?)", u, u,
                    std::string(u) == "A2" || std::string(u) == "U4" ? 1 : 0);
        db.Exec(
            "insert into vantoq.ztuser (id, isadmin) values ('A1', 1), ('A2', 1), ('U1', 0), ('U2', 0), "
            "('U4', 0)");
        db.Exec(
            "insert into vantoq.perm_role (id, name, state) values ('R1', 'r1', 1), ('R2', 'r2', 0), "
            "('R3', 'r3', 1)");
        db.Exec(
            "insert into vantoq.ztuser_role (user_id, role_id) values ('U1', 'R1'), ('U1', 'R2'), ('u2', "
            "'R3'), "
            "('U4', 'R1')");
        db.Exec(
            "insert into vantoq.perm_role_detail (role_id, perm_id, rule_id) values "
            "('R1', 'goods', 'get'), ('R1', 'goods', 'show_price'), ('R1', 'purchase_list', 'show_amount'), "
            "('R1', 'stock', 'del'), ('R2', 'goods', 'del'), ('R2', 'stock', 'get'), "
            "('R3', 'GOODS', 'Show_Amount'), ('R3', 'goods ', 'get '), ('R3', 'sale_outbound', "
            "'order_processing '), "
            "('R3', 'Stock_List', 'show_amount')");
    }
    // The answer of the checks as they were made before, one right at a time: the user row, then a
    // count of the rule rows of the right.
    static bool OldAnswer(const std::string& user, const std::string& perm, const std::string& rule) {
        auto& db = Db();
        const auto user_rows =
            db.Query("select id, isadmin from vantoq.v_user where id = ? and state = 1", user);
        if (user_rows.empty()) return false;
        if (user_rows[0].Bool("isadmin")) return true;
        const std::string count =
            "select count(*) int1 from vantoq.ztuser_role a inner join vantoq.perm_role b on a.role_id = "
            "b.id "
            "inner join vantoq.perm_role_detail c on a.role_id = c.role_id where a.user_id = ? and b.state = "
            "1 and ";
        const auto rows = rule == rule::kShowAmount
                              ? db.Query(count + "(c.perm_id = ? or c.perm_id = ?) and c.rule_id = ?", user,
                                         perm, perm + "_list", rule)
                              : db.Query(count + "c.perm_id = ? and c.rule_id = ?", user, perm, rule);
        return !rows.empty() && rows[0].Int("int1") >= 1;
    }
};

TEST_F(PermissionTsql, OneReadPerModuleAnswersAsEveryRightAlone) {
    const std::vector<std::string> perms = {"goods", "Goods", "purchase", "stock", "sale_outbound", "none"};
    const std::vector<std::string> rules = {
        "get", "GET", "del", "show_price", "show_amount", "order_processing ", "order_processing", " get"};
    int granted = 0;
    for (const char* user : {"A1", "A2", "U1", "U2", "u2", "U3", "U4", "nobody"}) {
        UserRights request(user);  // kept across the checks, as for one request
        for (const std::string& perm : perms) {
            for (const std::string& rule : rules) {
                const bool old = OldAnswer(user, perm, rule);
                EXPECT_EQ(request.Has(Db(), perm, rule).granted, old)
                    << user << " " << perm << " [" << rule << "]";
                EXPECT_EQ(HasPermission(Db(), user, perm, rule).granted, old)
                    << user << " " << perm << " " << rule;
                granted += old ? 1 : 0;
            }
        }
    }
    // Users other than the administrator are granted rights too (A1 alone grants every pair).
    EXPECT_GT(granted, static_cast<int>(perms.size() * rules.size()));
    UserRights u2("U2");
    EXPECT_TRUE(u2.Has(Db(), "stock", rule::kShowAmount).granted);  // on the list, stored in other case
    EXPECT_FALSE(u2.Has(Db(), "stock", rule::kGet).granted);
    EXPECT_FALSE(
        u2.RequireAny(Db(), {"purchase", "sale_outbound"}, rule::kOrderProcessing));  // granted, no admin
    EXPECT_THROW(UserRights("U1").RequireAny(Db(), {"purchase", "none"}, rule::kGet), zucommon::util::Error);
}

}  // namespace
}  // namespace services
