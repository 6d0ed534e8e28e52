/*
 * Checks how a TOML configuration file becomes a Config: defaults, clamped numbers, name matching,
 * the encrypted database source and the errors for bad files. Most tests go through the ConfigFile
 * fixture, which writes the text to a temporary folder, loads it with LoadConfigFile and lets the
 * test read back what was logged. The last test covers ReadConfig instead, whose kept value is
 * shared by the whole process and so is reset before and after.
 */
#include "common/config/config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "support/temp_folder.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/error.h"
#include "zucommon/util/logger.h"

namespace common::config {
namespace {

// The text ends inside the [database] table. A test that appends a bare key adds it to that table,
// and one that appends a section header opens a new one. Appending [httpserver] again would be a
// TOML error, so tests that set its keys write a whole file of their own.
constexpr const char* kMinimal = R"(
[httpserver]
addr = "127.0.0.1:8080"
[database]
source = "server=db;user id=sa;password=pw;database=erp"
)";

// Each test gets a fresh folder and logger, so the log holds only what its own loads wrote.
class ConfigFile : public ::testing::Test {
protected:
    // Each call overwrites the same file, so one test can load several texts in a row.
    Config Load(const std::string& toml) {
        dir_.Write("vantoqsrv.toml", toml);
        return LoadConfigFile(dir_.File("vantoqsrv.toml"), *log_);
    }
    // The text of the error a load fails with; empty when it loads.
    std::string Failure(const std::string& toml) {
        // Only the project's Error is turned into text; any other exception escapes and fails the
        // test.
        try {
            Load(toml);
        } catch (const zucommon::util::Error& e) {
            return e.what();
        }
        return "";
    }
    std::string LogText() const { return dir_.Read("test.log"); }

    testsupport::TempFolder dir_;
    // Declared after dir_ because its initializer asks dir_ for the path. Members go in reverse
    // order, so the logger is destroyed before the folder.
    std::unique_ptr<zucommon::util::Logger> log_ = zucommon::util::NewLogger(dir_.File("test.log"));
};

// Keys left out of the file come back as zero, false or empty, except those with a default of
// their own, such as the receive timeout of 30 and the four price fields.
TEST_F(ConfigFile, MinimalFileLoadsWithEmptyValuesAndDerivedDefaults) {
    const Config c = Load(kMinimal);
    EXPECT_EQ(c.httpServer.addr, "127.0.0.1:8080");
    EXPECT_EQ(c.database.source, "server=db;user id=sa;password=pw;database=erp");
    EXPECT_FALSE(c.httpServer.debug);
    EXPECT_EQ(c.httpServer.gzip, 0);
    EXPECT_TRUE(c.httpServer.rootfiles.empty());
    EXPECT_TRUE(c.httpServer.accessControlAllow.origin.empty());
    // An absent origin key is told apart from an empty list by this flag, as the list is empty in
    // both cases.
    EXPECT_FALSE(c.httpServer.accessControlAllow.has_origin);
    EXPECT_EQ(c.database.schema, "");
    EXPECT_EQ(c.redisDB.server, "");
    EXPECT_TRUE(c.cmd.ips.empty());
    EXPECT_EQ(c.extra.memorylimit, 0);
    EXPECT_EQ(c.extra.gcpercent, 0);
    EXPECT_EQ(c.extra.app_http_receive_timeout, 30);
    EXPECT_TRUE(c.custom.price_names.empty());
    EXPECT_TRUE(c.custom.goods_input_maolilvs.empty());
    EXPECT_FALSE(c.custom.version635);
    for (const auto* field : {&c.custom.zyml_price_field, &c.custom.zgml_price_field,
                              &c.custom.jmml_price_field, &c.custom.dlml_price_field}) {
        EXPECT_EQ(*field, "DiscountPrice");
    }
    // Without keys of its own in [extra], a site gets the built-in ones.
    EXPECT_EQ(c.extra.cipher_key, zucommon::util::kBuiltinStringKey);
    EXPECT_EQ(c.extra.signature_salt, zucommon::util::kBuiltinSignatureSalt);
    // A load that succeeds writes nothing to the log.
    EXPECT_EQ(LogText(), "");
}

// Positive memory settings are pulled into a range, 10 to 10240 for memorylimit and 100 to 1000
// for gcpercent, while negative ones pass through unchanged. The timeout behaves differently: a
// negative one is replaced by the default of 30.
TEST_F(ConfigFile, ClampsMemorySettingsAndTheReceiveTimeout) {
    struct Case {
        const char* extra;
        int64_t memorylimit;
        int64_t gcpercent;
        int64_t timeout;
    };
    const Case cases[] = {
        {"memorylimit = 5\ngcpercent = 50", 10, 100, 30},
        {"memorylimit = 20000\ngcpercent = 5000", 10240, 1000, 30},
        {"memorylimit = -1\ngcpercent = -3\napp_http_receive_timeout = -2", -1, -3, 30},
        {"memorylimit = 512\ngcpercent = 200\napp_http_receive_timeout = 7", 512, 200, 7},
    };
    for (const auto& c : cases) {
        const Config config = Load(std::string(kMinimal) + "[extra]\n" + c.extra + "\n");
        EXPECT_EQ(config.extra.memorylimit, c.memorylimit) << c.extra;
        EXPECT_EQ(config.extra.gcpercent, c.gcpercent) << c.extra;
        EXPECT_EQ(config.extra.app_http_receive_timeout, c.timeout) << c.extra;
    }
}

// The comparison is case-sensitive: "balanceprice" falls back to DiscountPrice just as RetailPrice
// does, and so does the field the file leaves out.
TEST_F(ConfigFile, PriceFieldsOtherThanBalancePriceBecomeDiscountPrice) {
    const Config c = Load(std::string(kMinimal) + R"([custom]
zyml_price_field = "BalancePrice"
zgml_price_field = "balanceprice"
jmml_price_field = "RetailPrice"
)");
    EXPECT_EQ(c.custom.zyml_price_field, "BalancePrice");
    EXPECT_EQ(c.custom.zgml_price_field, "DiscountPrice");
    EXPECT_EQ(c.custom.jmml_price_field, "DiscountPrice");
    EXPECT_EQ(c.custom.dlml_price_field, "DiscountPrice");
}

// A limit of zero or below does not mean "unlimited" or "none": -1 megabytes gives 20 and 0 files
// gives 16, while 3 files is kept.
TEST_F(ConfigFile, UploadLimitsHaveSafeDefaults) {
    const Config none = Load(kMinimal);
    EXPECT_EQ(none.httpServer.upload_max_size_mb, 20);
    EXPECT_EQ(none.httpServer.upload_max_files, 16);
    EXPECT_THAT(none.httpServer.upload_allowed_exts, testing::Contains("jpg"));
    EXPECT_THAT(none.httpServer.upload_allowed_exts, testing::Not(testing::Contains("exe")));
    const Config set = Load(R"([httpserver]
upload_max_size_mb = -1
upload_max_files = 0
upload_allowed_exts = [".JPG", "pdf"]
[database]
source = "s"
)");
    EXPECT_EQ(set.httpServer.upload_max_size_mb, 20);
    EXPECT_EQ(set.httpServer.upload_max_files, 16);
    EXPECT_EQ(
        Load("[httpserver]\nupload_max_files = 3\n[database]\nsource = \"s\"\n").httpServer.upload_max_files,
        3);
    // Extensions are normalized on load, the leading dot dropped and the letters lowered, so
    // ".JPG" is kept as "jpg". A list in the file replaces the default one instead of adding to
    // it.
    EXPECT_THAT(set.httpServer.upload_allowed_exts, testing::ElementsAre("jpg", "pdf"));
    // An empty list brings back the defaults; it does not forbid every upload.
    EXPECT_EQ(Load("[httpserver]\nupload_allowed_exts = []\n[database]\nsource = \"s\"\n").httpServer.upload_allowed_exts,
              DefaultUploadAllowedExts());
}

// An empty schema is accepted as well. Otherwise a letter must come first, with letters, digits
// and underscores after it, so "app_1" passes while "_app" and "1app" fail.
TEST_F(ConfigFile, SchemaMustStartWithALetter) {
    const std::string message = "shema必须英文开头，且字符只能是英文数字下划线";
    const std::pair<const char*, bool> cases[] = {
        {"", true},          {"app_1", true}, {"A", true},      {"1app", false}, {"app-x", false},
        {"app;drop", false}, {"_app", false}, {"app x", false}, {"应用", false},
    };
    for (const auto& [schema, ok] : cases) {
        // The line lands in [database], the last table that kMinimal opens.
        const std::string toml = std::string(kMinimal) + "schema = \"" + schema + "\"\n";
        EXPECT_EQ(Failure(toml), ok ? "" : message) << schema;
    }
}

TEST_F(ConfigFile, EncryptedSourceIsUsedOnlyWhenSourceIsEmpty) {
    const std::string source = "sqlserver://sa:pw@db:1433?database=erp";
    // Sealed with the built-in key, since the file loaded next names no cipher_key.
    const std::string sealed = zucommon::util::EncryptStr(source, zucommon::util::kBuiltinStringKey);
    EXPECT_EQ(Load("[database]\nencrypted_source = \"" + sealed + "\"\n").database.source, source);
    // With source set, a damaged encrypted_source is not looked at.
    EXPECT_EQ(Load("[database]\nsource = \"s\"\nencrypted_source = \"%%%\"\n").database.source, "s");
    // Both empty, or damaged: the decipher's failure, not the parse failure.
    for (const char* bad : {"", "%%%", "QUJD"}) {
        const std::string text = Failure(std::string("[database]\nencrypted_source = \"") + bad + "\"\n");
        EXPECT_NE(text, "") << bad;
        // The parse text would send the reader looking for a TOML mistake, although these files
        // are well formed.
        EXPECT_NE(text, "配置文件解析失败") << bad;
    }
    // A site's own key deciphers what it enciphered; the built-in one does not.
    const std::string key = "0123456789abcdef";
    const std::string own = zucommon::util::EncryptStr(source, key);
    // cipher_key stands in a later section than the text it deciphers, so deciphering has to wait
    // until the whole file is read.
    const Config c =
        Load("[database]\nencrypted_source = \"" + own + "\"\n[extra]\ncipher_key = \"" + key + "\"\n");
    EXPECT_EQ(c.database.source, source);
    // Deciphered with the built-in key it fails (usually the padding does not fit) or gives
    // another text.
    std::optional<std::string> with_builtin;
    try {
        with_builtin = Load("[database]\nencrypted_source = \"" + own + "\"\n").database.source;
    } catch (const zucommon::util::Error&) {
    }
    EXPECT_NE(with_builtin, std::optional<std::string>(source));
}

// No value is converted to fit: 1.0 is refused for an integer, 1 for a flag, and a single string
// for a list. One bad entry fails the whole load, as do broken syntax, a key given twice and bytes
// that are not UTF-8.
TEST_F(ConfigFile, AWrongTypeOrBrokenFileFailsAsAWholeAndIsLogged) {
    const char* cases[] = {
        "[httpserver]\naddr = 8080\n",
        "[httpserver]\ngzip = \"1\"\n",
        "[httpserver]\ngzip = 1.0\n",
        "[httpserver]\ndebug = 1\n",
        "[httpserver]\nrootfiles = [\"a\", 2]\n",
        "[httpserver]\nrootfiles = \"a\"\n",
        "[httpserver]\naccess_control_allow = \"*\"\n",
        "httpserver = 5\n",
        "[custom]\nprice_names = { a = 1 }\n",
        "[custom]\ngoods_input_maolilvs = [\"0.3\"]\n",
        "[database]\nsource = 1979-05-27T07:32:00Z\n",
        "[httpserver\naddr = \"x\"\n",
        "[httpserver]\naddr = \"x\"\naddr = \"y\"\n",
        "\xFF\xFE",
    };
    for (const char* toml : cases) {
        // The caller sees the same short text for each case; the key, the types and the position
        // go to the log alone.
        EXPECT_EQ(Failure(toml), "配置文件解析失败") << toml;
    }
    // One log gathers the entries of all the loads above, so the searches below may match any of
    // them.
    const std::string log = LogText();
    EXPECT_NE(log.find("\"level\":\"error\""), std::string::npos);
    // The quotes around the key are searched for with backslashes because the message sits inside
    // a JSON string.
    EXPECT_NE(
        log.find("key \\\"httpserver.addr\\\"): incompatible types: TOML value has type integer; destination "
                 "has type string"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("line 2"), std::string::npos) << log;
}

TEST_F(ConfigFile, MissingFileIsAParseFailure) {
    // Calls LoadConfigFile directly, since the fixture's Load would create the file first.
    EXPECT_THROW(LoadConfigFile(dir_.File("none.toml"), *log_), zucommon::util::Error);
    EXPECT_NE(LogText().find("open " + dir_.File("none.toml")), std::string::npos);
}

// An exact name wins over another spelling wherever it stands: "appid" beats the APPID written
// before it. Sections spelled in different ways are merged, so httpServer takes addr from one and
// corp_name from the other. Unknown keys and sections are ignored.
TEST_F(ConfigFile, NamesMatchExactlyFirstThenInAnyCase) {
    const Config c = Load(R"(
[HttpServer]
Addr = "loose"
APPID = "other case"
appid = "exact"
[HTTPSERVER]
corp_name = "second spelling of the section"
[HTTPSERVER.Access_Control_Allow]
ORIGIN = ["*.shop.cn"]
[Database]
Source = "s"
unknown_key = 1
[unknown_section]
x = "y"
)");
    EXPECT_EQ(c.httpServer.addr, "loose");
    EXPECT_EQ(c.httpServer.appid, "exact");
    EXPECT_EQ(c.httpServer.corp_name, "second spelling of the section");
    EXPECT_EQ(c.httpServer.accessControlAllow.origin, std::vector<std::string>{"*.shop.cn"});
    EXPECT_TRUE(c.httpServer.accessControlAllow.has_origin);
    EXPECT_EQ(c.database.source, "s");
}

// Compare the minimal file, where the list is just as empty but has_origin is false.
TEST_F(ConfigFile, AnEmptyOriginListIsStillAnOriginKey) {
    const Config c = Load(std::string(kMinimal) + "[httpserver.access_control_allow]\norigin = []\n");
    EXPECT_TRUE(c.httpServer.accessControlAllow.origin.empty());
    EXPECT_TRUE(c.httpServer.accessControlAllow.has_origin);
}

// Covers flags, integers, strings, string lists, nested tables, a name-to-text map and a list of
// numbers, spread over the sections.
TEST_F(ConfigFile, ReadsEveryKindOfValue) {
    const Config c = Load(R"(
[httpserver]
debug = true
maxage = 7200
rootfiles = ["MP_verify.txt", "robots.txt"]
[httpserver.access_control_allow]
origin = ["*"]
methods = "GET"
[database]
source = "s"
[redisdb]
server = "127.0.0.1:6379"
use_long_key = true
[cmd]
ips = ["10.0.0.1"]
[httpconfig]
timeout = 15
[service]
servicename = "svc"
[daemons]
auto_sync_goods_picture = true
auto_sync_goods_picture_interval = 60
[extra]
nogc = true
demo_user_id = "demo"
signature_salt = "abcdef01234567890"
[custom]
erp_version = "820"
price_names = { RetailPrice = "零售价", BalancePrice = "结算价" }
goods_input_maolilvs = [0.3, 1, 2.5]
sanke_ids = ["C001"]
input0NumTextFieldBkColor = "#fff"
rpt_pf_sum_cost_price_field = "CostPrice"
[wxvip]
qrcodejumpurl = "https://q"
)");
    EXPECT_TRUE(c.httpServer.debug);
    EXPECT_EQ(c.httpServer.maxage, 7200);
    EXPECT_EQ(c.httpServer.rootfiles, (std::vector<std::string>{"MP_verify.txt", "robots.txt"}));
    EXPECT_EQ(c.httpServer.accessControlAllow.methods, "GET");
    EXPECT_TRUE(c.redisDB.use_long_key);
    EXPECT_EQ(c.cmd.ips, std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(c.httpConfig.timeout, 15);
    EXPECT_EQ(c.service.servicename, "svc");
    EXPECT_EQ(c.daemons.auto_sync_goods_picture_interval, 60);
    EXPECT_TRUE(c.extra.nogc);
    EXPECT_EQ(c.extra.signature_salt, "abcdef01234567890");
    EXPECT_EQ(c.custom.erp_version, "820");
    EXPECT_EQ(c.custom.price_names.at("RetailPrice"), "零售价");
    // A whole number is welcome in a list of decimals: 1 is read as 1.0, although a quoted "0.3"
    // is refused in the test of wrong types.
    EXPECT_EQ(c.custom.goods_input_maolilvs, (std::vector<double>{0.3, 1, 2.5}));
    EXPECT_EQ(c.custom.sanke_ids, std::vector<std::string>{"C001"});
    EXPECT_EQ(c.custom.input0NumTextFieldBkColor, "#fff");
    EXPECT_EQ(c.custom.rpt_pf_sum_cost_price_field, "CostPrice");
    EXPECT_EQ(c.wxvip.qrcodejumpurl, "https://q");
}

TEST(ReadConfig, CachesOnlyASuccess) {
    testsupport::TempFolder dir;
    // ReadConfig takes no path and finds vantoqsrv.toml in the working folder, so the test moves
    // into its own. Declared after dir, this guard is undone before the folder goes.
    testsupport::ScopedWorkingFolder here(dir.path());
    // Drops a configuration that an earlier test in the same process may have left behind.
    ResetConfigForTest();

    dir.Write("vantoqsrv.toml", "[database]\nschema = \"1bad\"\nsource = \"s\"\n");
    // The schema starts with a digit, so the load fails after the file has been parsed.
    EXPECT_THROW(ReadConfig(), zucommon::util::Error);
    dir.Write("vantoqsrv.toml", "[database]\nschema = \"good\"\nsource = \"s\"\n");
    const Config& first = ReadConfig();  // the failure was not kept: the file is read again
    EXPECT_EQ(first.database.schema, "good");
    dir.Write("vantoqsrv.toml", "[database]\nschema = \"changed\"\nsource = \"s\"\n");
    // The same address shows that the kept object is returned and the changed file is not read.
    EXPECT_EQ(&ReadConfig(), &first);
    EXPECT_EQ(ReadConfig().database.schema, "good");

    Config chosen;
    chosen.database.schema = "chosen";
    // Takes the place of the kept value, so the next ReadConfig returns it without looking at the
    // file.
    SetConfigForTest(chosen);
    EXPECT_EQ(ReadConfig().database.schema, "chosen");
    EXPECT_EQ(first.database.schema, "good");  // earlier records stay valid
    // Leaves nothing kept, so later tests do not see the chosen configuration.
    ResetConfigForTest();
}

}  // namespace
}  // namespace common::config
