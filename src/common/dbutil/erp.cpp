#include "common/dbutil/erp.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "common/dbutil/transaction.h"

namespace common::dbutil {
namespace {

std::atomic<const std::string*> g_version{nullptr};
std::mutex g_version_mu;

std::string ComputeVersion() {
    const auto& custom = config::ReadConfig().custom;
    if (!custom.erp_version.empty()) return custom.erp_version;
    if (custom.version635) return std::string(kErpVersion635);
    return std::string(kErpVersionMq);
}

std::string TrimUpper(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    std::string out(text.substr(b, e - b));
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The number SQL Server gives an error that T-SQL raises with a message text (raiserror).
constexpr int kRaisedErrorNumber = 50000;

int64_t MaxOrZero(const std::optional<std::string>& cell) {
    if (!cell) return 0;
    const auto v = ParseInt(*cell);
    if (!v) throw zucommon::util::Error("无法读取最大编号: " + *cell);
    return *v;
}

// sp_getapplock answers 0 or 1 when it grants the lock, a negative number when it does not:
// -3 when the lock was refused as a deadlock victim (the transaction may be run again), -1 a
// time-out, -2 a cancel. `busy` is the text the client reads.
void RequireGranted(const std::optional<std::string>& r, const std::string& resource, std::string_view busy) {
    const int64_t granted = r ? MaxOrZero(r) : -1;
    if (granted == -3) throw LockDeadlock(std::string(busy), 500, "sp_getapplock deadlock " + resource);
    if (granted < 0) throw zucommon::util::Error(std::string(busy), 500, "sp_getapplock " + resource);
}

// Holds `resource` until the transaction ends. Outside a transaction there is nothing to hold
// the lock to, so none is taken.
void LockUntilCommit(Session& db, const std::string& resource) {
    if (dynamic_cast<Tx*>(&db) == nullptr) return;
    RequireGranted(
        db.QueryScalar("declare @r int; exec @r = sp_getapplock @Resource = ?, @LockMode = 'Exclusive', "
                       "@LockOwner = 'Transaction', @LockTimeout = 30000; select @r r",
                       resource),
        resource, kNumberBusyText);
}

// The order in which several keys are locked: ASCII letters folded, trailing blanks dropped.
std::string KeyOrder(std::string_view key) {
    while (!key.empty() && key.back() == ' ')
        key.remove_suffix(1);
    std::string out(key);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void RequirePlainName(std::string_view name) {
    if (!IsSafeObjectName(name)) throw zucommon::util::Error("无效的名称: " + std::string(name));
}

}  // namespace

const std::string& GetErpVersion() {
    if (const std::string* v = g_version.load(std::memory_order_acquire)) return *v;
    std::lock_guard lock(g_version_mu);
    if (const std::string* v = g_version.load(std::memory_order_acquire)) return *v;
    // Kept for the life of the process: readers hold references to it without a lock.
    const std::string* v = new std::string(ComputeVersion());
    g_version.store(v, std::memory_order_release);
    return *v;
}

void SetErpVersionForTest(std::optional<std::string> version) {
    std::lock_guard lock(g_version_mu);
    // The old text is left alive on purpose: a reference handed out before may still be read.
    g_version.store(version ? new std::string(*version) : nullptr, std::memory_order_release);
}

bool IsVersion635() {
    return GetErpVersion() == kErpVersion635;
}

bool IsVersion820() {
    return GetErpVersion() == kErpVersion820;
}

bool IsVersionMq() {
    return !IsVersion635() && !IsVersion820();
}

bool IsMq31(Session& db) {
    if (!IsVersionMq()) return false;
    return HasColumnOnce(db, "dbo", "Accounting", "AccountingID");
}

std::string GetErpZone(Session& db) {
    const auto zone = db.QueryScalar("select upper(ltrim(rtrim(data))) zone from options where name='zone'");
    return zone ? TrimUpper(*zone) : std::string();
}

std::string GetBillPre(Session& db, std::string_view letter) {
    const std::string zone = GetErpZone(db);
    if (zone.empty()) return std::string(letter) + "000";
    return (std::string(letter) + zone + "0000").substr(0, 4);
}

std::string GetNewBillID(Session& db, std::string_view letter, std::string_view table,
                         std::string_view column, std::string_view customer_id) {
    (void)customer_id;
    if (!IsVersion635()) {
        // Bill numbers are short ASCII: the variable is varchar like the procedure's parameter.
        try {
            auto res = db.Call("pn_GetMaxBillIdByCustomerID",
                               {{"Prefix", Value(letter)},
                                {"TableName", Value(table)},
                                {"FieldName", Value(column)},
                                {"Customer_ID", Value("")},
                                {"MaxBillID", Value(), true, Value::Kind::kText, "varchar(50)"}});
            return res.Output("MaxBillID").value_or(std::string());
        } catch (const DbError& e) {
            // The procedure raises its own text when its number lock is refused (a deadlock or a
            // time-out, which it does not tell apart); the names it is given are fixed, so a text
            // it raises is that refusal. The client reads the number lock's busy text.
            if (e.native_error() != kRaisedErrorNumber) throw;
            throw LockDeadlock(std::string(kNumberBusyText), 500,
                               "pn_GetMaxBillIdByCustomerID " + std::string(table) + ": " + e.what());
        }
    }
    const std::string prefix = GetBillPre(db, letter);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%06lld",
                  static_cast<long long>(LargestBillSerial(db, prefix, table, column) + 1));
    return prefix + digits;
}

int64_t LargestBillSerial(Session& db, std::string_view prefix, std::string_view table,
                          std::string_view column) {
    RequirePlainName(table);
    RequirePlainName(column);
    LockUntilCommit(db, "vantoq:billid:" + std::string(table) + ":" + std::string(prefix));
    const std::string col(column);
    const auto max =
        db.QueryScalar("select max(cast(right(" + col + ",6) as int)) maxid from " + QuoteIdent(table) +
                           " where len(" + col + ")=10 and " + col + " like ?",
                       std::string(prefix) + "%");
    return MaxOrZero(max);
}

StockSerial GetStockMaxSerialNumber(Session& db, bool shop) {
    StockSerial out;
    const std::string zone = GetErpZone(db);
    out.prefix = zone.empty() ? std::string("000X") : (zone + "000").substr(0, 3) + "X";
    const std::string table = shop ? "CStock" : "Stock";
    LockUntilCommit(db, "vantoq:stockcode:" + table + ":" + out.prefix);
    // bigint: eleven digits do not fit an int once serials pass 2147483647.
    const auto max = db.QueryScalar("select max(cast(right(StockCode,11) as bigint)) maxid from " + table +
                                        " where len(StockCode)=15 and StockCode like ?",
                                    out.prefix + "%");
    out.max_serial = MaxOrZero(max);
    return out;
}

std::string StockCode(std::string_view prefix, int64_t serial) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%011lld", static_cast<long long>(serial));
    return std::string(prefix) + digits;
}

}  // namespace common::dbutil

namespace common::dbutil {

void HoldNumberLock(Session& db, const std::string& resource) {
    LockUntilCommit(db, resource);
}

namespace {

void HoldKeyLocks(Session& tx, std::string_view scope, std::vector<std::string> keys, std::string_view mode) {
    if (dynamic_cast<Tx*>(&tx) == nullptr) throw std::logic_error("HoldKeyLock outside a transaction");
    std::sort(keys.begin(), keys.end(),
              [](const std::string& a, const std::string& b) { return KeyOrder(a) < KeyOrder(b); });
    keys.erase(
        std::unique(keys.begin(), keys.end(),
                    [](const std::string& a, const std::string& b) { return KeyOrder(a) == KeyOrder(b); }),
        keys.end());
    const std::string prefix = "vantoq:key:" + std::string(scope) + ":";
    for (const std::string& key : keys) {
        // Lock names compare byte for byte while the key compares in the database's collation:
        // the name is the key as the database folds it (upper case, without trailing blanks),
        // cut to what a lock name holds. The mode is fixed text of the caller.
        RequireGranted(
            tx.QueryScalar("declare @r int, @k nvarchar(255); set @k = ? + left(upper(rtrim(?)), 200); "
                           "exec @r = sp_getapplock @Resource = @k, @LockMode = '" +
                               std::string(mode) +
                               "', @LockOwner = 'Transaction', @LockTimeout = 30000; select @r r",
                           prefix, key),
            prefix + key, kBusyText);
    }
}

}  // namespace

void HoldKeyLock(Session& tx, std::string_view scope, std::vector<std::string> keys) {
    HoldKeyLocks(tx, scope, std::move(keys), "Exclusive");
}

void HoldSharedKeyLock(Session& tx, std::string_view scope, std::vector<std::string> keys) {
    HoldKeyLocks(tx, scope, std::move(keys), "Shared");
}

}  // namespace common::dbutil
