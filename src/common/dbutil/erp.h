#pragma once

// The ERP generation this server runs against, and the numbering rules every bill save
// depends on: new bill numbers and the serials of ERP stock codes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common::dbutil {

class Session;

inline constexpr std::string_view kErpVersion635 = "635";
inline constexpr std::string_view kErpVersion820 = "820";
inline constexpr std::string_view kErpVersionMq = "zavudodo";

/// The ERP version: custom.erp_version when set (exactly as configured), else "635" when
/// custom.version635 is set, else "zavudodo". Worked out once per process; throws the
/// configuration reader's error when the configuration cannot be read.
const std::string& GetErpVersion();
bool IsVersion635();
bool IsVersion820();
/// Neither "635" nor "820" (the third generation, or any other configured text).
bool IsVersionMq();
/// The third generation with the column Accounting.AccountingID; false on "635" and "820"
/// without a query. Throws DbError.
bool IsMq31(Session& db);

/// Tests only: forget the cached version (nullopt) or fix it.
void SetErpVersionForTest(std::optional<std::string> version);

/// The zone of this ERP database (options row `zone`), trimmed and upper-cased; empty when none.
/// Throws DbError.
std::string GetErpZone(Session& db);

/// GetBillPre: four characters: the bill letter, then the zone, padded with zeros and cut
/// ("D000" without a zone, "DA00" for zone A, "DABC" for zone ABCD). Throws DbError.
std::string GetBillPre(Session& db, std::string_view letter);

/// GetNewBillID: the number of a new bill. On ERP "635": the prefix followed by six digits, one
/// above the largest ten-character number of that prefix in `table`.`column`; otherwise what the
/// ERP procedure pn_GetMaxBillIdByCustomerID leaves in @MaxBillID. Call it inside the save's
/// transaction: on "635" the prefix stays locked until that transaction ends, so two saves never
/// get the same number. `customer_id` is accepted for the callers' sake; the procedure gets an
/// empty @Customer_ID. A number lock refused (the procedure's own error, or a deadlock) throws
/// LockDeadlock "编号分配繁忙，请稍后重试" (transaction.h): the transaction may be run again. A source
/// bill's hold is taken before this. Throws DbError, or Error for a table or column that is not a
/// plain name.
std::string GetNewBillID(Session& db, std::string_view letter, std::string_view table,
                         std::string_view column, std::string_view customer_id = {});

/// The largest six-digit serial among the ten-character numbers that `prefix` begins in
/// `table`.`column` (0 when there is none). Inside a transaction the prefix stays locked until it
/// ends, as for GetNewBillID. Throws DbError, or Error for a table or column that is not a plain name.
int64_t LargestBillSerial(Session& db, std::string_view prefix, std::string_view table,
                          std::string_view column);

struct StockSerial {
    int64_t max_serial = 0;  // the largest serial in use, 0 when none
    std::string prefix;      // four characters ending in X
};

/// GetStockMaxSerialNumber: the largest serial of the fifteen-character stock codes of the zone in
/// CStock (`shop`) or Stock. Inside a transaction the prefix stays locked until it ends, so the
/// codes numbered from the result are not handed out twice. Throws DbError.
StockSerial GetStockMaxSerialNumber(Session& db, bool shop);

/// The stock code of a serial: the prefix and eleven digits ("B00X00000000042").
std::string StockCode(std::string_view prefix, int64_t serial);

}  // namespace common::dbutil

namespace common::dbutil {

/// Holds the named number lock (sp_getapplock, exclusive) until the transaction `db` ends, for
/// numbers taken as "largest in use plus one" outside the bill numbering. Outside a transaction
/// nothing is locked. Throws Error "编号分配繁忙，请稍后重试" when the lock is not granted within 30 s,
/// LockDeadlock (transaction.h) with that text when it is refused as a deadlock victim.
void HoldNumberLock(Session& db, const std::string& resource);

/// HoldKeyLock: holds an exclusive lock on each of `keys` within `scope` (a table, or a table and
/// its column) until the transaction `tx` ends (sp_getapplock owned by the transaction), so that
/// the test that a key is free and the write that takes it are one step for every writer of that
/// key, on any engine and also for a key no row holds yet. Keys that differ only in letter case or
/// trailing blanks share one lock, as the database compares them; several keys are taken in one
/// order, so two writers never wait on each other. Throws std::logic_error outside a
/// transaction, Error "系统繁忙，请稍后重试" when a lock is not granted within 30 s, LockDeadlock
/// (transaction.h) with that text when it is refused as a deadlock victim. A source bill's hold
/// (services::HoldSourceBill) is such a lock, and it comes before every number lock of the
/// transaction.
void HoldKeyLock(Session& tx, std::string_view scope, std::vector<std::string> keys);

/// HoldKeyLock in shared mode: any number of transactions hold a key together, and an exclusive
/// HoldKeyLock of the same scope and key waits for all of them (and they for it). A bill holds the
/// master records it names so, while a rename or delete of one takes its exclusive lock.
void HoldSharedKeyLock(Session& tx, std::string_view scope, std::vector<std::string> keys);

}  // namespace common::dbutil
