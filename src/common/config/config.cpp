/*
 * Turns the TOML configuration file into a Config record and keeps the current record for the
 * whole process. LoadConfigFile reads and parses the text, the Decode overloads copy known keys
 * into the members through TableReader, and Complete then fills in fallbacks and checks the
 * result. ReadConfig does this on first use and publishes the record through an atomic pointer, so
 * later calls need no lock. Replacing or resetting the current record changes that pointer but
 * frees nothing.
 */
#include "common/config/config.h"

#include <toml++/toml.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/logger.h"

namespace common::config {

namespace {

// The general text a caller gets for an unreadable or malformed file; LoadConfigFile passes the
// precise reason along as a separate detail.
constexpr const char* kParseFailed = "配置文件解析失败";
// States the rule that IsSchemaName checks, so the two have to change together.
constexpr const char* kBadSchema = "shema必须英文开头，且字符只能是英文数字下划线";

// A file that cannot be turned into the record; its text goes to the log only.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Supplies the type words for Mismatch's error text. The three date and time types share one word
// because no member reads any of them.
std::string_view TypeName(toml::node_type type) {
    switch (type) {
        case toml::node_type::table:
            return "table";
        case toml::node_type::array:
            return "array";
        case toml::node_type::string:
            return "string";
        case toml::node_type::integer:
            return "integer";
        case toml::node_type::floating_point:
            return "float";
        case toml::node_type::boolean:
            return "boolean";
        case toml::node_type::date:
        case toml::node_type::time:
        case toml::node_type::date_time:
            return "datetime";
        default:
            return "none";
    }
}

bool EqualFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, and a plain char may be
        // negative for bytes of non-ASCII text, hence the casts.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

// Reads the keys of one table into members. A name in the file matches a
// member spelled the same or, failing that, in another letter case; the exact
// spelling wins over another case. Missing keys leave the member as it is; a
// value of another type than the member fails the file.
class TableReader {
public:
    // Only the pointer to the table is kept, so the parsed document must outlive the reader. The
    // path is used for error texts and for building the paths of nested readers; it is empty at
    // the root.
    TableReader(const toml::table* table, std::string path) : table_(table), path_(std::move(path)) {}

    // Each overload assigns once per value found, so the last one stays. With both Debug = true
    // and debug = false in the file, the result is false. When nothing is found the loop doesn't
    // run and the default survives.
    void operator()(std::string_view key, bool& out) const {
        for (const auto* n : Find(key, toml::node_type::boolean, "boolean")) {
            out = n->as_boolean()->get();
        }
    }
    // Takes TOML integers only: a value written as 30.0 is a float and fails the file.
    void operator()(std::string_view key, int64_t& out) const {
        for (const auto* n : Find(key, toml::node_type::integer, "integer")) {
            out = n->as_integer()->get();
        }
    }
    void operator()(std::string_view key, std::string& out) const {
        for (const auto* n : Find(key, toml::node_type::string, "string")) {
            out = n->as_string()->get();
        }
    }
    void operator()(std::string_view key, std::vector<std::string>& out) const {
        for (const auto* n : Find(key, toml::node_type::array, "array of strings")) {
            // A list in the file replaces the default list instead of adding to it, and a second
            // spelling of the key replaces the first one's items.
            out.clear();
            for (const auto& item : *n->as_array()) {
                // The item is passed on, not the array, so the error gives the line of the
                // offending item in a list that spans several lines.
                if (!item.is_string()) Mismatch(item, key, "string");
                out.push_back(item.as_string()->get());
            }
        }
    }
    void operator()(std::string_view key, std::vector<double>& out) const {
        for (const auto* n : Find(key, toml::node_type::array, "array of numbers")) {
            out.clear();
            for (const auto& item : *n->as_array()) {
                // TOML tells 1 from 1.0, so whole numbers are converted here: [1, 2.5] is read as
                // 1.0 and 2.5.
                if (item.is_integer()) {
                    out.push_back(static_cast<double>(item.as_integer()->get()));
                } else if (item.is_floating_point()) {
                    out.push_back(item.as_floating_point()->get());
                } else {
                    Mismatch(item, key, "float");
                }
            }
        }
    }
    void operator()(std::string_view key, std::map<std::string, std::string>& out) const {
        for (const auto* n : Find(key, toml::node_type::table, "table of strings")) {
            // As with lists, the file's table replaces the default entries as a whole. The inner
            // keys are data and keep the letter case they have in the file.
            out.clear();
            for (const auto& [k, v] : *n->as_table()) {
                if (!v.is_string()) Mismatch(v, key, "string");
                out[std::string(k.str())] = v.as_string()->get();
            }
        }
    }

    /// True when the table holds `key` in any letter case, whatever its value.
    bool Has(std::string_view key) const {
        for (const auto& [k, v] : *table_) {
            if (EqualFold(k.str(), key)) return true;
        }
        return false;
    }

    /// Readers of the nested tables named `key`.
    std::vector<TableReader> Tables(std::string_view key) const {
        // Gives one reader per spelling of the table name, with the exact spelling last. Decoding
        // them in this order merges the tables, and a key set in both ends with the value from the
        // exactly spelled table.
        std::vector<TableReader> readers;
        // A nested path reads like httpserver.access_control_allow, which lets an error name the
        // full key.
        const std::string path = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
        for (const auto* n : Find(key, toml::node_type::table, "table")) {
            readers.emplace_back(n->as_table(), path);
        }
        return readers;
    }

private:
    // The values named `key`: those spelled in another case first, the exact
    // spelling last, so that it wins when both are present.
    std::vector<const toml::node*> Find(std::string_view key, toml::node_type want,
                                        std::string_view want_name) const {
        std::vector<const toml::node*> found;
        for (const auto& [k, v] : *table_) {
            // The exact spelling is left out here and added below; otherwise it would be listed
            // twice and lose its place at the end.
            if (k.str() != key && EqualFold(k.str(), key)) found.push_back(&v);
        }
        if (const toml::node* exact = table_->get(key)) found.push_back(exact);
        // Each spelling is checked, even one whose value would be overwritten later, so a wrong
        // type under another letter case fails the file too. Callers rely on this check when they
        // use the as_ conversions, which give null for another type.
        for (const auto* n : found) {
            if (n->type() != want) Mismatch(*n, key, want_name);
        }
        return found;
    }

    [[noreturn]] void Mismatch(const toml::node& node, std::string_view key, std::string_view want) const {
        std::string text = "toml: line " + std::to_string(node.source().begin.line) + " (key \"";
        if (!path_.empty()) text += path_ + ".";
        text += std::string(key) + "\"): incompatible types: TOML value has type " +
                std::string(TypeName(node.type())) + "; destination has type " + std::string(want);
        throw DecodeError(text);
    }

    // Borrowed from the parsed document, not owned.
    const toml::table* table_;
    std::string path_;
};

// Member names are the key names, so one list serves both.
#define VANTOQ_KEY(name) r(#name, s.name)

// In this and the following overloads a key without its own line is ignored silently, so a new
// setting needs both a member and a line here. Renaming a member also renames its key in the file.
// has_origin can only be switched on here, so a second spelling of the table doesn't turn it off
// again.
void Decode(const TableReader& r, AccessControlAllow& s) {
    VANTOQ_KEY(origin);
    // Present even as an empty list, the key turns the cross-origin headers on.
    s.has_origin = s.has_origin || r.Has("origin");
    VANTOQ_KEY(methods);
    VANTOQ_KEY(headers);
    VANTOQ_KEY(credentials);
}

void Decode(const TableReader& r, HttpServer& s) {
    VANTOQ_KEY(debug);
    VANTOQ_KEY(appid);
    VANTOQ_KEY(corp_name);
    VANTOQ_KEY(corp_abbrev);
    VANTOQ_KEY(addr);
    VANTOQ_KEY(token);
    VANTOQ_KEY(gzip);
    VANTOQ_KEY(maxage);
    VANTOQ_KEY(baseuri);
    VANTOQ_KEY(cookie_base_path);
    VANTOQ_KEY(rootfiles);
    VANTOQ_KEY(files_dir);
    VANTOQ_KEY(deleted_dir);
    VANTOQ_KEY(upload_max_size_mb);
    VANTOQ_KEY(upload_allowed_exts);
    VANTOQ_KEY(upload_max_files);
    VANTOQ_KEY(files_ignore_session);
    VANTOQ_KEY(static_ignore_session);
    // Without such a table the loop body doesn't run and the nested record keeps its defaults.
    for (const auto& t : r.Tables("access_control_allow"))
        Decode(t, s.accessControlAllow);
    VANTOQ_KEY(ignore_oplog);
    VANTOQ_KEY(sysserverapiurl);
    VANTOQ_KEY(read_header_timeout);
    VANTOQ_KEY(read_body_timeout);
    VANTOQ_KEY(read_body_deadline);
    VANTOQ_KEY(read_body_min_rate);
    VANTOQ_KEY(write_timeout);
    VANTOQ_KEY(idle_timeout);
    VANTOQ_KEY(drain_timeout);
    VANTOQ_KEY(max_json_body_mb);
    VANTOQ_KEY(max_upload_body_mb);
    VANTOQ_KEY(max_bodies_in_flight_mb);
    VANTOQ_KEY(max_bodies_client_percent);
    VANTOQ_KEY(max_replies_in_flight_mb);
    VANTOQ_KEY(max_resource_mb);
    VANTOQ_KEY(rights_cache_seconds);
    VANTOQ_KEY(network_threads);
    VANTOQ_KEY(worker_threads);
}

// Reads both forms of the connection source as they stand; which one is used is decided in
// Complete, once the cipher key is known.
void Decode(const TableReader& r, Database& s) {
    VANTOQ_KEY(log_level);
    VANTOQ_KEY(language);
    VANTOQ_KEY(schema);
    VANTOQ_KEY(description);
    VANTOQ_KEY(source);
    VANTOQ_KEY(encrypted_source);
    VANTOQ_KEY(max_idle_conns);
    VANTOQ_KEY(max_open_conns);
    VANTOQ_KEY(conn_max_lifetime);
    VANTOQ_KEY(command_timeout);
    VANTOQ_KEY(max_conns_client_percent);
    VANTOQ_KEY(max_kept_runs_mb);
}

void Decode(const TableReader& r, RedisDB& s) {
    VANTOQ_KEY(server);
    VANTOQ_KEY(password);
    VANTOQ_KEY(use_long_key);
}

void Decode(const TableReader& r, Cmd& s) {
    VANTOQ_KEY(ips);
}

void Decode(const TableReader& r, HttpConfig& s) {
    VANTOQ_KEY(timeout);
}

void Decode(const TableReader& r, Service& s) {
    VANTOQ_KEY(servicename);
    VANTOQ_KEY(servicedesc);
}

void Decode(const TableReader& r, Daemons& s) {
    VANTOQ_KEY(auto_sync_goods_picture);
    VANTOQ_KEY(auto_sync_goods_picture_interval);
    VANTOQ_KEY(sync_only_description_empty_picture);
}

// Numbers are stored here as written. Complete later limits memorylimit and gcpercent and replaces
// empty keys and a timeout that isn't positive.
void Decode(const TableReader& r, Extra& s) {
    VANTOQ_KEY(gcpercent);
    VANTOQ_KEY(nogc);
    VANTOQ_KEY(memorylimit);
    VANTOQ_KEY(demo_user_id);
    VANTOQ_KEY(is_demo);
    VANTOQ_KEY(start_week_is_sunday);
    VANTOQ_KEY(app_http_receive_timeout);
    VANTOQ_KEY(cipher_key);
    VANTOQ_KEY(signature_salt);
}

// The type declared for a member selects the TableReader overload, so changing that type also
// changes what the file may hold for the key. The four price fields ending in ml_price_field are
// narrowed to two possible values in Complete.
void Decode(const TableReader& r, Custom& s) {
    VANTOQ_KEY(bill_preview_vertical_width);
    VANTOQ_KEY(bill_preview_horizontal_width);
    VANTOQ_KEY(version635);
    VANTOQ_KEY(erp_version);
    VANTOQ_KEY(goods_picture_web_base_url);
    VANTOQ_KEY(goods_picture_dir);
    VANTOQ_KEY(sale_outbound_freight_mode_as_salesman_name);
    VANTOQ_KEY(price_names);
    VANTOQ_KEY(sale_outbound_default_price);
    VANTOQ_KEY(sale_outbound_menu_prices);
    VANTOQ_KEY(sale_inbound_return_default_price);
    VANTOQ_KEY(sale_inbound_return_menu_prices);
    VANTOQ_KEY(purchase_inbound_menu_prices);
    VANTOQ_KEY(purchase_outbound_return_menu_prices);
    VANTOQ_KEY(price_by_quantity_setting);
    VANTOQ_KEY(use_goods_label);
    VANTOQ_KEY(pf_home_show_customer_receivable);
    VANTOQ_KEY(pf_home_show_supplier_payable);
    VANTOQ_KEY(goods_show_colorpic_when_no_mainpic);
    VANTOQ_KEY(sanke_ids);
    VANTOQ_KEY(customer_abbrev_as_name);
    VANTOQ_KEY(pf_boss_home_use_perm);
    VANTOQ_KEY(pf_boss_home_use_recalc_stock);
    VANTOQ_KEY(pf_boss_home_use_pfgoods);
    VANTOQ_KEY(mq_warehouse_retail);
    VANTOQ_KEY(send_mpmessage_when_audit_sale_distribute);
    VANTOQ_KEY(send_mpmessage_when_audit_sale_outbound);
    VANTOQ_KEY(returnqty_cannot_gt_netrecvqty);
    VANTOQ_KEY(add_all_warehouse_perm_when_add_user);
    VANTOQ_KEY(add_all_customer_perm_when_add_user);
    VANTOQ_KEY(add_all_supplier_perm_when_add_user);
    VANTOQ_KEY(add_all_brand_perm_when_add_user);
    VANTOQ_KEY(rpt_no_drop_when_finished);
    VANTOQ_KEY(use_erp_receivable_fn);
    VANTOQ_KEY(goods_has_one_long);
    VANTOQ_KEY(new_goods_no_rule);
    VANTOQ_KEY(avatar_url_add_ts);
    VANTOQ_KEY(dorvelmp_hide_date_filter);
    VANTOQ_KEY(dorvelmp_hide_unit_price);
    VANTOQ_KEY(lastoutboundprice_log_goods);
    VANTOQ_KEY(sale_distribute_log_price_after_save);
    VANTOQ_KEY(sale_outbound_log_price_after_save);
    VANTOQ_KEY(sale_inbound_return_log_price_after_save);
    VANTOQ_KEY(sale_outbound_log_detail);
    VANTOQ_KEY(sale_distribute_log_detail);
    VANTOQ_KEY(sale_inbound_return_log_detail);
    VANTOQ_KEY(jameng_cost_price_when_no_outbound);
    VANTOQ_KEY(pfboss_home_salesinfo_type);
    VANTOQ_KEY(audit_newcwbill_use_billdate);
    VANTOQ_KEY(unaudit_limit_days);
    VANTOQ_KEY(shop_retail_cost_field);
    VANTOQ_KEY(not_balance_price_get_from_goods);
    VANTOQ_KEY(goods_supplier_goods_code_field);
    VANTOQ_KEY(avatar_url_use_uuid);
    VANTOQ_KEY(goods_list_pfprice_field);
    VANTOQ_KEY(goods_mnemonic_code_unique);
    // Mixed-case keys like this one are also found when the file writes them in another case,
    // since Find falls back to EqualFold.
    VANTOQ_KEY(input0NumTextFieldBkColor);
    VANTOQ_KEY(input0NumTextFieldColor);
    VANTOQ_KEY(inputU0NumTextFieldBkColor);
    VANTOQ_KEY(inputU0NumTextFieldColor);
    VANTOQ_KEY(inputL0NumTextFieldBkColor);
    VANTOQ_KEY(inputL0NumTextFieldColor);
    VANTOQ_KEY(billSaveGoodsUseInputOrder);
    VANTOQ_KEY(enable_print_perm);
    VANTOQ_KEY(sale_inbound_return_buyout_keyword);
    VANTOQ_KEY(save_bill_color_new_status);
    VANTOQ_KEY(save_bill_goods_new_status);
    VANTOQ_KEY(default_data_range);
    VANTOQ_KEY(only_once_order_ref_by_sale_distribute);
    VANTOQ_KEY(auto_create_barcode_when_save_goods);
    VANTOQ_KEY(barcode_rule);
    VANTOQ_KEY(auto_delivery_write_order_maker_to_manualid);
    VANTOQ_KEY(customer_select_hide_fields);
    VANTOQ_KEY(customer_select_hide_detail);
    VANTOQ_KEY(sale_inbound_return_check_period);
    VANTOQ_KEY(sale_inbound_return_ignore_delivery_count);
    VANTOQ_KEY(income_payment_ids);
    VANTOQ_KEY(custom_dpprice_setting);
    VANTOQ_KEY(custom_dpprice_setting_fields);
    VANTOQ_KEY(select_goods_show_supplier_bill_types);
    VANTOQ_KEY(vip_card_show_vip_amount);
    VANTOQ_KEY(vip_card_show_vip_integral);
    VANTOQ_KEY(pf_boss_sales_clickto_rpt);
    VANTOQ_KEY(zyml_price_field);
    VANTOQ_KEY(zgml_price_field);
    VANTOQ_KEY(jmml_price_field);
    VANTOQ_KEY(dlml_price_field);
    VANTOQ_KEY(purchase_inbound_hide_pay);
    VANTOQ_KEY(purchase_outbound_return_hide_pay);
    VANTOQ_KEY(retail_rpt_exclude_retail_order_id);
    VANTOQ_KEY(recalc_stock_end_date_use_today);
    VANTOQ_KEY(goods_stock_rpt_extra_out_goods_fields);
    VANTOQ_KEY(copy_goods_exclude_fields);
    VANTOQ_KEY(use_same_parent_customer_last_out_price);
    VANTOQ_KEY(retailsale_salesman_in_detail);
    VANTOQ_KEY(required_label_color);
    VANTOQ_KEY(goods_preview_all);
    VANTOQ_KEY(goods_input_maolilvs);
    VANTOQ_KEY(goods_save_use_helpremember_replace_empty_name);
    VANTOQ_KEY(goods_input_maolilvs_digit);
    VANTOQ_KEY(use_last_outprice);
    VANTOQ_KEY(retailsale_salesman_must_exist);
    VANTOQ_KEY(bill_attachment_web_base_url);
    VANTOQ_KEY(bill_attachment_dir);
    VANTOQ_KEY(use_goods_overview_perm);
    VANTOQ_KEY(receivable_check_detail_pdf_show_abbrev);
    VANTOQ_KEY(image_preview_can_download);
    VANTOQ_KEY(rpt_pf_sum_cost_price_field);
}

void Decode(const TableReader& r, Wxvip& s) {
    VANTOQ_KEY(qrcodejumpurl);
}

#undef VANTOQ_KEY

// The section's type selects the Decode overload. If the file has both [Database] and [database],
// both are decoded into the same record, the lower-case one last.
template <class Section>
void DecodeSection(const TableReader& root, std::string_view name, Section& section) {
    for (const auto& t : root.Tables(name))
        Decode(t, section);
}

void Decode(const toml::table& root, Config& config) {
    // The empty path keeps a leading dot out of the error texts for top-level keys.
    const TableReader r(&root, "");
    DecodeSection(r, "httpserver", config.httpServer);
    DecodeSection(r, "database", config.database);
    DecodeSection(r, "redisdb", config.redisDB);
    DecodeSection(r, "cmd", config.cmd);
    DecodeSection(r, "httpconfig", config.httpConfig);
    DecodeSection(r, "service", config.service);
    DecodeSection(r, "daemons", config.daemons);
    DecodeSection(r, "extra", config.extra);
    DecodeSection(r, "custom", config.custom);
    DecodeSection(r, "wxvip", config.wxvip);
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // errno is read right after the failed open, before another call can overwrite it.
    if (!in) throw DecodeError(zucommon::util::OsErrorText("open", path, errno));
    // The extra parentheses around the first iterator matter: without them the line would declare
    // a function instead of reading the file.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw DecodeError(zucommon::util::OsErrorText("read", path, errno));
    return text;
}

// Compares against ASCII ranges, so the locale has no influence and other alphabets are refused.
// For example dbo_2 passes, while 2dbo, _dbo and a-b fail.
bool IsSchemaName(std::string_view name) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // The empty test has to come first, because front() on an empty view is undefined.
    if (name.empty() || !letter(name.front())) return false;
    for (const char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

// Keeps "not set" apart from "too small": with the limits 10 and 10240, 5 becomes 10 and 20000
// becomes 10240, but 0 and -1 come back unchanged.
int64_t ClampAboveZero(int64_t value, int64_t low, int64_t high) {
    if (value <= 0) return value;  // 0 or below means "not set"
    return std::clamp(value, low, high);
}

// The values the reader derives and checks once the file is decoded.
void Complete(Config& config) {
    auto& extra = config.extra;
    // Must run before the connection source is decrypted below, which uses this key.
    if (extra.cipher_key.empty()) extra.cipher_key = zucommon::util::kBuiltinStringKey;
    if (extra.signature_salt.empty()) extra.signature_salt = zucommon::util::kBuiltinSignatureSalt;

    auto& db = config.database;
    // A plain source wins; the encrypted one is looked at only when the plain one is empty.
    if (db.source.empty()) db.source = zucommon::util::DecryptStr(db.encrypted_source, extra.cipher_key);
    // An empty schema is accepted here, although IsSchemaName by itself would refuse it.
    if (!db.schema.empty() && !IsSchemaName(db.schema)) throw zucommon::util::Error(kBadSchema);

    extra.memorylimit = ClampAboveZero(extra.memorylimit, 10, 10240);
    // A set value below 100 is raised, so 50 becomes 100; 0 stays 0.
    extra.gcpercent = ClampAboveZero(extra.gcpercent, 100, 1000);
    if (extra.app_http_receive_timeout <= 0) extra.app_http_receive_timeout = 30;

    auto& server = config.httpServer;
    // Zero and negative limits count as not set, so they can't be used to switch uploads off or to
    // lift the limit.
    if (server.upload_max_size_mb <= 0) server.upload_max_size_mb = kDefaultUploadMaxSizeMb;
    if (server.upload_max_files <= 0) server.upload_max_files = kDefaultUploadMaxFiles;
    for (auto& ext : server.upload_allowed_exts) {
        // Brings entries to one form, lower case without the dot: .JPG becomes jpg. Just one
        // leading dot is removed, so ..gz becomes .gz.
        if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // An empty list would refuse every upload: the clients' kinds stand in for it.
    if (server.upload_allowed_exts.empty()) server.upload_allowed_exts = DefaultUploadAllowedExts();

    auto& custom = config.custom;
    for (std::string* field : {&custom.zyml_price_field, &custom.zgml_price_field, &custom.jmml_price_field,
                               &custom.dlml_price_field}) {
        // Anything else, including an empty or missing value, becomes DiscountPrice. The
        // comparison is exact, so balanceprice also ends as DiscountPrice.
        if (*field != "BalancePrice") *field = "DiscountPrice";
    }
}

// Guards g_records and each change of g_config. Reading g_config needs no lock, as it is atomic.
std::mutex g_mu;
// Null until the first record is installed and again after a reset; null is what makes ReadConfig
// load the file.
std::atomic<const Config*> g_config{nullptr};
// Every record ever handed out stays alive: callers keep references.
std::vector<std::unique_ptr<const Config>> g_records;

// The caller must hold g_mu, since the vector has no protection of its own. The records sit behind
// unique_ptr, so their addresses stay the same when the vector grows.
const Config& Install(Config config) {
    g_records.push_back(std::make_unique<const Config>(std::move(config)));
    // Stored after the record is complete and owned by the list. The release order pairs with the
    // acquire load in ReadConfig, so a thread that sees the pointer also sees the finished record.
    g_config.store(g_records.back().get(), std::memory_order_release);
    return *g_records.back();
}

}  // namespace

// Failures to open, parse or decode the file are logged and thrown as one Error with status 500.
// This function doesn't touch the shared record, so it can load a file without installing it.
Config LoadConfigFile(const std::string& path, zucommon::util::Logger& log) {
    // Starts from the member defaults, which is what keys missing from the file keep.
    Config config;
    try {
        const std::string text = ReadFileText(path);
        // The readers made in Decode point into this table, so it has to live until Decode
        // returns; the values themselves are copied into config.
        const toml::table root = toml::parse(text, path);
        Decode(root, config);
    } catch (const toml::parse_error& e) {
        // Syntax errors carry a line and a column, while the type errors caught below already have
        // their line in the text.
        const auto& where = e.source().begin;
        const std::string detail = "toml: line " + std::to_string(where.line) + ", column " +
                                   std::to_string(where.column) + ": " + std::string(e.description());
        log.Error(detail);
        throw zucommon::util::Error(kParseFailed, 500, detail);
    } catch (const DecodeError& e) {
        log.Error(e.what());
        throw zucommon::util::Error(kParseFailed, 500, e.what());
    }
    // Runs after the try block, so an error thrown here, such as the one for a bad schema name,
    // reaches the caller with its own text and isn't logged by this function.
    Complete(config);
    return config;
}

const Config& ReadConfig() {
    // The usual path once a record is installed: one atomic load and no lock.
    if (const Config* config = g_config.load(std::memory_order_acquire)) return *config;
    std::lock_guard lock(g_mu);
    // Another thread may have installed a record while this one waited for the lock; without the
    // second check the file would be loaded twice.
    if (const Config* config = g_config.load(std::memory_order_acquire)) return *config;
    // Loading happens under the lock, so other first callers wait for its result. If it throws,
    // nothing is installed and the next call tries the file again.
    return Install(LoadConfigFile(kConfigFile, zucommon::util::MainLog()));
}

// Later ReadConfig calls return the new record, while references taken earlier still show the old
// one.
void SetConfigForTest(Config config) {
    std::lock_guard lock(g_mu);
    Install(std::move(config));
}

// Clears the pointer but keeps the old records, so references already handed out stay valid. The
// next ReadConfig loads the file again unless a test sets a record first.
void ResetConfigForTest() {
    std::lock_guard lock(g_mu);
    g_config.store(nullptr, std::memory_order_release);
}

}  // namespace common::config
