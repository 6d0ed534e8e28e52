#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace common::config {

// One member per key of vantoqsrv.toml, in file order. A missing key keeps the
// empty value of its type.

struct AccessControlAllow {
    std::vector<std::string> origin;
    std::string methods;
    std::string headers;
    std::string credentials;
};

struct HttpServer {
    bool debug = false;
    std::string appid;
    std::string corp_name;
    std::string corp_abbrev;
    std::string addr;
    std::string token;
    int64_t gzip = 0;
    int64_t maxage = 0;
    std::string baseuri;
    std::string cookie_base_path;
    std::vector<std::string> rootfiles;
    std::string files_dir;
    std::string deleted_dir;
    bool files_ignore_session = false;
    bool static_ignore_session = false;
    AccessControlAllow accessControlAllow;
    bool ignore_oplog = false;
    std::string sysserverapiurl;
};

struct Database {
    std::string log_level;
    std::string language;
    std::string schema;
    std::string description;
    std::string source;
    std::string encrypted_source;
    int64_t max_idle_conns = 0;
    int64_t max_open_conns = 0;
    int64_t conn_max_lifetime = 0;
    int64_t command_timeout = 0;
};

struct RedisDB {
    std::string server;
    std::string password;
    bool use_long_key = false;
};

struct Cmd {
    std::vector<std::string> ips;
};

struct HttpConfig {
    int64_t timeout = 0;
};

struct Service {
    std::string servicename;
    std::string servicedesc;
};

struct Daemons {
    bool auto_sync_goods_picture = false;
    int64_t auto_sync_goods_picture_interval = 0;
    bool sync_only_description_empty_picture = false;
};

struct Extra {
    int64_t gcpercent = 0;
    bool nogc = false;
    int64_t memorylimit = 0;
    std::string demo_user_id;
    bool is_demo = false;
    bool start_week_is_sunday = false;
    int64_t app_http_receive_timeout = 0;
};

// The business switches of the handlers.
struct Custom {
    std::string erp_version;
    bool version635 = false;
};

struct Wxvip {
    std::string qrcodejumpurl;
};

struct Config {
    HttpServer httpServer;
    Database database;
    RedisDB redisDB;
    Cmd cmd;
    HttpConfig httpConfig;
    Service service;
    Daemons daemons;
    Extra extra;
    Custom custom;
    Wxvip wxvip;
};

/// The record of vantoqsrv.toml in the working folder, read once per process.
/// Throws zucommon::util::Error ("配置文件解析失败", the schema message, or the
/// decipher's failure); a failed call caches nothing.
const Config& ReadConfig();

}  // namespace common::config
