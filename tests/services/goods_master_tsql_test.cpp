// Goods pictures and tag-price rules on the T-SQL engine with the stand-in ERP.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "services/dpprice_rules.h"
#include "services/goods_picture.h"
#include "support/temp_folder.h"
#include "support/tsql_engine.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// Runs picture recording and tag-price rules against real tables. Each test gets its own temporary
// folder as working folder, which is what the relative picture paths resolve against.
class GoodsMasterTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Rows go to both the dbo and the vantoq schema, and later checks count whole tables, so
        // leftovers in either would break them.
        for (const char* table : {"dbo.GoodsPicture", "vantoq.goods", "vantoq.goods_color_image",
                                  "vantoq.custom_dpprice_setting"})
            Db().Exec(std::string("delete from ") + table);
        common::config::Config c;
        c.database.schema = "vantoq";
        c.custom.goods_picture_dir = work_.File("pics");
        c.custom.goods_picture_web_base_url = "http://pic.example/g";
        common::config::SetConfigForTest(c);
    }
    void TearDown() override {
        common::config::ResetConfigForTest();
        common::dbutil::SetErpVersionForTest(std::nullopt);
    }

    // work_ has to be declared before in_, which is built from its path. Members are destroyed in
    // reverse order, so in_ goes before the folder it refers to.
    testsupport::TempFolder work_;
    testsupport::ScopedWorkingFolder in_{work_.path()};
};

TEST_F(GoodsMasterTsql, PicturesAreRecordedMirroredAndMovedAfterTheCommit) {
    work_.Write("vantoq/files/g/main.jpg", "main");
    work_.Write("vantoq/files/g/red.png", "red");
    Db().Exec("insert into vantoq.goods (id, avatar_url) values ('A100', '')");
    // Declared outside the transaction's scope, because file moves are only collected while it
    // runs and are carried out by Apply after the commit. Files cannot be rolled back with the
    // rows.
    GoodsPictureMoves moves;
    {
        auto tx = Db().Begin();
        // An empty colour means the main picture, stored in goods.avatar_url; a colour id leads to
        // a goods_color_image row. A full address is stored as given.
        GoodsUpdateGoodsPicture(*tx, "A100", "", "vantoq/files/g/main.jpg", moves);
        GoodsUpdateGoodsPicture(*tx, "A100", "02", "vantoq/files/g/red.png", moves);
        GoodsUpdateGoodsPicture(*tx, "A100", "03", "https://cdn.example/blue.png", moves);
        tx->Commit();
    }
    EXPECT_FALSE(fs::exists(work_.File("pics")));  // nothing moved before the commit
    moves.Apply();
    EXPECT_EQ(testsupport::FileContent(work_.File("pics/A100.jpg")), "main");
    EXPECT_EQ(testsupport::FileContent(work_.File("pics/A100-02.png")), "red");

    // The stored address is the web base plus the new file name, formed from goods id, colour if
    // any, and the extension of the source.
    EXPECT_EQ(Db().QueryScalar("select avatar_url from vantoq.goods where id = 'A100'"), "http://pic.example/g/A100.jpg");
    const auto colours = Db().Query(
        "select color_id, avatar_url, order_index from vantoq.goods_color_image order by color_id");
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].Text("avatar_url"), "http://pic.example/g/A100-02.png");
    EXPECT_EQ(colours[0].Int("order_index"), 1);
    EXPECT_EQ(colours[1].Text("avatar_url"), "https://cdn.example/blue.png");
    // The ERP mirror: one main row, one colour row; a full address is not mirrored.
    const auto mirror = Db().Query(
        "select ColorID, FilePath, FileName, SourceFileName from dbo.GoodsPicture order by ColorID");
    ASSERT_EQ(mirror.size(), 2u);
    EXPECT_EQ(mirror[0].Text("ColorID"), "");
    EXPECT_EQ(mirror[0].Text("FileName"), "A100.jpg");
    EXPECT_EQ(mirror[1].Text("ColorID"), "02");
    EXPECT_EQ(mirror[1].Text("FilePath"), "http://pic.example/g");
    EXPECT_EQ(mirror[1].Text("SourceFileName"), "A100-02.png");
}

TEST_F(GoodsMasterTsql, NoErpMirrorOnTheOlderGenerations) {
    common::dbutil::SetErpVersionForTest("820");
    work_.Write("vantoq/files/g/main.jpg", "main");
    GoodsPictureMoves moves;
    // The goods id is trimmed and upper-cased: " a100 " with colour 02 gives A100-02.jpg. Apply is
    // not called, so the planned target is read from moves.
    GoodsUpdateGoodsPicture(Db(), " a100 ", "02", "vantoq/files/g/main.jpg", moves);
    ASSERT_EQ(moves.moves().size(), 1u);
    EXPECT_EQ(fs::path(moves.moves()[0].second).filename(), "A100-02.jpg");
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.GoodsPicture"), "0");
}

TEST_F(GoodsMasterTsql, TagPriceRulesMatchTheNamedAttributesInOrder) {
    Db().Exec(
        "insert into vantoq.custom_dpprice_setting (dptype, brand, category, series, item, multi, [add], [round], "
        "tail_num) values "
        "('unit_price', 'B1', '', '', '', 2.5, 9, 1, '8'),"
        "('unit_price', 'B1', 'C1', '', '', 3, 0, 0, ''),"
        "('unit_price2', 'B1', 'C9', '', '', 1, 1, 0, ''),"
        "('unit_price3', 'B2', '', '', '', 1, 0, 0, '')");
    zucommon::util::JsonObject values;
    values["brand_id"] = "B1";
    values["category_id"] = "C1";
    // Brand and category named: the brand-only rule needs an empty category, so only rule 2 holds.
    auto log = goodsUpdateDpPriceValues(Db(), values, {"brand", "category"}, 100);
    // 100*3+0 is 300. The unit_price2 rule asks for category C9, so that key is not even created.
    EXPECT_EQ(values.at("unit_price").as_double(), 300);
    EXPECT_FALSE(values.contains("unit_price2"));
    // One line for the purchase price, then two for each rule that holds: its result and the rule
    // itself.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "采购价格:100");
    EXPECT_EQ(log[1], "unit_price:300");
    EXPECT_THAT(log[2], testing::MatchesRegex("id:[0-9]+ \\[,B1,C1,\\],multi:3,add:0,round:false,tail_num:"));

    // Brand alone: every rule of the brand, later ones of one dptype winning (B1/'' before B1/C1).
    zucommon::util::JsonObject by_brand;
    by_brand["brand_id"] = "B1";
    // Only brand narrows the match here; colour adds no condition, so all three B1 rules hold.
    log = goodsUpdateDpPriceValues(Db(), by_brand, {"brand", "colour"}, 100);
    // Rule 1 gives 100*2.5+9=259, or 258 once the last digit is set to 8; rule 2 then overwrites
    // it with 300.
    EXPECT_EQ(by_brand.at("unit_price").as_double(), 300);
    EXPECT_EQ(by_brand.at("unit_price2").as_double(), 101);
    // 1 line plus 2 for each of 3 rules. The overwritten 258 stays in the log.
    EXPECT_EQ(log.size(), 7u);
    EXPECT_EQ(log[1], "unit_price:258");
}

}  // namespace
}  // namespace services
