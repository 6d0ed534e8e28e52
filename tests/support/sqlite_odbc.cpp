/*
 * Looks for the SQLite ODBC driver in a few library folders and writes a private registry that
 * names it SQLite3, the name the connection strings use. Registration therefore has to succeed
 * before such a string is opened.
 */
#include "support/sqlite_odbc.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Removes the private driver registry when the process ends.
struct RegistryFolder {
    fs::path path;
    // The error code keeps a failed removal from throwing out of a destructor. The path stays
    // empty when no driver was found.
    ~RegistryFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

bool RegisterSqliteOdbcDriver() {
    static RegistryFolder folder;
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        std::string driver;
        std::error_code ec;
        for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc",
                                "/usr/lib/odbc", "/usr/lib64", "/usr/lib"}) {
            const fs::path p = fs::path(dir) / "libsqlite3odbc.so";
            if (fs::exists(p, ec)) {
                driver = p.string();
                break;
            }
        }
        // Returning here still completes the call_once, so later calls do not search again and
        // keep answering false.
        if (driver.empty()) return;
        // One folder for the whole process: unixODBC reads the file when a connection opens.
        const fs::path dir = fs::temp_directory_path() / ("vantoq-odbcinst-" + std::to_string(::getpid()));
        fs::create_directories(dir, ec);
        folder.path = dir;
        std::ofstream(dir / "odbcinst.ini")
            << "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" << driver << "\nThreading=2\n";
        std::ofstream(dir / "odbc.ini") << "";
        ::setenv("ODBCSYSINI", dir.c_str(), 1);
        ::setenv("ODBCINSTINI", "odbcinst.ini", 1);
        ok = true;
    });
    return ok;
}

std::string SqliteConnectionString(const std::string& db_path) {
    return "Driver=SQLite3;Database=" + db_path + ";Timeout=5000";
}

}  // namespace testsupport
