/*
 * Renders statements into a temporary folder and reads them back with pdftotext, so layout is
 * judged by the text on the pages and not by PDF bytes. The money and column helpers are pure and
 * are tested without a file. The PDF tests call Header, then WriteStatementBillTable, then Save on
 * one StatementPdf, and Text turns the returned web address back into a local path. Base address
 * and statement folder are set outside the fixture object, so they are put back after each test.
 */
#include "services/statement_pdf.h"

#include <filesystem>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

using testing::HasSubstr;

constexpr const char* kStatementFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* kPdfToTextProgram = "/usr/bin/pdftotext";

class StatementPdfTest : public testing::Test {
protected:
    // GTEST_SKIP returns from SetUp at once and the test body is not run, but TearDown still is.
    // Without the check a machine lacking the font would fail in copy_file, which throws when its
    // source is missing.
    void SetUp() override {
        if (!std::filesystem::exists(kStatementFont)) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
        std::filesystem::create_directories(std::filesystem::path(dir_.path()) / "fonts");
        std::filesystem::copy_file(kStatementFont, std::filesystem::path(dir_.path()) / "fonts/pdffont.ttf");
        common::config::Config c;
        // Text cuts this address off by its length, so the two literals must stay the same.
        c.httpServer.baseuri = "http://h";
        common::config::SetConfigForTest(c);
        SetStatementFolderForTest(dir_.path());
    }
    void TearDown() override {
        SetStatementFolderForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }

    // The pages' text of a saved statement, pages separated by form feeds.
    std::string Text(const StatementFile& file) {
        const std::string local = dir_.path() + file.http_web_url.substr(std::string("http://h").size());
        EXPECT_TRUE(std::filesystem::exists(local)) << local;
        // With -layout the cells of a table row stay on one text line, which the row patterns in
        // the tests rely on; the last "-" sends the text to standard output.
        const auto result = testsupport::RunProgram(kPdfToTextProgram, {"-layout", local, "-"}, dir_.path());
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    }

    testsupport::TempFolder dir_;
};

TEST(StatementMoney, PrintsShortestFormsAndSumsExactly) {
    EXPECT_EQ(StatementMoneyText(1200), "1200");
    EXPECT_EQ(StatementMoneyText(1200.5), "1200.5");
    EXPECT_EQ(StatementMoneyText(-80), "-80");
    StatementMoneySum sum;
    EXPECT_EQ(sum.Text(), "0");
    sum.Add(0.1);
    EXPECT_EQ(sum.Text(), "0.1");
    // In doubles 0.1 + 0.2 gives 0.30000000000000004, and taking 0.3 away again leaves about
    // 5.6e-17. Expecting "0.3" and then "0" rules out a plain double total.
    sum.Add(0.2);
    EXPECT_EQ(sum.Text(), "0.3");
    sum.Add(-0.3);
    EXPECT_EQ(sum.Text(), "0");
}

TEST(StatementColumns, TheRemarkTakesWhatTheOtherColumnsLeave) {
    // Gives -1 for a title that is not among the columns, which is how the supplier table is shown
    // to have no 经办人.
    const auto width = [](const std::vector<PdfCell>& columns, std::string_view title) {
        for (const auto& c : columns)
            if (c.Text == title) return c.Width;
        return -1.0;
    };
    const auto customer = StatementBillColumns(kCustomerStatement);
    const auto supplier = StatementBillColumns(kSupplierStatement);
    EXPECT_EQ(customer.size(), 11u);
    EXPECT_EQ(width(customer, "备注"), 47);
    EXPECT_EQ(width(customer, "经办人"), 22);
    EXPECT_EQ(supplier.size(), 10u);
    // The supplier table has no 经办人 column, and its 22 goes to the remark: 47 + 22 = 69.
    EXPECT_EQ(width(supplier, "备注"), 69);
    EXPECT_EQ(width(supplier, "经办人"), -1);
}

// Each row adds up to 277, of which 12 is the number column, leaving 265 to share. Three sizes of
// 16 take 48, so the six flexible columns give up 8 each. Eight sizes take 128 and leave 137,
// which is 26+26+24+16+20+24 = 136 plus a sixth of 1 each. With ten, those six stay at 136 and the
// sizes shrink to 129 / 10 = 12.9. With 25 the sizes stop at 6 and need 150, so the flexible
// columns lose (150 - 129) / 6 = 3.5 each.
TEST(StatementColumns, TheSizeColumnsShareTheRoomTheOthersLeave) {
    const struct {
        size_t sizes;
        double size_width;
        std::vector<double> flexible;  // 货号, 名称, 颜色, 数量, 单价, 金额
    } cases[] = {
        {0, 0, {46.5, 52.5, 44.5, 36.5, 40.5, 44.5}},
        {3, 16, {38.5, 44.5, 36.5, 28.5, 32.5, 36.5}},
        {8, 16, {26 + 1.0 / 6, 26 + 1.0 / 6, 24 + 1.0 / 6, 16 + 1.0 / 6, 20 + 1.0 / 6, 24 + 1.0 / 6}},
        {10, 12.9, {26, 26, 24, 16, 20, 24}},
        {25, 6, {22.5, 22.5, 20.5, 12.5, 16.5, 20.5}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> sizes(c.sizes, "S");
        // The first size gets a name of its own, so the check at index 5 proves that the sizes
        // keep their order.
        if (!sizes.empty()) sizes.front() = "XS";
        const auto columns = StatementSizeAcrossColumns(sizes);
        ASSERT_EQ(columns.size(), 7 + c.sizes) << c.sizes;
        double total = 0;
        for (const PdfCell& column : columns)
            total += column.Width;
        EXPECT_NEAR(total, 277, 1e-9) << c.sizes;
        EXPECT_EQ(columns[0].Text, "序号");
        EXPECT_EQ(columns[0].Width, 12);
        // The size columns stand between 数量 at index 4 and 单价, so the last two flexible columns
        // move right by the number of sizes.
        const size_t flexible[] = {1, 2, 3, 4, 5 + c.sizes, 6 + c.sizes};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(columns[flexible[i]].Width, c.flexible[i], 1e-9)
                << c.sizes << " " << columns[flexible[i]].Text;
        if (c.sizes > 0) {
            EXPECT_EQ(columns[5].Text, "XS");
            EXPECT_NEAR(columns[5].Width, c.size_width, 1e-9) << c.sizes;
        }
        EXPECT_EQ(columns[5 + c.sizes].Text, "单价");
    }
}

TEST_F(StatementPdfTest, AStatementWithoutBillsHasItsHeaderCaptionColumnsAndAZeroTotal) {
    StatementPdf pdf(" 制单人:张三");
    pdf.Header({.title = "ABC客户对账单",
                .party_line = "客户:C1 一号",
                .begin_date = "2024-01-01",
                .end_date = "2024-01-31",
                .balances = {{"期初欠款", 1200.5}, {"期末欠款", -80}}});
    WriteStatementBillTable(pdf, kCustomerStatement, 1200.5, {});
    const StatementFile file = pdf.Save("C1_ABC客户对账单20240101至20240131.pdf");
    EXPECT_EQ(file.file_name, "C1_ABC客户对账单20240101至20240131.pdf");
    // The readable name alone reaches no file: it lies in a folder of random name.
    EXPECT_TRUE(
        std::regex_match(file.http_web_url,
                         std::regex("http://h/files/[0-9a-f]{32}/C1_ABC客户对账单20240101至20240131\\.pdf")));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("files/" + file.file_name)));
    const std::string text = Text(file);
    for (const char* part :
         {"ABC客户对账单", "客户:C1 一号", "开始日期:2024-01-01", "截止日期:2024-01-31", "期初欠款", "1200.5",
          "-80", "业务单据", "序号", "操作时间", "页码 1/1", "制单人:张三"})
        EXPECT_THAT(text, HasSubstr(part));
    // The total counts bills alone: the opening debt of 1200.5 is not in it. The closing \s keeps
    // a value such as 0.5 from passing as 0.
    EXPECT_TRUE(std::regex_search(text, std::regex("合计\\s+0\\s+0\\s")));
    // A name that steps out of the folder is refused, even on a document that has already been
    // saved once.
    EXPECT_THROW(pdf.Save("../x.pdf"), zucommon::util::Error);
}

TEST_F(StatementPdfTest, RunningDebtIsAnExactSumAndLongTablesRepeatTheirColumnHeader) {
    StatementPdf pdf("");
    pdf.Header({.title = "供应商对账单", .party_line = "供应商:V1 厂", .begin_date = "a", .end_date = "b"});
    std::vector<StatementBill> bills = {{.kind = "采购收货", .number = "P1", .quantity = 3, .amount = 0.1},
                                        {.kind = "付款单", .number = "L1", .amount = 0.2}};
    // Forty more rows push the table past one page and bring the total to 0.1 + 0.2 + 40 = 40.3.
    // The opening debt is 0, so the first row's running debt equals its own amount.
    for (int i = 0; i < 40; ++i)
        bills.push_back({.kind = "应付费用", .number = "F" + std::to_string(i), .amount = 1});
    WriteStatementBillTable(pdf, kSupplierStatement, 0, bills);
    const std::string text = Text(pdf.Save("V1.pdf"));
    EXPECT_TRUE(std::regex_search(text, std::regex("采购收货\\s+P1\\s+3\\s+0\\.1\\s+0\\.1")));
    EXPECT_TRUE(std::regex_search(text, std::regex("付款单\\s+L1\\s+0\\.2\\s+0\\.3")));  // no quantity cell
    EXPECT_TRUE(std::regex_search(text, std::regex("合计\\s+3\\s+40\\.3")));
    // Every page after the first starts with the bill table's columns, not the header.
    const auto pages = std::count(text.begin(), text.end(), '\f');
    // pdftotext ends each page with a form feed, so the count is the number of pages. With a
    // single page the text after the first form feed would be empty and the checks below would
    // mean nothing.
    ASSERT_GE(pages, 2);
    size_t at = text.find('\f');
    // The lengths are bytes, and a Chinese character takes three of them in UTF-8.
    EXPECT_THAT(text.substr(at, 200), HasSubstr("序号"));
    EXPECT_THAT(text.substr(at, 400), testing::Not(HasSubstr("供应商:V1")));
    EXPECT_THAT(text, HasSubstr("页码 2/"));
}

TEST_F(StatementPdfTest, TheCleaningRemovesStatementFoldersADayOld) {
    namespace fs = std::filesystem;
    // 32 hexadecimal characters is the form of the folder names Save makes; "keep" is not of that
    // form and must survive at any age.
    const std::string old_one = "files/" + std::string(32, 'a');
    const std::string new_one = "files/" + std::string(32, 'b');
    dir_.Write(old_one + "/x.pdf", "x");
    dir_.Write(new_one + "/x.pdf", "x");
    dir_.Write("files/keep/x.pdf", "x");
    const auto day_ago = fs::file_time_type::clock::now() - std::chrono::hours(25);
    // The times are set after the writes because creating a file in a folder renews the folder's
    // own time. The file inside stays new, so it is the folder's age that decides.
    fs::last_write_time(dir_.File(old_one), day_ago);
    fs::last_write_time(dir_.File("files/keep"), day_ago);
    ClearOldStatementFiles();
    EXPECT_FALSE(fs::exists(dir_.File(old_one)));
    EXPECT_TRUE(fs::exists(dir_.File(new_one + "/x.pdf")));
    EXPECT_TRUE(fs::exists(dir_.File("files/keep/x.pdf")));
}

}  // namespace
}  // namespace services
