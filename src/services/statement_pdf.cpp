/*
 * Draws a party's account statement as a PDF of captioned tables and saves it in a new folder
 * under files, returning its web address. Bills and payments come in as ready rows, while the two
 * goods tables query their own in a transaction: GoodsLines joins the bill sources into one
 * select, SizePivot holds the work tables, and these are dropped before the commit. A list of
 * columns drives each table, so the texts of a row must follow the order of its columns, optional
 * ones included. Money is added up from the printed texts, so that totals agree with the rows.
 */
#include "services/statement_pdf.h"

#include <algorithm>
#include <filesystem>

#include <boost/multiprecision/cpp_dec_float.hpp>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "services/goods_service.h"
#include "services/size_pivot.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/uuid.h"

namespace services {
namespace {

using Dec = boost::multiprecision::cpp_dec_float_50;

// A plain decimal text without trailing zeros ("12.50" → "12.5", "-0" → "0").
std::string PlainText(const Dec& value) {
    // Fixed form with 30 decimals gives zeros to strip: 12.5 comes as "12.5000…" and ends as
    // "12.5", while 12 comes as "12.000…", loses its zeros and then the bare point. The test for a
    // point keeps a whole number such as "100" from shrinking to "1".
    std::string text = value.str(30, std::ios_base::fixed);
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

// An unset value means the default folder. The static is built on first use, and StatementFolder
// and the test setter share it through the reference.
std::optional<std::string>& FolderForTest() {
    static std::optional<std::string> folder;
    return folder;
}

std::vector<std::string> CenteredAligns(size_t n) {
    return std::vector<std::string>(n, "CM");
}

// The 备注 column takes what the other columns leave of the width.
std::vector<PdfCell> WithRemarkWidth(std::vector<PdfCell> columns) {
    // The 备注 column comes in with width 0, so the sum is that of the other columns and the full
    // table ends exactly at kStatementWidth.
    double used = 0;
    for (const PdfCell& c : columns)
        used += c.Width;
    for (PdfCell& c : columns)
        if (c.Text == "备注") c.Width = kStatementWidth - used;
    return columns;
}

// A totals row: the given texts under the columns of those titles, the other cells empty.
std::vector<std::string> TotalsUnder(const std::vector<PdfCell>& columns,
                                     std::initializer_list<std::pair<std::string_view, std::string>> cells) {
    // Cells are matched by title, so a total needs no index that an optional column would shift. A
    // title that matches no column drops its text silently: when a title changes, change it in the
    // Totals calls too.
    std::vector<std::string> texts(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        for (const auto& [title, text] : cells)
            if (columns[i].Text == title) texts[i] = text;
    return texts;
}

std::string QuantityOrEmpty(int64_t quantity) {
    return quantity == 0 ? std::string() : std::to_string(quantity);
}

// The goods lines of the statement's bills, one row per goods line and colour: bill_type,
// bill_date, bill_id, goods_no, color_code, S1..Sn (negated for returns), price, remark and
// abbrev. The texts put into it are the sources' fixed names and the work table's name; the
// party, the dates and the kind words are bound.
std::string GoodsLines(const StatementGoods& goods, int n, const std::string& happen,
                       common::dbutil::SqlArgs& args) {
    // The arguments are named, so all branches of the union share the party and the dates. What
    // differs by source gets the source's index: kind0, kind1, and happen0, happen1 for the types.
    args = {{"party_id", common::dbutil::Value(goods.party_id)},
            {"begin_date", common::dbutil::Value(goods.begin_date)},
            {"end_date", common::dbutil::Value(goods.end_date)}};
    const std::string party(goods.party_column);
    std::string sql;
    for (size_t i = 0; i < goods.sources.size(); ++i) {
        const StatementGoodsSource& s = goods.sources[i];
        const std::string kind = "kind" + std::to_string(i);
        args.push_back({kind, common::dbutil::Value(std::string(s.kind))});
        const std::string bill(s.bill_table), key(s.bill_key), goods_key(s.goods_key), date(s.date_column);
        // With the prefix "-c." the columns read "-c.S1 S1, -c.S2 S2", so a return of 3 pieces
        // counts as -3 in each sum made from these lines.
        const std::string sizes =
            common::dbutil::GetSizeFieldsJoinText(n, s.negate ? "-c." : "c.", false, true, "");
        // A plain union would merge two equal goods lines into one and lose the quantity of the
        // second.
        if (!sql.empty()) sql += " union all ";
        // The branches must give the same columns in the same order; without a channel, abbrev
        // stays in the list as an empty text of a fixed type.
        sql += "select @" + kind + " bill_type, convert(char(10), a." + date + ", 120) bill_date, a." + key +
               " bill_id, b.Goods_No goods_no, c.ColorID color_code, " + (sizes.empty() ? "" : sizes + ", ") +
               "cast(b." + std::string(s.price_column) + " as decimal(18, 2)) price, b.Explain remark, " +
               (goods.channel ? "rtrim(u.Abbrev)" : "cast('' as varchar(50))") + " abbrev from " + bill +
               " a with (nolock)";
        // A left join, so that a bill whose customer is missing keeps its lines, with a null
        // abbrev.
        if (goods.channel) sql += " left join Customer u with (nolock) on u.Customer_ID = a." + party;
        sql += " inner join " + std::string(s.goods_table) + " b with (nolock) on b." + key + " = a." + key +
               " inner join " + std::string(s.detail_table) + " c with (nolock) on c." + goods_key + " = b." +
               goods_key + " where ";
        // Without an account table the bills are chosen here: posted, of this party, and dated
        // within the period. datediff by day ignores the time, so a bill entered at 23:50 on the
        // end date gives 0 and still counts.
        if (happen.empty()) {
            sql += "a.Posted = 1 and a." + party + " = @party_id and datediff(day, @begin_date, a." + date +
                   ") >= 0 and datediff(day, a." + date + ", @end_date) >= 0";
            if (!s.condition.empty()) sql += " and " + std::string(s.condition);
        } else {
            // Here the account table decides alone which bills appear, by type and bill number.
            // The posted mark, the party, the dates and the source's condition are not tested
            // again, so whoever fills the table must have applied them.
            const std::string type = "happen" + std::to_string(i);
            args.push_back({type, common::dbutil::Value(std::string(s.happen_type))});
            sql += "a." + key + " in (select h.BillID from " + happen + " h where h.[type] = @" + type + ")";
        }
    }
    return sql;
}

// The goods lines of a detail table's transaction: the number n of size columns, the lines'
// select with its arguments and the size sums "sum(l.S1) as S1, …, " (empty without sizes). The
// party's account, when the statement has one, is filled into a work table of the pivot first.
struct GoodsLinesQuery {
    int n = 0;
    std::string lines;
    common::dbutil::SqlArgs args;
    std::string sums;
};
GoodsLinesQuery GoodsLinesOf(const StatementGoods& goods, SizePivot& pivot) {
    GoodsLinesQuery q;
    q.n = pivot.SizeCount();
    std::string happen;
    if (goods.happen) {
        // The table must be filled before the lines' select runs, on the same session, since the
        // select names it. It belongs to the pivot, so the query has to run before the pivot is
        // closed.
        happen = pivot.NewTable();
        goods.happen(pivot.Db(), happen);
    }
    q.lines = GoodsLines(goods, q.n, happen, q.args);
    if (q.n > 0) q.sums = common::dbutil::GetSizeFieldsJoinText(q.n, "l.", true, true, "") + ", ";
    return q;
}

// The fixed widths add up to 240, or 258 with 渠道, and 备注 takes the rest. WriteStatementLineTable
// fills its texts in this order, so a column added here needs its text there.
std::vector<PdfCell> LineColumns(bool channel) {
    std::vector<PdfCell> columns = {{"序号", 12}, {"单据类型", 24}, {"单据日期", 26}, {"单据编号", 26}};
    if (channel) columns.push_back({"渠道", 18});
    columns.insert(columns.end(), {{"货号", 26},
                                   {"名称", 26},
                                   {"颜色", 24},
                                   {"尺码", 16},
                                   {"数量", 16},
                                   {"单价", 20},
                                   {"金额", 24},
                                   {"备注", 0}});
    return WithRemarkWidth(std::move(columns));
}

// The fixed widths add up to 168, or 186 with 渠道. The person column takes its title from the
// party; WriteStatementPayTable must give its texts in this order.
std::vector<PdfCell> PayColumns(const StatementParty& party, bool channel) {
    std::vector<PdfCell> columns = {{"序号", 12}, {"单据类型", 24}, {"单据日期", 26}, {"单据编号", 26}};
    if (channel) columns.push_back({"渠道", 18});
    columns.insert(columns.end(),
                   {{"金额", 28}, {"支付方式", 30}, {std::string(party.pay_person), 22}, {"备注", 0}});
    return WithRemarkWidth(std::move(columns));
}

// Has to equal the number of columns that StatementSizeAcrossColumns puts before the first size,
// as the header finds the size columns by position.
constexpr size_t kSizeAcrossLeading = 5;  // 序号 to 数量 stand before the sizes
// With more size classes than this the stacked header is drawn once, not on every page.
constexpr size_t kSizeAcrossRepeatedGroups = 5;

// The header of the size-across table: one row of titles for one size class; for several, the
// fixed columns span the whole height and each size column stacks one cell per class holding that
// class's size at the position.
void SizeAcrossHeader(StatementPdf& pdf, const std::vector<PdfCell>& columns, const SizeGroups& groups) {
    const size_t stacked = groups.groups.size();
    // With one class the column titles are that class's sizes already, so the plain title row will
    // do.
    if (stacked <= 1) {
        pdf.Columns(columns);
        return;
    }
    PdfDocument& doc = pdf.Document();
    const double height = kStatementLineHeight * static_cast<double>(stacked);
    // All cells are placed from one top, so the whole stack must fit on the page: three classes
    // need three line heights free, otherwise the header starts a new page.
    if (doc.GetY() + height > kStatementPageBreak) doc.AddPage();
    const double top = doc.GetY();
    const size_t k = groups.max_sizes;
    double x = doc.LeftMargin();
    for (size_t i = 0; i < columns.size(); ++i) {
        const double w = columns[i].Width;
        // With 3 size positions these are the columns 5 to 7; those before and after them span the
        // full height.
        if (i >= kSizeAcrossLeading && i < kSizeAcrossLeading + k) {
            const size_t at = i - kSizeAcrossLeading;
            for (size_t g = 0; g < stacked; ++g) {
                const auto& sizes = groups.groups[g].sizes;
                doc.SetXY(x, top + kStatementLineHeight * static_cast<double>(g));
                // A class with fewer sizes than the widest one gets an empty bordered cell, so the
                // grid has no gaps.
                doc.CellFormat(w, kStatementLineHeight, at < sizes.size() ? sizes[at] : "", "1", 0, "CM");
            }
        } else {
            doc.SetXY(x, top);
            doc.CellFormat(w, height, columns[i].Text, "1", 0, "CM");
        }
        x += w;
    }
    // The cells were placed by hand, so the cursor has to be set below the stack for the first row
    // to start there.
    doc.SetXY(doc.LeftMargin(), top + height);
}

}  // namespace

// Base of the fonts the PDF loads, of the files that Save writes and of those that
// ClearOldStatementFiles removes, so all three move together when a test sets the folder.
std::string StatementFolder() {
    return FolderForTest() ? *FolderForTest() : zucommon::util::GetExeAbsolutePath("");
}

// Passing nullopt brings the default folder back.
void SetStatementFolderForTest(std::optional<std::string> folder) {
    FolderForTest() = std::move(folder);
}

void ClearOldStatementFiles(std::chrono::seconds max_age) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    // A missing files folder gives the end iterator, and nothing is done. An error on one entry
    // does not stop the walk, since a successful increment clears ec before the loop tests it.
    for (fs::directory_iterator it(StatementFolder() + "/files", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Limits the removal to folders named as 32 lower-case hex digits; anything else kept
        // under files stays.
        const bool ours =
            name.size() == 32 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (!ours || !it->is_directory(ec)) continue;
        const auto changed = fs::last_write_time(it->path(), ec);
        // A folder whose time cannot be read is kept. One that is exactly max_age old is removed.
        if (ec || now - changed < max_age) continue;
        std::error_code removed;
        // Has its own error code and ignores it: a folder that cannot be removed now is met again
        // by the next call.
        fs::remove_all(it->path(), removed);
    }
}

// The rows print this text and StatementMoneySum adds the same text, so a total is the sum of the
// figures the reader sees.
std::string StatementMoneyText(double value) {
    std::string out;
    zucommon::util::AppendJsonDouble(out, value);
    return out;
}

void StatementMoneySum::Add(double value) {
    // Adds in decimal, not in binary: the texts 0.1 and 0.2 give 0.3, where doubles would give
    // 0.30000000000000004. The sum is kept as plain text between calls and parsed again at each
    // one.
    sum_ = PlainText(Dec(sum_) + Dec(StatementMoneyText(value)));
}

std::string StatementMoneySum::Text() const {
    return sum_;
}

// The page frame of DefaultNewLA4FPdf, with the fonts of the statement folder.
StatementPdf::StatementPdf(std::string_view maker)
    : made_(DefaultNewFPdfBase("L", "mm", "A4", StatementFolder() + "/fonts", maker)) {}

StatementPdf::~StatementPdf() = default;

void StatementPdf::Header(const StatementHeader& header) {
    PdfDocument& pdf = Document();
    pdf.SetFontSize(14);
    pdf.CellFormat(0, kStatementLineHeight, header.title, "", 1, "CM");
    // The size stays at 10 after the header, so the captions and tables drawn next take it too.
    pdf.SetFontSize(10);
    pdf.CellFormat(kStatementWidth / 2, kStatementLineHeight, header.party_line, "", 0, "LM");
    pdf.CellFormat(kStatementWidth / 4, kStatementLineHeight, "开始日期:" + header.begin_date, "", 0, "RM");
    pdf.CellFormat(kStatementWidth / 4, kStatementLineHeight, "截止日期:" + header.end_date, "", 1, "RM");
    const size_t n = header.balances.size();
    // Also keeps the division below from a count of zero.
    if (n == 0) return;
    const double each = kStatementWidth / static_cast<double>(n);
    // Equal to the other widths but for rounding, which the last box takes up so that the row ends
    // at the table's right edge.
    const double last = kStatementWidth - static_cast<double>(n - 1) * each;
    // Draws all labels first and then, with the same widths, all values, so that each value stands
    // under its label.
    for (size_t i = 0; i < n; ++i)
        pdf.CellFormat(i + 1 < n ? each : last, kStatementLineHeight, header.balances[i].label, "1",
                       i + 1 < n ? 0 : 1, "CM");
    for (size_t i = 0; i < n; ++i)
        pdf.CellFormat(i + 1 < n ? each : last, kStatementLineHeight,
                       StatementMoneyText(header.balances[i].value), "1", i + 1 < n ? 0 : 1, "CM");
}

void StatementPdf::Caption(std::string_view text) {
    Document().CellFormat(0, kStatementLineHeight, text, "", 1, "LM");
}

void StatementPdf::Columns(const std::vector<PdfCell>& columns) {
    PdfDocument& pdf = Document();
    for (const PdfCell& c : columns)
        pdf.CellFormat(c.Width, kStatementLineHeight, c.Text, "1", 0, "CM");
    pdf.Ln(kStatementLineHeight);
}

// Takes one text per column, in column order. The callback draws the column titles again when the
// row goes to a new page.
void StatementPdf::Row(const std::vector<std::string>& texts, const std::vector<PdfCell>& columns) {
    DefaultPdfWriteTableRowBase(
        Document(), texts, CenteredAligns(texts.size()), true, [&] { Columns(columns); }, kStatementWidth,
        kStatementPageBreak, kStatementInset, kStatementLineHeight, columns);
}

void StatementPdf::Totals(const std::vector<std::string>& texts, const std::vector<PdfCell>& columns) {
    PdfDocument& pdf = Document();
    // Runs over the columns, not the texts, so a short list still gives a full row of bordered
    // cells.
    for (size_t i = 0; i < columns.size(); ++i)
        pdf.CellFormat(columns[i].Width, kStatementLineHeight, i < texts.size() ? texts[i] : "", "1", 0,
                       "CM");
    pdf.Ln(kStatementLineHeight);
}

StatementFile StatementPdf::Save(const std::string& file_name) {
    // The name becomes the last part of a disk path and of the web address, so a separator or ".."
    // could lead out of the new folder. The test is strict: "a..b.pdf" is refused as well.
    if (file_name.empty() || file_name.find('/') != std::string::npos ||
        file_name.find('\\') != std::string::npos || file_name.find("..") != std::string::npos)
        throw zucommon::util::Error("无效的文件名: " + file_name);
    // The readable name says whose statement it is; the folder's random name keeps it from being
    // fetched by guessing a party and a period.
    const std::string folder = zucommon::util::NewUUID(true);
    const std::string dir = StatementFolder() + "/files/" + folder;
    zucommon::util::MkdirAll(dir);
    Document().OutputFileAndClose(dir + "/" + file_name);
    const auto& http = common::config::ReadConfig().httpServer;
    // The address repeats the path below StatementFolder, so /files under baseuri has to lead to
    // that folder.
    return {file_name, http.baseuri + "/files/" + folder + "/" + file_name};
}

std::vector<StatementBill> StatementBillsFromRows(const common::dbutil::Rows& rows) {
    std::vector<StatementBill> bills;
    bills.reserve(rows.size());
    // The salesman column is optional in the caller's query. It is looked up once, and without it
    // the field stays empty for all bills.
    const bool salesman = rows.FindColumn("salesman") >= 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto row = rows[i];
        // The initializers must keep the order in which StatementBill declares its fields; the
        // language rejects another order.
        bills.push_back({.kind = row.Text("kind"),
                         .date = row.Text("bill_date"),
                         .number = row.Text("bill_no"),
                         .salesman = salesman ? row.Text("salesman") : std::string(),
                         .quantity = row.Int("quantity"),
                         .amount = row.Double("amount"),
                         .remark = row.Text("remark"),
                         .operator_name = row.Text("operator_name"),
                         .entered = row.Text("input_date")});
    }
    return bills;
}

// The fixed widths add up to 208, or 230 with 经办人, and 备注 takes the rest although it stands in the
// middle.
std::vector<PdfCell> StatementBillColumns(const StatementParty& party) {
    std::vector<PdfCell> columns = {{"序号", 12}, {"单据类型", 24}, {"单据日期", 26}, {"单据编号", 26}};
    if (party.salesman_column) columns.push_back({"经办人", 22});
    columns.insert(
        columns.end(),
        {{"数量", 18}, {"增加金额", 24}, {"累计欠款", 24}, {"备注", 0}, {"操作人", 22}, {"操作时间", 32}});
    return WithRemarkWidth(std::move(columns));
}

void WriteStatementBillTable(StatementPdf& pdf, const StatementParty& party, double opening,
                             std::span<const StatementBill> bills) {
    const std::vector<PdfCell> columns = StatementBillColumns(party);
    pdf.Caption("业务单据");
    pdf.Columns(columns);
    StatementMoneySum debt;
    // The debt starts from the opening balance, the amounts from nothing. With an opening of 100
    // and bills of 50 and -20, the rows show a debt of 150 and 130, while the totals row shows 30.
    debt.Add(opening);
    StatementMoneySum amounts;
    int64_t quantities = 0;
    int64_t n = 0;
    for (const StatementBill& bill : bills) {
        debt.Add(bill.amount);
        amounts.Add(bill.amount);
        quantities += bill.quantity;
        std::vector<std::string> texts = {std::to_string(++n), bill.kind, bill.date, bill.number};
        // Tests the same flag as StatementBillColumns; if the two differed, the texts after this
        // one would stand one column off.
        if (party.salesman_column) texts.push_back(bill.salesman);
        texts.insert(texts.end(), {bill.quantity == 0 ? std::string() : std::to_string(bill.quantity),
                                   StatementMoneyText(bill.amount), debt.Text(), bill.remark,
                                   bill.operator_name, bill.entered});
        pdf.Row(texts, columns);
    }
    pdf.Totals(
        TotalsUnder(columns,
                    {{"序号", "合计"}, {"数量", std::to_string(quantities)}, {"增加金额", amounts.Text()}}),
        columns);
}

void WriteStatementLineTable(StatementPdf& pdf, common::dbutil::Session& db, const StatementGoods& goods) {
    const std::vector<PdfCell> columns = LineColumns(goods.channel);
    pdf.Caption(goods.party->goods_caption);
    pdf.Columns(columns);

    auto tx = db.Begin();
    // Declared after the transaction and so destroyed before it: when a query throws, the work
    // tables are dropped while the transaction still exists.
    SizePivot pivot(*tx);
    const GoodsLinesQuery q = GoodsLinesOf(goods, pivot);
    const int n = q.n;
    const std::string rows_table = pivot.NewTable();
    // Lines of one bill that agree in goods, colour, price and remark become one, their sizes
    // summed. The amount is just a typed 0 here, to give the cell table the column that is filled
    // after the pivot.
    common::dbutil::ExecArgs(
        *tx,
        "select l.bill_type, l.bill_date, l.bill_id, l.goods_no, l.color_code, " + q.sums +
            "l.price, l.remark, cast(0 as decimal(18, 2)) amount, l.abbrev into " + rows_table + " from (" +
            q.lines +
            ") l group by l.bill_type, l.bill_date, l.bill_id, l.goods_no, l.color_code, l.price, l.remark, "
            "l.abbrev",
        q.args);
    const std::string cells = pivot.CellsOf(rows_table);
    // The amount can be worked out now that each cell holds one quantity: a line at price 20 with
    // 2 of one size and 3 of another gives 40 and 60.
    tx->Exec("update " + cells + " set amount = price * quantity");
    // Lines of one bill by goods, colour and the size's column, so that a goods reads in its
    // size order.
    const common::dbutil::Rows rows = tx->Query(
        "select c.bill_type, c.bill_date, c.bill_id, isnull(rtrim(c.goods_no), '') goods_no, "
        "isnull(rtrim(g.Goods_Name), '') goods_name, isnull(rtrim(c.color_code), '') color_code, "
        "isnull(rtrim(v.color), '') color, isnull(rtrim(c.[size]), '') size, isnull(c.quantity, 0) quantity, "
        "isnull(c.price, 0) price, isnull(c.amount, 0) amount, isnull(c.remark, '') remark, "
        "isnull(c.abbrev, '') abbrev from " +
        cells +
        " c left join Goods g with (nolock) on g.Goods_No = c.goods_no "
        "left join vgoodscolor v on v.goods_no = c.goods_no and v.ColorID = c.color_code "
        "left join DictSize d with (nolock) on d.Size_Class = g.Size_Class and d.[size] = c.[size] "
        "order by c.bill_date, c.bill_id, c.goods_no, c.color_code, len(d.FieldName), d.FieldName");
    // The rows are held in memory from here on; the work tables must go while their transaction is
    // still open.
    pivot.Close();
    tx->Commit();

    StatementMoneySum amounts;
    int64_t quantities = 0;
    int64_t k = 0;
    // The query sorts sizes by the length of FieldName before its text, which puts S2 ahead of
    // S10.
    for (const auto row : rows) {
        const int64_t quantity = row.Int("quantity");
        const double amount = row.Double("amount");
        quantities += quantity;
        amounts.Add(amount);
        std::vector<std::string> texts = {std::to_string(++k), row.Text("bill_type"), row.Text("bill_date"),
                                          row.Text("bill_id")};
        if (goods.channel) texts.push_back(row.Text("abbrev"));
        texts.insert(texts.end(), {row.Text("goods_no"), row.Text("goods_name"),
                                   row.Text("color_code") + " " + row.Text("color"), row.Text("size"),
                                   QuantityOrEmpty(quantity), StatementMoneyText(row.Double("price")),
                                   StatementMoneyText(amount), row.Text("remark")});
        pdf.Row(texts, columns);
    }
    pdf.Totals(
        TotalsUnder(columns,
                    {{"序号", "合计"}, {"数量", std::to_string(quantities)}, {"金额", amounts.Text()}}),
        columns);
}

std::vector<PdfCell> StatementSizeAcrossColumns(const std::vector<std::string>& sizes) {
    const double k = static_cast<double>(sizes.size());
    // More than five sizes need the room, so the name column starts out narrower.
    const double name = sizes.size() > 5 ? 26 : 32;
    // What the seven fixed columns leave for the sizes at their basic widths.
    const double room = kStatementWidth - 12 - 26 - name - 24 - 16 - 20 - 24;
    // Without sizes the division by k is skipped. Otherwise each size gets an equal share, held
    // between 6 and 16.
    const double each = sizes.empty() ? 16 : std::clamp(room / k, 6.0, 16.0);
    // Six fixed columns, all but 序号, share the difference, so the table keeps its full width. With
    // a room of 120, 6 sizes take 16 each and leave 24, which widens each by 4; 30 sizes take 6
    // each, 180 in all, and narrow each by 10.
    const double spare = (room - k * each) / 6;
    std::vector<PdfCell> columns = {{"序号", 12},
                                    {"货号", 26 + spare},
                                    {"名称", name + spare},
                                    {"颜色", 24 + spare},
                                    {"数量", 16 + spare}};
    for (const std::string& size : sizes)
        columns.push_back({size, each});
    columns.insert(columns.end(), {{"单价", 20 + spare}, {"金额", 24 + spare}});
    return columns;
}

void WriteStatementSizeAcrossTable(StatementPdf& pdf, common::dbutil::Session& db,
                                   const StatementGoods& goods) {
    pdf.Caption(goods.party->goods_caption);

    auto tx = db.Begin();
    SizePivot pivot(*tx);
    const GoodsLinesQuery q = GoodsLinesOf(goods, pivot);
    const int n = q.n;
    // Without size columns the literal 0 keeps the select below valid SQL.
    const std::string line_quantity =
        n > 0 ? common::dbutil::GetSizeFieldsAddTextWithIsNull(n, "l.", "+") : "0";
    const std::string table = pivot.NewTable();
    // Goods missing from Goods have no size class and drop out.
    common::dbutil::ExecArgs(*tx,
                             "select l.goods_no, l.color_code, " + q.sums + "l.price, sum(" + line_quantity +
                                 ") quantity, sum((" + line_quantity +
                                 ") * l.price) amount, g.Size_Class size_class into " + table + " from (" +
                                 q.lines +
                                 ") l inner join Goods g with (nolock) on g.Goods_No = l.goods_no "
                                 "group by l.goods_no, l.color_code, l.price, g.Size_Class",
                             q.args);
    // Reads the size classes from the work table, so it has to run before the pivot is closed.
    SizeGroups groups = MorvayGetSizeGroupsByGoodsIdsTable(*tx, table, "", "size_class");
    // Starts with its own comma, because it is appended right after the amount column.
    const std::string size_columns =
        n > 0 ? ", " + common::dbutil::GetSizeFieldsJoinText(n, "a.", false, false, "") : "";
    const common::dbutil::Rows rows = tx->Query(
        "select isnull(rtrim(a.goods_no), '') goods_no, isnull(rtrim(g.Goods_Name), '') goods_name, "
        "isnull(rtrim(a.color_code), '') color_code, isnull(rtrim(v.color), '') color, "
        "isnull(a.quantity, 0) quantity, isnull(a.price, 0) price, isnull(a.amount, 0) amount" +
        size_columns + " from " + table +
        " a left join Goods g with (nolock) on g.Goods_No = a.goods_no "
        "left join vgoodscolor v on v.goods_no = a.goods_no and v.ColorID = a.color_code "
        "order by a.goods_no, a.color_code");
    pivot.Close();
    tx->Commit();

    // A statement without goods lines still gets a header; the empty group also makes front()
    // below valid.
    if (groups.groups.empty()) groups.groups.push_back({});
    // The rows hold just S1 to Sn, so a class listing more sizes is cut to n. The max keeps a
    // negative count from turning into a huge size_t.
    const size_t k = std::min<size_t>(groups.max_sizes, static_cast<size_t>(std::max(n, 0)));
    groups.max_sizes = k;
    std::vector<std::string> titles = groups.groups.front().sizes;
    // The first class may have fewer sizes than the widest: with classes of 4 and 6 sizes, its
    // titles are filled up with two empty ones.
    titles.resize(k);
    const std::vector<PdfCell> columns = StatementSizeAcrossColumns(titles);
    const auto header = [&] { SizeAcrossHeader(pdf, columns, groups); };
    header();

    std::vector<int64_t> size_totals(k, 0);
    StatementMoneySum amounts;
    int64_t quantities = 0;
    int64_t number = 0;
    // An empty function stands for a new page without a header.
    const auto on_new_page = groups.groups.size() <= kSizeAcrossRepeatedGroups ? std::function<void()>(header)
                                                                               : std::function<void()>();
    for (const auto row : rows) {
        const int64_t quantity = row.Int("quantity");
        const double amount = row.Double("amount");
        quantities += quantity;
        amounts.Add(amount);
        std::vector<std::string> texts = {
            std::to_string(++number), row.Text("goods_no"), row.Text("goods_name"),
            row.Text("color_code") + " " + row.Text("color"), std::to_string(quantity)};
        for (size_t i = 0; i < k; ++i) {
            std::string value = row.Text(common::dbutil::SizeField(static_cast<int>(i + 1)));
            if (value == "0") value.clear();
            // A cleared zero does not parse and adds 0. The total belongs to the position, not to
            // one size: with several classes, 3 pieces in the first size of one and 4 in the first
            // size of another give 7.
            size_totals[i] += common::dbutil::ParseInt(value).value_or(0);
            texts.push_back(std::move(value));
        }
        texts.insert(texts.end(), {StatementMoneyText(row.Double("price")), StatementMoneyText(amount)});
        DefaultPdfWriteTableRowBase(pdf.Document(), texts, CenteredAligns(texts.size()), true, on_new_page,
                                    kStatementWidth, kStatementPageBreak, kStatementInset,
                                    kStatementLineHeight, columns);
    }
    // Filled by position: five leading cells, one for each size, then an empty one under 单价 and
    // the amount, which matches the columns in number and order.
    std::vector<std::string> totals = {"合计", "", "", "", std::to_string(quantities)};
    for (const int64_t total : size_totals)
        totals.push_back(std::to_string(total));
    totals.insert(totals.end(), {"", amounts.Text()});
    DefaultPdfWriteTableRow(pdf.Document(), totals, CenteredAligns(totals.size()), true, kStatementWidth,
                            kStatementPageBreak, kStatementInset, kStatementLineHeight, columns);
}

void WriteStatementPayTable(StatementPdf& pdf, const StatementParty& party, bool channel,
                            const common::dbutil::Rows& rows) {
    const std::vector<PdfCell> columns = PayColumns(party, channel);
    pdf.Caption("付款明细");
    pdf.Columns(columns);
    StatementMoneySum amounts;
    int64_t k = 0;
    for (const auto row : rows) {
        const double amount = row.Double("amount");
        amounts.Add(amount);
        std::vector<std::string> texts = {std::to_string(++k), row.Text("kind"), row.Text("bill_date"),
                                          row.Text("bill_no")};
        // Follows the flag that PayColumns was given, so the texts stay under their titles.
        if (channel) texts.push_back(row.Text("abbrev"));
        texts.insert(texts.end(), {StatementMoneyText(amount), row.Text("pay_way"), row.Text("person"),
                                   row.Text("remark")});
        pdf.Row(texts, columns);
    }
    pdf.Totals(TotalsUnder(columns, {{"序号", "合计"}, {"金额", amounts.Text()}}), columns);
}

}  // namespace services
