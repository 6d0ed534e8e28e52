#include "services/statement_pdf.h"

#include <filesystem>

#include <boost/multiprecision/cpp_dec_float.hpp>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/uuid.h"

namespace services {
namespace {

using Dec = boost::multiprecision::cpp_dec_float_50;

// A plain decimal text without trailing zeros ("12.50" → "12.5", "-0" → "0").
std::string PlainText(const Dec& value) {
    std::string text = value.str(30, std::ios_base::fixed);
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

std::optional<std::string>& FolderForTest() {
    static std::optional<std::string> folder;
    return folder;
}

std::vector<std::string> CenteredAligns(size_t n) {
    return std::vector<std::string>(n, "CM");
}

}  // namespace

std::string StatementFolder() {
    return FolderForTest() ? *FolderForTest() : zucommon::util::GetExeAbsolutePath("");
}

void SetStatementFolderForTest(std::optional<std::string> folder) {
    FolderForTest() = std::move(folder);
}

void ClearOldStatementFiles(std::chrono::seconds max_age) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(StatementFolder() + "/files", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool ours =
            name.size() == 32 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (!ours || !it->is_directory(ec)) continue;
        const auto changed = fs::last_write_time(it->path(), ec);
        if (ec || now - changed < max_age) continue;
        std::error_code removed;
        fs::remove_all(it->path(), removed);
    }
}

std::string StatementMoneyText(double value) {
    std::string out;
    zucommon::util::AppendJsonDouble(out, value);
    return out;
}

void StatementMoneySum::Add(double value) {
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
    pdf.SetFontSize(10);
    pdf.CellFormat(kStatementWidth / 2, kStatementLineHeight, header.party_line, "", 0, "LM");
    pdf.CellFormat(kStatementWidth / 4, kStatementLineHeight, "开始日期:" + header.begin_date, "", 0, "RM");
    pdf.CellFormat(kStatementWidth / 4, kStatementLineHeight, "截止日期:" + header.end_date, "", 1, "RM");
    const size_t n = header.balances.size();
    if (n == 0) return;
    const double each = kStatementWidth / static_cast<double>(n);
    const double last = kStatementWidth - static_cast<double>(n - 1) * each;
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

void StatementPdf::Row(const std::vector<std::string>& texts, const std::vector<PdfCell>& columns) {
    DefaultPdfWriteTableRowBase(
        Document(), texts, CenteredAligns(texts.size()), true, [&] { Columns(columns); }, kStatementWidth,
        kStatementPageBreak, kStatementInset, kStatementLineHeight, columns);
}

void StatementPdf::Totals(const std::vector<std::string>& texts, const std::vector<PdfCell>& columns) {
    PdfDocument& pdf = Document();
    for (size_t i = 0; i < columns.size(); ++i)
        pdf.CellFormat(columns[i].Width, kStatementLineHeight, i < texts.size() ? texts[i] : "", "1", 0,
                       "CM");
    pdf.Ln(kStatementLineHeight);
}

StatementFile StatementPdf::Save(const std::string& file_name) {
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
    return {file_name, http.baseuri + "/files/" + folder + "/" + file_name};
}

std::vector<StatementBill> StatementBillsFromRows(const common::dbutil::Rows& rows) {
    std::vector<StatementBill> bills;
    bills.reserve(rows.size());
    const bool salesman = rows.FindColumn("salesman") >= 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto row = rows[i];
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

std::vector<PdfCell> StatementBillColumns(const StatementParty& party) {
    std::vector<PdfCell> columns = {{"序号", 12}, {"单据类型", 24}, {"单据日期", 26}, {"单据编号", 26}};
    if (party.salesman_column) columns.push_back({"经办人", 22});
    columns.insert(
        columns.end(),
        {{"数量", 18}, {"增加金额", 24}, {"累计欠款", 24}, {"备注", 0}, {"操作人", 22}, {"操作时间", 32}});
    double used = 0;
    for (const PdfCell& c : columns)
        used += c.Width;
    for (PdfCell& c : columns)
        if (c.Text == "备注") c.Width = kStatementWidth - used;
    return columns;
}

void WriteStatementBillTable(StatementPdf& pdf, const StatementParty& party, double opening,
                             std::span<const StatementBill> bills) {
    const std::vector<PdfCell> columns = StatementBillColumns(party);
    pdf.Caption("业务单据");
    pdf.Columns(columns);
    StatementMoneySum debt;
    debt.Add(opening);
    StatementMoneySum amounts;
    int64_t quantities = 0;
    int64_t n = 0;
    for (const StatementBill& bill : bills) {
        debt.Add(bill.amount);
        amounts.Add(bill.amount);
        quantities += bill.quantity;
        std::vector<std::string> texts = {std::to_string(++n), bill.kind, bill.date, bill.number};
        if (party.salesman_column) texts.push_back(bill.salesman);
        texts.insert(texts.end(), {bill.quantity == 0 ? std::string() : std::to_string(bill.quantity),
                                   StatementMoneyText(bill.amount), debt.Text(), bill.remark,
                                   bill.operator_name, bill.entered});
        pdf.Row(texts, columns);
    }
    std::vector<std::string> totals(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].Text == "序号") totals[i] = "合计";
        if (columns[i].Text == "数量") totals[i] = std::to_string(quantities);
        if (columns[i].Text == "增加金额") totals[i] = amounts.Text();
    }
    pdf.Totals(totals, columns);
}

}  // namespace services
