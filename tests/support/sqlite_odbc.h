#pragma once

// The SQLite ODBC driver as a stand-in database for tests of the real ODBC code paths.

#include <string>

namespace testsupport {

/// Registers the SQLite ODBC driver as "SQLite3" in a private odbcinst.ini (through ODBCSYSINI and
/// ODBCINSTINI; /etc is never touched). Once per process; returns false when the driver is not
/// installed.
bool RegisterSqliteOdbcDriver();

/// The ODBC connection string of the SQLite file `db_path` (waits up to 5 s on a locked file).
std::string SqliteConnectionString(const std::string& db_path);

}  // namespace testsupport
