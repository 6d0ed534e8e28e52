/*
 * Turns the goods rows of a saved bill into single JSON lines and appends them to a log file named
 * by the local day. The two bill writers read their rows through the caller's session and hand
 * them to AppendBillSaveLog, which adds time, bill and customer, then to AppendJsonLogLine, which
 * does the file work. The last-price writer builds its own line and joins at that last step. Names
 * from a spec are checked before they enter SQL text, while bill numbers are bound. The folder is
 * looked up again at each append, so a changed override takes effect at once.
 */
#include "services/bill_save_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "services/last_price.h"
#include "services/local_time.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/logger.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;

// Table and column names cannot be bound as parameters, so those of a spec pass through here. A
// refused name throws before the statement that would hold it is sent.
std::string CheckedName(std::string_view name) {
    if (!dbutil::IsSafeObjectName(name)) throw Error("无效的名称: " + std::string(name));
    return std::string(name);
}

// The alias brings its own dot, or is empty for a select from one table. Alias "g." with UnitPrice
// and Quantity gives "rtrim(g.Goods_No) goods_no,g.UnitPrice,g.Quantity"; an empty list leaves the
// goods number alone.
std::string GoodsColumns(const std::vector<std::string_view>& columns, std::string_view alias) {
    std::string out = "rtrim(" + std::string(alias) + "Goods_No) goods_no";
    for (std::string_view c : columns)
        out += "," + std::string(alias) + CheckedName(c);
    return out;
}

// Returned by reference so that the setter writes the same object the folder look-up reads. There
// is no lock around it: set it while no other thread is logging.
std::optional<std::string>& FolderOverride() {
    static std::optional<std::string> folder;
    return folder;
}

}  // namespace

std::string BillSaveLogFolder() {
    if (FolderOverride()) return *FolderOverride();
    return zucommon::util::GetCurrentDirectory() + "/logs";
}

void SetBillSaveLogFolderForTest(std::optional<std::string> folder) {
    FolderOverride() = std::move(folder);
}

std::string BillSaveLogPath(std::string_view stem) {
    return BillSaveLogFolder() + "/" + std::string(stem) + "_" + LocalDateText(std::chrono::system_clock::now()) + ".log";
}

void AppendBillSaveLog(std::string_view stem, std::string_view bill_id, std::string_view customer_id,
                       const zucommon::util::JsonArray& rows) {
    zucommon::util::JsonObject line;
    // Taken before the file name is worked out, so a line stamped just before local midnight can
    // land in the next day's file.
    line["time"] = LocalRfc3339Text(std::chrono::system_clock::now());
    line["id"] = bill_id;
    line["customer_id"] = customer_id;
    line["datas"] = rows;
    AppendJsonLogLine(stem, line);
}

void AppendJsonLogLine(std::string_view stem, const zucommon::util::JsonObject& line) {
    std::string text = zucommon::util::ToJson(line) + "\r\n";
    // O_CREAT below makes the file but not its parent folder, so the folder has to exist first.
    zucommon::util::MkdirAll(BillSaveLogFolder());
    const std::string path = BillSaveLogPath(stem);
    // O_APPEND moves to the current end of the file as part of each write, so writers with
    // separate descriptors do not overwrite one another. The mode applies when the file is
    // created; an existing file keeps its own.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) throw Error(zucommon::util::OsErrorText("open", path, errno));
    // One write per line so that concurrent saves do not interleave inside a line.
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
    ::close(fd);
}

void WriteLastOutboundPriceLog(std::string_view customer_id, std::string_view goods_id, std::string_view user_id,
                               const LastOutboundPrice& last) {
    // The configuration read is inside the try as well: a failure to log a price look-up must not
    // fail the look-up's caller.
    try {
        const auto& custom = common::config::ReadConfig().custom;
        if (!custom.lastoutboundprice_log_goods) return;
        zucommon::util::JsonObject line;
        line["time"] = LocalRfc3339Text(std::chrono::system_clock::now());
        line["goods_id"] = goods_id;
        line["customer_id"] = customer_id;
        line["outbound_date"] = last.bill_date;
        line["outbound_id"] = last.bill_id;
        line["outbound_price"] = last.price;
        line["userid"] = user_id;
        line["accountCustomerID"] = last.account_customer_id;
        line["useSameParentCustomerLastOutPrice"] = custom.use_same_parent_customer_last_out_price;
        line["lastOutCustomerID"] = last.customer_id;
        // Readers of the goods log expect its keys in byte order.
        zucommon::util::SortKeys(line);
        AppendJsonLogLine("goods", line);
    } catch (const std::exception& e) {
        zucommon::util::MainLog().Error(std::string("last outbound price log: ") + e.what());
    }
}

void WriteBillDetailLog(dbutil::Session& db, const BillSaveLogSpec& spec, std::string_view bill_id,
                        std::string_view customer_id) {
    // For the spec in the header this reads "select rtrim(Goods_No)
    // goods_no,UnitPrice,BalancePrice,Quantity from DeliveryGoods where DeliveryID = ?". Errors
    // here and in the append go on to the caller, unlike those of WriteLastOutboundPriceLog.
    const auto rows = db.Query("select " + GoodsColumns(spec.detail_columns, "") + " from " +
                                   CheckedName(spec.goods_table) + " where " + CheckedName(spec.bill_id_column) + " = ?",
                               bill_id);
    // Called whatever the query found, so a bill without goods rows still leaves a line.
    AppendBillSaveLog(spec.stem, bill_id, customer_id, dbutil::BaseSQLRows2JsonArray(rows));
}

void WriteBillPriceLog(dbutil::Session& db, const BillSaveLogSpec& spec, std::string_view bill_id,
                       std::string_view customer_id) {
    // Both names are used in two statements; checking them first means a bad one fails before a
    // work table exists.
    const std::string goods_table = CheckedName(spec.goods_table), key = CheckedName(spec.bill_id_column);
    // The goods set goes to the last-price look-up as a work table, never as SQL text.
    const std::string goods = dbutil::SQLNewTableName("##");
    // With distinct, a goods number on three lines of the bill is looked up once.
    db.Exec("select distinct Goods_No into " + goods + " from " + goods_table + " where " + key + " = ?", bill_id);
    // The result names a second work table, which may hold several rows per goods. The query below
    // folds them with max: prices 10 and 12 for one goods give 12, and the bill's row appears once
    // instead of twice. The flag goes through int because max does not accept a bit. The left join
    // keeps goods without an earlier price.
    const std::string last = MorvayLastOutboundPriceTable(db, customer_id, goods);
    // The latest bill may hold the goods on several lines: one last price per goods.
    const auto rows = db.Query(
        "select " + GoodsColumns(spec.price_columns, "g.") +
            ",p.bill_date,p.bill_id,p.customer_id,p.outbound_price,p.accountCustomerID,"
            "p.useSameParentCustomerLastOutPrice from " +
            goods_table +
            " g left join (select goods_id,max(bill_date) bill_date,max(bill_id) bill_id,max(customer_id) "
            "customer_id,max(price) outbound_price,max(accountCustomerID) accountCustomerID,"
            "cast(max(cast(useSameParentCustomerLastOutPrice as int)) as bit) useSameParentCustomerLastOutPrice "
            "from " +
            last + " group by goods_id) p on p.goods_id=rtrim(g.Goods_No) where g." + key + " = ?",
        bill_id);
    // Dropped before the file is touched, so a log that cannot be opened does not leave the work
    // tables behind.
    for (const std::string& table : {last, goods})
        dbutil::DropWorkTableQuietly(db, table);
    AppendBillSaveLog(std::string(spec.stem) + "_oprice", bill_id, customer_id, dbutil::BaseSQLRows2JsonArray(rows));
}

}  // namespace services
