/*
 * Sends the add, set and del requests of customer groups and of customer sorts as one user who is
 * denied those rules, and compares each reply with the refusal text of its operation. The database
 * record is looked at once, after the last request.
 */
#include "httpsrv/vantoq/httppost/basic/post_customer_group.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/basic/post_customer_sort.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

class CustomerGroupTest : public testsupport::HandlerTest {};

// Groups and sorts: every write needs its own rule of its own module and writes nothing without it.
TEST_F(CustomerGroupTest, EachWriteNeedsItsRight) {
    const struct {
        ReplyFunc handler;
        const char* body;
        const char* errmsg;
    } cases[] = {
        {CustomerGroupAdd, R"({"fields":[],"data":{"name":"甲"}})", "没有新增权限"},
        {CustomerGroupSet, R"({"id":"甲","fields":[],"data":{"name":"乙"}})", "没有修改权限"},
        {CustomerGroupDel, R"({"id":"甲"})", "没有删除权限"},
        {CustomerSortAdd, R"({"fields":[],"data":{"name":"甲"}})", "没有新增权限"},
        {CustomerSortSet, R"({"id":"甲","fields":[],"data":{"name":"乙"}})", "没有修改权限"},
        {CustomerSortDel, R"({"id":"甲"})", "没有删除权限"},
    };
    auto& user = LogIn("U1");
    for (const char* module : {"customer_group", "customer_sort"})
        for (const char* rule : {"add", "set", "del"})
            user.Deny(module, rule);
    for (const auto& c : cases)
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.errmsg) << c.body;
    // Events covers all six requests together, so a single recorded statement, even a lookup made
    // before a refusal, would fail the test.
    EXPECT_TRUE(db().Events().empty());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic
