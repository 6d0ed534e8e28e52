/*
 * Runs the goods picture sync and the background jobs against a scripted fake database and a
 * temporary picture folder. The sync takes no arguments, so the fixture sets config, ERP version
 * and database as process-wide state, and the tests read the recorded statements to see which
 * steps ran and in what order. The other tests cover the shortest interval, the periodic runner
 * and the stopping of the jobs.
 */
#include "daemons/jobs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "support/fake_db.h"
#include "support/temp_folder.h"

namespace daemons {
namespace {

using common::dbutil::Rows;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class PictureSyncTest : public testing::Test {
protected:
    void SetUp() override {
        pictures_.Write("pics/A001.png", "the .jpg wins over this one");
        pictures_.Write("pics/A001.jpg", "j");
        pictures_.Write("pics/B002.webp", "w");
        // A color picture is named by goods number, hyphen and color id; a main picture by the
        // goods number alone.
        pictures_.Write("pics/A001-01.jpeg", "c");
        pictures_.Write("outside.jpg", "not to be found through ../");
        Configure(true, false);
        common::dbutil::SetErpVersionForTest("zavudodo");
    }
    // Both settings are process-wide and would otherwise leak into the next test.
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    void Configure(bool with_folder, bool only_empty_description) {
        common::config::Config c;
        c.daemons.auto_sync_goods_picture = true;
        c.daemons.sync_only_description_empty_picture = only_empty_description;
        // The blanks around the folder and the base URL are there to be trimmed. The URL also
        // gains a slash, so " /pic " leads to "/pic/A001.jpg".
        if (with_folder) c.custom.goods_picture_dir = "  " + pictures_.File("pics") + " ";
        c.custom.goods_picture_web_base_url = " /pic ";
        common::config::SetConfigForTest(c);
    }
    // Scripts the four statements that copy from the ERP picture table: insert then update for
    // main pictures, then the same for color pictures.
    void ErpStatements() {
        db_.On("^insert into dbo.goods \\(id,avatar_url\\) select .* from GoodsPicture b").Affected(1);
        db_.On("^update a set avatar_url=.* from dbo.goods a inner join GoodsPicture").Affected(1);
        db_.On("^insert into dbo.goods_color_image \\(goods_id,color_id,avatar_url\\) select").Affected(1);
        db_.On("^update a set avatar_url=.* from dbo.goods_color_image a inner join GoodsPicture").Affected(1);
    }
    // Scripts the folder step. "C003", "../outside" and color "02" have no usable file, so no
    // write is scripted for them.
    void GoodsWithoutPictures() {
        db_.On("^select rtrim\\(g.Goods_No\\) text1 from Goods g").Return(
            Rows({{"text1", "varchar"}}).Add("A001").Add("B002").Add("C003").Add("../outside"));
        db_.On("^select rtrim\\(gc.Goods_No\\) text1,rtrim\\(gc.ColorID\\) text2 from GoodsColor gc")
            .Return(Rows({{"text1", "varchar"}, {"text2", "varchar"}}).Add("A001", "01").Add("A001", "02"));
        db_.On("^update dbo.goods set avatar_url = \\?").WithArgs({"/pic/A001.jpg", "A001"}).Affected(1);
        // An update that hits no row is followed by an insert, as here for B002. A001 reports one
        // row, so it gets no insert.
        db_.On("^update dbo.goods set avatar_url = \\?").WithArgs({"/pic/B002.webp", "B002"}).Affected(0);
        db_.On("^insert into dbo.goods \\(id, avatar_url\\) values").WithArgs({"B002", "/pic/B002.webp"}).Affected(1);
        db_.On("^update dbo.goods_color_image set").WithArgs({"/pic/A001-01.jpeg", "A001", "01"}).Affected(0);
        db_.On("^insert into dbo.goods_color_image \\(goods_id, color_id, avatar_url\\) values")
            .WithArgs({"A001", "01", "/pic/A001-01.jpeg"})
            .Affected(1);
    }

    testsupport::TempFolder pictures_;
    testsupport::FakeDb db_;
    // Declared after the fake, so that it is destroyed first and never refers to a dead database.
    testsupport::ScopedProcessDb scoped_{db_};
};

TEST_F(PictureSyncTest, TakesTheErpTableThenTheFolder) {
    ErpStatements();
    GoodsWithoutPictures();
    doSyncGoodsPicture();

    const auto sql = db_.Sql();
    // Four ERP statements, two folder look-ups and five writes: updates for A001 and B002, the
    // insert for B002, and an update and insert for the color picture.
    ASSERT_EQ(sql.size(), 11u);
    // The main-picture statements without the description clause unless it is asked for.
    EXPECT_THAT(sql[0], Not(HasSubstr("Description")));
    EXPECT_THAT(sql[0], HasSubstr("where b.ColorID = '' and not exists(select 1 from dbo.goods gg"));
    EXPECT_THAT(sql[4], HasSubstr("where isnull(g.ShutOut,0)=0 and not exists(select 1 from dbo.goods gg "
                                  "where g.Goods_No=gg.id and gg.avatar_url<>'')"));
}

TEST_F(PictureSyncTest, TheDescriptionClauseLimitsMainPicturesOnly) {
    Configure(true, true);
    ErpStatements();
    // One answer without rows serves both look-ups, so no writes follow and the count is four plus
    // two.
    db_.On("^select rtrim").Return(Rows({{"text1", "varchar"}, {"text2", "varchar"}}));
    doSyncGoodsPicture();
    const auto sql = db_.Sql();
    ASSERT_EQ(sql.size(), 6u);
    for (int i : {0, 1})
        EXPECT_THAT(sql[i], HasSubstr("where b.ColorID = '' and isnull(b.Description,'')='' and ")) << sql[i];
    for (int i : {2, 3})
        EXPECT_THAT(sql[i], Not(HasSubstr("Description"))) << sql[i];
}

TEST_F(PictureSyncTest, OldErpGenerationsAndAnEmptyFolderSkipTheErpTable) {
    common::dbutil::SetErpVersionForTest("635");
    db_.On("^select rtrim").Return(Rows({{"text1", "varchar"}, {"text2", "varchar"}}));
    doSyncGoodsPicture();
    EXPECT_EQ(db_.Sql().size(), 2u);  // only the two folder look-ups

    // Forgets the first pass, so that the empty list below speaks for the second one alone.
    db_.ClearRecords();
    Configure(false, false);
    doSyncGoodsPicture();
    EXPECT_TRUE(db_.Sql().empty());
}

TEST_F(PictureSyncTest, AFailingStatementEndsThePass) {
    // This is the first statement of the pass. A count of one shows that no later step was tried,
    // and the error reaches the caller.
    db_.On("^insert into dbo.goods \\(id,avatar_url\\) select").Fail("deadlock");
    EXPECT_THROW(doSyncGoodsPicture(), common::dbutil::DbError);
    EXPECT_EQ(db_.Sql().size(), 1u);
}

TEST_F(PictureSyncTest, FindsThePictureFileByExtensionOrder) {
    const std::string folder = pictures_.File("pics");
    const PictureFile jpg = getSyncGoodsPictureFilePath("A001", folder, "/pic/");
    EXPECT_EQ(jpg.path, folder + "/A001.jpg");
    EXPECT_EQ(jpg.url, "/pic/A001.jpg");
    // With an empty base the URL is the bare file name.
    EXPECT_EQ(getSyncGoodsPictureFilePath("B002", folder, "").url, "B002.webp");
    // This form tries just the given extension, so it finds the .png that the .jpg hides in the
    // ordered search.
    EXPECT_EQ(getSyncGoodsPictureFilePathBase("A001", "png", folder, "/p/").url, "/p/A001.png");
    EXPECT_EQ(getSyncGoodsPictureFilePath("C003", folder, "/pic/").path, "");
    // The file outside.jpg exists one level up, so an empty path shows that a goods number can't
    // lead out of the folder.
    EXPECT_EQ(getSyncGoodsPictureFilePath("../outside", folder, "/").path, "");
}

TEST(GoodsPictureIntervalTest, RaisesShortIntervalsToTenSeconds) {
    // Ten itself stays as it is, while zero and negative values are raised like any other short
    // interval.
    for (const auto& [configured, want] : std::vector<std::pair<int64_t, int64_t>>{
             {0, 10}, {5, 10}, {-1, 10}, {10, 10}, {60, 60}})
        EXPECT_EQ(GoodsPictureInterval(configured), want) << configured;
}

TEST(RunPeriodicallyTest, AFailedPassIsFollowedByTheNext) {
    StopSignal stop;
    std::atomic<int> passes{0};
    RunPeriodically(
        "test",
        [&] {
            // Counts before throwing, so the failed pass is included. The third pass asks for the
            // stop, and a total of exactly three shows that no further pass begins after it.
            if (++passes == 1) throw std::runtime_error("first pass fails");
            if (passes == 3) stop.Request();
        },
        std::chrono::milliseconds(1), stop);
    EXPECT_EQ(passes, 3);
}

TEST(BackgroundJobsTest, StopEndsBothJobsWithinTheGrace) {
    testsupport::TempFolder work;  // the trash folder is ./deleted
    // The trash folder is a relative path, so the working folder has to change before the jobs
    // start, or they would empty a folder elsewhere.
    testsupport::ScopedWorkingFolder in(work.path());
    testsupport::FakeDb db;
    testsupport::ScopedProcessDb scoped(db);
    db.On("p_cleardata").Times(1);
    db.On("sum\\(rptbytes\\)").Return(Rows({{"n", "bigint"}}).Add(0)).Times(1);
    common::config::Config c;
    c.daemons.auto_sync_goods_picture = true;  // with no folder each pass does nothing
    common::config::SetConfigForTest(c);
    BackgroundJobs jobs;
    jobs.Start();
    // Waits up to 200 times 5 ms, one second, for the first statement, since a stop before that
    // could end the job with nothing run. The second statement is not waited for, yet it is
    // expected below, so a pass that has begun must be completed.
    for (int i = 0; i < 200 && db.Sql().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(jobs.Stop(std::chrono::seconds(5)));
    EXPECT_THAT(db.Sql(), ElementsAre(HasSubstr("exec dbo.p_cleardata"), HasSubstr("sum(rptbytes)")));
    // Comes after the stop, so that no job is still running when the config is taken away.
    common::config::ResetConfigForTest();
}

}  // namespace
}  // namespace daemons
