#pragma once

// The account statement files of customers and suppliers: one writer for both parties. A
// statement is a landscape A4 document (services/pdf_table.h) with a title line, a party line, a
// balance block and then its tables, written under a folder of its own in `files`:
//
//   services::StatementPdf pdf(" 制单人:" + user_name);          // throws without the font
//   pdf.Header({.title = "ABC客户对账单", .party_line = "客户:C1 一号", ...});
//   services::WriteStatementBillTable(pdf, services::kCustomerStatement, opening, bills);
//   const auto where = pdf.Save("C1_ABC客户对账单20240101至20240131.pdf");
//
// The detail forms put a goods table (bill lines by size, or goods across the sizes) and the
// payment table in place of the bill table:
//
//   services::WriteStatementLineTable(pdf, db, goods);   // or WriteStatementSizeAcrossTable
//   services::WriteStatementPayTable(pdf, services::kCustomerStatement, goods.channel, payments);

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/pdf_table.h"

namespace common::dbutil {
class Rows;
class Session;
}  // namespace common::dbutil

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
    std::string_view goods_caption;  // the caption of the detail forms' goods table
    std::string_view pay_person;     // the payment table's column of the person ("经办人", "操作人")
};
inline constexpr StatementParty kCustomerStatement{"客户", true, "销售明细", "经办人"};
inline constexpr StatementParty kSupplierStatement{"供应商", false, "单据明细", "操作人"};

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

/// One kind of goods bill that the detail forms list: the bill, its goods lines and their size
/// lines. The names are fixed texts of the caller, never request input.
struct StatementGoodsSource {
    std::string_view kind;          // "销售出货"
    std::string_view bill_table;    // "Delivery" (alias a)
    std::string_view goods_table;   // "DeliveryGoods", joined on bill_key
    std::string_view detail_table;  // "DeliveryDetail", joined on goods_key
    std::string_view bill_key;      // "DeliveryID"
    std::string_view goods_key;     // "DeliveryGoodsID"
    std::string_view date_column;   // "Delivery_Date"
    std::string_view price_column;  // "UnitPrice" of the goods line
    std::string_view condition;     // more terms over the bill a ("a.[Type] = 1"), or empty
    bool negate = false;            // a return: its sizes count against the party
    std::string_view happen_type;   // the [type] of such bills in the party's account table
};

/// The goods bills of one party's detail statement.
struct StatementGoods {
    const StatementParty* party = &kCustomerStatement;
    std::vector<StatementGoodsSource> sources;
    std::string_view party_column;  // "Customer_ID", "Supply_No" of the bill
    std::string party_id;
    std::string begin_date;
    std::string end_date;
    // The column 渠道 after 单据编号 in the bill-line and payment tables: the abbreviation of the
    // bill's customer (party_column joined to Customer).
    bool channel = false;
    // When set, runs first in the table's transaction and fills the new work table it is given
    // with the party's account (BillID, [type]): the bills are then those it lists under each
    // source's happen_type, not the audited bills of the party and the period.
    std::function<void(common::dbutil::Session& tx, const std::string& table)> happen;
};

/// The bill-line table of a detail statement: the party's goods caption, the column header, one
/// row per bill x goods x colour x size (through p_GetColDataFromSize) with amount = price x
/// quantity, and the totals row. Reads in one transaction of its own. Throws DbError.
void WriteStatementLineTable(StatementPdf& pdf, common::dbutil::Session& db, const StatementGoods& goods);

/// The size-across table of a detail statement: one row per goods x colour x price (sales and
/// returns netted), one column per size position of the goods' size classes under a header that
/// stacks the sizes of each class, and the totals row. Reads in one transaction of its own.
/// Throws DbError.
void WriteStatementSizeAcrossTable(StatementPdf& pdf, common::dbutil::Session& db,
                                   const StatementGoods& goods);

/// The columns of the size-across table for `sizes` (the first size class's sizes, padded with
/// empty titles to the most sizes of any class): the size columns share the room the others
/// leave, each 6 to 16 wide, and the six flexible columns take or give what remains.
std::vector<PdfCell> StatementSizeAcrossColumns(const std::vector<std::string>& sizes);

/// The payment table of a detail statement: caption "付款明细", one row per money row of `rows`
/// (columns kind, bill_date, bill_no, abbrev with `channel`, amount, pay_way, person, remark) and
/// the totals row with the exact sum of the amounts.
void WriteStatementPayTable(StatementPdf& pdf, const StatementParty& party, bool channel,
                            const common::dbutil::Rows& rows);

}  // namespace services
