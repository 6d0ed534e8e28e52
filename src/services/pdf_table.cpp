/*
 * Builds PDF documents on libharu and writes wrapped table rows into them. PdfDocument keeps a
 * cursor in the caller's unit, measured from the top left corner, and CellFormat and Rect convert
 * it to points from the bottom left. DefaultNewFPdfBase prepares font, margins, footer and first
 * page; the row functions then wrap text with SplitText and place it line by line. Drawing errors
 * do not throw: the first is kept in error_ and Output throws it. Output first runs Finish, which
 * draws the footers once the page count is final; after that, drawing calls are ignored.
 */
#include "services/pdf_table.h"

#include <hpdf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unordered_map>

#include "httpsrv/srvbase/tpl_file.h"
#include "services/local_time.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"

namespace services {

using zucommon::util::Error;

namespace {

// Called by the C library, so it only records the error and returns; an exception must not unwind
// through C frames.
void HPDF_STDCALL OnPdfError(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
    static_cast<PdfDocument*>(user)->Fail(code, detail);
}

// The factor is used as k_ throughout: a length in the unit times k_ is points. With 72 points to
// the inch, 1 mm is about 2.835 points.
double PointsPerUnit(std::string_view unit) {
    if (unit == "pt") return 1.0;
    if (unit == "mm") return 72.0 / 25.4;
    if (unit == "cm") return 72.0 / 2.54;
    if (unit == "in" || unit == "inch") return 72.0;
    throw zucommon::util::Error("PDF: 不支持的单位 " + std::string(unit));
}

// Width and height of a portrait page in points.
std::pair<double, double> PageSizePoints(std::string_view size) {
    // A4 becomes about 595.28 by 841.89 points; the constructor swaps the two for landscape.
    const double mm = 72.0 / 25.4;
    if (size == "A3" || size == "a3") return {297 * mm, 420 * mm};
    if (size == "A4" || size == "a4") return {210 * mm, 297 * mm};
    if (size == "A5" || size == "a5") return {148 * mm, 210 * mm};
    if (size == "Letter" || size == "letter") return {612, 792};
    if (size == "Legal" || size == "legal") return {612, 1008};
    throw zucommon::util::Error("PDF: 不支持的纸张 " + std::string(size));
}

// Decodes one UTF-8 character at `i`; an invalid byte reads as U+FFFD and advances by one.
char32_t NextRune(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    // Needs i below s.size(). The lead byte gives the length and the first bits, and each
    // following byte adds six: E4 BD A0 gives 0x4, then 0x13D, then 0x4F60.
    const unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = 0;
    char32_t r = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        r = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        r = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        r = c & 0x07;
    }
    // A stray continuation byte or a lead byte from 0xF8 up leaves len at 0; a sequence cut off by
    // the end of the text is caught here too, before any byte past the end is read.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        // Advancing by one byte, not by len, lets the byte that broke the sequence be read again:
        // E4 41 42 gives U+FFFD, then "A" and "B".
        if ((b(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        r = (r << 6) | (b(i + k) & 0x3F);
    }
    // Refuses characters written with more bytes than needed (C0 AF for "/"), values above
    // U+10FFFF and the surrogate range, none of which is valid UTF-8.
    const bool overlong = (len == 2 && r < 0x80) || (len == 3 && r < 0x800) || (len == 4 && r < 0x10000);
    if (overlong || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return r;
}

// The reverse of NextRune: U+4F60 becomes E4 BD A0. It does no checking and relies on NextRune
// having returned a valid character or U+FFFD.
void AppendRune(std::string& out, char32_t r) {
    if (r < 0x80) {
        out += static_cast<char>(r);
    } else if (r < 0x800) {
        out += static_cast<char>(0xC0 | (r >> 6));
        out += static_cast<char>(0x80 | (r & 0x3F));
    } else if (r < 0x10000) {
        out += static_cast<char>(0xE0 | (r >> 12));
        out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (r & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (r >> 18));
        out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (r & 0x3F));
    }
}

// The library's UTF-8 encoder stops at a malformed sequence; such bytes are drawn as U+FFFD.
std::string ValidUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        AppendRune(out, NextRune(s, i));
    return out;
}

// Font files store numbers with the high byte first. The result has 32 bits, so n may be at most
// 4.
uint32_t BigEndian(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Whether `path` holds a TrueType font (or a collection, whose first font is used) whose table
// directory lies inside the file and names the tables a TrueType font cannot do without.
bool CheckTrueTypeFile(const std::string& path, bool& collection) {
    // Opened at the end so that tellg gives the file size, which the later bounds checks rely on.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const uint64_t size = static_cast<uint64_t>(file.tellg());
    // Refuses any range that leaves the file. Offsets read from the file have at most 32 bits, so
    // the 64-bit sum cannot wrap around.
    const auto read = [&](uint64_t at, unsigned char* out, size_t n) {
        if (at + n > size) return false;
        file.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
    };
    unsigned char head[12];
    if (!read(0, head, sizeof head)) return false;
    uint64_t offset = 0;
    collection = std::string_view(reinterpret_cast<const char*>(head), 4) == "ttcf";
    // A collection holds its font count at byte 8 and the offset of the first font at byte 12. The
    // head is then read again from that offset, so the code below treats both kinds alike.
    if (collection) {
        if (BigEndian(head + 8, 4) == 0 || !read(12, head, 4)) return false;
        offset = BigEndian(head, 4);
        if (!read(offset, head, sizeof head)) return false;
    }
    const uint32_t version = BigEndian(head, 4);
    // Fonts with CFF outlines, which start with "OTTO", are turned away here.
    if (version != 0x00010000 && version != 0x74727565) return false;  // 1.0 or "true"
    const uint32_t tables = BigEndian(head + 4, 2);
    // The limit also bounds the directory read below to 1600 bytes, whatever count the file
    // claims.
    if (tables == 0 || tables > 100) return false;
    std::vector<unsigned char> dir(16 * tables);
    if (!read(offset + 12, dir.data(), dir.size())) return false;
    int required = 0;
    for (uint32_t i = 0; i < tables; ++i) {
        // An entry has 16 bytes: tag, checksum, offset and length, four bytes each. Offsets count
        // from the start of the file, also inside a collection.
        const unsigned char* entry = dir.data() + 16 * i;
        const std::string_view tag(reinterpret_cast<const char*>(entry), 4);
        const uint64_t at = BigEndian(entry + 8, 4), length = BigEndian(entry + 12, 4);
        // Applies to every table listed, not only to the required ones: one that reaches past the
        // end rejects the font.
        if (at + length > size) return false;
        for (const std::string_view need : {"head", "hhea", "hmtx", "maxp", "cmap", "loca", "glyf", "name"})
            required += tag == need ? 1 : 0;
    }
    return required == 8;
}

// The places where SplitText prefers to break a line; 0x3000 is the full-width space of Chinese
// text.
bool IsBlank(char32_t r) {
    return r == ' ' || r == '\t' || r == 0x3000;
}

constexpr double kCellPadding = 1.0 * 72.0 / 25.4;  // 1 mm, in points
constexpr double kLineWidth = 0.2 * 72.0 / 25.4;    // 0.2 mm, in points

}  // namespace

struct PdfDocument::Impl {
    HPDF_Doc doc = nullptr;
    // The font handles, like the page handles in pages_, belong to doc and become invalid once it
    // is freed.
    std::unordered_map<std::string, HPDF_Font> fonts;
    HPDF_Font font = nullptr;
    // Widths are in thousandths of the font size, so they stay valid when only the size changes.
    // The map is mutable because the const measuring methods fill it.
    mutable std::unordered_map<char32_t, int> widths;  // of the current font
};

PdfDocument::PdfDocument(std::string_view orientation, std::string_view unit, std::string_view size)
    : impl_(std::make_unique<Impl>()) {
    // k_ must be set first, since the page size and the margins below are divided by it.
    k_ = PointsPerUnit(unit);
    auto [w, h] = PageSizePoints(size);
    if (orientation == "L" || orientation == "l" || orientation == "Landscape") std::swap(w, h);
    page_w_ = w / k_;
    page_h_ = h / k_;
    left_margin_ = top_margin_ = right_margin_ = 28.35 / k_;  // 1 cm until set
    // The library keeps this pointer for its error callback, so the object must stay at the same
    // address for its whole life.
    impl_->doc = HPDF_New(OnPdfError, this);
    if (impl_->doc == nullptr) throw zucommon::util::Error("PDF: 内存不足");
    HPDF_SetCompressionMode(impl_->doc, HPDF_COMP_ALL);
    // Has to come before AddUTF8Font, because the library knows the encoding name "UTF-8" only
    // after this call.
    HPDF_UseUTFEncodings(impl_->doc);
}

PdfDocument::~PdfDocument() {
    // Frees the pages and fonts along with the document, so they are not released one by one.
    if (impl_->doc != nullptr) HPDF_Free(impl_->doc);
}

// Keeps only the first error, because later ones are often just its consequences. Code 0x1017 with
// detail 0 reads "PDF error 0x1017 (0)".
void PdfDocument::Fail(unsigned long code, unsigned long detail) {
    if (!error_.empty()) return;
    char text[64];
    std::snprintf(text, sizeof text, "PDF error 0x%04lX (%lu)", code, detail);
    error_ = text;
}

void PdfDocument::AddUTF8Font(std::string_view family, const std::string& path) {
    // The library reads a font's tables without bounds checks, so a damaged file would take the
    // process down: its table directory is checked first.
    bool collection = false;
    if (!CheckTrueTypeFile(path, collection)) {
        if (error_.empty()) error_ = "PDF: invalid TrueType font " + path;
        return;
    }
    // Index 0 picks the first font of a collection, the one CheckTrueTypeFile looked at. HPDF_TRUE
    // embeds the font in the document.
    const char* name = collection ? HPDF_LoadTTFontFromFile2(impl_->doc, path.c_str(), 0, HPDF_TRUE)
                                  : HPDF_LoadTTFontFromFile(impl_->doc, path.c_str(), HPDF_TRUE);
    if (name == nullptr) {
        if (error_.empty()) error_ = "PDF: cannot load font " + path;
        return;
    }
    HPDF_Font font = HPDF_GetFont(impl_->doc, name, "UTF-8");
    // A null font has already been reported through OnPdfError, so no text is set here.
    if (font != nullptr) impl_->fonts[std::string(family)] = font;
}

void PdfDocument::SetFont(std::string_view family, std::string_view style, double size_pt) {
    // An unknown family records an error and leaves the current font and size as they were. The
    // style is not used.
    const auto it = impl_->fonts.find(std::string(family));
    if (it == impl_->fonts.end()) {
        if (error_.empty()) error_ = "PDF: undefined font " + std::string(family);
        return;
    }
    // Cached widths belong to one font, so they are dropped when another is selected; a mere
    // change of size keeps them.
    if (impl_->font != it->second) impl_->widths.clear();
    impl_->font = it->second;
    font_size_ = size_pt;
}

void PdfDocument::SetFontSize(double size_pt) {
    font_size_ = size_pt;
}

// Does not move the cursor: the new margins show at the next AddPage, SetY or Ln.
void PdfDocument::SetMargins(double left, double top, double right) {
    left_margin_ = left;
    top_margin_ = top;
    right_margin_ = right;
}

void PdfDocument::AddPage() {
    // Once Finish has begun, the page count is used in the footers and must not grow.
    if (finished_) return;
    HPDF_Page page = HPDF_AddPage(impl_->doc);
    if (page == nullptr) return;
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(page_w_ * k_));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(page_h_ * k_));
    // Line width is part of a page's own graphics state, so it is set again for each new page.
    HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(kLineWidth));
    pages_.push_back(page);
    // current_ counts from 1, and 0 means there is no page yet; the drawing methods use
    // pages_[current_ - 1].
    current_ = static_cast<int>(pages_.size());
    x_ = left_margin_;
    y_ = top_margin_;
}

void PdfDocument::SetY(double y) {
    x_ = left_margin_;
    y_ = y;
}

void PdfDocument::SetXY(double x, double y) {
    // SetY puts x back at the left margin, so x has to be set after it.
    SetY(y);
    x_ = x;
}

void PdfDocument::Ln(double h) {
    x_ = left_margin_;
    y_ += h;
}

double PdfDocument::RuneWidth(char32_t c) const {
    if (impl_->font == nullptr) return 0;
    const auto it = impl_->widths.find(c);
    if (it != impl_->widths.end()) return it->second;
    // HPDF_UNICODE has 16 bits. A character above U+FFFF would be cut to a different one, so it is
    // measured as U+FFFD instead.
    const int w = HPDF_Font_GetUnicodeWidth(impl_->font, static_cast<HPDF_UNICODE>(c > 0xFFFF ? 0xFFFD : c));
    impl_->widths.emplace(c, w);
    return w;
}

double PdfDocument::GetStringWidth(std::string_view text) const {
    double units = 0;
    for (size_t i = 0; i < text.size();)
        units += RuneWidth(NextRune(text, i));
    // Two characters of width 1000 at 10 pt make 20 points, which is about 7.06 in a document
    // measured in mm.
    return units * font_size_ / 1000.0 / k_;
}

std::vector<std::string> PdfDocument::SplitText(std::string_view text, double width) const {
    std::vector<std::string> lines;
    // Turns the width into font units once, so that characters can be summed without conversion.
    // 50 mm at 10 pt gives about 14173, room for 14 characters of width 1000. The font size must
    // be above 0.
    const double limit = width * k_ * 1000.0 / font_size_;  // in 1/1000 of the font size
    std::u32string line;
    double line_width = 0;
    // Index in line of the latest blank, or npos if there is none since the last break.
    size_t last_blank = std::u32string::npos;
    const auto flush = [&](std::u32string part) {
        std::string out;
        for (char32_t r : part)
            AppendRune(out, r);
        lines.push_back(std::move(out));
    };
    const auto width_of = [&](const std::u32string& s) {
        double w = 0;
        for (char32_t r : s)
            w += RuneWidth(r);
        return w;
    };
    size_t i = 0;
    while (i < text.size()) {
        const char32_t r = NextRune(text, i);
        if (r == '\n') {
            // A line break ends the line even when it is empty, so "a\n\nb" gives three lines. The
            // state is reset by hand because a moved-from string has no defined content.
            flush(std::move(line));
            line.clear();
            line_width = 0;
            last_blank = std::u32string::npos;
            continue;
        }
        if (r == '\r') continue;
        const double w = RuneWidth(r);
        // The test for an empty line lets a character wider than the limit stand alone, instead of
        // putting an empty line before it.
        if (line_width + w > limit && !line.empty()) {
            if (IsBlank(r)) {  // a blank at the break is dropped
                flush(std::move(line));
                line.clear();
                line_width = 0;
                last_blank = std::u32string::npos;
                continue;
            }
            // Breaks at the last blank, which is dropped, and carries the rest over. With room for
            // four equal characters, "ab cd" overflows at "d": "ab" is written and "c" starts the
            // next line. Text without blanks is broken right before the overflowing character.
            if (last_blank != std::u32string::npos) {
                std::u32string rest = line.substr(last_blank + 1);
                line.resize(last_blank);
                flush(std::move(line));
                line = std::move(rest);
            } else {
                flush(std::move(line));
                line.clear();
            }
            // The carried part is measured anew. It began after the last blank, so it holds none
            // itself.
            line_width = width_of(line);
            last_blank = std::u32string::npos;
        }
        if (IsBlank(r)) last_blank = line.size();
        line += r;
        line_width += w;
    }
    // Text that ends in a line break adds no empty last line, and an empty text gives no lines at
    // all.
    if (!line.empty()) flush(std::move(line));
    return lines;
}

void PdfDocument::CellFormat(double w, double h, std::string_view text, std::string_view border, int ln,
                             std::string_view align) {
    if (current_ == 0 || (finished_ && !in_footer_)) return;
    // A footer is drawn below the break line and must not start a page. The test on top_margin_
    // stops a cell taller than the page from starting a new page when it is already at the top.
    // With height 210 and margin 20, a cell of 10 breaks once y is above 180.
    if (auto_break_ && !in_footer_ && y_ + h > page_h_ - break_margin_ && y_ > top_margin_) {
        // AddPage moves x to the left margin; restoring it keeps the cell in its column.
        const double x = x_;
        AddPage();
        x_ = x;
    }
    HPDF_Page page = static_cast<HPDF_Page>(pages_[current_ - 1]);
    // Width 0 means from the cursor to the right margin.
    if (w == 0) w = page_w_ - right_margin_ - x_;
    const auto px = [&](double x) { return static_cast<HPDF_REAL>(x * k_); };
    // PDF measures y upwards from the bottom edge, so y is flipped. That is why the rectangle
    // below starts at y_ + h, its lower edge.
    const auto py = [&](double y) { return static_cast<HPDF_REAL>((page_h_ - y) * k_); };

    if (border == "1") {
        HPDF_Page_Rectangle(page, px(x_), py(y_ + h), px(w), px(h));
        HPDF_Page_Stroke(page);
    } else if (!border.empty()) {
        const auto line = [&](double x1, double y1, double x2, double y2) {
            HPDF_Page_MoveTo(page, px(x1), py(y1));
            HPDF_Page_LineTo(page, px(x2), py(y2));
            HPDF_Page_Stroke(page);
        };
        if (border.find('L') != std::string_view::npos) line(x_, y_, x_, y_ + h);
        if (border.find('T') != std::string_view::npos) line(x_, y_, x_ + w, y_);
        if (border.find('R') != std::string_view::npos) line(x_ + w, y_, x_ + w, y_ + h);
        if (border.find('B') != std::string_view::npos) line(x_, y_ + h, x_ + w, y_ + h);
    }

    if (!text.empty()) {
        // Cleaned before the alias is replaced and the width is measured, so the measured text is
        // the text drawn.
        std::string shown = ValidUtf8(text);
        // The page count is final only while footers are drawn, so the alias stays as typed
        // elsewhere. An empty alias is excluded because it would match everywhere and the loop
        // would not end.
        if (in_footer_ && !alias_.empty()) {
            const std::string pages = std::to_string(pages_.size());
            for (size_t at = shown.find(alias_); at != std::string::npos;
                 at = shown.find(alias_, at + pages.size()))
                shown.replace(at, alias_.size(), pages);
        }
        if (impl_->font == nullptr) {
            if (error_.empty()) error_ = "PDF: no font selected";
        } else {
            const double text_w = GetStringWidth(shown);
            const double pad = kCellPadding / k_;
            double tx = x_ + pad;
            if (align.find('C') != std::string_view::npos) {
                // Centring uses the full width without padding; left and right alignment keep 1 mm
                // from the edge.
                tx = x_ + (w - text_w) / 2;
            } else if (align.find('R') != std::string_view::npos) {
                tx = x_ + w - pad - text_w;
            }
            const double size = font_size_ / k_;
            // Text is placed by its baseline, not its middle, so 0.3 of the font size is added to
            // make it look centred. For h = 10 and a size of 3.53 mm the baseline lies about 6.06
            // below the top.
            double baseline = y_ + h / 2 + 0.3 * size;  // middle
            if (align.find('T') != std::string_view::npos) {
                baseline = y_ + 0.8 * size;
            } else if (align.find('B') != std::string_view::npos) {
                baseline = y_ + h - 0.2 * size;
            }
            HPDF_Page_BeginText(page);
            HPDF_Page_SetFontAndSize(page, impl_->font, static_cast<HPDF_REAL>(font_size_));
            HPDF_Page_TextOut(page, px(tx), py(baseline), shown.c_str());
            HPDF_Page_EndText(page);
        }
    }

    // 1 goes to the start of the next line, 2 goes straight below the cell with x unchanged, and
    // any other value goes to its right edge.
    if (ln == 1) {
        x_ = left_margin_;
        y_ += h;
    } else if (ln == 2) {
        y_ += h;
    } else {
        x_ += w;
    }
}

// Strokes an outline only, whatever the unnamed last argument says. It neither moves the cursor
// nor starts a page.
void PdfDocument::Rect(double x, double y, double w, double h, std::string_view) {
    if (current_ == 0 || (finished_ && !in_footer_)) return;
    HPDF_Page page = static_cast<HPDF_Page>(pages_[current_ - 1]);
    HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(x * k_), static_cast<HPDF_REAL>((page_h_ - y - h) * k_),
                        static_cast<HPDF_REAL>(w * k_), static_cast<HPDF_REAL>(h * k_));
    HPDF_Page_Stroke(page);
}

void PdfDocument::SetAutoPageBreak(bool on, double margin) {
    auto_break_ = on;
    break_margin_ = margin;
}

void PdfDocument::SetFooterFunc(std::function<void()> footer) {
    footer_ = std::move(footer);
}

void PdfDocument::AliasNbPages(std::string alias) {
    alias_ = std::move(alias);
}

void PdfDocument::Finish() {
    if (finished_) return;
    // Set before the footers run, so that a page added by a footer is ignored and a second call
    // does nothing. in_footer_ is what still lets the footer draw.
    finished_ = true;
    if (!footer_) return;
    // Footers are drawn once the number of pages is known.
    in_footer_ = true;
    // The footer moves the cursor and may change font and size, so these are saved and put back
    // afterwards.
    const double x = x_, y = y_, size = font_size_;
    HPDF_Font font = impl_->font;
    for (size_t i = 0; i < pages_.size(); ++i) {
        // Drawing goes to the page current_ names, so stepping it sends the footer to each page in
        // turn.
        current_ = static_cast<int>(i + 1);
        footer_();
    }
    in_footer_ = false;
    x_ = x;
    y_ = y;
    font_size_ = size;
    impl_->font = font;
}

std::string PdfDocument::Output() {
    Finish();
    if (!error_.empty()) throw zucommon::util::Error(error_);
    // error_ is tested again because saving can report errors through the callback as well.
    if (HPDF_SaveToStream(impl_->doc) != HPDF_OK || !error_.empty())
        throw zucommon::util::Error(error_.empty() ? "PDF: cannot write the document" : error_);
    std::string out(HPDF_GetStreamSize(impl_->doc), '\0');
    size_t filled = 0;
    while (filled < out.size()) {
        // n goes in as the space left and comes back as the bytes delivered. It is added before
        // the status is tested, because the read that reports the end may still bring data; the
        // test for 0 keeps the loop from running forever.
        HPDF_UINT32 n = static_cast<HPDF_UINT32>(out.size() - filled);
        const HPDF_STATUS status =
            HPDF_ReadFromStream(impl_->doc, reinterpret_cast<HPDF_BYTE*>(out.data() + filled), &n);
        filled += n;
        if (status == HPDF_STREAM_EOF || n == 0) break;
    }
    out.resize(filled);
    return out;
}

void PdfDocument::OutputFileAndClose(const std::string& path) {
    // The document is built before the file is opened, so a failed one does not empty an existing
    // file.
    const std::string bytes = Output();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last bytes, so the stream is tested only afterwards; a full disk may
    // show up first here.
    file.close();
    if (!file) throw zucommon::util::Error("PDF: cannot write " + path);
}

NewPdf DefaultNewFPdfBase(std::string_view orientation, std::string_view unit, std::string_view size,
                          const std::string& font_dir, std::string_view footer) {
    const std::string font_path = font_dir + "/" + std::string(kPdfFontFamily) + ".ttf";
    struct stat st {};
    // Tested before a document exists, so a missing font gives its own message at once instead of
    // a load error from Output.
    if (::stat(font_path.c_str(), &st) != 0) {
        httpsrv::srvbase::LogMissingDeploymentFile(font_path);
        throw zucommon::util::Error(std::string(kPdfFontMissingText));
    }

    NewPdf made;
    made.created = std::chrono::system_clock::now();
    made.pdf = std::make_unique<PdfDocument>(orientation, unit, size);
    PdfDocument& pdf = *made.pdf;
    pdf.AddUTF8Font(kPdfFontFamily, font_path);
    // Margins must be set before AddPage, which places the cursor by them.
    pdf.SetMargins(10, 10, 10);
    pdf.SetAutoPageBreak(true, 20);
    pdf.AliasNbPages();
    const std::string created = LocalDateTimeText(made.created);
    const std::string tail(footer);
    // The function is stored inside the document it refers to. The reference stays valid when
    // NewPdf is moved, because the document itself lives on the heap; the texts are copied since
    // they are used only at Finish.
    pdf.SetFooterFunc([&pdf, created, tail] {
        // The footer starts 10 above the page's edge, inside the 20 that automatic breaks keep
        // free of table text.
        pdf.SetXY(pdf.LeftMargin(), pdf.PageHeight() - 10);
        pdf.SetFont(kPdfFontFamily, "", 8);
        pdf.CellFormat(0, 10, "页码 " + std::to_string(pdf.PageNo()) + "/{nb} " + created + tail, "", 0, "C");
    });
    pdf.AddPage();
    pdf.SetFont(kPdfFontFamily, "", 10);
    return made;
}

NewPdf DefaultNewLA4FPdf(std::string_view footer) {
    return DefaultNewFPdfBase("L", "mm", "A4", zucommon::util::GetExeAbsolutePath("fonts"), footer);
}

void DefaultPdfWriteTableRowBase(PdfDocument& pdf, const std::vector<std::string>& texts,
                                 const std::vector<std::string>& aligns, bool border,
                                 const std::function<void()>& on_new_page, double table_width,
                                 double page_bottom, double cell_margin, double line_height,
                                 const std::vector<PdfCell>& columns) {
    // aligns and columns are indexed by the position of the text, so shorter lists would be read
    // past their end. Longer ones are accepted, and the surplus is ignored.
    if (aligns.size() < texts.size() || columns.size() < texts.size())
        throw zucommon::util::Error("PDF: 表格行的对齐或列少于文本");
    double y0 = pdf.GetY();
    std::vector<std::vector<std::string>> lines(texts.size());
    // The row is as high as its tallest cell, and at least 6 plus the cell margins even when its
    // texts are empty.
    double content_h = 6;
    for (size_t i = 0; i < texts.size(); ++i) {
        lines[i] = pdf.SplitText(texts[i], columns[i].Width - 2 * cell_margin);
        content_h = std::max(content_h, static_cast<double>(lines[i].size()) * line_height);
    }
    // The row moves to the new page as a whole and is not split. page_bottom should not lie below
    // the line set by SetAutoPageBreak, or CellFormat could start a page in the middle of a row.
    if (y0 + content_h + 2 * cell_margin > page_bottom) {
        if (pdf.Ok()) pdf.AddPage();
        // The callback may draw a heading, so the row's top is read from the cursor again
        // afterwards.
        if (on_new_page) on_new_page();
        y0 = pdf.GetY();
    }
    double x = 10;
    for (size_t i = 0; i < texts.size(); ++i) {
        const double w = columns[i].Width;
        if (border) pdf.Rect(x, y0, w, content_h + 2 * cell_margin, "D");
        const double cell_h = static_cast<double>(lines[i].size()) * line_height;
        // Centres a cell with fewer lines. With line height 6 and margin 1, next to a cell of
        // three lines, a single line starts at y0 + 1 + (18 - 6) / 2 = y0 + 7.
        double y = y0 + cell_margin + (content_h - cell_h) / 2;
        for (const std::string& line : lines[i]) {
            pdf.SetXY(x + cell_margin, y);
            pdf.CellFormat(w - 2 * cell_margin, line_height, line, "", 0, aligns[i]);
            y += line_height;
        }
        x += w;
    }
    // Leaves the cursor at the left margin right below the row, where the next call begins.
    pdf.SetXY(pdf.LeftMargin(), y0 + content_h + 2 * cell_margin);
}

void DefaultPdfWriteTableRow(PdfDocument& pdf, const std::vector<std::string>& texts,
                             const std::vector<std::string>& aligns, bool border, double table_width,
                             double page_bottom, double cell_margin, double line_height,
                             const std::vector<PdfCell>& columns) {
    // Passes an empty callback, so nothing is drawn at the top of a new page before the row.
    DefaultPdfWriteTableRowBase(pdf, texts, aligns, border, {}, table_width, page_bottom, cell_margin,
                                line_height, columns);
}

}  // namespace services
