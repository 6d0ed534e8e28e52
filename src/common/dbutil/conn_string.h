#pragma once

#include <string>
#include <string_view>

namespace common::dbutil {

/// database.source translated for the ODBC driver.
struct OdbcSource {
    std::string connection_string;  // what SQLDriverConnect gets
    std::string password;           // kept out of every message and log
    bool sqlserver2008 = false;     // the 2008 dialect was asked for
    int login_timeout_seconds = 0;  // 0: not given
};

/// Translates the forms SQL Server users write — "sqlserver://user:pass@host:port/instance?database=…"
/// and "server=host,port;user id=…;password=…;database=…" — into an ODBC connection string for
/// `driver` (the FreeTDS keys, ClientCharset=UTF-8; or those of Microsoft's driver when its name
/// does not name FreeTDS). A `driver` key in the source picks another driver; "sqlserver2008" is
/// taken out; keys it does not know pass through unchanged. Throws zucommon::util::Error for a
/// malformed source; the message never holds the source or any part of it.
OdbcSource TranslateSource(std::string_view source, std::string_view driver = "FreeTDS");

/// `value` as it may stand in an ODBC connection string: in braces (closing braces doubled) when
/// it holds ; { } = or spaces at either end.
std::string OdbcQuote(std::string_view value);

}  // namespace common::dbutil
