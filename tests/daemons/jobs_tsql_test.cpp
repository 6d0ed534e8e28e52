// The picture sync on a real T-SQL server: the ERP picture table and the folder fill the
// application's goods and colour pictures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "daemons/jobs.h"
#include "support/temp_folder.h"
#include "support/tsql_engine.h"

namespace daemons {
namespace {

class PictureSyncTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        // Without a database the base fails or skips the test; go no further then.
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder_.Write("G3.png", "p");
        folder_.Write("G1-02.jpg", "c");
        common::config::Config c;
        c.database.schema = "vantoq";
        c.custom.goods_picture_dir = folder_.path();
        c.custom.goods_picture_web_base_url = "/pic";
        c.daemons.sync_only_description_empty_picture = true;
        common::config::SetConfigForTest(c);
        common::dbutil::SetErpVersionForTest("zavudodo");
        auto& db = Db();
        for (const char* t : {"dbo.GoodsPicture", "dbo.GoodsColor", "dbo.Goods", "vantoq.goods",
                              "vantoq.goods_color_image"})
            db.Exec(std::string("delete from ") + t);
        for (const char* g : {"G1", "G2", "G3"})
            db.Exec("insert into dbo.Goods (Goods_No, Goods_Name, shutout) values (?, ?, 0)", g, g);
        db.Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', '01'), ('G1', '02')");
        db.Exec("insert into dbo.GoodsPicture (Goods_No, ColorID, filepath, fileName, Description) values "
                "('G1', '', 'http://erp/', 'g1.jpg', ''), ('G2', '', 'http://erp/', 'g2.jpg', 'detail'), "
                "('G1', '01', 'http://erp/', 'g1-01.jpg', 'any')");
    }
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    std::vector<std::string> Pictures(const std::string& sql) {
        std::vector<std::string> out;
        for (const auto& row : Db().Query(sql))
            out.push_back(row.Text("k") + "=" + row.Text("avatar_url"));
        return out;
    }

    testsupport::TempFolder folder_;
};

TEST_F(PictureSyncTsql, FillsGoodsAndColourPictures) {
    doSyncGoodsPicture();
    // G2's only picture has a description, so the folder decides; it has no file there.
    EXPECT_THAT(Pictures("select id k, avatar_url from vantoq.goods order by id"),
                testing::ElementsAre("G1=http://erp/g1.jpg", "G3=/pic/G3.png"));
    EXPECT_THAT(Pictures("select goods_id + '-' + color_id k, avatar_url from vantoq.goods_color_image "
                         "order by goods_id, color_id"),
                testing::ElementsAre("G1-01=http://erp/g1-01.jpg", "G1-02=/pic/G1-02.jpg"));

    // A changed ERP picture replaces the stored one at the next pass.
    Db().Exec("update dbo.GoodsPicture set fileName = 'g1-new.jpg' where Goods_No = 'G1' and ColorID = ''");
    doSyncGoodsPicture();
    EXPECT_EQ(Pictures("select id k, avatar_url from vantoq.goods where id = 'G1'").at(0), "G1=http://erp/g1-new.jpg");
}

}  // namespace
}  // namespace daemons
