#pragma once

// PDF documents for account statements: landscape A4 in millimetres with a Chinese-capable
// TrueType font, a footer with page numbers on every page, and table rows whose cells wrap long
// texts and never split across pages.
//
//   auto made = services::DefaultNewLA4FPdf(" 制单人:" + user_name);   // throws without the font
//   services::PdfDocument& pdf = *made.pdf;
//   pdf.CellFormat(0, 10, "客户对账单", "", 1, "CM");
//   for (const auto& row : rows)
//       services::DefaultPdfWriteTableRow(pdf, row, aligns, true, 277, 190, 0.5, 6, columns);
//   pdf.OutputFileAndClose(path);

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace services {

/// The font family statements use, loaded from "<font folder>/pdffont.ttf".
inline constexpr std::string_view kPdfFontFamily = "pdffont";
inline constexpr std::string_view kPdfFontMissingText = "缺少PDF字体文件pdffont.ttf";

/// One table column. Only `Width` (in the document's unit) is read by the row writer.
struct PdfCell {
    std::string Text;
    double Width = 0;
    std::string Algin;
};

/// A PDF document being written, positions measured from the top-left corner of the page in the
/// document's unit. Failures of the PDF library are kept in the document and thrown by the output
/// calls; drawing after one does nothing harmful.
class PdfDocument {
public:
    /// `orientation` "P" or "L"; `unit` "mm", "pt", "cm" or "in"; `size` "A3", "A4", "A5",
    /// "Letter" or "Legal". Throws zucommon::util::Error for an unknown one.
    PdfDocument(std::string_view orientation, std::string_view unit, std::string_view size);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    /// Registers the TrueType font (or the first font of a TrueType collection) at `path` as
    /// `family`, UTF-8 encoded and embedded. A failure stays in the document.
    void AddUTF8Font(std::string_view family, const std::string& path);
    /// Selects a registered family (style is accepted for the caller's sake: one face per family).
    void SetFont(std::string_view family, std::string_view style, double size_pt);
    void SetFontSize(double size_pt);
    double FontSize() const { return font_size_; }

    void SetMargins(double left, double top, double right);
    double LeftMargin() const { return left_margin_; }
    double TopMargin() const { return top_margin_; }
    double RightMargin() const { return right_margin_; }
    double PageWidth() const { return page_w_; }
    double PageHeight() const { return page_h_; }

    /// Starts a new page; the position goes to the top-left margin corner.
    void AddPage();
    /// The number of the current page (1 for the first); 0 before any page.
    int PageNo() const { return current_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }

    double GetX() const { return x_; }
    double GetY() const { return y_; }
    void SetX(double x) { x_ = x; }
    /// Moves to `y` and back to the left margin.
    void SetY(double y);
    void SetXY(double x, double y);
    /// Moves to the left margin, `h` lower.
    void Ln(double h);

    /// The width of `text` in the current font and size.
    double GetStringWidth(std::string_view text) const;
    /// `text` broken into lines no wider than `width`: at line breaks, else after the last blank
    /// that fits, else between characters (Chinese text has no blanks). An empty text gives none.
    std::vector<std::string> SplitText(std::string_view text, double width) const;

    /// One cell at the current position, `w` wide (0: to the right margin) and `h` high. `border`
    /// "1" frames it, or any of "L", "T", "R", "B"; `align` holds "L", "C" or "R" and "T", "M" or
    /// "B" (default left and middle). `ln` 0 moves right of the cell, 1 to the next line at the left
    /// margin, 2 below the cell.
    void CellFormat(double w, double h, std::string_view text, std::string_view border, int ln,
                    std::string_view align);
    /// The outline of a rectangle (the style is drawn as an outline whatever it holds).
    void Rect(double x, double y, double w, double h, std::string_view style = "D");

    /// With `on`, a cell that would reach below `margin` from the bottom edge first starts a new
    /// page and is drawn at the same x on the top margin (the footer's cells excepted). Off by
    /// default.
    void SetAutoPageBreak(bool on, double margin);

    /// The footer drawn on every page. It runs once per page when the document is written, so
    /// texts it draws may hold the total-pages alias.
    void SetFooterFunc(std::function<void()> footer);
    /// Texts drawn by the footer have `alias` replaced by the number of pages.
    void AliasNbPages(std::string alias = "{nb}");

    /// Whether the PDF library reported a failure, and its text.
    bool Ok() const { return error_.empty(); }
    const std::string& ErrorText() const { return error_; }

    /// The finished document as bytes. Throws zucommon::util::Error with the kept failure.
    std::string Output();
    /// Writes the finished document to `path`. Throws zucommon::util::Error.
    void OutputFileAndClose(const std::string& path);

    /// For the library's error callback.
    void Fail(unsigned long code, unsigned long detail);

private:
    struct Impl;
    void Finish();
    double RuneWidth(char32_t c) const;  // in 1/1000 of the font size

    std::unique_ptr<Impl> impl_;
    std::vector<void*> pages_;
    int current_ = 0;
    double k_ = 1;  // points per unit
    double page_w_ = 0, page_h_ = 0;
    double left_margin_ = 10, top_margin_ = 10, right_margin_ = 10;
    double x_ = 0, y_ = 0;
    double font_size_ = 12;  // points
    std::function<void()> footer_;
    std::string alias_;
    bool in_footer_ = false;
    bool auto_break_ = false;
    double break_margin_ = 0;
    bool finished_ = false;
    std::string error_;
};

struct NewPdf {
    std::unique_ptr<PdfDocument> pdf;
    std::chrono::system_clock::time_point created;
};

/// DefaultNewFPdfBase: a document with the font `pdffont` from "<font_dir>/pdffont.ttf", margins
/// 10, the automatic page break 20 above the bottom edge, a footer "页码 <n>/<pages> <creation time><footer>"
/// centred 10 above the bottom edge, and its first page with pdffont 10 selected. Throws
/// zucommon::util::Error "缺少PDF字体文件pdffont.ttf" when the font file cannot be examined; no document is
/// made then.
NewPdf DefaultNewFPdfBase(std::string_view orientation, std::string_view unit, std::string_view size,
                          const std::string& font_dir, std::string_view footer);

/// DefaultNewLA4FPdf: landscape A4 in millimetres, the font from the folder "fonts" beside the
/// program.
NewPdf DefaultNewLA4FPdf(std::string_view footer);

/// DefaultPdfWriteTableRowBase: one table row at the current position, starting at x = 10. Each
/// text is split to its column's width less twice the cell margin; the row is as high as its
/// tallest cell (at least 6) plus twice the margin, the shorter cells centred vertically. A row that
/// would pass `page_bottom` goes to a new page, after `on_new_page` has run there. `border` frames
/// each cell. Afterwards the position is the left margin below the row. `aligns` and `columns`
/// must have at least as many entries as `texts` (else zucommon::util::Error).
void DefaultPdfWriteTableRowBase(PdfDocument& pdf, const std::vector<std::string>& texts,
                                 const std::vector<std::string>& aligns, bool border,
                                 const std::function<void()>& on_new_page, double table_width,
                                 double page_bottom, double cell_margin, double line_height,
                                 const std::vector<PdfCell>& columns);

/// DefaultPdfWriteTableRow: DefaultPdfWriteTableRowBase with nothing to do on a new page.
void DefaultPdfWriteTableRow(PdfDocument& pdf, const std::vector<std::string>& texts,
                             const std::vector<std::string>& aligns, bool border, double table_width,
                             double page_bottom, double cell_margin, double line_height,
                             const std::vector<PdfCell>& columns);

}  // namespace services
