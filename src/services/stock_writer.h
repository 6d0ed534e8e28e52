#pragma once

// Stock movement rows (Stock/StockDetail for warehouses, CStock/CStockDetail for shops) and the
// accounting rows (Accounting/AccountingList) an audit writes for a bill.

#include <string>
#include <string_view>

namespace common::dbutil {
class Session;
}

namespace services {

struct BillKind;

/// WriteGoodsStockByBill: one movement row per goods row of the bill and one size row per detail
/// row, numbered with new stock codes in goods-row key order; every quantity negated with `negate`.
/// Runs in a transaction of its own (a savepoint inside the caller's): all rows or none. The
/// serials are taken under a lock held to the end of the caller's transaction, so two writers
/// never hand out one code. Table and column names must be plain names. Throws DbError or Error.
void WriteGoodsStockByBill(common::dbutil::Session& db, bool shop, bool negate, std::string_view bill_id,
                           std::string_view header_table, std::string_view goods_table,
                           std::string_view detail_table, std::string_view bill_id_column,
                           std::string_view goods_key_column, std::string_view place_column, int size_count);

/// Which stock an audit moves: the place's, the counter shop's (BillKind), or both.
enum class StockSides { kPlace, kCounter, kPlaceAndCounter };

/// The kind's stock movement for an audit (`unaudit` false) or its reversal (true), in the
/// direction the kind's entry gives; the counter shop's stock (kCounter, kPlaceAndCounter) moves
/// the other way. Nothing for a kind that moves no stock.
void WriteBillStock(common::dbutil::Session& db, const BillKind& kind, std::string_view bill_id,
                    int size_count, bool unaudit, StockSides sides = StockSides::kPlace);

/// "未实现%s": a module the third-generation accounting does not know.
inline constexpr std::string_view kAccountingNotImplemented = "未实现%s";

/// WriteAccountingData: rebuilds the bill's accounting rows as the ERP generation needs: the
/// application procedure of the module on the third generation with Accounting.AccountingID
/// (Mq31), nothing on "635" and "820", else the old rows deleted and pn_WriteAccountingData run.
/// Throws DbError, or Error "未实现<module>" for a module Mq31 lacks.
void WriteAccountingData(common::dbutil::Session& db, std::string_view module, std::string_view bill_id);

/// Removes the accounting rows that WriteAccountingData wrote for bill `bill_id` of `module` (on
/// the generations that keep them): a deleted bill leaves none behind, and a later bill that takes
/// its number starts from none. Throws DbError.
void DeleteAccountingData(common::dbutil::Session& db, std::string_view module, std::string_view bill_id);

/// WriteAccountingDataMq31: the Mq31 branch: <schema>.p_update_accounting_delivery, _pureceipt or
/// _sorting for module Delivery, Pureceipt or Sorting.
void WriteAccountingDataMq31(common::dbutil::Session& db, std::string_view module, std::string_view bill_id);

/// GetWarehouseHStockSaveDate: the newest HStock closing of the warehouse as yyyy-mm-dd; empty
/// when there is none. Throws DbError.
std::string GetWarehouseHStockSaveDate(common::dbutil::Session& db, std::string_view warehouse_no);

}  // namespace services
