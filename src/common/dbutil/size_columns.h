#pragma once

// The ERP keeps a bill line's quantities by size in numbered columns S1..Sn: column k holds the
// k-th size of the goods' size class, as DictSize.FieldName says. These helpers count the
// columns, spell column lists out for the bill, stock and report queries, and turn one bill's
// size columns into a table of goods x colour x size rows. They also hold the few small ERP
// look-ups the bill services share.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace common::dbutil {

class Session;

/// GetSizeCount: the largest number of sizes of one size class in DictSize, at most
/// SizeColumnLimit; 0 when DictSize is empty. Throws DbError.
int GetSizeCount(Session& db);

/// The ERP's size-detail tables that the server writes bill and stock lines into.
std::span<const std::string_view> SizeDetailTables();
/// The most sizes a class may have: the fewest size columns S1..Sn among SizeDetailTables, as the
/// catalogue gives them (read once, with the column widths); nullopt while that is not read
/// (the checks off) or names none of the tables. Throws DbError.
std::optional<int> SizeColumnLimit(Session& db);

/// "CAST(0 AS INT) S1,…,CAST(0 AS INT) Sn"; empty for n < 1.
std::string GetSizeFieldsCast0JoinText(int n);
/// prefix+"Sk", wrapped as "sum(…)" with `sum`, followed by " as "+alias_prefix+"Sk" with
/// `alias`, joined by ","; empty for n < 1. Prefixes are written unchanged ("c.", "-c.").
std::string GetSizeFieldsJoinText(int n, std::string_view prefix, bool sum, bool alias,
                                  std::string_view alias_prefix);
/// prefix+"S1"+sep+…+prefix+"Sn" ("+" when `separator` is empty); empty for n < 1.
std::string GetSizeFieldsAddText(int n, std::string_view prefix, std::string_view separator);
/// "ISNULL(prefix+Sk,0)" joined by the separator ("+" when empty); empty for n < 1.
std::string GetSizeFieldsAddTextWithIsNull(int n, std::string_view prefix, std::string_view separator);

/// Runs the ERP's p_GetColDataFromSize from the row table `rows` (a "##" work table with S1..Sn)
/// into the new table `cols`. The procedure reads a size column for every size DictSize names;
/// a class made longer than the bill tables outside the server names columns the row table
/// lacks, which are added first as zeros. Throws DbError.
void ExecColDataFromSize(Session& db, std::string_view rows, std::string_view cols);

/// The column name "S<k>".
std::string SizeField(int k);
/// k of a column name "S<k>" (any case), or 0 when `name` is no size column.
int SizeFieldIndex(std::string_view name);

/// GetGoodsSizeClass: the goods' size class, trimmed; empty when the goods does not exist.
std::string GetGoodsSizeClass(Session& db, std::string_view goods_no);

/// IsAudited: whether the bill `id` of `table` (keyed by `key_column`) is posted; false for a
/// missing bill. Table and column must be plain names (Error otherwise, before any SQL).
bool IsAudited(Session& db, std::string_view table, std::string_view key_column, std::string_view id);

/// GetBalancePriceDigit: options row BalancePriceDigit read as a whole number ("2", "2.00");
/// 0 for any other text and for a missing row. Throws only DbError.
int GetBalancePriceDigit(Session& db);

/// GetChannelOption: channeloptions.data of (type, channel, name); empty for a missing row.
std::string GetChannelOption(Session& db, std::string_view option_type, std::string_view channel_id,
                             std::string_view name);
/// The channel option is on: its text reads as the whole number 1 ("1", "1.0").
bool IsChannelOptionOn(Session& db, std::string_view option_type, std::string_view channel_id,
                       std::string_view name);

// Channel options the bill services read.
inline constexpr std::string_view kOptionWareOutPostBuildShopReceive = "Cust_WareOutPostBuildShopReceive";
inline constexpr std::string_view kOptionSortingAutoBuildPostedWareOut = "Ware_SortingAutoBuildPostedwareOut";
inline constexpr std::string_view kOptionPuReceiptCopyToDealeReturn = "Cust_PuReceiptCopyToDealeReturn";

inline constexpr std::string_view kNoSizeClass = "没有尺码组";

/// WriteBillQtyDataToTmpDetail: a new global temporary table ("##" + 32 hex digits) with one
/// row (goods_id, color_id, size_id, size_field) per goods x colour x size of the bill `bill_id`,
/// read from its goods table and size-detail table joined on `join_column`. `size_count` 0 means
/// GetSizeCount; when that is 0 too, Error "没有尺码组". The table belongs to the caller (use it in
/// the same transaction, drop it when done). Table and column names must be plain names.
/// Throws DbError, or Error for a name that is not plain.
std::string WriteBillQtyDataToTmpDetail(Session& db, std::string_view bill_id, std::string_view goods_table,
                                        std::string_view detail_table, std::string_view key_column,
                                        std::string_view join_column, int size_count);

}  // namespace common::dbutil
