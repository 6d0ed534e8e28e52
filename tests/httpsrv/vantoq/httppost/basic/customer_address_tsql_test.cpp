// Delivery addresses on the T-SQL engine: add, get, set, del by the joined key, and the list of
// the addresses of known customers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dbutil/background.h"
#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_address.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

// Runs the address handlers against emptied tables with an administrator, an operator without
// rights and a single customer, K1, so that an address of any other customer has no match.
class CustomerAddressTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // The base SetUp can skip or fail and still return here, and the statements below need its
        // database.
        if (IsSkipped() || HasFatalFailure()) return;
        // Tasks meant for the background run at once, so the checks after a Post cannot race with
        // them.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        for (const char* table : {"dbo.Customer", "dbo.CustomerAddress", "dbo.[Right]", "vantoq.ztuser",
                                  "vantoq.ztuser_role", "vantoq.perm_role", "vantoq.perm_role_detail"})
            Db().Exec(std::string("delete from ") + table);
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', N'老板'), ('U1', N'张')");
        Db().Exec("insert into vantoq.ztuser (id, isadmin) values ('BOSS', 1), ('U1', 0)");
        // The full name and the short one differ, so the list check can tell which of them is
        // shown.
        Db().Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev) values ('K1', N'一店全称', "
            "N'一店')");
    }
    void TearDown() override {
        common::dbutil::SetDbBackgroundForTest({});
        HandlerTsqlTest::TearDown();
    }
    static std::string Cell(const std::string& sql) { return Db().QueryScalar(sql).value_or("<null>"); }
};

TEST_F(CustomerAddressTsql, AddGetSetDelAndList) {
    LogIn("U1");
    // The first three bodies each lack one required value. The last is complete, so only the
    // missing right can stop it, which shows that the right is checked after the values.
    const struct {
        const char* body;
        const char* message;
    } refusals[] = {
        {R"({"fields":[],"data":{"address_id":"1","address":"路"}})", "客户编号不能为空"},
        {R"({"fields":[],"data":{"customer_id":"K1","address":"路"}})", "地址编号不能为空"},
        {R"({"fields":[],"data":{"customer_id":"K1","address_id":"1"}})", "地址不能为空"},
        {R"({"fields":[],"data":{"customer_id":"K1","address_id":"1","address":"路"}})", "没有新增权限"},
    };
    for (const auto& c : refusals)
        EXPECT_EQ(Post(CustomerAddressAdd, c.body).errmsg(), c.message) << c.body;
    EXPECT_EQ(Cell("select count(*) from dbo.CustomerAddress"), "0");

    LogIn("BOSS");
    auto added = Post(
        CustomerAddressAdd,
        R"({"fields":["customer_id","address_id","address"],"data":{"customer_id":"K1","address_id":"1","address":"东路 1 号","mobile":"139"}})");
    ASSERT_EQ(added.errcode(), 0) << added.body;
    // The id is the customer and the address number joined by :==: and is what get and set take as
    // their key.
    EXPECT_EQ(added.data().at("id"), "K1:==:1");
    // The mobile was sent but not named in fields, so it is dropped. Both columns hold empty
    // strings, as a NULL would have made the whole text NULL.
    EXPECT_EQ(Cell("select consignee + '|' + mobile from dbo.CustomerAddress"), "|");
    EXPECT_EQ(Post(CustomerAddressAdd,
                   R"({"fields":[],"data":{"customer_id":"K1","address_id":"1","address":"x"}})")
                  .errmsg(),
              "客户地址编号已经存在");
    // An address of a customer the ERP lacks is kept but not listed.
    ASSERT_EQ(Post(CustomerAddressAdd,
                   R"({"fields":[],"data":{"customer_id":"K9","address_id":"2","address":"y"}})")
                  .errcode(),
              0);

    // An empty id falls back to the code, and a third part in the key is ignored, so this reads
    // address 1 of K1.
    auto got = Post(CustomerAddressGet, R"({"id":"","code":"K1:==:1:==:x"})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    EXPECT_EQ(got.data().at("address"), "东路 1 号");
    // The add did not send a state; a new address gets 1.
    EXPECT_EQ(got.data().at("state"), 1);
    EXPECT_EQ(got.data().at("id"), "K1:==:1");
    // A key with one part, a key with an empty customer and a key with no matching row all give
    // null data without an error.
    for (const char* body : {R"({"id":"K1"})", R"({"id":":==:1"})", R"({"id":"K1:==:7"})"})
        EXPECT_EQ(Post(CustomerAddressGet, body).body, R"({"data":null,"errcode":0})") << body;

    ASSERT_EQ(Post(CustomerAddressSet, R"({"id":"K1:==:1","fields":[],"data":{"consignee":"王"}})").errcode(),
              0);
    EXPECT_EQ(
        Cell(
            "select address + '|' + consignee + '|' + mobile from dbo.CustomerAddress where addressid = '1'"),
        "东路 1 号|王|");
    // Set treats the two failures differently: a key that cannot be split gives null data and
    // success, while a well-formed key without a row, as in the next call, is an error.
    EXPECT_EQ(Post(CustomerAddressSet, R"({"id":"K1","fields":[],"data":{"consignee":"李"}})").body,
              R"({"data":null,"errcode":0})");
    EXPECT_EQ(
        Post(CustomerAddressSet, R"({"id":"K1:==:7","fields":["mobile"],"data":{"mobile":"1"}})").errmsg(),
        "客户地址信息不存在");

    const auto list = Post(CustomerAddressList, R"({"extra":{"outitems":["nothing"]}})");
    ASSERT_EQ(list.errcode(), 0) << list.body;
    // Two addresses are stored by now; the one of K9 is left out because no such customer exists.
    ASSERT_EQ(list.data().as_array().size(), 1u);
    EXPECT_EQ(list.data().as_array()[0].as_object().at("customer_name"), "一店");
    EXPECT_EQ(list.data().as_array()[0].as_object().at("id"), "K1:==:1");

    // Delete needs both parts of the key. With the customer alone it is refused, so it cannot be
    // used to remove all of a customer's addresses.
    EXPECT_EQ(Post(CustomerAddressDel, R"({"customer_id":"K1"})").errcode(), 400);
    // No such address is no error and deletes nothing.
    EXPECT_EQ(Post(CustomerAddressDel, R"({"customer_id":"K1","address_id":"7"})").body, R"({"errcode":0})");
    // Counted for K1 only, since the address of K9 is still in the table.
    EXPECT_EQ(Cell("select count(*) from dbo.CustomerAddress where customer_id = 'K1'"), "1");
    ASSERT_EQ(Post(CustomerAddressDel, R"({"customer_id":"K1","address_id":"1"})").errcode(), 0);
    EXPECT_EQ(Cell("select count(*) from dbo.CustomerAddress where customer_id = 'K1'"), "0");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic
