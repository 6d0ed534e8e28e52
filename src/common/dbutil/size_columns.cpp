/*
 * Spells lists of the numbered size columns for SQL texts, finds how many of them a statement may
 * name, and turns one bill's size columns into rows by way of work tables. GetSizeCount supplies
 * n, held down by SizeColumnLimit, and the list builders share JoinSizeItems.
 * WriteBillQtyDataToTmpDetail ties the parts together: it selects the bill's lines into one work
 * table, lets ExecColDataFromSize fill a second from it, and joins that with DictSize into a
 * third, whose name it returns. Table and column names handed in are checked before they are
 * spliced into SQL text, while values are bound to ? marks.
 */
#include "common/dbutil/size_columns.h"

#include <algorithm>

#include "common/dbutil/column_widths.h"
#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"

namespace common::dbutil {
namespace {

// A ? mark can stand for a value but not for a table or column name, so such names are joined into
// the statement text and must pass here first.
void RequirePlainName(std::string_view name) {
    if (!IsSafeObjectName(name)) throw zucommon::util::Error("无效的名称: " + std::string(name));
}

// Builds item(k) for k = 1..n joined by `sep`.
template <class F>
std::string JoinSizeItems(int n, std::string_view sep, F item) {
    std::string out;
    for (int k = 1; k <= n; ++k) {
        // The separator goes in front of each item but the first, so none trails; with n below 1
        // the loop never runs and the text stays empty.
        if (k > 1) out += sep;
        item(out, k);
    }
    return out;
}

// A missing value and text that is no number both count as 0, so a caller that compares with 1
// reads either as not set.
int64_t WholeOrZero(const std::optional<std::string>& text) {
    if (!text) return 0;
    return zucommon::util::ParseIntText(*text).value_or(0);
}

}  // namespace

std::span<const std::string_view> SizeDetailTables() {
    // Static storage keeps the array alive after the return; the span only points at it.
    static constexpr std::string_view kTables[] = {
        "DeliveryDetail", "SortingDetail",  "PuReceiptDetail",    "PuReceiptSSDetail", "RenoticeDetail",
        "OrderDetail",    "PuReturnDetail", "PurchaseDetail",     "ApplyoutDetail",    "PdStockDetail",
        "BalanceDetail",  "ShopTinDetail",  "ShopTinSSDetail",    "ShopToutDetail",    "DealeReturnDetail",
        "CheckDetail",    "CheckLDetail",   "ShopApplyoutDetail", "StockDetail",       "CStockDetail"};
    return kTables;
}

std::optional<int> SizeColumnLimit(Session& db) {
    std::optional<int> limit;
    // Keeps the smallest count, because one n has to fit all these tables: counts of 30, 24 and 30
    // give 24. A table without a known count is passed over and does not lower the limit.
    for (std::string_view table : SizeDetailTables())
        if (const auto n = SizeColumnCount(db, table); n && (!limit || *n < *limit)) limit = n;
    return limit;
}

int GetSizeCount(Session& db) {
    const auto n = db.QueryScalar(
        "select max(SizeCount) count from (select Size_Class,count(*) as SizeCount from DictSize group by "
        "Size_Class) a");
    // max over an empty DictSize yields NULL, which ends here as 0.
    if (!n) return 0;
    const auto v = ParseInt(*n);
    if (!v) throw zucommon::util::Error("无法读取尺码数: " + *n);
    // A class with more sizes than the line tables hold columns for (written outside the server)
    // must not make every bill statement name a column that does not exist.
    const auto limit = SizeColumnLimit(db);
    // With a limit of 30, a longest class of 32 gives 30 and one of 12 gives 12; without a limit
    // the count stands as read.
    return static_cast<int>(limit && *v > *limit ? *limit : *v);
}

void ExecColDataFromSize(Session& db, std::string_view rows, std::string_view cols) {
    constexpr std::string_view kExec = "exec p_GetColDataFromSize @RowTable = ? , @ColTable = ?";
    const auto limit = SizeColumnLimit(db);
    // With no limit known there is nothing to compare the classes with, so the procedure runs
    // directly.
    if (!limit) {
        db.Exec(kExec, rows, cols);
        return;
    }
    // One round trip as long as no class is longer than the bill tables: the batch only answers
    // when one is.
    const auto longest = db.QueryScalar(
        "declare @n int select @n = max(cnt) from (select count(*) cnt from DictSize group by Size_Class) s "
        "if isnull(@n, 0) > ? select @n n else exec p_GetColDataFromSize @RowTable = ?, @ColTable = ?",
        *limit, rows, cols);
    // No answer means the else branch has already run the procedure; going on would run it a
    // second time.
    if (!longest) return;
    // Up to here the name was only bound as a parameter; from here on it becomes part of the
    // statement text.
    RequirePlainName(rows);
    // top 0 fetches the column names without reading a row.
    const Rows head = db.Query("select top 0 * from " + std::string(rows));
    const int n = static_cast<int>(ParseInt(*longest).value_or(0));
    for (int k = 1; k <= n; ++k) {
        const std::string field = SizeField(k);
        const auto& columns = head.columns();
        // Only absent columns are added: a row table with S1..S30 and a longest class of 32 gains
        // S31 and S32.
        if (std::any_of(columns.begin(), columns.end(),
                        [&](const Column& c) { return EqualsIgnoreCase(c.name, field); }))
            continue;
        // not null with a default makes SQL Server fill the rows already in the table with 0.
        db.Exec("alter table " + std::string(rows) + " add " + field + " int not null default 0");
    }
    db.Exec(kExec, rows, cols);
}

std::string SizeField(int k) {
    return "S" + std::to_string(k);
}

int SizeFieldIndex(std::string_view name) {
    // At most three digits are let through, so k stays below 1000 and cannot overflow.
    if (name.size() < 2 || name.size() > 4 || (name[0] != 'S' && name[0] != 's')) return 0;
    int k = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return 0;
        k = k * 10 + (c - '0');
    }
    // A leading zero is refused, so "S0" and "S01" give 0 and each index has one spelling, the one
    // SizeField writes; "S12" gives 12.
    return name[1] == '0' ? 0 : k;
}

std::string GetSizeFieldsCast0JoinText(int n) {
    return JoinSizeItems(n, ",",
                         [](std::string& out, int k) { out += "CAST(0 AS INT) S" + std::to_string(k); });
}

// With n = 2, prefix "c.", sum and alias on and alias prefix "q", the text is "sum(c.S1) as
// qS1,sum(c.S2) as qS2".
std::string GetSizeFieldsJoinText(int n, std::string_view prefix, bool sum, bool alias,
                                  std::string_view alias_prefix) {
    return JoinSizeItems(n, ",", [&](std::string& out, int k) {
        const std::string field = SizeField(k);
        if (sum) out += "sum(";
        out.append(prefix).append(field);
        if (sum) out += ")";
        if (alias) out.append(" as ").append(alias_prefix).append(field);
    });
}

std::string GetSizeFieldsAddText(int n, std::string_view prefix, std::string_view separator) {
    const std::string_view sep = separator.empty() ? std::string_view("+") : separator;
    return JoinSizeItems(n, sep, [&](std::string& out, int k) { out.append(prefix).append(SizeField(k)); });
}

// In SQL a single NULL operand makes a whole sum NULL, hence the wrapping of each column:
// "ISNULL(a.S1,0)+ISNULL(a.S2,0)".
std::string GetSizeFieldsAddTextWithIsNull(int n, std::string_view prefix, std::string_view separator) {
    const std::string_view sep = separator.empty() ? std::string_view("+") : separator;
    return JoinSizeItems(n, sep, [&](std::string& out, int k) {
        out.append("ISNULL(").append(prefix).append(SizeField(k)).append(",0)");
    });
}

std::string GetGoodsSizeClass(Session& db, std::string_view goods_no) {
    return db.QueryScalar("select rtrim(size_class) text1 from Goods where Goods_No=?", goods_no)
        .value_or("");
}

bool IsAudited(Session& db, std::string_view table, std::string_view key_column, std::string_view id) {
    RequirePlainName(table);
    RequirePlainName(key_column);
    const auto v = db.QueryScalar("select cast(isnull(posted,0) as int) int1 from [" + std::string(table) +
                                      "] where " + std::string(key_column) + " = ?",
                                  id);
    // A NULL in posted is turned into 0 by the query and a missing bill becomes 0 here; only
    // exactly 1 counts as posted.
    return WholeOrZero(v) == 1;
}

int GetBalancePriceDigit(Session& db) {
    const auto v = db.QueryScalar("select data as text1 from options where name = 'BalancePriceDigit'");
    return static_cast<int>(WholeOrZero(v));
}

std::string GetChannelOption(Session& db, std::string_view option_type, std::string_view channel_id,
                             std::string_view name) {
    return db
        .QueryScalar(
            "select data as text1 from channeloptions where OptionType = ? and ChannelID = ? and Name = ?",
            option_type, channel_id, name)
        .value_or("");
}

bool IsChannelOptionOn(Session& db, std::string_view option_type, std::string_view channel_id,
                       std::string_view name) {
    return WholeOrZero(GetChannelOption(db, option_type, channel_id, name)) == 1;
}

std::string WriteBillQtyDataToTmpDetail(Session& db, std::string_view bill_id, std::string_view goods_table,
                                        std::string_view detail_table, std::string_view key_column,
                                        std::string_view join_column, int size_count) {
    for (std::string_view name : {goods_table, detail_table, key_column, join_column})
        RequirePlainName(name);
    const int n = size_count > 0 ? size_count : GetSizeCount(db);
    // With no size columns the select list below would end in a bare comma, so the call stops
    // before any table is made.
    if (n <= 0) throw zucommon::util::Error(std::string(kNoSizeClass));

    const std::string rows = SQLNewTableName("##");
    const std::string join(join_column);
    // The size class comes from Goods, and the inner joins leave out lines whose goods or size
    // details are not found. The ## table outlives this statement, so the procedure can read it by
    // name.
    db.Exec("select g.size_class,b.Goods_No,c.ColorID," + GetSizeFieldsJoinText(n, "c.", false, false, "") +
                " into " + rows + " from " + std::string(goods_table) +
                " b with(nolock) inner join Goods g with(nolock) on b.Goods_No=g.Goods_No " + " inner join " +
                std::string(detail_table) + " c with(nolock) on b." + join + "=c." + join + " where b." +
                std::string(key_column) + "=?",
            bill_id);

    const std::string cols = SQLNewTableName("##");
    ExecColDataFromSize(db, rows, cols);
    // Serves the join on size_class below.
    db.Exec("create index idx_" + cols + "_size_class on " + cols + "(size_class)");

    const std::string out = SQLNewTableName("##");
    // DictSize translates each size of a class back into the column that holds it, so a caller can
    // find the quantity by size_field.
    db.Exec(
        "select rtrim(a.goods_no) goods_id,rtrim(a.colorid) color_id,rtrim(a.size) size_id,s.FieldName "
        "size_field into " +
        out + " from " + cols + " a inner join DictSize s on a.size_class=s.size_class and a.size=s.size");
    // Both work tables are dropped only now, since the last select still read from cols, which was
    // itself filled from rows.
    DropWorkTableQuietly(db, rows);
    DropWorkTableQuietly(db, cols);
    // Lookups by goods_id find the colour and size in the index itself.
    db.Exec("create index idx_" + out + " on " + out + "(goods_id) include(color_id,size_id)");
    return out;
}

}  // namespace common::dbutil
