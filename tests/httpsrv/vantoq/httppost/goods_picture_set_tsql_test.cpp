// Storing a goods picture on the T-SQL engine: the uploaded file, the own rows and the ERP's
// GoodsPicture rows, with a real working folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/post_goods_picture.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Posts GoodsPictureSet as the administrator BOSS and checks the reply, the files on disk and the
// database rows against each other. Each test starts from one goods G1, one uploaded file and an
// empty picture folder, and reconfigures the folder where its case needs another. The temporary
// folder also serves as the working folder, so an upload path may be absolute or relative. The
// cases are a move, a move that fails and an upload that already lies at its target.
class GoodsPictureSetTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ::common::dbutil::SetErpVersionForTest("zavudodo");
        // Rows outlast a single test and the checks below count whole tables, so leftovers of an
        // earlier test would falsify them.
        for (const char* table : {"dbo.Goods", "dbo.GoodsPicture", "dbo.[Right]"})
            Db().Exec(std::string("delete from ") + table);
        for (const char* table : {"goods", "goods_color_image", "ztuser"}) Db().Exec("delete from " + App(table));
        Db().Exec("insert into dbo.Goods (Goods_No, Goods_Name) values ('G1', N'衬衫')");
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', 'BOSS')");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('BOSS', 1)");
        work_.Write("vantoq/files/goods/up.jpg", "picture");
        UsePictureFolder(work_.File("pics"));
        // UsePictureFolder only sets the path, so the folder itself has to be made here; without
        // it the move fails.
        fs::create_directory(work_.File("pics"));
        LogIn("BOSS");
    }
    void TearDown() override {
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    void UsePictureFolder(const std::string& dir) const {
        Configure([&](::common::config::Config& c) {
            c.custom.goods_picture_dir = dir;
            c.custom.goods_picture_web_base_url = "http://img.cn/p";
        });
    }
    std::string Scalar(const std::string& sql) {
        const auto v = Db().QueryScalar(sql);
        return v ? std::string(*v) : "<none>";
    }

    testsupport::TempFolder work_;
    // Must stay declared after work_, whose path it takes: members are built in this order and
    // destroyed in reverse, and both exist before SetUp writes the upload.
    testsupport::ScopedWorkingFolder in_{work_.path()};
};

TEST_F(GoodsPictureSetTsql, AnAbsoluteUploadPathMovesIntoThePictureFolderAndTheErpRowsFollow) {
    const auto reply = Post(GoodsPictureSet, R"({"goods_id":"G1","color_id":"red","static_file_id":"F1","avatar_url":")" +
                                                 work_.File("vantoq/files/goods/up.jpg") + R"("})");
    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    // The file name joins goods id and upper-cased colour id: G1 and red give G1-RED.jpg, whatever
    // the upload was called.
    EXPECT_EQ(reply.data().at("avatar_url"), "http://img.cn/p/G1-RED.jpg");
    EXPECT_EQ(testsupport::FileContent(work_.File("pics/G1-RED.jpg")), "picture");
    EXPECT_FALSE(fs::exists(work_.File("vantoq/files/goods/up.jpg")));
    EXPECT_EQ(Scalar("select avatar_url + '|' + static_file_id + '|' + cast(order_index as varchar(5)) from " +
                     App("goods_color_image") + " where goods_id = 'G1' and color_id = 'red'"),
              "http://img.cn/p/G1-RED.jpg|F1|1");
    // The colourless row is made as well, with the colour's file name.
    EXPECT_EQ(Scalar("select count(*) from dbo.GoodsPicture where Goods_No = 'G1' and ID is not null"), "2");
    EXPECT_EQ(Scalar("select FilePath + '|' + FileName + '|' + SourceFileName from dbo.GoodsPicture "
                     "where Goods_No = 'G1' and ColorID = ''"),
              "http://img.cn/p|G1-RED.jpg|G1-RED.jpg");
    EXPECT_EQ(Scalar("select FileName from dbo.GoodsPicture where Goods_No = 'G1' and ColorID = 'red'"), "G1-RED.jpg");
}

TEST_F(GoodsPictureSetTsql, AMissingPictureFolderFailsBeforeAnyRowIsWritten) {
    // Replaces the folder from SetUp by one that is not created. The zero counts and the surviving
    // upload show the order the handler keeps: file first, rows after, so a failed move leaves no
    // row naming a picture that is not there.
    UsePictureFolder(work_.File("no-such-folder"));
    const auto reply = Post(GoodsPictureSet, R"({"goods_id":"G1","avatar_url":"vantoq/files/goods/up.jpg"})");
    EXPECT_EQ(reply.errcode(), 500);
    EXPECT_THAT(reply.errmsg(), HasSubstr("货品图片文件移动失败"));
    EXPECT_EQ(Scalar("select count(*) from " + App("goods")), "0");
    EXPECT_EQ(Scalar("select count(*) from dbo.GoodsPicture"), "0");
    EXPECT_TRUE(fs::exists(work_.File("vantoq/files/goods/up.jpg")));
}

TEST_F(GoodsPictureSetTsql, AnUploadAlreadyInThePictureFolderStaysAsItIs) {
    // The folder given relative to the working folder names the upload's own place.
    work_.Write("vantoq/files/goods/G1.jpg", "in place");
    UsePictureFolder("vantoq/files/goods");
    // The id is sent as g1 but yields the name G1.jpg, so source and target are the same file and
    // its content must survive the call.
    const auto reply = Post(GoodsPictureSet, R"({"goods_id":"g1","avatar_url":"vantoq/files/goods/G1.jpg"})");
    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    EXPECT_EQ(reply.data().at("avatar_url"), "http://img.cn/p/G1.jpg");
    EXPECT_EQ(testsupport::FileContent(work_.File("vantoq/files/goods/G1.jpg")), "in place");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost
