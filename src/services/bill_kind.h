#pragma once

// The ERP goods-bill families as data. Each entry names the ERP tables and columns of one bill
// kind: the header, goods-row and size-detail tables, the key columns, the number letter, the
// header `Type` the kind is stored with, where its stock moves and which accounting module its
// audit rewrites. The save, delete, posting and guard services read nothing else, so a new bill
// kind is one more entry in kBillKinds (bill_kind.cpp) plus its endpoint code.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace common::dbutil {
class Session;
}

namespace services {

/// A goods table, its size-detail table and the key column they share.
struct LineTables {
    std::string_view goods_table{};       // "DeliveryGoods"
    std::string_view detail_table{};      // "DeliveryDetail"
    std::string_view goods_key_column{};  // "DeliveryGoodsID": goods-row key, also in the detail table
    bool empty() const { return goods_table.empty(); }
};

/// Which way an audit moves the goods of a bill.
enum class StockMove {
    kNone,  // the bill moves no stock (orders, notices, distribution)
    kOut,   // goods leave the place: audit writes negated rows, un-audit positive ones
    kIn,    // goods enter the place: audit writes positive rows, un-audit negated ones
};

struct BillKind {
    std::string_view name{};            // "sale_outbound": how services and tests name the kind
    std::string_view title{};           // "出货单": the kind in messages
    std::string_view header_table{};    // "Delivery"
    std::string_view bill_id_column{};  // "DeliveryID": header key, also the bill column of the goods table
    std::string_view letter{};   // "D": number letter of GetNewBillID; empty: the kind numbers no bills here
    std::array<int, 2> types{};  // header `Type` values of the kind; all 0: the kind does not use Type
    std::string_view date_column{};  // "Delivery_Date": the bill day
    // BillPrint.BillType under which the kind's prints are counted: the print counter writes it
    // and the kind's list reads it, so both go through this one entry. Empty: no print counter.
    std::string_view print_type{};
    std::string_view log_module{};  // SysLog.ModuleName of the kind's saves, audits and prints

    LineTables lines{};  // goods and size rows
    LineTables
        staging{};  // tables written beside `lines` on ERP generations other than "635"; read there instead

    // Goods-row columns that receive the line values; empty: not written.
    std::string_view price_column{};          // `price`
    std::string_view delivery_date_column{};  // `delivery_date`
    std::string_view unit_price_column{};     // `unit_price`
    std::string_view discount_column{};       // `discount`
    std::string_view salesman_column{};       // `salesman_id`
    std::string_view explain_column{};        // `remark`; empty means "Explain"

    StockMove stock = StockMove::kNone;
    bool shop_stock = false;          // CStock (shops) instead of Stock (warehouses)
    std::string_view place_column{};  // header column of the warehouse or shop whose stock moves

    std::string_view accounting_module{};  // "Delivery", "Sorting", "Pureceipt"; empty: none

    // Header columns whose closings guard the bill; empty: not guarded by that closing.
    std::string_view warehouse_column{};  // warehouse stock closing (HStock)
    std::string_view shop_column{};       // shop stock closing (HCStock)
    bool stock_closing_on_audit = false;  // the stock closing guards the audit only, with the audit text
    std::string_view customer_column{};   // receivable closing (HReceivable)
    std::string_view supplier_column{};   // payable closing (HPayable)
    bool audit_checks_closings = false;   // the audit meets the closings again (and a save that audits)
};

/// Every kind the server knows.
std::span<const BillKind> BillKinds();

/// The kind of that name; Error "未知的单据类型: <name>" for any other name.
const BillKind& GetBillKind(std::string_view name);

/// The goods and size tables a save writes first and stock, accounting and reads use: the
/// staging tables when the kind has them and the ERP generation is not "635", else `lines`.
const LineTables& PrimaryLines(const BillKind& kind);

/// " and <alias>[Type] in (…)" selecting the kind's rows (alias "a." or empty); empty when the
/// kind does not use Type. Fixed text built from the table entry, never from a request.
std::string KindCondition(const BillKind& kind, std::string_view alias = {});

/// Whether the header table holds bill `id` of this kind (key and Type). Throws DbError.
bool BillExists(common::dbutil::Session& db, const BillKind& kind, std::string_view id);

/// The bill's day, read from its header as yyyy-mm-dd; empty when the bill does not exist.
std::string BillDate(common::dbutil::Session& db, const BillKind& kind, std::string_view id);

/// GetNewBillID with the kind's letter, header table and key column. Run inside the save's
/// transaction. Error when the kind has no letter.
std::string NewBillNumber(common::dbutil::Session& db, const BillKind& kind);

}  // namespace services
