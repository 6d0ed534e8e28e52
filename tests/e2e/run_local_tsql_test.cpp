// The local deployment of scripts/run-local.sh on the T-SQL engine: a fresh folder laid out by
// the script with secrets of its own, the sample settings pointed at the suite's database, the
// script run on that folder (its own Redis, behind a password), a user signed on by the sign-on
// tool, the paths that need the deployment files (a print template, the statement PDF's font and
// its download), a restart of the server under the script and the script's stop.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <boost/json.hpp>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/handler_tsql_fixture.h"
#include "support/http_client.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "zucommon/util/json.h"

namespace {

using namespace std::chrono_literals;
using zucommon::util::JsonObject;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// `text` with the first line that sets `key` (or shows it commented out) setting it to `value`.
std::string SetKey(const std::string& text, const std::string& key, const std::string& value) {
    const std::regex line("(^|\n)(# )?" + key + " = [^\n]*");
    EXPECT_TRUE(std::regex_search(text, line)) << key << " is not in the sample settings";
    return std::regex_replace(text, line, "$1" + key + " = \"" + value + "\"",
                              std::regex_constants::format_first_only);
}

// The value of `key` in the settings text (the first line that sets it).
std::string KeyValue(const std::string& text, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("(^|\n)" + key + " = \"([^\"]*)\""))) return "";
    return m[2];
}

// The living servers that run the binary of `dir`: the first instance and those its restarts started.
std::vector<pid_t> Instances(const std::string& dir) {
    const std::string binary = std::filesystem::canonical(dir).string() + "/vantoqsrv";
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code link_ec;
        const std::string exe = std::filesystem::read_symlink(entry.path() / "exe", link_ec).string();
        if (!link_ec && exe.starts_with(binary)) pids.push_back(std::stoi(name));
    }
    return pids;
}

// Something accepts on 127.0.0.1:`port`.
bool Accepts(const std::string& port) {
    if (port.empty()) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return connected;
}

// The port of a "127.0.0.1:N" setting.
std::string PortOf(const std::string& address) { return address.substr(address.rfind(':') + 1); }

// Files under `dir` that others than their owner may read or write.
std::vector<std::string> OpenToOthers(const std::string& dir) {
    std::vector<std::string> open;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_symlink()) continue;
        const auto perms = entry.status().permissions();
        if ((perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all)) !=
            std::filesystem::perms::none)
            open.push_back(entry.path().string());
    }
    return open;
}

// The bytes of the files under `dir`.
double FolderBytes(const std::string& dir) {
    double bytes = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
        if (entry.is_regular_file(ec)) bytes += static_cast<double>(entry.file_size(ec));
    return bytes;
}

// An executable script `name` in `dir` that says `words` on standard error and fails.
void FailingProgram(const testsupport::TempFolder& dir, const std::string& name, const std::string& words) {
    dir.Write(name, "#!/bin/sh\necho '" + words + "' >&2\nexit 1\n");
    std::filesystem::permissions(dir.File(name), std::filesystem::perms::owner_all);
}

class RunLocalTsql : public testsupport::HandlerTsqlTest {};

TEST_F(RunLocalTsql, TheLaidOutFolderServesASignedInListAPrintAndAStatementPdf) {
    const std::string build = std::filesystem::path(VANTOQSRV_BIN).parent_path().parent_path().string();
    testsupport::TempFolder dir;
    const auto laid = testsupport::RunProgram(
        "/usr/bin/env",
        {"BUILD_DIR=" + build, "bash", std::string(VANTOQ_SOURCE_DIR) + "/scripts/run-local.sh", "layout",
         dir.path()},
        dir.path());
    ASSERT_EQ(laid.status, 0) << laid.out << laid.err;
    for (const char* file : {"vantoqsrv", "vantoqsrv.toml", "uiconfig/chart_colors.json",
                             "uiconfig/supplier.bank.ui.json", "templates/vantoq/receipt.print_data.json"})
        EXPECT_TRUE(std::filesystem::exists(dir.File(file))) << file;
    if (!std::filesystem::exists(dir.File("fonts/pdffont.ttf")))
        GTEST_SKIP() << "fonts-wqy-microhei is not installed";

    // The sample settings, with the suite's database and Redis and a free port.
    // The sample's token and built-in salt would let anyone who reaches the port sign on.
    const std::string laid_settings = ReadFile(dir.File("vantoqsrv.toml"));
    const std::string token = KeyValue(laid_settings, "token");
    EXPECT_GE(token.size(), 32u) << token;
    EXPECT_NE(token, "change-this-token");
    EXPECT_GE(KeyValue(laid_settings, "signature_salt").size(), 32u);
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("vantoqsrv.toml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second layout keeps the folder's secrets.
    ASSERT_EQ(testsupport::RunProgram(
                  "/usr/bin/env",
                  {"BUILD_DIR=" + build, "bash", std::string(VANTOQ_SOURCE_DIR) + "/scripts/run-local.sh",
                   "layout", dir.path()},
                  dir.path())
                  .status,
              0);
    EXPECT_EQ(KeyValue(ReadFile(dir.File("vantoqsrv.toml")), "token"), token);

    // The script on that folder, with the binaries as built.
    const std::vector<std::string> env = {"BUILD_DIR=" + build, "RUN_LOCAL_BUILT=1",
                                          "VANTOQ_RUN_DIR=" + dir.path()};
    auto script = [&](std::vector<std::string> args, std::vector<std::string> more_env = {}) {
        std::vector<std::string> all = env;
        all.insert(all.end(), more_env.begin(), more_env.end());
        all.push_back("bash");
        all.push_back(std::string(VANTOQ_SOURCE_DIR) + "/scripts/run-local.sh");
        all.insert(all.end(), args.begin(), args.end());
        return all;
    };

    // A Redis or a demo engine that does not start: the run says what failed and leaves nothing
    // behind, neither a process nor a file that the next run would take for a running service.
    testsupport::TempFolder fakes;
    FailingProgram(fakes, "redis-server", "Could not create server TCP listening socket: bind: Address already in use");
    FailingProgram(fakes, "start", "tsql-engine: did not start; see its server.log");
    FailingProgram(fakes, "stop", "");
    const struct {
        std::vector<std::string> env;
        std::vector<std::string> said;
    } failed_starts[] = {
        {{"PATH=" + fakes.path() + ":" + std::getenv("PATH")}, {"redis did not start", "bind: Address already in use"}},
        {{"VANTOQ_TSQL_ENGINE=" + fakes.path()},
         {"the T-SQL engine of " + fakes.path() + " did not start", "did not start; see its server.log"}},
    };
    for (const auto& failed : failed_starts) {
        const auto run = testsupport::RunProgram("/usr/bin/env", script({}, failed.env), dir.path());
        const std::string said = run.out + run.err;
        EXPECT_NE(run.status, 0) << said;
        for (const std::string& words : failed.said)
            EXPECT_NE(said.find(words), std::string::npos) << words << " is not in: " << said;
        for (const char* file : {"redis.pid", "run-local.pid", "tsql.env", "tsql.from", "tsql"})
            EXPECT_FALSE(std::filesystem::exists(dir.File(file))) << file << " after: " << said;
        const std::string redis = KeyValue(ReadFile(dir.File("vantoqsrv.toml")), "server");
        EXPECT_FALSE(redis != "127.0.0.1:6379" && Accepts(PortOf(redis))) << "the Redis of the failed run still runs";
        EXPECT_TRUE(Instances(dir.path()).empty());
    }
    // The sample settings with the suite's database and a free port; the script starts its own Redis.
    // The run after the failed ones starts as from a clean folder.
    const int port = testsupport::FreeLoopbackPort();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string settings = ReadFile(dir.File("vantoqsrv.toml"));
    settings = SetKey(settings, "addr", "127.0.0.1:" + std::to_string(port));
    settings = SetKey(settings, "schema", Database().options().schema);
    settings = SetKey(settings, "source", Database().Source());
    settings = SetKey(settings, "baseuri", base);
    dir.Write("vantoqsrv.toml", settings);

    Db().Exec(
        "if not exists (select 1 from dbo.[Right] where UserNo = 'demo') "
        "insert into dbo.[Right] (UserNo, UserName) values ('demo', N'演示')");
    Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('demo', 1)");
    Db().Exec(
        "if not exists (select 1 from Customer where Customer_ID = 'C1') "
        "insert into Customer (Customer_ID, Customer_Na, Abbrev) values ('C1', N'一号客户', N'一号')");
    Db().Exec(
        "insert into Payment (Payment_No, Customer_ID, Received_Date, Amount, Posted) "
        "values ('M1', 'C1', '2024-03-12', 50, 1)");

    testsupport::RunningProgram server("/usr/bin/env", script({}), dir.path());
    // Whatever the test meets, the script's server and Redis end with it.
    struct Stopper {
        std::function<void()> stop;
        ~Stopper() { stop(); }
    } stopper{[&] { testsupport::RunProgram("/usr/bin/env", script({"stop"}), dir.path()); }};
    ASSERT_TRUE(server.WaitForOutput(" 服务启动(", 15s)) << server.Out() << server.Err();
    const std::string running = ReadFile(dir.File("vantoqsrv.toml"));
    EXPECT_FALSE(KeyValue(running, "password").empty()) << "the script's Redis has no password";
    EXPECT_NE(KeyValue(running, "server"), "127.0.0.1:6379");
    // Its port is not one that the kernel may give any outgoing connection meanwhile.
    int first_ephemeral = 0, last_ephemeral = 0;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> first_ephemeral >> last_ephemeral;
    const int redis_at = std::stoi(PortOf(KeyValue(running, "server")));
    EXPECT_FALSE(redis_at >= first_ephemeral && redis_at <= last_ephemeral) << redis_at;

    const auto signon = testsupport::RunProgram(build + "/tools/signon",
                                                {"-c", dir.File("vantoqsrv.toml"), "demo"}, dir.path());
    ASSERT_EQ(signon.status, 0) << signon.err;
    std::string cookie = signon.out;
    while (!cookie.empty() && cookie.back() == '\n')
        cookie.pop_back();
    ASSERT_TRUE(cookie.starts_with("vantoqsession=")) << cookie;
    const std::vector<std::pair<std::string, std::string>> headers = {{"Cookie", cookie}};
    testsupport::HttpClient http("127.0.0.1", static_cast<uint16_t>(port));
    auto post = [&](const std::string& path, const std::string& body) {
        const auto reply = http.Post("/vantoq/" + path, body, headers);
        return boost::json::parse(reply.body).as_object();
    };

    const JsonObject goods = post("goods.list", "{}");
    EXPECT_EQ(goods.at("errcode").as_int64(), 0) << boost::json::serialize(goods);

    // The sample print template of the receipt lays out the bill's fields.
    const JsonObject print = post("receipt.print_data", R"({"id":"M1"})");
    ASSERT_EQ(print.at("errcode").as_int64(), 0) << boost::json::serialize(print);
    EXPECT_EQ(print.at("data").at("kind").as_string(), "receipt");
    EXPECT_EQ(print.at("data").at("header").at("customer_name").as_string(), "一号客户");

    // The statement PDF is written with the folder's font and downloaded through its link.
    const JsonObject pdf =
        post("receivable_check.create_file", R"({"file_type":"pdf","filter":{"customer_id":"C1",)"
                                             R"("date_begin":"2024-03-01","date_end":"2024-03-31"}})");
    ASSERT_EQ(pdf.at("errcode").as_int64(), 0) << boost::json::serialize(pdf);
    const std::string url(pdf.at("data").at("http_web_url").as_string());
    ASSERT_TRUE(url.starts_with(base + "/files/")) << url;
    std::string target;
    for (const unsigned char c : url.substr(base.size())) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        if (c < 0x80) {
            target += static_cast<char>(c);
        } else {
            target += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    const auto file = http.Get(target, headers);
    EXPECT_EQ(file.status, 200);
    EXPECT_TRUE(file.body.starts_with("%PDF-")) << file.body.substr(0, 200);

    // A deployment file that is not there: the reply names the file, the log the whole path.
    EXPECT_EQ(post("supplier.bank.ui", R"({"id":"V1"})").at("errcode").as_int64(), 0);
    std::filesystem::remove(dir.File("uiconfig/supplier.bank.ui.json"));
    const JsonObject missing = post("supplier.bank.ui", R"({"id":"V1"})");
    EXPECT_EQ(missing.at("errmsg").as_string(), "文件supplier.bank.ui.json不存在");
    const std::string whole =
        std::filesystem::canonical(dir.path()).string() + "/uiconfig/supplier.bank.ui.json";
    EXPECT_NE(ReadFile(dir.File("logs/vantoqsrv.log")).find("\"path\":\"" + whole + "\""), std::string::npos)
        << whole;

    // A restart keeps the script's Redis and database for the new instance: after the old one
    // has ended, the session signed on before answers.
    const std::string first_pid = ReadFile(dir.File("vantoqsrv.pid"));
    const auto reload = testsupport::RunProgram(dir.File("vantoqsrv"), {"-s", "reload"}, dir.path());
    ASSERT_EQ(reload.status, 0) << reload.out << reload.err;
    ASSERT_TRUE(server.WaitForOutput("the restarted server (pid", 20s)) << server.Out() << server.Err();
    const std::string second_pid = ReadFile(dir.File("vantoqsrv.pid"));
    EXPECT_NE(second_pid, first_pid);
    // One line for the restart: the new instance alone, with the address it serves on; neither
    // the old instance nor the `-s reload` command is named.
    std::this_thread::sleep_for(1s);
    const std::string console = server.Out();
    const std::regex told("run-local: the restarted server \\(pid ([0-9 ]+)\\) serves on([^\n]*)\n");
    std::vector<std::string> lines;
    for (auto it = std::sregex_iterator(console.begin(), console.end(), told); it != std::sregex_iterator(); ++it)
        lines.push_back((*it)[1].str() + "|" + (*it)[2].str());
    EXPECT_EQ(lines, std::vector<std::string>{second_pid + "| http://127.0.0.1:" + std::to_string(port)}) << console;
    // A pid file that does not read as a process (a restart caught writing it, or a hand that
    // emptied it) is no sign that the server has gone: Redis and the database stay for it.
    dir.Write("vantoqsrv.pid", "");
    std::this_thread::sleep_for(1s);
    testsupport::HttpClient after("127.0.0.1", static_cast<uint16_t>(port));
    const auto restarted = after.Post("/vantoq/goods.list", "{}", headers);
    const JsonObject answer = boost::json::parse(restarted.body).as_object();
    EXPECT_EQ(answer.at("errcode").as_int64(), 0) << restarted.body;

    // The stop returns once the restarted instance, the script and its Redis have ended.
    const std::string redis_port = PortOf(KeyValue(ReadFile(dir.File("vantoqsrv.toml")), "server"));
    const auto stopped = testsupport::RunProgram("/usr/bin/env", script({"stop"}), dir.path(), "", 120s);
    EXPECT_EQ(stopped.status, 0) << stopped.out << stopped.err << server.Out() << server.Err();
    EXPECT_NE(server.Wait(1s).status, -1) << "the script runs on after the stop returned\n" << server.Out();
    EXPECT_TRUE(Instances(dir.path()).empty());
    EXPECT_FALSE(Accepts(redis_port)) << "Redis runs on after the stop returned";
    EXPECT_FALSE(std::filesystem::exists(dir.File("redis.pid")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("run-local.pid")));
    // The secrets and what the script and the server wrote are their owner's only.
    EXPECT_EQ(OpenToOthers(dir.path()), std::vector<std::string>{});

    // Ctrl-C while a restarted instance comes up ends both instances before their Redis.
    testsupport::RunningProgram again("/usr/bin/env", script({}), dir.path());
    ASSERT_TRUE(again.WaitForOutput(" 服务启动(", 15s)) << again.Out() << again.Err();
    const std::string again_redis = PortOf(KeyValue(ReadFile(dir.File("vantoqsrv.toml")), "server"));
    ASSERT_EQ(testsupport::RunProgram(dir.File("vantoqsrv"), {"-s", "reload"}, dir.path()).status, 0);
    for (int i = 0; i < 200 && Instances(dir.path()).size() < 2; ++i)
        std::this_thread::sleep_for(10ms);
    again.Signal(SIGINT);
    EXPECT_NE(again.Wait(120s).status, -1) << again.Out();
    EXPECT_TRUE(Instances(dir.path()).empty()) << again.Out();
    EXPECT_FALSE(Accepts(again_redis));
}


// A run folder whose kept demo database is the suite's template, packed as an earlier version of
// the script kept it, and made before the script gave a database a login of its own; and the
// script on that folder, with the binaries as built.
class KeptDemoFolder {
public:
    const std::string build = std::filesystem::path(VANTOQSRV_BIN).parent_path().parent_path().string();
    const std::filesystem::path kept = build + "/tsql-template";
    testsupport::TempFolder dir;

    // False when there is no template (the engine tests skip).
    bool Lay() {
        if (!std::filesystem::exists(kept / "start")) return false;
        std::filesystem::create_directory(dir.File("tsql"));
        for (const char* file : {"start", "stop", "engine.tar.xz", "VERSION", "data.tar.xz"})
            std::filesystem::create_symlink(kept / file, dir.File(std::string("tsql/") + file));
        return true;
    }
    std::vector<std::string> Script(const std::string& arg) const {
        std::vector<std::string> all = {"BUILD_DIR=" + build, "RUN_LOCAL_BUILT=1", "VANTOQ_RUN_DIR=" + dir.path(),
                                        "bash", std::string(VANTOQ_SOURCE_DIR) + "/scripts/run-local.sh"};
        if (!arg.empty()) all.push_back(arg);
        return all;
    }
    testsupport::ProgramResult Stop() const {
        return testsupport::RunProgram("/usr/bin/env", Script("stop"), dir.path(), "", 900s);
    }
    // The running engine's folder and TDS port, from the script's record.
    std::string Engine(const std::string& key) const {
        std::smatch m;
        const std::string env = ReadFile(dir.File("tsql.env"));
        EXPECT_TRUE(std::regex_search(env, m, std::regex(key + "=([^\n]+)"))) << env;
        return m.size() > 1 ? m[1].str() : "";
    }
};

// A run of the script on a KeptDemoFolder, stopped at the end of the scope (a stop after the
// stop finds nothing to end).
struct KeptDemoRun {
    const KeptDemoFolder& folder;
    testsupport::RunningProgram run{"/usr/bin/env", folder.Script(""), folder.dir.path()};
    ~KeptDemoRun() { folder.Stop(); }
};

// The kept demo database, here one made before the script gave it a login of its own: the run
// gives it a random login, the engine's fixed superuser login no longer signs on, and the stop
// keeps the database in run/tsql with that change.
TEST_F(RunLocalTsql, TheKeptDemoDatabaseGetsALoginOfItsOwnAndIsKeptByTheStop) {
    KeptDemoFolder folder;
    if (!folder.Lay()) GTEST_SKIP() << "no engine template in " << folder.kept;
    const testsupport::TempFolder& dir = folder.dir;
    {
        KeptDemoRun first{folder};
        ASSERT_TRUE(first.run.WaitForOutput("demo database ready", 120s)) << first.run.Out() << first.run.Err();
        // Every port of the engine (its TDS port and the listener of its own) lies outside the
        // kernel's range for outgoing connections, as the script's other ports do.
        const std::string log = ReadFile(folder.Engine("TSQL_DIR") + "/server.log");
        int first_ephemeral = 0, last_ephemeral = 0;
        std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> first_ephemeral >> last_ephemeral;
        const std::regex listening("listening on IPv4 address \"127.0.0.1\", port ([0-9]+)");
        int ports = 0;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), listening); it != std::sregex_iterator(); ++it) {
            const int p = std::stoi((*it)[1].str());
            EXPECT_FALSE(p >= first_ephemeral && p <= last_ephemeral) << p;
            ++ports;
        }
        EXPECT_EQ(ports, 2) << log;
        const auto stopped = folder.Stop();
        EXPECT_EQ(stopped.status, 0) << stopped.out << stopped.err;
        EXPECT_NE(first.run.Wait(1s).status, -1) << "the script runs on after the stop returned\n" << first.run.Out();
    }
    const std::string login = ReadFile(dir.File("tsql.login"));
    std::smatch own;
    ASSERT_TRUE(std::regex_match(login, own, std::regex("(vantoq_[0-9a-f]{12}):([0-9a-f]{32})\n"))) << login;
    const std::string source = KeyValue(ReadFile(dir.File("vantoqsrv.toml")), "source");
    EXPECT_NE(source.find(own[1].str() + ":" + own[2].str() + "@"), std::string::npos) << source;
    EXPECT_EQ(OpenToOthers(dir.path()), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("tsql/data"))) << "the stop did not keep the database";
    EXPECT_FALSE(std::filesystem::exists(dir.File("tsql/data.tar.xz"))) << "the kept pack is left beside it";
    for (const char* left : {"tsql.env", "tsql.making", "tsql.old", "redis.pid", "run-local.pid"})
        EXPECT_FALSE(std::filesystem::exists(dir.File(left))) << left;

    // The next run starts the kept database, which takes its own login only.
    KeptDemoRun next{folder};
    ASSERT_TRUE(next.run.WaitForOutput("demo database ready", 300s)) << next.run.Out() << next.run.Err();
    EXPECT_EQ(ReadFile(dir.File("tsql.login")), login);
    auto signs_on = [&](const std::string& user_password) {
        return testsupport::RunProgram(folder.build + "/tools/sqlapply",
                                       {"--source", "sqlserver://" + user_password + "@127.0.0.1:" +
                                                        folder.Engine("TSQL_PORT") + "?database=master",
                                        "-Q", "select 1"},
                                       dir.path())
                   .status == 0;
    };
    EXPECT_TRUE(signs_on(own[1].str() + ":" + own[2].str()));
    EXPECT_FALSE(signs_on("babelfish_user:BbfLocal123")) << "the engine's fixed login still signs on";
}

// A demo database grown by a busy day (many kept report runs, a few hundred MB of tables and
// their log) is kept by a stop that does not pack it: the stop returns once the server, the Redis
// and the engine have ended, and the next run starts the database as it was.
TEST_F(RunLocalTsql, AStopKeepsAGrownDemoDatabaseAsItWas) {
    KeptDemoFolder folder;
    if (!folder.Lay()) GTEST_SKIP() << "no engine template in " << folder.kept;
    // T-SQL on the template's database as the demo database's own login; whether it ran without error.
    auto sql = [&](const std::string& text) {
        const std::string source =
            std::regex_replace(KeyValue(ReadFile(folder.dir.File("vantoqsrv.toml")), "source"),
                               std::regex("database=morvay"), "database=vtemplate");
        const auto ran = testsupport::RunProgram(folder.build + "/tools/sqlapply", {"--source", source, "-Q", text},
                                                 folder.dir.path(), "", 600s);
        EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
        return ran.status == 0;
    };
    constexpr int kRuns = 100;
    const std::string still_there =
        "if (select count(*) from dbo.Delivery where DeliveryID = 'GROWN00001') <> 1 "
        "  raiserror('the bill is gone', 16, 1) "
        "if (select count(*) from sys.tables where schema_id = schema_id('kxrpt') and name like 'rgrown%') <> " +
        std::to_string(kRuns) + " raiserror('kept runs are gone', 16, 1)";

    double stop_seconds = 0, data_mb = 0;
    {
        KeptDemoRun run{folder};
        ASSERT_TRUE(run.run.WaitForOutput("demo database ready", 120s)) << run.run.Out() << run.run.Err();
        // A bill, and a day of kept runs: 100 tables of 8,000 rows, about 2 MB each.
        ASSERT_TRUE(sql("insert into dbo.Delivery (DeliveryID) values ('GROWN00001')"));
        ASSERT_TRUE(sql("declare @i int = 0, @t nvarchar(max) "
                        "while @i < " + std::to_string(kRuns) + " begin "
                        "  set @t = N'select top (8000) cast(newid() as char(36)) a, cast(newid() as char(36)) b, "
                        "    cast(newid() as char(36)) c, cast(newid() as char(36)) d, cast(newid() as char(36)) e, "
                        "    cast(newid() as char(36)) f into kxrpt.' + quotename('rgrown' + cast(@i as varchar(10))) + "
                        "    N' from sys.all_columns x cross join sys.all_columns y' "
                        "  exec (@t) "
                        "  set @i = @i + 1 "
                        "end"));
        ASSERT_TRUE(sql(still_there));
        data_mb = FolderBytes(folder.Engine("TSQL_DIR") + "/data") / 1e6;
        const auto started = std::chrono::steady_clock::now();
        const auto stopped = folder.Stop();
        stop_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(stopped.status, 0) << stopped.out << stopped.err;
        EXPECT_NE(run.run.Wait(1s).status, -1) << "the script runs on after the stop returned\n" << run.run.Out();
    }
    std::printf("the stop of a demo database of %.0f MB (%d kept runs) took %.1f s\n", data_mb, kRuns, stop_seconds);
    EXPECT_EQ(OpenToOthers(folder.dir.path()), std::vector<std::string>{});

    // The next run starts the database as it was.
    KeptDemoRun again{folder};
    ASSERT_TRUE(again.run.WaitForOutput("demo database ready", 300s)) << again.run.Out() << again.run.Err();
    EXPECT_TRUE(sql(still_there));
}

}  // namespace
