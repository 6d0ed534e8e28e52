/*
 * Tests the handler that sets the picture of a goods or of one of its colours. The request passes
 * the set rule, the check that the goods exists and the checks on file name and path before it is
 * stored in dbo.goods or dbo.goods_color_image. Depending on the ERP version, the picture is also
 * mirrored into dbo.GoodsPicture, so the tests that write choose a version first. The fixture
 * supplies the base address for stored pictures and the picture folder.
 */
#include "httpsrv/vantoq/httppost/post_goods_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/erp.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;
using testing::ElementsAre;
using testing::HasSubstr;

class GoodsPictureSetTest : public testsupport::HandlerTest {
protected:
    // Copies dir_ as it is at the time of the call, so a test that changes dir_ must build and
    // install a new configuration for the change to count.
    common::config::Config MakeConfig() const override {
        auto c = HandlerTest::MakeConfig();
        c.custom.goods_picture_web_base_url = "http://img.cn/p";
        c.custom.goods_picture_dir = dir_;
        return c;
    }
    // The ERP version outlives the fixture object, so it is reset here; otherwise the next test
    // would run with the version chosen by this one.
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
    void GoodsExists() {
        db().OnSql("select 1 text1 from dbo.Goods where Goods_No = ?").Return(Rows({{"text1", "int"}}).Add(1));
    }
    std::string dir_ = "/tmp/no-such-picture-dir";
};

// Only the extension of the given address survives: goods "ab123" with "b.png" becomes "AB123.png"
// under the configured base address. The name is in upper case, while the row id keeps the case of
// the request.
TEST_F(GoodsPictureSetTest, AFullAddressIsNamedAfterTheGoodsAndNothingMoves) {
    common::dbutil::SetErpVersionForTest("820");
    LogIn("U1").Grant("goods", "set");
    GoodsExists();
    // Zero updated rows is what leads to the insert, so both statements are scripted.
    db().OnSql("update dbo.goods set avatar_url = ?, static_file_id = ?, updated_at = getdate() where id = ?")
        .Affected(0);
    db().OnSql("insert into dbo.goods (id, avatar_url, static_file_id) values (?, ?, ?)").Affected(1);
    const auto reply = Post(GoodsPictureSet, R"({"goods_id":"ab123","avatar_url":"https://x.cn/a/b.png"})");
    EXPECT_EQ(reply.body, R"({"data":{"id":"ab123","avatar_url":"http://img.cn/p/AB123.png"},"errcode":0})");
    EXPECT_THAT(db().Only("insert into dbo.goods").args, ElementsAre("ab123", "http://img.cn/p/AB123.png", ""));
    EXPECT_TRUE(db().All("GoodsPicture").empty());  // never on 820
}

// An address without an extension counts as no picture, so "noext" is stored as an empty address.
TEST_F(GoodsPictureSetTest, ClearingAColourPictureMirrorsAnEmptyNameIntoTheErp) {
    common::dbutil::SetErpVersionForTest("zavudodo");
    LogIn("U1").Grant("goods", "set");
    GoodsExists();
    db().OnSql("update dbo.goods_color_image set avatar_url = ?").Affected(1);
    // The conditional statement precedes the update, and both run in the one transaction checked
    // below.
    db().OnSql("if not exists (select 1 from dbo.GoodsPicture").Affected(1);
    db().OnSql("update dbo.GoodsPicture set FilePath = ?").Affected(1);
    EXPECT_EQ(Post(GoodsPictureSet, R"({"goods_id":"G1","color_id":"red","avatar_url":"noext"})").body,
              R"({"data":{"id":"G1","avatar_url":""},"errcode":0})");
    EXPECT_THAT(db().Only("update dbo.GoodsPicture").args, ElementsAre("http://img.cn/p", "", "", "G1", "red"));
    EXPECT_EQ(db().Events(), (std::vector<std::string>{"begin", "commit"}));
}

TEST_F(GoodsPictureSetTest, RefusalsComeBeforeAnythingIsWritten) {
    struct Case {
        const char* body;
        const char* errmsg;
    };
    // The file name is built from goods and colour in upper case, so colour "a/b" would give
    // "G1-A/B.jpg" and put a separator into the name. The last two paths are refused because one
    // climbs out with ".." and the other is absolute.
    const Case cases[] = {
        {R"({"goods_id":"G1","avatar_url":"vantoq/files/a.exe"})", "货品图片只能是jpg、jpeg、png、gif、bmp或webp图片"},
        {R"({"goods_id":"G1","color_id":"a/b","avatar_url":"vantoq/files/a.jpg"})",
         "货品图片文件名不能包含路径分隔符或控制字符: G1-A/B.jpg"},
        {R"({"goods_id":"G1","avatar_url":"vantoq/files/../../etc/a.jpg"})", "货品图片路径无效"},
        {R"({"goods_id":"G1","avatar_url":"/etc/a.jpg"})", "货品图片路径无效"},
    };
    LogIn("U1").Grant("goods", "set");
    GoodsExists();
    for (const Case& c : cases)
        EXPECT_THAT(Post(GoodsPictureSet, c.body).errmsg(), HasSubstr(c.errmsg)) << c.body;
    // No event at all means that not even a transaction was begun.
    EXPECT_TRUE(db().Events().empty());
}

TEST_F(GoodsPictureSetTest, NeedsTheSetRuleAnExistingGoodsAndAPictureFolder) {
    LogIn("U1").Deny("goods", "set");
    EXPECT_EQ(Post(GoodsPictureSet, R"({"goods_id":"G1","avatar_url":""})").errmsg(), "没有修改权限");
    LogIn("U2").Grant("goods", "set");
    // The empty answer is tied to the argument "NONE", so it does not clash with the row scripted
    // for G1 further down.
    db().OnSql("select 1 text1 from dbo.Goods where Goods_No = ?").WithArgs({"NONE"}).Return(Rows({{"text1", "int"}}));
    EXPECT_EQ(Post(GoodsPictureSet, R"({"goods_id":"NONE","avatar_url":""})").errmsg(), "货品[NONE]不存在");
    dir_.clear();
    common::config::SetConfigForTest(MakeConfig());
    GoodsExists();
    EXPECT_EQ(Post(GoodsPictureSet, R"({"goods_id":"G1","avatar_url":"vantoq/files/a.jpg"})").errmsg(),
              "没有设置货品图片目录");
    EXPECT_EQ(Post(GoodsPictureSet, R"({"avatar_url":""})").errcode(), 400);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
