#pragma once

// The account statement files of customers and suppliers: one writer for both parties. A
// statement is a landscape A4 document (services/pdf_table.h) with a title line, a party line, a
// balance block and then its tables, written under a folder of its own in `files`:
//
//   services::StatementPdf pdf(" 制单人:" + user_name);          // throws without the font
//   pdf.Header({.title = "ABC客户对账单", .party_line = "客户:C1 一号", ...});
//   services::WriteStatementBillTable(pdf, services::kCustomerStatement, opening, bills);
//   const auto where = pdf.Save("C1_ABC客户对账单20240101至20240131.pdf");

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/pdf_table.h"

namespace common::dbutil {
class Rows;
}

namespace services {

/// The layout every statement table shares, in millimetres.
inline constexpr double kStatementWidth = 277;  // A4 landscape less the side margins
inline constexpr double kStatementPageBreak = 190;
inline constexpr double kStatementInset = 0.5;
inline constexpr double kStatementLineHeight = 6;

/// The folder whose `fonts` and `files` the statements use: the program's folder.
std::string StatementFolder();
/// For tests: another folder in place of the program's (nullopt: back to the program's).
void SetStatementFolderForTest(std::optional<std::string> folder);

/// Removes the statement folders (32 hexadecimal digits) under the statement folder's `files`
/// that were last changed at least `max_age` ago; other entries stay. Errors are left for the
/// next pass.
void ClearOldStatementFiles(std::chrono::seconds max_age = std::chrono::hours(24));

/// A money figure as the statement prints it: the shortest decimal text of the double, plain.
std::string StatementMoneyText(double value);

/// An exact decimal sum of money figures, each taken at its shortest decimal text (0.1 + 0.2 is
/// 0.3), printed as StatementMoneyText prints.
class StatementMoneySum {
public:
    void Add(double value);
    std::string Text() const;

private:
    std::string sum_ = "0";
};

struct StatementBalance {
    std::string_view label;
    double value = 0;
};

struct StatementHeader {
    std::string title;
    std::string party_line;  // "客户:C1 一号"
    std::string begin_date;
    std::string end_date;
    std::vector<StatementBalance> balances;  // one bordered column each, the last takes the rest
};

/// Where a statement file went: its readable name and its web address.
struct StatementFile {
    std::string file_name;
    std::string http_web_url;
};

/// One statement document being written.
class StatementPdf {
public:
    /// The page frame with `maker` after the footer's creation time. Throws zucommon::util::Error
    /// "缺少PDF字体文件pdffont.ttf" without the font.
    explicit StatementPdf(std::string_view maker);
    ~StatementPdf();

    /// Title line (size 14), party line with the period, and the balance block (size 10).
    void Header(const StatementHeader& header);
    /// A section caption across the page, left-aligned.
    void Caption(std::string_view text);
    /// One column header row: the titles in bordered cells of their widths.
    void Columns(const std::vector<PdfCell>& columns);
    /// One table row, wrapped to its columns; a row that does not fit starts a new page that begins
    /// with `columns`' header row.
    void Row(const std::vector<std::string>& texts, const std::vector<PdfCell>& columns);
    /// A totals row of one-line bordered cells (`texts` as many as `columns`).
    void Totals(const std::vector<std::string>& texts, const std::vector<PdfCell>& columns);

    /// Writes the document as `file_name` into a new folder of random name under the statement
    /// folder's `files`, so that a statement is not found by guessing its readable name. Throws
    /// zucommon::util::Error when the name holds a path separator or the file cannot be written.
    StatementFile Save(const std::string& file_name);

    PdfDocument& Document() { return *made_.pdf; }

private:
    NewPdf made_;
};

/// What one party's statement prints.
struct StatementParty {
    std::string_view party_word;  // "客户", "供应商"
    bool salesman_column = false;
    // The 备注 column takes what the other columns leave of the width.
};
inline constexpr StatementParty kCustomerStatement{"客户", true};
inline constexpr StatementParty kSupplierStatement{"供应商", false};

/// One bill of a summary statement, amount and quantity signed towards the debt.
struct StatementBill {
    std::string kind;
    std::string date;
    std::string number;
    std::string salesman;
    int64_t quantity = 0;
    double amount = 0;
    std::string remark;
    std::string operator_name;
    std::string entered;  // year-month-day hours:minutes
};

/// The bills of `rows`, by the columns kind, bill_date, bill_no, salesman (when the party has
/// one), quantity, amount, remark, operator_name and input_date.
std::vector<StatementBill> StatementBillsFromRows(const common::dbutil::Rows& rows);

/// The columns of `party`'s bill table.
std::vector<PdfCell> StatementBillColumns(const StatementParty& party);

/// The bill table of a summary statement: caption "业务单据", column header, one row per bill
/// with its running debt from `opening`, and the totals row ("合计", quantities, amounts).
void WriteStatementBillTable(StatementPdf& pdf, const StatementParty& party, double opening,
                             std::span<const StatementBill> bills);

}  // namespace services
