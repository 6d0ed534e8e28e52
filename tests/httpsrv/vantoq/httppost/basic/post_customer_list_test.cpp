#include "httpsrv/vantoq/httppost/basic/post_customer_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

using testsupport::Rows;

class CustomerListTest : public testsupport::HandlerTest {};

// The URL's mode selector picks the modes; the user's data rights always hold, bound.
TEST_F(CustomerListTest, ThePickerKeepsTheModesOfItsSelector) {
    const std::string rights =
        "(exists (select 1 from dbo.RightCust r where r.UserNo = ? and (r.Customer_ID = "
        "dbo.Customer.Customer_ID "
        "or r.Customer_ID = N'全部')))";
    const struct {
        const char* query;
        std::string where;
    } cases[] = {
        {"", rights.substr(1, rights.size() - 2)},
        {"?opnmodetype=1", "(Mathod in (N'自营', N'专柜')) and " + rights},
        {"?opnmodetype=2", "(Mathod in (N'加盟', N'代理')) and " + rights},
        {"?opnmodetype=3", "(Mathod in (N'自营', N'专柜', N'加盟', N'代理')) and " + rights},
        {"?opnmodetype=4", "(Mathod in (N'加盟', N'代理', N'批发')) and " + rights},
        {"?opnmodetype=5", "(Mathod in (N'批发')) and " + rights},
        {"?opnmodetype=12", rights.substr(1, rights.size() - 2)},
        {"?opnmodetype=0", rights.substr(1, rights.size() - 2)},
    };
    LogIn("U1");
    for (const auto& c : cases) {
        db().OnSql("select rtrim(Customer_ID) id,Abbrev abbrev,Customer_Na name from dbo.Customer where " +
                   c.where + " order by Customer_ID")
            .Times(1)
            .Return(Rows({{"id", "varchar"}, {"abbrev", "varchar"}, {"name", "varchar"}})
                        .Add("K1", "一", "一店"));
        EXPECT_EQ(PostTo(std::string("/vantoq/customer.some") + c.query, Gated<CustomerSome>, "{}").body,
                  R"({"data":[{"abbrev":"一","id":"K1","name":"一店"}],"errcode":0})")
            << c.query;
    }
    EXPECT_THAT(db().All("from dbo.Customer").back().args, testing::ElementsAre("U1"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic
