/*
 * Runs the lookups for required fields and for bill copy targets against a fake database. Each
 * test registers a SQL pattern with canned rows in the fake, calls the function, then compares the
 * returned names or the recorded statement and its arguments. The patterns spell out dbo, so the
 * fixture pins the application schema to that name while a test runs.
 */
#include "httpsrv/vantoq/httppost/common/common_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/names.h"
#include "support/error_text.h"
#include "support/fake_db.h"

namespace httpsrv::vantoq::httppost::common {
namespace {

using ::common::dbutil::Rows;
using ::common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;

// The text is a regular expression, so the parentheses, the star, the dots and the placeholder are
// escaped; ^ and $ make it match the whole statement.
constexpr const char* kAdminSql = R"(^select count\(\*\) int1 from dbo\.v_user where id = \? and isadmin = 1$)";
constexpr const char* kValidateSql =
    R"(^select lower\(FieldName\) fieldname from ValidateSetting where ModuleID = \? and IsValidate = 1$)";

class CommonDataTest : public testing::Test {
protected:
    void SetUp() override { ::common::dbutil::SetAppSchemaForTest("dbo"); }
    // The schema is set through a free function and would outlast the fixture, so it is cleared
    // again here.
    void TearDown() override { ::common::dbutil::SetAppSchemaForTest(std::nullopt); }
    testsupport::FakeDb db_;
};

TEST_F(CommonDataTest, RequiredFieldsUseTheClientNames) {
    // Four rows give three names: s1 has no client name and is dropped, while dpprice12 becomes
    // unit_price12.
    db_.On(kValidateSql).WithArgs({"Agoods"}).Return(
        Rows({{"fieldname", "varchar"}}).Add("goods_no").Add("s1").Add("wholesaleprice").Add("dpprice12"));
    EXPECT_THAT(RequiredFieldNames(db_, "goods"), ElementsAre("code", "purchase_price", "unit_price12"));
    db_.On(kValidateSql).WithArgs({"AgentCustomer"}).Return(
        Rows({{"fieldname", "varchar"}}).Add("customer_na").Add("group"));
    EXPECT_THAT(RequiredFieldNames(db_, "customer"), ElementsAre("name", "group_name"));

    // Forgets the statements above, so the empty list below shows that an unknown module is
    // refused before any SQL runs.
    db_.ClearRecords();
    EXPECT_EQ(testsupport::ErrorText([&] { RequiredFieldNames(db_, "supplier"); }), "未实现");
    EXPECT_TRUE(db_.Statements().empty());
}

TEST_F(CommonDataTest, CopyTargetsForAdministratorsAndForRoles) {
    db_.On(kAdminSql).Times(1).Return(Rows({{"int1", "int"}}).Add(1));
    db_.On(R"(^select a.id, replace\(a.name, '开单', ''\) name, .* from dbo.app_tree a where a.id in \(\?(,\?){16}\) order by a.order_index$)")
        .Return(Rows({{"id", "varchar"}}));
    (void)CopyBillRows(db_, "A");
    // Statement 0 is the administrator check and statement 1 the copy query, whose pattern has one
    // placeholder plus sixteen more.
    EXPECT_EQ(db_.Statements()[1].args.size(), 17u);
    EXPECT_EQ(db_.Statements()[1].args[0], Value("app_company_sale_distribute_detail"));

    db_.On(kAdminSql).Return(Rows({{"int1", "int"}}).Add(0));
    db_.On(R"(^select distinct a.order_index, a.id, .* inner join dbo.ztuser_role u on u.role_id = r.id )"
           R"(where u.user_id = \? and d.rule_id = 'add' and a.id in)")
        .Return(Rows({{"id", "varchar"}}));
    (void)CopyBillRows(db_, "U");
    const auto st = db_.Statements().back();
    // For a user who is no administrator the user id is bound first, followed by the same 17 ids.
    EXPECT_EQ(st.args.size(), 18u);
    EXPECT_EQ(st.args[0], Value("U"));
    EXPECT_THAT(st.sql, HasSubstr("r.state = 1"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::common
