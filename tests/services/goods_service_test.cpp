/*
 * Checks goods use, colour use, barcode creation and size groups against a fake database, which
 * answers statements matched by regular expression and records them with their arguments. For
 * barcodes, the fixture prepares the goods attributes, the cells without a barcode, the brand code
 * and the stored barcodes; CreateBarcode then runs inside a transaction and Written() collects
 * what the inserts bound. The ERP version starts as zavudodo, and tests of other generations
 * switch it themselves.
 */
#include "services/goods_service.h"

#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "support/error_text.h"
#include "support/fake_db.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::FakeDb;

// Regular expressions, so brackets and question marks belonging to the SQL are escaped. A pattern
// without a closing $ leaves the rest of the statement open, while kSerialSql fixes the whole
// text.
constexpr const char* kGoodsSql = R"(^select top 1 rtrim\(Goods_No\) goods_no, brand, category, category2, )";
constexpr const char* kMissingSql =
    R"(^select distinct rtrim\(a\.Goods_No\) goods_no, rtrim\(a\.ColorID\) colorid, )";
constexpr const char* kLockSql = R"(exec @r = sp_getapplock @Resource = \?)";
constexpr const char* kSerialSql =
    R"(^select rtrim\(Barcode\) barcode, rtrim\(ColorID\) colorid, rtrim\(Size\) size from Barcode where Barcode like \?$)";
constexpr const char* kInsertSql =
    R"(^insert into Barcode \(Goods_No, ColorID, Size, \[Long\], Barcode\) values )";

class GoodsServiceTest : public testing::Test {
protected:
    void SetUp() override { common::dbutil::SetErpVersionForTest("zavudodo"); }
    void TearDown() override { common::dbutil::SetErpVersionForTest(std::nullopt); }

    // Pass "" for a goods without a brand. Several other attributes are null, so a rule that needs
    // one of them would need different rows.
    void Goods(const char* brand) {
        db_->On(kGoodsSql).Return(
            Rows({{"goods_no", "varchar"},
                  {"brand", "varchar"},
                  {"category", "varchar"},
                  {"category2", "varchar"},
                  {"range", "varchar"},
                  {"year", "varchar"},
                  {"season", "varchar"},
                  {"sex", "varchar"},
                  {"pattern", "varchar"},
                  {"item", "varchar"}})
                .Add("A", brand, "T恤", nullptr, nullptr, "2024", "夏", nullptr, nullptr, nullptr));
    }
    // The colour x size cells without a barcode, in the order they are made.
    void Missing(std::vector<std::pair<const char*, const char*>> cells) {
        Rows rows(
            {{"goods_no", "varchar"}, {"colorid", "varchar"}, {"size", "varchar"}, {"DisplayIndex", "int"}});
        for (const auto& [color, size] : cells)
            rows.Add("A", color, size, 1);
        // Times(1) lets prepared answers follow one another: with two calls of Missing, the first
        // run sees the first cells and the second run the next ones.
        db_->On(kMissingSql).Times(1).Return(rows);
    }
    void BrandCode(const char* code) {
        Rows rows({{"code", "varchar"}});
        // A null code means that DictBrand has no row for the brand; "" means a row whose code is
        // empty. Both cases are tested.
        if (code) rows.Add(code);
        db_->On(R"(^select top 1 rtrim\("BrandCode"\) code from "DictBrand" where "Brand" = \?$)")
            .Return(rows);
    }
    // Each entry must hold three texts: barcode, colour and size.
    void Stored(std::vector<std::vector<const char*>> barcodes) {
        Rows rows({{"barcode", "varchar"}, {"colorid", "varchar"}, {"size", "varchar"}});
        for (const auto& b : barcodes)
            rows.Add(b[0], b[1], b[2]);
        db_->On(kSerialSql).Return(rows);
    }
    // The barcodes written, in order.
    std::vector<std::string> Written() {
        std::vector<std::string> out;
        for (const auto& st : db_->Statements()) {
            if (st.sql.rfind("insert into Barcode", 0) != 0) continue;
            // "values " has seven characters and the opening bracket is the eighth, so the first
            // row's placeholders begin at offset 8. The fourth column is the literal '0' and binds
            // nothing.
            EXPECT_EQ(st.sql.find("?, ?, ?, '0', ?"), st.sql.find("values ") + 8) << st.sql;
            // Each row binds goods, colour, size and barcode, so the barcodes sit at 3, 7, 11 and
            // so on.
            for (size_t i = 3; i < st.args.size(); i += 4)
                out.push_back(st.args[i].text());
        }
        return out;
    }
    // An error from CreateBarcode leaves before Commit, so a refused rule commits nothing.
    void CreateInTx(std::string_view rule) {
        auto tx = db_->Begin();
        CreateBarcode(*tx, "A", rule);
        tx->Commit();
    }
    // A new fake drops both the prepared answers and the recorded statements, so each case of a
    // loop must prepare its own.
    void Reset() { db_ = std::make_unique<FakeDb>(); }
    std::unique_ptr<FakeDb> db_ = std::make_unique<FakeDb>();
};

TEST_F(GoodsServiceTest, GoodsUseComesFromTheErpProcedureOnlyOnTheThirdGeneration) {
    const char* call =
        R"(^declare @used bit; exec p_CheckExistsGoodsOfBill @Goods_No = \?, @IsExistsGoodsOfBill = @used output; )"
        R"(select @used used$)";
    db_->On(call).Times(1).Return(Rows({{"used", "bit"}}).Add(true));
    // An output parameter that the procedure leaves null counts as not used.
    db_->On(call).Times(1).Return(Rows({{"used", "bit"}}).Add(nullptr));
    EXPECT_TRUE(GoodsIsUsed(*db_, "A"));
    EXPECT_FALSE(GoodsIsUsed(*db_, "A"));
    EXPECT_EQ(db_->Statements()[0].args[0], Value("A"));
    for (const char* version : {"635", "820"}) {
        common::dbutil::SetErpVersionForTest(version);
        EXPECT_FALSE(GoodsIsUsed(*db_, "A"));
    }
    // Still the two calls made above: the older versions answer false without asking the database.
    EXPECT_EQ(db_->Statements().size(), 2u);
}

TEST_F(GoodsServiceTest, ColourUseStopsAtTheFirstBillKindAndSkipsReceivedCopiesOnOldGenerations) {
    for (const char* version : {"zavudodo", "820"}) {
        FakeDb fake;
        common::dbutil::SetErpVersionForTest(version);
        // One placeholder is bound for each colour, and the answer names just those in use: 01 and
        // 03 are asked, 03 comes back.
        fake.On(R"(^select distinct c\.colorid from pdstockgoods b inner join pdstockdetail c on c\.pdstockgoodsid = )"
                R"(b\.pdstockgoodsid where b\.goods_no = \? and c\.colorid in \(\?, \?\)$)")
            .WithArgs({"A", "01", "03"})
            .Return(Rows({{"colorid", "varchar"}}).Add("03"));
        // The other bill kinds find no rows, so the search goes on until it reaches the stock
        // count query above.
        fake.On(R"(^select distinct c\.colorid from )").Return(Rows({{"colorid", "varchar"}}));
        const ColorUse use = GoodsColorIsUsed(fake, "A", {"01", "03"});
        EXPECT_THAT(use.color_ids, ElementsAre("03"));
        EXPECT_EQ(use.bill_kind, "盘点单");
        const auto sql = fake.Sql();
        const bool old = std::string(version) == "820";
        // The count includes the query that ends the search: the 13th statement on zavudodo, the
        // 11th on 820, where none may touch the ssgoods tables.
        EXPECT_EQ(sql.size(), old ? 11u : 13u) << version;
        for (const auto& s : sql) {
            if (old) EXPECT_THAT(s, testing::Not(HasSubstr("ssgoods")));
        }
    }
    FakeDb none;
    none.On(R"(^select distinct c\.colorid from )").Return(Rows({{"colorid", "varchar"}}));
    const ColorUse unused = GoodsColorIsUsed(none, "A", {"09"});
    EXPECT_TRUE(unused.color_ids.empty());
    EXPECT_EQ(unused.bill_kind, "");
    EXPECT_TRUE(GoodsColorIsUsed(none, "A", {}).color_ids.empty());
    // A table name cannot be bound as a parameter and becomes part of the SQL text, so anything
    // but a plain name must throw.
    EXPECT_THROW(GoodsColorIsUsedForTable(none, "A", {"01"}, "x; drop table y", "d", "id"),
                 zucommon::util::Error);
}

TEST_F(GoodsServiceTest, BarcodesOfEachColourAndSizeInOrderAndOnlyOnce) {
    Goods("B1");
    Missing({{"01", "S"}, {"01", "M"}, {"02", "S"}, {"02", "M"}});
    // The second run finds no cell left, as it would once the first run's rows are stored, and
    // must therefore insert nothing.
    Missing({});
    db_->On(kInsertSql);
    CreateInTx("{货号}{颜色}{尺码}");
    CreateInTx("{货号}{颜色}{尺码}");
    EXPECT_THAT(Written(), ElementsAre("A01S", "A01M", "A02S", "A02M"));
    const auto st = db_->Statements();
    // The third statement, after the two reads, inserts the four cells at once with four arguments
    // for each.
    EXPECT_THAT(st[2].args, ElementsAre("A", "01", "S", "A01S", "A", "01", "M", "A01M", "A", "02", "S",
                                        "A02S", "A", "02", "M", "A02M"));
    // Without a serial there is nothing to lock.
    for (const auto& s : db_->Sql())
        EXPECT_THAT(s, testing::Not(HasSubstr("sp_getapplock")));
}

TEST_F(GoodsServiceTest, SerialContinuesAfterTheLargestStoredOneUnderTheLock) {
    Goods("B1");
    BrandCode("BR");
    Missing({{"01", "S"}, {"01", "M"}});
    // sp_getapplock returns 0 when the lock is granted at once; negative results mean that it was
    // not.
    db_->On(kLockSql).Return(Rows({{"r", "int"}}).Add(0));
    // BR01X leaves 01X where the serial should be, which is no number, so it is passed over. The
    // largest serial is 12, and the new ones are 13 and 14, padded to three digits.
    Stored({{"BR007", "09", "L"}, {"BR012", "01", "S"}, {"BR01X", "01", "S"}});
    db_->On(kInsertSql);
    CreateInTx("{品牌}{3位流水号}");
    EXPECT_THAT(Written(), ElementsAre("BR013", "BR014"));
    const auto sql = db_->Sql();
    const auto lock =
        std::find_if(sql.begin(), sql.end(), [](auto& s) { return s.find("sp_getapplock") != s.npos; });
    const auto read =
        std::find_if(sql.begin(), sql.end(), [](auto& s) { return s.find("Barcode like") != s.npos; });
    ASSERT_NE(lock, sql.end());
    // The order matters: if the largest serial were read before the lock, two sessions could read
    // the same one and write equal barcodes.
    EXPECT_LT(lock, read);
    EXPECT_EQ(db_->Statements()[lock - sql.begin()].args[0], Value("vantoq:barcode"));
    // In the like pattern the brand code stays and the serial becomes %.
    EXPECT_EQ(db_->Statements()[read - sql.begin()].args[0], Value("BR%"));
    EXPECT_THAT(db_->Events(), ElementsAre("begin", "commit"));
}

TEST_F(GoodsServiceTest, SerialStartsAtOneAndKeepsCountingWithColourAndPastItsWidth) {
    struct Case {
        const char* rule;
        std::vector<std::vector<const char*>> stored;
        const char* like;
        std::vector<std::string> want;
    };
    // In the second rule both colour and serial become %, hence BR%%. BR0107 with colour 01 leaves
    // 07 and BR0299 with colour 02 leaves 99, so colour 01 continues with 100: BR01100. In the
    // third, 100 must beat 99 as a number, although "100" sorts before "99" as text; the next are
    // 101 and 102.
    for (const Case& c : {
             Case{"{品牌}{3位流水号}", {}, "BR%", {"BR001", "BR002"}},
             // Each stored barcode is read with its own colour, so the serial goes on across colours.
             Case{"{品牌}{颜色}{2位流水号}",
                  {{"BR0107", "01", "S"}, {"BR0299", "02", "M"}},
                  "BR%%",
                  {"BR01100", "BR01101"}},
             // A serial that outgrew its width is still the largest.
             Case{"{品牌}{2位流水号}-{尺码}",
                  {{"BR100-M", "02", "M"}, {"BR99-S", "01", "S"}},
                  "BR%-%",
                  {"BR101-S", "BR102-M"}},
         }) {
        Reset();
        Goods("B1");
        BrandCode("BR");
        Missing({{"01", "S"}, {"01", "M"}});
        db_->On(kLockSql).Return(Rows({{"r", "int"}}).Add(0));
        Stored(c.stored);
        db_->On(kInsertSql);
        CreateInTx(c.rule);
        EXPECT_EQ(Written(), c.want) << c.rule;
        for (const auto& st : db_->Statements()) {
            if (st.sql.find("Barcode like") != std::string::npos)
                EXPECT_EQ(st.args[0], Value(c.like)) << c.rule;
        }
    }
}

TEST_F(GoodsServiceTest, RuleRefusesMissingAttributesBeforeWritingAndKeepsUnknownPlaceholders) {
    struct Case {
        const char* brand;
        const char* code;
        const char* error;
    };
    // An empty brand is reported by itself. An empty code and a brand without a row in DictBrand
    // give the same message, with the brand in brackets to show which entry to complete.
    for (const Case& c : {Case{"", nullptr, "条形码生成规则要求品牌不能为空"},
                          Case{"B1", "", "条形码生成规则要求品牌编号不能为空[B1]"},
                          Case{"B1", nullptr, "条形码生成规则要求品牌编号不能为空[B1]"}}) {
        Reset();
        Goods(c.brand);
        Missing({{"01", "S"}});
        BrandCode(c.code);
        EXPECT_EQ(testsupport::ErrorText([&] { CreateInTx("{品牌}{3位流水号}"); }), c.error);
        EXPECT_TRUE(Written().empty());
    }

    Reset();
    Goods("B1");
    Missing({{"01", "S"}});
    db_->On(kInsertSql);
    // {款式} is not a placeholder the rule knows, so it stays in the barcode as plain text while
    // {颜色} beside it is still replaced.
    CreateInTx("{货号}-{款式}{颜色}");
    EXPECT_THAT(Written(), ElementsAre("A-{款式}01"));
}

TEST_F(GoodsServiceTest, MissingGoodsWritesNothing) {
    db_->On(kGoodsSql).Return(Rows({{"goods_no", "varchar"}}));
    CreateBarcode(*db_, "nobody", "{货号}{颜色}{尺码}");
    // The goods read is the one statement: without a goods row, neither cells nor stored barcodes
    // are looked up.
    EXPECT_EQ(db_->Statements().size(), 1u);
}

TEST_F(GoodsServiceTest, SizeGroupsInColumnOrderFromSizeClassesOrGoods) {
    // The rows are deliberately out of order. S12 sorts before S2 as text, which would put XL
    // ahead of M, so the number in the field name has to decide.
    const Rows sizes = Rows({{"size_class", "varchar"}, {"size", "varchar"}, {"fieldname", "varchar"}})
                           .Add("童装", "110", "S2")
                           .Add("成人", "XL", "S12")
                           .Add("成人", "S", "S1")
                           .Add("成人", "M", "S2")
                           .Add("童装", "100", "S1");
    db_->On(
           R"(^select s\.Size_Class size_class, s\.Size size, s\.FieldName fieldname from DictSize s where )"
           R"(s\.Size_Class in \(select t\.size_class from ##t1 t\) group by s\.Size_Class, s\.Size, s\.FieldName$)")
        .Return(sizes);
    db_->On(
           R"(where s\.Size_Class in \(select g\.Size_Class from Goods g where g\.Goods_No in \(select t\.goods_no )"
           R"(from ##t1 t\)\))")
        .Return(Rows({{"size_class", "varchar"}, {"size", "varchar"}, {"fieldname", "varchar"}}));
    // With a size class column named, the table's own classes are used; with both column names
    // empty, as further down, the classes come through Goods by the table's goods_no.
    const SizeGroups groups = MorvayGetSizeGroupsByGoodsIdsTable(*db_, "##t1", "", "size_class");
    ASSERT_EQ(groups.groups.size(), 2u);
    // The first row belongs to 童装, so the groups do not simply keep the order of the rows.
    EXPECT_EQ(groups.groups[0].id, "成人");
    EXPECT_THAT(groups.groups[0].sizes, ElementsAre("S", "M", "XL"));
    EXPECT_THAT(groups.groups[1].sizes, ElementsAre("100", "110"));
    // The size count of the widest group: three for 成人 against two for 童装.
    EXPECT_EQ(groups.max_sizes, 3u);

    const SizeGroups none = MorvayGetSizeGroupsByGoodsIdsTable(*db_, "##t1", "", "");
    EXPECT_TRUE(none.groups.empty());
    EXPECT_EQ(none.max_sizes, 0u);
    // Column names go into the SQL text as well, so an expression in place of a name must throw.
    EXPECT_THROW(MorvayGetSizeGroupsByGoodsIdsTable(*db_, "##t1", "goods_no) or (1=1", ""),
                 zucommon::util::Error);
}

}  // namespace
}  // namespace services
