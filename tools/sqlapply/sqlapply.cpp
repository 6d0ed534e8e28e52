// sqlapply: runs T-SQL script files on a SQL Server database through the server's own ODBC
// layer, batch by batch (batches end at lines holding only GO), stopping at the first error.
//
//   sqlapply -S host[,port] -U user [-P password] -d database file.sql ...
//   sqlapply --source 'sqlserver://user:password@host:1433?database=morvay' file.sql ...
//   sqlapply --source '...' -Q 'create database morvay'
//
// Without -P the password comes from the environment variable SQLCMDPASSWORD. --source takes
// the text of database.source in vantoqsrv.toml. -Q runs its text as one more script, after the
// files (so that a database can be made, or a row added, without sqlcmd).

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/conn_string.h"
#include "common/dbutil/odbc_db.h"
#include "common/dbutil/sql_script.h"

namespace {

namespace dbutil = common::dbutil;

int Usage() {
    std::cerr << "usage: sqlapply -S host[,port] -U user [-P password] -d database [-Q TEXT] file.sql ...\n"
                 "       sqlapply --source SOURCE [-Q TEXT] file.sql ...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host, user, password, database, source, query;
    std::vector<std::string> files;
    if (const char* env = std::getenv("SQLCMDPASSWORD")) password = env;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == "-S")
            ok = value(host);
        else if (arg == "-U")
            ok = value(user);
        else if (arg == "-P")
            ok = value(password);
        else if (arg == "-d")
            ok = value(database);
        else if (arg == "--source")
            ok = value(source);
        else if (arg == "-Q")
            ok = value(query);
        else if (arg == "-h" || arg == "--help")
            return Usage();
        else if (!arg.empty() && arg[0] == '-')
            ok = false;
        else
            files.emplace_back(arg);
        if (!ok) return Usage();
    }
    if ((files.empty() && query.empty()) || (source.empty() && host.empty())) return Usage();

    dbutil::DbOptions options;
    options.max_open_conns = 1;
    options.max_idle_conns = 1;
    options.session_settings = dbutil::SqlServerSessionSettings();
    try {
        if (!source.empty()) {
            const dbutil::OdbcSource odbc = dbutil::TranslateSource(source);
            options.connection_string = odbc.connection_string;
            options.password = odbc.password;
        } else {
            std::string server = host, port;
            if (const size_t comma = host.find(','); comma != std::string::npos) {
                server = host.substr(0, comma);
                port = host.substr(comma + 1);
            }
            std::string cs = "Driver={FreeTDS};Server=" + dbutil::OdbcQuote(server);
            if (!port.empty()) cs += ";Port=" + dbutil::OdbcQuote(port);
            if (!database.empty()) cs += ";Database=" + dbutil::OdbcQuote(database);
            if (!user.empty()) cs += ";UID=" + dbutil::OdbcQuote(user);
            if (!password.empty()) cs += ";PWD=" + dbutil::OdbcQuote(password);
            cs += ";ClientCharset=UTF-8";
            options.connection_string = cs;
            options.password = password;
        }
        dbutil::OdbcDb db(std::move(options));
        for (const std::string& file : files) {
            std::cout << file << "\n" << std::flush;
            dbutil::RunSqlFile(db, file);
        }
        if (!query.empty()) dbutil::RunSqlScript(db, query);
    } catch (const std::exception& e) {
        std::cerr << "sqlapply: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
