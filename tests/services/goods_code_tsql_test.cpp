// New goods codes from the template, over the stand-in ERP dictionaries and goods.

#include "services/goods_code.h"

#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/db.h"
#include "support/error_text.h"
#include "support/tsql_engine.h"
#include "zucommon/util/json.h"

namespace services {
namespace {

class GoodsCodeTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || filled_) return;
        filled_ = true;
        auto& db = Db();
        db.Exec("insert into dbo.DictBrand (Brand, BrandCode) values (N'阿牌', ' A '), (N'无码', '')");
        db.Exec("insert into dbo.DictYear ([Year], YearCode) values ('2024', '24')");
        db.Exec("insert into dbo.DictSeason (Season, SeasonCode) values (N'春', N'春季')");
        db.Exec("insert into dbo.Goods (Goods_No) values ('A24001'), ('A24007'), ('A2400X'), ('B24009'), "
                "(N'春季A999'), (N'春季A1000')");
    }
    static zucommon::util::JsonObject Fields(const char* json) {
        return boost::json::parse(json).as_object();
    }
    static inline bool filled_ = false;
};

TEST_F(GoodsCodeTsql, AttributeCodesAndTheNextSerialOfTheSameForm) {
    struct Case {
        const char* rule;
        const char* fields;
        const char* want;
    };
    const Case cases[] = {
        {"{品牌}{年份}{3位流水号}", R"({"brand_id":"阿牌","year_id":2024})", "A24008"},
        {"{品牌}{年份}{4位流水号}", R"({"brand_id":"阿牌","year_id":"2024"})", "A240001"},
        {"X{品牌}-{年份}", R"({"brand_id":" 阿牌 ","year_id":"2024"})", "XA-24"},  // no serial
        {"{品牌}{颜色}{年份}{3位流水号}", R"({"brand_id":"阿牌","year_id":"2024"})", "A24008"},  // unknown word
        // Character positions: the season code is two Chinese characters. 999 is the largest
        // three-digit serial, so the next one has four digits.
        {"{季节}A{3位流水号}", R"({"season_id":"春"})", "春季A1000"},
        // Of two serials the last counts; the serial fills each of its places.
        {"{品牌}{年份}{2位流水号}{3位流水号}", R"({"brand_id":"阿牌","year_id":"2024"})", "A24008"},
        {"{品牌}{年份}{3位流水号}-{3位流水号}", R"({"brand_id":"阿牌","year_id":"2024"})", "A24001-001"},
        {"B{x位流水号}", R"({})", "B1"},  // a width that is no number counts as 0
        {"{品牌\n}{年份}", R"({"year_id":"2024"})", "{品牌\n}24"},  // no placeholder across lines
    };
    for (const Case& c : cases)
        EXPECT_EQ(getNewCodeByNewGoodsNoRule(Db(), c.rule, Fields(c.fields)), c.want) << c.rule;
}

TEST_F(GoodsCodeTsql, MissingAttributeOrCodeIsNamed) {
    struct Case {
        const char* rule;
        const char* fields;
        const char* message;
    };
    const Case cases[] = {
        {"{季节}{3位流水号}", R"({"season_id":"  "})", "货号生成规则要求季节不能为空"},
        {"{季节}{3位流水号}", R"({})", "货号生成规则要求季节不能为空"},
        {"{季节}", R"({"season_id":"夏"})", "货号生成规则要求季节编号不能为空[夏]"},
        {"{品牌}", R"({"brand_id":"无码"})", "货号生成规则要求品牌编号不能为空[无码]"},
        // The first attribute of the template that fails is the one named.
        {"{品牌}{季节}", R"({"brand_id":"无码"})", "货号生成规则要求品牌编号不能为空[无码]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testsupport::ErrorText([&] { getNewCodeByNewGoodsNoRule(Db(), c.rule, Fields(c.fields)); }),
                  c.message)
            << c.rule;
}

}  // namespace
}  // namespace services
