/*
 * Checks how a goods picture upload is planned and then moved. PlanGoodsPicture fills a plan with
 * source, target, file name and URL; it returns false when there is nothing to plan and throws
 * when a name or path is refused. GoodsPictureMoves takes source and target from the plan and
 * moves the file in Apply. The fixture works in a temporary folder that is also the working
 * folder, so upload paths can be relative, and resets the shared configuration and ERP version
 * after each test.
 */
#include "services/goods_picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "support/error_text.h"
#include "support/temp_folder.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::MatchesRegex;
using testsupport::ErrorText;

class GoodsPictureTest : public testing::Test {
protected:
    void SetUp() override {
        work_.Write("vantoq/files/goods/a.JPG", "picture");
        work_.Write("secret.jpg", "outside the upload folder");
        // The link lies in the upload folder but leads to a file outside it, so a check on the
        // path text alone would accept it.
        fs::create_symlink(work_.File("secret.jpg"), work_.File("vantoq/files/goods/link.jpg"));
        Configure(work_.File("pics"), false);
    }
    void TearDown() override {
        common::config::ResetConfigForTest();
        common::dbutil::SetErpVersionForTest(std::nullopt);
    }
    static void Configure(std::string dir, bool uuid) {
        common::config::Config c;
        c.custom.goods_picture_dir = std::move(dir);
        c.custom.goods_picture_web_base_url = "http://pic.example/g";
        c.custom.avatar_url_use_uuid = uuid;
        common::config::SetConfigForTest(c);
    }

    testsupport::TempFolder work_;
    // Must stay below work_, whose path it takes: members are built in this order and destroyed in
    // reverse.
    testsupport::ScopedWorkingFolder in_{work_.path()};
};

TEST_F(GoodsPictureTest, NamesTheFileAfterGoodsAndColourInsideThePictureFolder) {
    GoodsPicturePlan plan;
    ASSERT_TRUE(PlanGoodsPicture(" a100 ", " 02 ", "vantoq/files/goods/a.JPG", plan));
    // Outer blanks go and letters become capitals, so " a100 " and " 02 " give A100-02, while the
    // extension keeps its case.
    EXPECT_EQ(plan.file_name, "A100-02.JPG");
    EXPECT_EQ(plan.url, "http://pic.example/g/A100-02.JPG");
    EXPECT_EQ(plan.target, work_.File("pics/A100-02.JPG"));
    EXPECT_EQ(plan.source, fs::canonical(work_.File("vantoq/files/goods/a.JPG")).string());

    GoodsPictureMoves moves;
    moves.Add(plan.source, plan.target);
    moves.Apply();
    EXPECT_EQ(testsupport::FileContent(plan.target), "picture");
    EXPECT_FALSE(fs::exists(plan.source));

    // Goods numbers made by a code template may be Chinese or hold a blank.
    work_.Write("vantoq/files/goods/b.png", "picture");
    ASSERT_TRUE(PlanGoodsPicture("春装1000", "a 1", "vantoq/files/goods/b.png", plan));
    EXPECT_EQ(plan.file_name, "春装1000-A 1.png");
    EXPECT_EQ(plan.target, work_.File("pics/春装1000-A 1.png"));
}

TEST_F(GoodsPictureTest, SourcesWithoutExtensionAndFullAddresses) {
    GoodsPicturePlan plan;
    EXPECT_FALSE(PlanGoodsPicture("A1", "", "", plan));
    EXPECT_FALSE(PlanGoodsPicture("A1", "", "vantoq/files/goods/noext", plan));
    EXPECT_FALSE(PlanGoodsPicture("A1", "", "vantoq/files/x.d/pic", plan));  // the dot is in a folder
    // The same goods number is refused for a local file in the next test. A full address needs no
    // file name, so it passes through as the URL and the empty target leaves nothing to move.
    ASSERT_TRUE(PlanGoodsPicture("../A1", "", "https://cdn.example/p.png", plan));
    EXPECT_TRUE(plan.full_url);
    EXPECT_EQ(plan.url, "https://cdn.example/p.png");
    EXPECT_TRUE(plan.target.empty());
}

TEST_F(GoodsPictureTest, RefusesNamesAndSourcesThatLeaveTheirFolders) {
    GoodsPicturePlan plan;
    const std::string ok = "vantoq/files/goods/a.JPG";
    // The empty goods number gets the same message as separators and control characters.
    for (const char* goods : {"../A1", "A1/..", "A1\\x", "A\t1", ""})
        EXPECT_THAT(ErrorText([&] { PlanGoodsPicture(goods, "", ok, plan); }), HasSubstr("货品图片文件名不能包含路径分隔符或控制字符"))
            << goods;
    EXPECT_THAT(ErrorText([&] { PlanGoodsPicture("A1", "../../x", ok, plan); }), HasSubstr("货品图片文件名不能包含路径分隔符或控制字符"));
    // An absolute path, a climb through "..", a file beside the upload folder and a link leading
    // out of it. The second names no existing file, yet is reported as invalid rather than
    // missing: the place is judged before the existence.
    for (const std::string source : {"/etc/passwd.jpg", "vantoq/files/../secret.jpg", "secret.jpg",
                                     "vantoq/files/goods/link.jpg"})
        EXPECT_THAT(ErrorText([&] { PlanGoodsPicture("A1", "", source, plan); }),
                    HasSubstr("货品图片路径无效"))
            << source;
    EXPECT_THAT(ErrorText([&] { PlanGoodsPicture("A1", "", "vantoq/files/goods/gone.jpg", plan); }),
                HasSubstr("货品图片文件不存在"));
    Configure("", false);
    EXPECT_EQ(ErrorText([&] { PlanGoodsPicture("A1", "", ok, plan); }), "没有设置货品图片目录");
}

TEST_F(GoodsPictureTest, AnUploadAlreadyInThePictureFolderIsItsOwnTarget) {
    // The folder, given relative to the working folder, is the upload's own place.
    work_.Write("vantoq/files/goods/A1.JPG", "in place");
    Configure("vantoq/files/goods", false);
    GoodsPicturePlan plan;
    ASSERT_TRUE(PlanGoodsPicture("A1", "", "vantoq/files/goods/A1.JPG", plan));
    // Equal texts show that the relative folder was resolved to the same full path as the source.
    EXPECT_EQ(plan.target, plan.source);
}

TEST_F(GoodsPictureTest, UuidNamesExceptOnTheOlderGenerations) {
    Configure(work_.File("pics"), true);
    GoodsPicturePlan plan;
    ASSERT_TRUE(PlanGoodsPicture("A1", "02", "vantoq/files/goods/a.JPG", plan));
    EXPECT_THAT(plan.file_name, MatchesRegex("[0-9a-f]{32}\\.JPG"));
    // The UUID switch is still on; this version ignores it and names the file after goods and
    // colour.
    common::dbutil::SetErpVersionForTest("820");
    ASSERT_TRUE(PlanGoodsPicture("A1", "02", "vantoq/files/goods/a.JPG", plan));
    EXPECT_EQ(plan.file_name, "A1-02.JPG");
}

}  // namespace
}  // namespace services
