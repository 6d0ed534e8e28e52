/*
 * Checks the layout of table rows, cells and footers in PDF documents made with a real Chinese
 * font. Each test gets its own folder with a copy of the font, makes a document with Make, draws
 * on it and compares the cursor position and page count. Where the printed result matters, Text
 * writes the file and runs pdftotext on it, so Text comes after the last drawing step. The last
 * tests cover a missing font, a damaged font and rows with more cells than columns.
 */
#include "services/pdf_table.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

using testing::HasSubstr;

// The font is Debian's (fonts-wqy-microhei), copied in for each run and never kept in the tree.
constexpr const char* kDebianFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// A missing pdftotext fails the test, unlike a missing font, which skips it.
constexpr const char* kPdfToText = "/usr/bin/pdftotext";

class PdfTableTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDebianFont)) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
        std::filesystem::create_directories(std::filesystem::path(dir_.path()) / "fonts");
        // The copy carries the file name the library looks for. Tests below remove or overwrite
        // it, which must not touch the installed font.
        std::filesystem::copy_file(kDebianFont, std::filesystem::path(dir_.path()) / "fonts/pdffont.ttf");
    }
    NewPdf Make(std::string_view footer = "") {
        return DefaultNewFPdfBase("L", "mm", "A4", (std::filesystem::path(dir_.path()) / "fonts").string(),
                                  footer);
    }
    // The text of the written document, pages separated by form feeds.
    std::string Text(PdfDocument& pdf, std::vector<std::string> args = {"-layout"}) {
        if (!std::filesystem::exists(kPdfToText)) {
            ADD_FAILURE() << "pdftotext missing: scripts/install-deps.sh installs poppler-utils";
            return {};
        }
        const std::string file = (std::filesystem::path(dir_.path()) / "out.pdf").string();
        pdf.OutputFileAndClose(file);
        // The order counts: options, then the input file, then "-", which sends the text to
        // standard output, where RunProgram collects it.
        args.push_back(file);
        args.push_back("-");
        const auto result = testsupport::RunProgram(kPdfToText, args, dir_.path());
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    }

    // Each column has a title, a width in mm and an alignment. The third one, 30 wide, is the one
    // in which long text wraps below.
    const std::vector<PdfCell> columns_ = {{"日期", 40, "CM"}, {"摘要", 60, "CM"}, {"金额", 30, "CM"}};
    const std::vector<std::string> aligns_ = {"CM", "CM", "CM"};
    testsupport::TempFolder dir_;
};

TEST_F(PdfTableTest, StatementPagesCarryChineseRowsAndNumberedFooters) {
    auto made = Make(" 制单人:张三");
    PdfDocument& pdf = *made.pdf;
    int headers = 0;
    // Draws with the row function that takes no callback, so a header cannot set off another
    // header.
    const auto header = [&] {
        ++headers;
        DefaultPdfWriteTableRow(pdf, {"日期", "摘要", "金额"}, aligns_, true, 277, 190, 0.5, 6, columns_);
    };
    pdf.CellFormat(0, 10, "客户对账单", "", 1, "CM");
    header();
    // A one-line row is 7 high, so 30 rows need at least 210, more than the limit of 190. That
    // guarantees a second page even before any row wraps.
    for (int i = 1; i <= 30; ++i) {
        // Every third row wraps to several lines.
        const std::string memo =
            i % 3 == 0 ? "销售发货单 第" + std::to_string(i) + "行 含很长很长很长很长很长很长的说明文字"
                       : "收款" + std::to_string(i);
        DefaultPdfWriteTableRowBase(pdf,
                                    {"2026-01-" + std::to_string(i), memo, std::to_string(i * 100) + ".00"},
                                    aligns_, true, header, 277, 190, 0.5, 6, columns_);
    }
    const int pages = pdf.PageCount();
    ASSERT_GE(pages, 2);
    // The first header is drawn by hand and the others by the callback, so the count equals the
    // pages only if no page break is missed or reported twice.
    EXPECT_EQ(headers, pages);  // the callback ran once on each new page

    const std::string text = Text(pdf);
    const auto page_texts = [&] {
        std::vector<std::string> out;
        size_t start = 0;
        // pdftotext ends each page with a form feed, so each one closes a page and whatever
        // follows the last is dropped.
        for (size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
            out.push_back(text.substr(start, ff - start));
            start = ff + 1;
        }
        return out;
    }();
    ASSERT_EQ(static_cast<int>(page_texts.size()), pages);
    const std::regex footer(R"(页码 (\d+)/(\d+) (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) 制单人:张三)");
    std::string created;
    for (int p = 0; p < pages; ++p) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(page_texts[p], m, footer)) << page_texts[p];
        EXPECT_EQ(m[1], std::to_string(p + 1));
        EXPECT_EQ(m[2], std::to_string(pages));
        // The first page's time is the reference for the pages after it.
        if (p == 0) created = m[3];
        EXPECT_EQ(m[3], created);  // one creation time on every page
        EXPECT_THAT(page_texts[p], HasSubstr("摘要"));
    }
    EXPECT_THAT(page_texts[0], HasSubstr("客户对账单"));
    // The blank after the 1 keeps 收款10 and 收款11 from matching.
    EXPECT_THAT(text, HasSubstr("收款1 "));
    // This is the amount of row 30, so the last row was printed.
    EXPECT_THAT(text, HasSubstr("3000.00"));
    EXPECT_THAT(text, HasSubstr("销售发货单"));
}

TEST_F(PdfTableTest, RowsAreAsHighAsTheirTallestCellAndNeverSplit) {
    auto made = Make();
    PdfDocument& pdf = *made.pdf;
    pdf.SetY(20);
    DefaultPdfWriteTableRow(pdf, {"一", "二", "三"}, aligns_, true, 277, 190, 0.5, 6, columns_);
    EXPECT_DOUBLE_EQ(pdf.GetY(), 27);  // one line: 6 + 2 x 0.5
    EXPECT_DOUBLE_EQ(pdf.GetX(), pdf.LeftMargin());

    // Ten characters of 10 pt fit the 30 mm column only as three lines.
    const std::string long_text = "三行文字三行文字三行文字三行文字三行文字";
    // 29 is the column's 30 less the padding of 0.5 on both sides. A character is about 3.53 wide,
    // so eight fit on a line and the twenty make lines of 8, 8 and 4.
    ASSERT_EQ(pdf.SplitText(long_text, 29).size(), 3u);
    DefaultPdfWriteTableRow(pdf, {"甲", "乙", long_text}, aligns_, true, 277, 190, 0.5, 6, columns_);
    EXPECT_DOUBLE_EQ(pdf.GetY(), 46);  // 27 + 3 x 6 + 1

    // A 19 high row from y 175 would pass 190: it starts on the next page, after the callback.
    pdf.SetY(175);
    bool called = false;
    DefaultPdfWriteTableRowBase(
        pdf, {"丙", "丁", long_text}, aligns_, false,
        [&] {
            called = true;
            EXPECT_EQ(pdf.PageNo(), 2);
            // The row starts where the callback leaves the cursor, hence 30 + 19 = 49 below.
            pdf.SetY(30);
        },
        277, 190, 0.5, 6, columns_);
    EXPECT_TRUE(called);
    EXPECT_EQ(pdf.PageCount(), 2);
    EXPECT_DOUBLE_EQ(pdf.GetY(), 49);
    // One that fits exactly stays.
    pdf.SetY(183);
    DefaultPdfWriteTableRow(pdf, {"x", "y", "z"}, aligns_, false, 277, 190, 0.5, 6, columns_);
    EXPECT_EQ(pdf.PageCount(), 2);

    // A one-line cell of the tall row is centred: its line shares the middle line's baseline.
    const std::string bbox = Text(pdf, {"-bbox"});
    // Gives the top of a word's box in points, or -1 when the word is not in the output.
    const auto top_of = [&](const std::string& word) {
        const std::regex re("yMin=\"([0-9.]+)\"[^>]*>" + word + "<");
        std::smatch m;
        return std::regex_search(bbox, m, re) ? std::stod(m[1]) : -1.0;
    };
    // Needed before the comparison below: if neither word were found, both would be -1 and count
    // as level.
    ASSERT_GT(top_of("乙"), 0) << bbox;
    EXPECT_NEAR(top_of("乙"), top_of("甲"), 0.01);
    // 二 has its line at 20 + 0.5. 乙 sits on the second of three lines, at 27 + 0.5 + 6 = 33.5. The
    // 13 mm between them are 36.85 points.
    EXPECT_NEAR(top_of("乙") - top_of("二"), (27 + 6.5 - 20.5) * 72 / 25.4, 0.05);
}

TEST_F(PdfTableTest, APlainCellPastTheBottomMarginStartsTheNextPageAtItsX) {
    auto made = Make();
    PdfDocument& pdf = *made.pdf;
    pdf.SetXY(40, 184);
    pdf.CellFormat(20, 6, "合计", "1", 0, "CM");  // ends at 190: stays
    EXPECT_EQ(pdf.PageCount(), 1);
    // The cursor is still at y 184, and 184 + 6.5 passes 190. The cell moves to the top of page 2,
    // at 10, and the 1 then moves on by its height to 16.5.
    pdf.CellFormat(20, 6.5, "付款明细", "1", 1, "CM");
    EXPECT_EQ(pdf.PageCount(), 2);
    EXPECT_DOUBLE_EQ(pdf.GetY(), 16.5);
    pdf.SetXY(60, 188);
    // 188 + 6 passes 190 again. The cell keeps its x of 60 on the new page, so the cursor ends at
    // 60 + 20 = 80, and with 0 it stays on the same line.
    pdf.CellFormat(20, 6, "序号", "1", 0, "CM");
    EXPECT_EQ(pdf.PageCount(), 3);
    EXPECT_DOUBLE_EQ(pdf.GetX(), 80);
    EXPECT_DOUBLE_EQ(pdf.GetY(), 10);
    // The footers, 10 above the bottom edge, break nothing.
    const std::string text = Text(pdf, {});
    EXPECT_THAT(text, HasSubstr("页码 3/3"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
}

TEST_F(PdfTableTest, SplitsAtLineBreaksBlanksOrBetweenCharacters) {
    auto made = Make();
    PdfDocument& pdf = *made.pdf;
    const double han = pdf.GetStringWidth("中");
    EXPECT_NEAR(han, 10 * 25.4 / 72, 0.01);  // one em of 10 pt
    struct Case {
        std::string text;
        double width;
        std::vector<std::string> lines;
    };
    // The extra 0.1 added to this width below keeps rounding from deciding whether "alpha beta"
    // fits. The blank at the break belongs to neither line.
    const double ab = pdf.GetStringWidth("alpha beta");
    const std::vector<Case> cases = {
        {"一二三四五", han * 2.5, {"一二", "三四", "五"}},
        {"alpha beta gamma", ab + 0.1, {"alpha beta", "gamma"}},
        {"第一行\n第二行", 100, {"第一行", "第二行"}},
        {"", 100, {}},
        {"宽", han / 2, {"宽"}},  // a character wider than the cell still shows
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdf.SplitText(c.text, c.width), c.lines) << c.text;
}

TEST_F(PdfTableTest, AMissingFontFailsBeforeAnyPageIsMade) {
    // SetUp has already placed the font, so it is taken away again before Make, which itself has
    // to throw.
    std::filesystem::remove(std::filesystem::path(dir_.path()) / "fonts/pdffont.ttf");
    try {
        Make();
        FAIL() << "made a document without its font";
    } catch (const zucommon::util::Error& e) {
        EXPECT_STREQ(e.what(), "缺少PDF字体文件pdffont.ttf");
    }
}

TEST_F(PdfTableTest, ADamagedFontFailsWhenTheDocumentIsWrittenNotTheProcess) {
    std::string font;
    {
        std::ifstream in(kDebianFont, std::ios::binary);
        font.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Three kinds of damage: no font at all, a font cut off after 64 KiB, and one cut off after 20
    // bytes.
    for (const std::string& bad :
         {std::string("not a font"), font.substr(0, 64 * 1024), font.substr(0, 20)}) {
        dir_.Write("fonts/pdffont.ttf", bad);
        // Make and the row below must get through with the damaged font. The error is kept in the
        // document: Ok turns false, and Output throws.
        auto made = Make();
        DefaultPdfWriteTableRow(*made.pdf, {"一", "二", "三"}, aligns_, true, 277, 190, 0.5, 6, columns_);
        EXPECT_FALSE(made.pdf->Ok());
        EXPECT_THROW(made.pdf->Output(), zucommon::util::Error);
    }
}

TEST_F(PdfTableTest, ShortColumnListsAreRefused) {
    auto made = Make();
    // Four texts meet three columns and three alignments; the row is refused instead of reading
    // past the end of either list.
    EXPECT_THROW(
        DefaultPdfWriteTableRow(*made.pdf, {"a", "b", "c", "d"}, aligns_, true, 277, 190, 0.5, 6, columns_),
        zucommon::util::Error);
}

}  // namespace
}  // namespace services
