#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zucommon/util/cipher.h"

namespace zucommon::util {
class Logger;
}

namespace common::config {

// One member per key of vantoqsrv.toml, in file order. A missing key keeps the
// empty value of its type.

struct AccessControlAllow {
    std::vector<std::string> origin;
    bool has_origin = false;  // the file names `origin`, even as an empty list
    std::string methods;
    std::string headers;
    std::string credentials;
};

inline constexpr int64_t kDefaultUploadMaxSizeMb = 20;
inline constexpr int64_t kDefaultUploadMaxFiles = 16;
/// The file kinds clients upload: pictures, PDF, office documents and plain text.
inline std::vector<std::string> DefaultUploadAllowedExts() {
    return {"jpg", "jpeg", "png", "gif", "webp", "bmp", "pdf", "doc", "docx", "xls",
            "xlsx", "ppt", "pptx", "wps", "et", "txt", "csv"};
}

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
    // Uploads: the largest file in MiB and the extensions (lower case, no point) accepted.
    int64_t upload_max_size_mb = kDefaultUploadMaxSizeMb;
    std::vector<std::string> upload_allowed_exts = DefaultUploadAllowedExts();
    int64_t upload_max_files = kDefaultUploadMaxFiles;  // file parts of one upload body
    bool files_ignore_session = false;
    bool static_ignore_session = false;
    AccessControlAllow accessControlAllow;
    bool ignore_oplog = false;
    std::string sysserverapiurl;
    // Limits against hostile or broken clients; 0 or less means the default.
    int64_t read_header_timeout = 20;      // seconds for a request head
    int64_t read_body_timeout = 60;        // seconds without a byte of a request body
    int64_t read_body_deadline = 600;      // seconds for a whole request body
    int64_t read_body_min_rate = 1024;     // bytes a second a request body must average
    int64_t write_timeout = 60;            // seconds without a byte of a reply taken
    int64_t idle_timeout = 120;            // seconds a keep-alive connection may stay idle
    int64_t drain_timeout = 600;           // seconds a stop or restart waits for requests already read
    int64_t max_json_body_mb = 4;          // bodies other than uploads
    int64_t max_upload_body_mb = 64;       // multipart/form-data bodies
    int64_t max_bodies_in_flight_mb = 256;  // request bodies held at once by all connections
    int64_t max_bodies_client_percent = 25;  // of those, what one session (else one address) may hold
    int64_t max_replies_in_flight_mb = 256;  // reply bodies held in memory at once by all connections
    int64_t max_resource_mb = 256;         // a resource bundle, unpacked
    // Seconds a user's rights read by one request serve the next ones; the server's own writes of
    // users and roles are seen at once, changes made elsewhere within this time. 0: none kept.
    int64_t rights_cache_seconds = 10;
    // Threads of the HTTP engine; 0 or less sizes them from the CPUs the process may use.
    int64_t network_threads = 0;  // threads that read and write connections
    int64_t worker_threads = 0;   // threads that run handlers, which may wait on Redis or the database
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
    // Of the open connections, what one session (else one client address) may hold while another
    // waits for one; 0 or less: 50.
    int64_t max_conns_client_percent = 50;
    // Space the kept report runs (kxrpt tables) may take in MiB, as the runner counts them; past it
    // the oldest end before their three hours. 0 or less: 2048.
    int64_t max_kept_runs_mb = 2048;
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
    // Site secrets with built-in defaults; never logged or sent to clients.
    std::string cipher_key{zucommon::util::kBuiltinStringKey};          // key of the string cipher
    std::string signature_salt{zucommon::util::kBuiltinSignatureSalt};  // salt of signed calls
};

// The business switches of the handlers.
struct Custom {
    int64_t bill_preview_vertical_width = 0;
    int64_t bill_preview_horizontal_width = 0;
    bool version635 = false;
    std::string erp_version;
    std::string goods_picture_web_base_url;
    std::string goods_picture_dir;
    bool sale_outbound_freight_mode_as_salesman_name = false;
    std::map<std::string, std::string> price_names;
    std::string sale_outbound_default_price;
    std::vector<std::string> sale_outbound_menu_prices;
    std::string sale_inbound_return_default_price;
    std::vector<std::string> sale_inbound_return_menu_prices;
    std::vector<std::string> purchase_inbound_menu_prices;
    std::vector<std::string> purchase_outbound_return_menu_prices;
    bool price_by_quantity_setting = false;
    bool use_goods_label = false;
    bool pf_home_show_customer_receivable = false;
    bool pf_home_show_supplier_payable = false;
    bool goods_show_colorpic_when_no_mainpic = false;
    std::vector<std::string> sanke_ids;
    bool customer_abbrev_as_name = false;
    bool pf_boss_home_use_perm = false;
    bool pf_boss_home_use_recalc_stock = false;
    bool pf_boss_home_use_pfgoods = false;
    bool mq_warehouse_retail = false;
    bool send_mpmessage_when_audit_sale_distribute = false;
    bool send_mpmessage_when_audit_sale_outbound = false;
    bool returnqty_cannot_gt_netrecvqty = false;
    bool add_all_warehouse_perm_when_add_user = false;
    bool add_all_customer_perm_when_add_user = false;
    bool add_all_supplier_perm_when_add_user = false;
    bool add_all_brand_perm_when_add_user = false;
    bool rpt_no_drop_when_finished = false;
    bool use_erp_receivable_fn = false;
    bool goods_has_one_long = false;
    std::string new_goods_no_rule;
    bool avatar_url_add_ts = false;
    bool dorvelmp_hide_date_filter = false;
    bool dorvelmp_hide_unit_price = false;
    bool lastoutboundprice_log_goods = false;
    bool sale_distribute_log_price_after_save = false;
    bool sale_outbound_log_price_after_save = false;
    bool sale_inbound_return_log_price_after_save = false;
    bool sale_outbound_log_detail = false;
    bool sale_distribute_log_detail = false;
    bool sale_inbound_return_log_detail = false;
    std::string jameng_cost_price_when_no_outbound;
    int64_t pfboss_home_salesinfo_type = 0;
    bool audit_newcwbill_use_billdate = false;
    int64_t unaudit_limit_days = 0;
    std::string shop_retail_cost_field;
    bool not_balance_price_get_from_goods = false;
    std::string goods_supplier_goods_code_field;
    bool avatar_url_use_uuid = false;
    std::string goods_list_pfprice_field;
    bool goods_mnemonic_code_unique = false;
    std::string input0NumTextFieldBkColor;
    std::string input0NumTextFieldColor;
    std::string inputU0NumTextFieldBkColor;
    std::string inputU0NumTextFieldColor;
    std::string inputL0NumTextFieldBkColor;
    std::string inputL0NumTextFieldColor;
    bool billSaveGoodsUseInputOrder = false;
    bool enable_print_perm = false;
    std::vector<std::string> sale_inbound_return_buyout_keyword;
    bool save_bill_color_new_status = false;
    bool save_bill_goods_new_status = false;
    int64_t default_data_range = 0;
    bool only_once_order_ref_by_sale_distribute = false;
    bool auto_create_barcode_when_save_goods = false;
    std::string barcode_rule;
    bool auto_delivery_write_order_maker_to_manualid = false;
    std::vector<std::string> customer_select_hide_fields;
    bool customer_select_hide_detail = false;
    bool sale_inbound_return_check_period = false;
    bool sale_inbound_return_ignore_delivery_count = false;
    std::vector<std::string> income_payment_ids;
    bool custom_dpprice_setting = false;
    std::vector<std::string> custom_dpprice_setting_fields;
    std::vector<std::string> select_goods_show_supplier_bill_types;
    bool vip_card_show_vip_amount = false;
    bool vip_card_show_vip_integral = false;
    bool pf_boss_sales_clickto_rpt = false;
    std::string zyml_price_field;
    std::string zgml_price_field;
    std::string jmml_price_field;
    std::string dlml_price_field;
    bool purchase_inbound_hide_pay = false;
    bool purchase_outbound_return_hide_pay = false;
    bool retail_rpt_exclude_retail_order_id = false;
    bool recalc_stock_end_date_use_today = false;
    std::vector<std::string> goods_stock_rpt_extra_out_goods_fields;
    std::vector<std::string> copy_goods_exclude_fields;
    bool use_same_parent_customer_last_out_price = false;
    bool retailsale_salesman_in_detail = false;
    std::string required_label_color;
    bool goods_preview_all = false;
    std::vector<double> goods_input_maolilvs;
    bool goods_save_use_helpremember_replace_empty_name = false;
    int64_t goods_input_maolilvs_digit = 0;
    bool use_last_outprice = false;
    bool retailsale_salesman_must_exist = false;
    std::string bill_attachment_web_base_url;
    std::string bill_attachment_dir;
    bool use_goods_overview_perm = false;
    bool receivable_check_detail_pdf_show_abbrev = false;
    bool image_preview_can_download = false;
    std::string rpt_pf_sum_cost_price_field;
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

/// The file ReadConfig reads, in the working folder.
inline constexpr const char* kConfigFile = "vantoqsrv.toml";

/// The record of vantoqsrv.toml in the working folder, read once per process
/// and shared read-only afterwards. Throws zucommon::util::Error ("配置文件解析失败",
/// the schema message, or the decipher's failure); a failed call caches nothing.
const Config& ReadConfig();

/// Reads, completes and checks the file at `path` without caching: what
/// ReadConfig does on its first call. A file that cannot be read or decoded is
/// logged on `log` at level error before "配置文件解析失败" is thrown.
Config LoadConfigFile(const std::string& path, zucommon::util::Logger& log);

/// Tests only: makes `config` the record ReadConfig returns (records handed
/// out before stay valid).
void SetConfigForTest(Config config);
/// Tests only: forgets the record, so that the next ReadConfig reads the file.
void ResetConfigForTest();

}  // namespace common::config
