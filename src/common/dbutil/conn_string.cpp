#include "common/dbutil/conn_string.h"

#include <cctype>
#include <utility>
#include <vector>

#include "common/dbutil/dialect.h"
#include "common/dbutil/text_util.h"
#include "zucommon/util/error.h"

namespace common::dbutil {

namespace {

using KeyValues = std::vector<std::pair<std::string, std::string>>;  // key as written, value

// The reasons passed in are fixed texts that quote nothing from the source, since it can hold a
// password.
[[noreturn]] void Malformed(const std::string& why) {
    throw zucommon::util::Error("database.source: " + why);
}

// The casts matter: isspace is undefined for a negative char, which a UTF-8 byte can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Lower-case with runs of blanks made one blank: "User  ID" → "user id".
std::string NormalKey(std::string_view key) {
    std::string out;
    for (char c : Trim(key)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '%' needs two hex digits after it, so "a%2Fb" gives "a/b" while "a%2" is refused. '+' stands
// for a blank only in the query; in a user name or password it stays a plus.
std::string PercentDecode(std::string_view s, bool plus_is_space) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            // The bound makes sure both digits exist before either is read.
            const int hi = i + 2 < s.size() ? HexDigit(s[i + 1]) : -1;
            const int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
            if (hi < 0 || lo < 0) Malformed("bad percent escape");
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (plus_is_space && s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

KeyValues ParseUrlQuery(std::string_view query) {
    KeyValues out;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty()) continue;
        const size_t eq = part.find('=');
        // The split comes before the decoding, so an escaped '&' or '=' (%26, %3D) stays part of
        // its key or value. An entry without '=' gets an empty value.
        out.emplace_back(
            PercentDecode(part.substr(0, eq), true),
            eq == std::string_view::npos ? std::string() : PercentDecode(part.substr(eq + 1), true));
    }
    return out;
}

// key=value;key=value with values optionally in {braces}, "double" or 'single' quotes.
KeyValues ParseKeyValues(std::string_view s) {
    KeyValues out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ';' || std::isspace(static_cast<unsigned char>(s[i]))))
            ++i;
        if (i >= s.size()) break;
        const size_t eq = s.find('=', i);
        const size_t semi = s.find(';', i);
        // A ';' before the next '=' means this entry has no '=' of its own: in "server=a;x;uid=b"
        // the entry "x" would otherwise swallow "uid" into its key.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            Malformed("an entry has no '='");
        }
        const std::string key(Trim(s.substr(i, eq - i)));
        if (key.empty()) Malformed("an entry has no key");
        i = eq + 1;
        while (i < s.size() && s[i] == ' ')
            ++i;
        std::string value;
        if (i < s.size() && (s[i] == '{' || s[i] == '"' || s[i] == '\'')) {
            const char close = s[i] == '{' ? '}' : s[i];
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == close) {
                    // A doubled closing mark stands for the mark itself: {a}}b} gives a}b. A ';'
                    // inside the quotes is plain text.
                    if (i + 1 < s.size() && s[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s[i++];
            }
            if (!closed) Malformed("a quoted value is not closed");
            while (i < s.size() && s[i] == ' ')
                ++i;
            if (i < s.size() && s[i] != ';') Malformed("text after a quoted value");
        } else {
            const size_t end = s.find(';', i);
            // An unquoted value runs to the next ';', so it may hold '=' itself: "pwd=a=b" gives
            // "a=b". Blanks around it are dropped; a value that needs them has to be quoted.
            value = std::string(Trim(s.substr(i, end == std::string_view::npos ? end : end - i)));
            i = end == std::string_view::npos ? s.size() : end;
        }
        out.emplace_back(key, std::move(value));
    }
    return out;
}

// At most five digits, so the sum stays below 100000 and cannot overflow before the range check.
bool ValidPort(std::string_view p) {
    if (p.empty() || p.size() > 5) return false;
    int v = 0;
    for (char c : p) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return v >= 1 && v <= 65535;
}

// What either form of the source says, before it is written for a driver. An empty text, or a
// time-out of 0, means not given; `other` keeps the unrecognised entries in their order.
struct Target {
    std::string host;
    std::string instance;
    std::string port;
    std::string database, user, password, app, workstation, encrypt, trust_cert, driver;
    int login_timeout = 0;
    KeyValues other;
};

// "tcp:host,port", "host\instance", "host,port", "(local)".
void SetServer(Target& t, std::string_view server) {
    server = Trim(server);
    if (server.size() > 4 && EqualsIgnoreCase(server.substr(0, 4), "tcp:")) server.remove_prefix(4);
    // The port is cut off before the instance: "tcp:db\sales,1433" gives port 1433, then instance
    // "sales", then host "db". Port and instance are set only when present, so a server text
    // without them leaves earlier values alone.
    const size_t comma = server.find(',');
    if (comma != std::string_view::npos) {
        t.port = std::string(Trim(server.substr(comma + 1)));
        server = Trim(server.substr(0, comma));
    }
    const size_t slash = server.find('\\');
    if (slash != std::string_view::npos) {
        t.instance = std::string(server.substr(slash + 1));
        server = server.substr(0, slash);
    }
    t.host = server == "." || EqualsIgnoreCase(server, "(local)") ? "localhost" : std::string(server);
}

// Six digits at most, so the result stays within 999999 and the int cannot overflow.
int Seconds(const std::string& v) {
    if (v.empty() || v.size() > 6) Malformed("a time-out is not a number of seconds");
    int s = 0;
    for (char c : v) {
        if (c < '0' || c > '9') Malformed("a time-out is not a number of seconds");
        s = s * 10 + (c - '0');
    }
    return s;
}

// Keys of the Go-style forms that mean nothing to an ODBC driver.
bool IgnoredKey(const std::string& k) {
    return k == "log" || k == "keepalive" || k == "packet size" || k == "failoverpartner" ||
           k == "failoverport" || k == "protocol" || k == "certificate" || k == "hostnameincertificate" ||
           k == "servername" || k == "serverspn";
}

// Entries are applied in order and a later one replaces an earlier one for the same field,
// whichever spelling of the key it uses.
void Apply(Target& t, const KeyValues& kvs) {
    for (const auto& [raw_key, value] : kvs) {
        const std::string k = NormalKey(raw_key);
        if (k == "server" || k == "data source" || k == "address" || k == "addr" || k == "network address") {
            SetServer(t, value);
        } else if (k == "port") {
            t.port = value;
        } else if (k == "user id" || k == "uid" || k == "user") {
            t.user = value;
        } else if (k == "password" || k == "pwd") {
            t.password = value;
        } else if (k == "database" || k == "initial catalog") {
            t.database = value;
        } else if (k == "app name" || k == "application name" || k == "app") {
            t.app = value;
        } else if (k == "workstation id" || k == "wsid") {
            t.workstation = value;
        } else if (k == "encrypt") {
            t.encrypt = ToLowerAscii(value);
        } else if (k == "trustservercertificate") {
            t.trust_cert = ToLowerAscii(value);
        } else if (k == "connection timeout" || k == "dial timeout") {
            const int s = Seconds(value);
            // A connection time-out other than 0 wins over a dial time-out in either order: 30 and
            // 15 give 30 whichever comes first.
            if (k == "connection timeout" || t.login_timeout == 0) t.login_timeout = s;
        } else if (k == "driver") {
            t.driver = value;
        } else if (k == "sqlserver2008") {
            // Chooses the dialect (see WantsSqlServer2008); no driver knows the key.
        } else if (!IgnoredKey(k)) {
            // The key is kept as written, because it goes on to the driver unchanged.
            t.other.emplace_back(raw_key, value);
        }
    }
}

Target ParseUrl(std::string_view s) {
    Target t;
    // The caller has matched the scheme without regard to case, so it is removed by length alone.
    s.remove_prefix(std::string_view("sqlserver://").size());
    const size_t qmark = s.find('?');
    const std::string_view query = qmark == std::string_view::npos ? std::string_view() : s.substr(qmark + 1);
    // The query goes first, so a '/' or '@' inside it is not taken for part of the address. Within
    // the user name and password, '?' and '/' have to be percent-escaped.
    std::string_view rest = s.substr(0, qmark);
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    const std::string_view path =
        slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // The last '@' ends the user part and the first ':' splits it: "u:a@b:c@db" gives user "u",
    // password "a@b:c" and host "db".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        const size_t colon = userinfo.find(':');
        t.user = PercentDecode(userinfo.substr(0, colon), false);
        if (colon != std::string_view::npos) t.password = PercentDecode(userinfo.substr(colon + 1), false);
    }
    // An IPv6 address holds colons itself, so its brackets mark where the port may begin:
    // "[::1]:1433" gives host "::1" and port "1433".
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) Malformed("an address in brackets is not closed");
        t.host = std::string(authority.substr(1, close - 1));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') Malformed("text after the address");
            t.port = std::string(after.substr(1));
        }
    } else {
        const size_t colon = authority.find(':');
        t.host = PercentDecode(authority.substr(0, colon), false);
        if (colon != std::string_view::npos) t.port = std::string(authority.substr(colon + 1));
    }
    // The path names the server instance, not the database, which comes from the query.
    if (!path.empty()) t.instance = PercentDecode(path, false);
    // Applied last, so a query entry replaces what the address part gave.
    Apply(t, ParseUrlQuery(query));
    return t;
}

// Looks for a part of the name, so a driver given as a library path such as libtdsodbc.so is
// recognised too.
bool IsFreeTds(std::string_view driver) {
    const std::string d = ToLowerAscii(driver);
    return d.find("freetds") != std::string::npos || d.find("tdsodbc") != std::string::npos;
}

void Put(std::string& out, std::string_view key, std::string_view value) {
    if (!out.empty()) out += ';';
    out += key;
    out += '=';
    out += OdbcQuote(value);
}

}  // namespace

// Braces go around a value only when it holds a special character or has a blank at either end,
// and a '}' inside is doubled: "a;b}c" becomes "{a;b}}c}". An empty value stays empty.
std::string OdbcQuote(std::string_view value) {
    const bool needs = value.find_first_of(";{}=") != std::string_view::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!needs) return std::string(value);
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    out += '}';
    return out;
}

OdbcSource TranslateSource(std::string_view source, std::string_view driver) {
    const std::string_view s = Trim(source);
    if (s.empty()) Malformed("empty");
    Target t;
    if (s.size() >= 12 && EqualsIgnoreCase(s.substr(0, 12), "sqlserver://")) {
        t = ParseUrl(s);
    } else if (s.find("://") != std::string_view::npos) {
        Malformed("unknown URL scheme");
    } else {
        Apply(t, ParseKeyValues(s));
    }
    if (t.host.empty()) Malformed("no server");
    // Checked here, once, because a port can come from the address, the server text or its own
    // key.
    if (!t.port.empty() && !ValidPort(t.port)) Malformed("invalid port");
    // A driver named in the source takes precedence over the caller's, and it also decides the key
    // names below.
    const std::string drv = t.driver.empty() ? std::string(driver) : t.driver;
    const bool freetds = IsFreeTds(drv);

    std::string cs;
    cs = "Driver={";
    for (char c : drv) {
        cs += c;
        if (c == '}') cs += '}';
    }
    cs += '}';
    // FreeTDS takes the port under a key of its own; the other drivers get it after a comma in the
    // server text, as in "db,1433".
    if (freetds) {
        Put(cs, "Server", t.instance.empty() ? t.host : t.host + "\\" + t.instance);
        if (!t.port.empty()) Put(cs, "Port", t.port);
    } else {
        std::string server = t.instance.empty() ? t.host : t.host + "\\" + t.instance;
        if (!t.port.empty()) server += "," + t.port;
        Put(cs, "Server", server);
    }
    if (!t.database.empty()) Put(cs, "Database", t.database);
    if (!t.user.empty()) Put(cs, "UID", t.user);
    if (!t.password.empty()) Put(cs, "PWD", t.password);
    if (!t.app.empty()) Put(cs, "APP", t.app);
    if (!t.workstation.empty()) Put(cs, "WSID", t.workstation);
    // The accepted words fall into three levels. FreeTDS has a setting for each; for the others
    // "request" and "off" both become "no". An unknown word is refused instead of quietly choosing
    // a level.
    if (!t.encrypt.empty()) {
        const std::string& e = t.encrypt;
        const bool require = e == "true" || e == "yes" || e == "mandatory" || e == "strict";
        const bool request = e == "false" || e == "no" || e == "optional";
        const bool off = e == "disable";
        if (!require && !request && !off) Malformed("invalid encrypt value");
        if (freetds) {
            Put(cs, "Encryption", require ? "require" : request ? "request" : "off");
        } else {
            Put(cs, "Encrypt", require ? "yes" : "no");
        }
    }
    // Any value but "true" or "yes" counts as "no". For FreeTDS the setting is not written.
    if (!t.trust_cert.empty() && !freetds) {
        Put(cs, "TrustServerCertificate", t.trust_cert == "true" || t.trust_cert == "yes" ? "yes" : "no");
    }
    bool charset_given = false;
    for (const auto& [key, value] : t.other) {
        const std::string k = NormalKey(key);
        // Either spelling of the key counts, so the UTF-8 default below does not contradict a
        // character set chosen in the source.
        charset_given = charset_given || k == "clientcharset" || k == "client_charset";
        Put(cs, key, value);
    }
    if (freetds && !charset_given) Put(cs, "ClientCharset", "UTF-8");

    OdbcSource out;
    out.connection_string = std::move(cs);
    out.password = std::move(t.password);
    // Read from the source text, because Apply drops that key and the Target no longer shows it.
    out.sqlserver2008 = WantsSqlServer2008(source);
    out.login_timeout_seconds = t.login_timeout;
    return out;
}

}  // namespace common::dbutil
