/*
 * Posts JSON bodies to the handlers for required fields and bill attachments and compares the
 * replies, with a fake database giving the rows. Each test logs in first, because the handlers are
 * called as a user, and registers the rows before it posts.
 */
#include "httpsrv/vantoq/httppost/common/post_common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/db.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost::common {
namespace {

using ::common::dbutil::Rows;

class PostCommonTest : public testsupport::HandlerTest {};

TEST_F(PostCommonTest, RequiredFieldsListsClientNames) {
    LogIn("U1");
    db().On(R"(from ValidateSetting where ModuleID = \?)")
        .Return(Rows({{"fieldname", "varchar"}}).Add("goods_no").Add("wholesaleprice"));
    EXPECT_EQ(Post(RequiredFieldsList, R"({"appid":"goods"})").body,
              R"({"data":["code","purchase_price"],"errcode":0})");
    EXPECT_EQ(Post(RequiredFieldsList, R"({"appid":"supplier"})").errmsg(), "未实现");
    // A missing appid is a bad request with code 400, whereas an unknown one gets the message
    // above.
    EXPECT_EQ(Post(RequiredFieldsList, "{}").errcode(), 400);
}

TEST_F(PostCommonTest, NoRequiredFieldGivesNullData) {
    LogIn("U1");
    // s1 has no client name, so the result is empty, and an empty result is written as null and
    // not as [].
    db().On(R"(from ValidateSetting where ModuleID = \?)").Return(Rows({{"fieldname", "varchar"}}).Add("s1"));
    EXPECT_EQ(Post(RequiredFieldsList, R"({"appid":"customer"})").body, R"({"data":null,"errcode":0})");
}

TEST_F(PostCommonTest, AttachmentsOfAnUnknownBillTypeAreRefused) {
    ::common::config::Config c = MakeConfig();
    c.custom.bill_attachment_dir = "att";
    c.custom.bill_attachment_web_base_url = "/att/";
    ::common::config::SetConfigForTest(c);
    LogIn("U1");
    // The uploader is held first, as every write holds the records it names.
    db().On("sp_getapplock").Return(Rows({{"r", "int"}}).Add(0));
    // The 0 returned by sp_getapplock means the lock was granted at once; the uploader's row is
    // then found under it.
    db().OnSql("select rtrim(UserNo) text1 from [Right] where UserNo = ?")
        .Return(Rows({{"text1", "varchar"}}).Add("U1"));
    const auto reply =
        Post(BillAttachmentUpdateImages, R"({"bill_type":"Nope","bill_id":"1","attachments":[]})");
    // The empty attachment list does not let the request through: the bill type is still looked up
    // and refused.
    EXPECT_EQ(reply.errmsg(), "此单据类型未设置权限ID");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::common
