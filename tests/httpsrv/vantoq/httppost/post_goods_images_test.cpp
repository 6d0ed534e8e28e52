/*
 * Runs the handlers that list, add, change and delete goods pictures against a scripted database,
 * where a fragment of SQL selects the canned answer. A handler test logs a user in, scripts the
 * statements it expects, posts a JSON body and compares the reply with the literal text. It then
 * looks at the recorded SQL and arguments, since a reply alone does not show which columns were
 * written. The address splitter has its own table of cases, and its three parts come back as
 * columns in the add and set tests.
 */
#include "httpsrv/vantoq/httppost/post_goods_images.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;

class GoodsImagesTest : public testsupport::HandlerTest {
protected:
    // Holds the column list without rows, so a test chains Add for a picture or returns it as it
    // is for a goods without pictures.
    static Rows Pictures() { return Rows({{"id", "varchar"}, {"imgurl", "varchar"}, {"title", "varchar"}}); }
};

// The address is trimmed, then cut after its last slash, and the extension starts at the last dot
// of the name: "files/pic/a.b.JPG" gives "files/pic/", "a.b.JPG" and ".JPG", with the case kept.
TEST_F(GoodsImagesTest, SplitsAnAddressIntoPathNameAndExtension) {
    struct Case {
        const char* url;
        const char* path;
        const char* name;
        const char* ext;
    };
    // The edge cases are the slashes at the end and the dots. "files/pic//" keeps the whole text
    // as its path yet still yields the name "pic", while "//" yields "/" as its name. In
    // "files.d/pic" the dot belongs to the folder, so there is no extension.
    const Case cases[] = {
        {"  ", "", "", ""},
        {"files/pic/a.b.JPG", "files/pic/", "a.b.JPG", ".JPG"},
        {"https://x.cn/p/a.png ", "https://x.cn/p/", "a.png", ".png"},
        {"files/pic//", "files/pic//", "pic", ""},
        {"//", "//", "/", ""},
        {"files.d/pic", "files.d/", "pic", ""},
        {"a.jpg", "", "a.jpg", ".jpg"},
    };
    for (const Case& c : cases) {
        const auto parts = SplitPictureUrl(c.url);
        EXPECT_EQ(parts.file_path, c.path) << c.url;
        EXPECT_EQ(parts.file_name, c.name) << c.url;
        EXPECT_EQ(parts.extension, c.ext) << c.url;
    }
}

// The reply joins two reads: the pictures, and the goods row that supplies code and name. The
// isnull test on ColorID keeps pictures of a single colour out, whether a goods picture stores
// null or an empty text there.
TEST_F(GoodsImagesTest, GetListsTheGoodsOwnPicturesInOrder) {
    LogIn("U1");
    db().OnSql("from dbo.GoodsPicture where Goods_No = ? and isnull(ColorID, '') = '' order by OrderIndex")
        .Return(Pictures().Add("P1", "files/a.jpg", "正面"));
    db().OnSql("select rtrim(Goods_No) code, rtrim(Goods_Name) name from dbo.Goods where Goods_No = ?")
        .Return(Rows({{"code", "varchar"}, {"name", "varchar"}}).Add("G1", "衬衫"));
    EXPECT_EQ(Post(GoodsImagesGet, R"({"goods_id":"G1"})").body,
              R"({"data":{"goods_id":"G1","goods_code":"G1","goods_name":"衬衫","images":[{"id":"P1",)"
              R"("imgurl":"files/a.jpg","title":"正面"}]},"errcode":0})");
    // With only_images the wrapper is dropped and data is the picture array itself.
    EXPECT_EQ(Post(GoodsImagesGet, R"({"goods_id":"G1","only_images":true})").body,
              R"({"data":[{"id":"P1","imgurl":"files/a.jpg","title":"正面"}],"errcode":0})");
    EXPECT_EQ(Post(GoodsImagesGet, R"({})").errcode(), 400);
}

// The id in the reply comes from the goods row and is not echoed from the request, so asking for
// "NONE" answers an empty goods_id along with the other empty texts, and an empty array for
// images, not null.
TEST_F(GoodsImagesTest, GetOfAnUnknownGoodsHasEmptyTexts) {
    LogIn("U1");
    db().OnSql("from dbo.GoodsPicture where Goods_No = ?").Return(Pictures());
    db().OnSql("from dbo.Goods where Goods_No = ?").Return(Rows({{"code", "varchar"}, {"name", "varchar"}}));
    EXPECT_EQ(Post(GoodsImagesGet, R"({"goods_id":"NONE"})").body,
              R"({"data":{"goods_id":"","goods_code":"","goods_name":"","images":[]},"errcode":0})");
}

// The new id is read from the database first, because it is needed both for the insert and for
// reading the stored row back into the reply.
TEST_F(GoodsImagesTest, AddStoresTheSplitAddressUnderTheTrimmedGoods) {
    LogIn("U1").Grant("goods", "add");
    db().OnSql("select cast(newid() as varchar(100)) text1").Return(Rows({{"text1", "varchar"}}).Add("NEWID"));
    db().OnSql("insert into dbo.GoodsPicture").Affected(1);
    db().OnSql("from dbo.GoodsPicture where ID = ?").Return(Pictures().Add("NEWID", "files/pic/a.b.JPG", "t"));
    const auto reply = Post(GoodsImagesAdd, R"({"fields":[],"data":{"goods_id":" g1 ","title":"t",)"
                                            R"("imgurl":"files/pic/a.b.JPG","ordidx":"3"}})");
    EXPECT_EQ(reply.body, R"({"data":{"id":"NEWID","imgurl":"files/pic/a.b.JPG","title":"t"},"errcode":0})");
    // " g1 " is trimmed to "g1", the text "3" becomes the integer 3, and the last argument is the
    // goods number plus the extension of the address: "g1" and ".JPG" make "g1.JPG".
    EXPECT_THAT(db().Only("insert into dbo.GoodsPicture").args,
                ElementsAre("NEWID", "g1", int64_t{3}, "t", "files/pic/", "a.b.JPG", "g1.JPG"));
    EXPECT_EQ(db().Events(), (std::vector<std::string>{"begin", "commit"}));
}

// An insert needs goods_id to be chosen as well as given: the first body holds it in data but
// lists only imgurl, so the number counts as empty. A list with no known field succeeds without
// doing anything.
TEST_F(GoodsImagesTest, AddRefusals) {
    struct Case {
        const char* body;
        const char* errmsg;  // "" = success without data
    };
    const Case cases[] = {
        {R"({"fields":["imgurl"],"data":{"goods_id":"g1","imgurl":"a/b.jpg"}})", "货号不能为空"},
        {R"({"fields":["other"],"data":{"goods_id":"g1"}})", ""},
        {R"({"fields":[],"data":{"goods_id":"g1"}})", "没有新增权限"},
    };
    // The user is denied the add rule for all cases, so the first two answers also show that the
    // field checks come before the rule; only the third body gets far enough to be refused by it.
    LogIn("U1").Deny("goods", "add");
    for (const Case& c : cases) {
        const auto reply = Post(GoodsImagesAdd, c.body);
        if (*c.errmsg == 0) {
            EXPECT_EQ(reply.body, R"({"errcode":0})") << c.body;
        } else {
            EXPECT_EQ(reply.errmsg(), c.errmsg) << c.body;
        }
    }
    EXPECT_TRUE(db().All("GoodsPicture").empty());
}

TEST_F(GoodsImagesTest, SetWritesOnlyTheKeysItWasGiven) {
    struct Case {
        const char* body;
        const char* sql;
        std::vector<Value> args;
    };
    // A field that is listed but absent from data is cleared: title becomes null, and imgurl
    // empties its three columns. When imgurl has a value, the goods number is not in the request,
    // so the statement appends the extension to the row's own Goods_No: ".png" is the argument for
    // SourceFileName.
    const Case cases[] = {
        {R"({"id":"P1","fields":["ordidx"],"data":{"ordidx":2,"title":"x"}})",
         "update dbo.GoodsPicture set OrderIndex = ? where", {int64_t{2}, "P1"}},
        // An empty field list keeps the address and the order it was not given.
        {R"({"id":"P1","fields":[],"data":{"title":"背面"}})", "update dbo.GoodsPicture set Description = ? where",
         {"背面", "P1"}},
        {R"({"id":"P1","fields":["imgurl","title"],"data":{"imgurl":"f/b.png"}})",
         "set Description = ?, FilePath = ?, FileName = ?, SourceFileName = rtrim(Goods_No) + ? where",
         {Value(), "f/", "b.png", ".png", "P1"}},
        {R"({"id":"P1","fields":["imgurl"],"data":{}})", "set FilePath = ?, FileName = ?, SourceFileName = '' where",
         {"", "", "P1"}},
    };
    LogIn("U1").Grant("goods", "set");
    db().OnSql("update dbo.GoodsPicture set").Affected(1);
    for (const Case& c : cases) {
        const auto reply = Post(GoodsImagesSet, c.body);
        EXPECT_EQ(reply.body, R"({"data":{"id":"P1"},"errcode":0})") << c.body;
        // Records pile up over the loop, so the last update is the one this case caused; the
        // assertion before it keeps back() from being called on an empty list.
        const auto all = db().All("update dbo.GoodsPicture");
        ASSERT_FALSE(all.empty());
        EXPECT_THAT(all.back().sql, HasSubstr(c.sql)) << c.body;
        EXPECT_EQ(all.back().args, c.args) << c.body;
    }
}

// Zero affected rows is how an unknown id is noticed. The second body names only goods_id, which
// cannot be set, so the count of updates stays at the one from the first post.
TEST_F(GoodsImagesTest, SetOfAnUnknownPictureIsRefusedAndNothingSettableWritesNothing) {
    LogIn("U1").Grant("goods", "set");
    db().OnSql("update dbo.GoodsPicture set").Affected(0);
    EXPECT_EQ(Post(GoodsImagesSet, R"({"id":"NOPE","fields":["title"],"data":{"title":"x"}})").errmsg(),
              "货品图片[NOPE]不存在");
    EXPECT_EQ(Post(GoodsImagesSet, R"({"id":"P1","fields":["goods_id"],"data":{"goods_id":"x"}})").body,
              R"({"errcode":0})");
    EXPECT_EQ(db().All("update dbo.GoodsPicture").size(), 1u);
}

// Deleting a picture that is not there still succeeds: zero affected rows is no error here, unlike
// in the set handler.
TEST_F(GoodsImagesTest, DelNeedsTheDelRule) {
    LogIn("U1").Grant("goods", "del");
    db().OnSql("delete from dbo.GoodsPicture where cast(ID as varchar(100)) = ?").Affected(0);
    EXPECT_EQ(Post(GoodsImagesDel, R"({"id":"P1"})").body, R"({"errcode":0})");
    EXPECT_THAT(db().Only("delete from dbo.GoodsPicture").args, ElementsAre("P1"));
    LogIn("U2").Deny("goods", "del");
    EXPECT_EQ(Post(GoodsImagesDel, R"({"id":"P1"})").errmsg(), "没有删除权限");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
