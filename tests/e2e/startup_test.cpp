/*
 * Runs the built server binary as a separate process and checks what a user or script would see:
 * exit status, both output streams, the log, the folders and the pid file. A test usually writes a
 * configuration into its own temporary folder, runs the program there with some options, then
 * compares the results. Short commands go through the fixture's Run, while the last two tests keep
 * a server running in the background and control it with further runs that find it through the pid
 * file. Those two depend on order: the server must have announced itself before it is signalled,
 * and its end must be seen before the final checks.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

using testsupport::ProgramResult;
using testsupport::RunProgram;

// This head is expected on standard output with CRLF line ends, while the option listing below
// goes to standard error with plain LF. The tests compare both exactly, so a change of line ending
// fails them.
constexpr const char* kUsageHead =
    "vantoqsrv_morvay version: 1.1.43\r\nUsage: vantoqsrv_morvay [options]\r\n\r\nOptions:\r\n";
constexpr const char* kListing =
    "  -clear\n    \t清理无效的资源\n"
    "  -debug\n    \t调试命令\n"
    "  -encrypt\n    \t加密字符串\n"
    "  -gc\n    \t垃圾回收释放内存\n"
    "  -h\t帮助信息\n"
    "  -initdb\n    \t更新数据库\n"
    "  -s 信号\n    \t发送信号给主进程。信号:reload,stop\n"
    "  -v\t显示应用版本号\n";

// GoogleTest builds a new fixture object for each test, so folder, port, log and pid file are not
// carried from one test to the next.
class Startup : public ::testing::Test {
protected:
    void SetUp() override { port_ = testsupport::FreeLoopbackPort(); }
    std::string Addr() const { return "127.0.0.1:" + std::to_string(port_); }
    void WriteConfig() {
        // A database that refuses at once: a host name would wait on the resolver, seconds at times,
        // and each restart's warm-up with it.
        dir_.Write("vantoqsrv.toml", "[httpserver]\naddr = \"" + Addr() +
                                         "\"\n[database]\nsource = \"server=127.0.0.1,1;database=erp\"\n");
    }
    ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "") {
        return RunProgram(VANTOQSRV_BIN, args, dir_.path(), input);
    }
    // Reads the file anew on each call, which lets the polling loops below see lines added
    // meanwhile.
    std::string Log() const { return dir_.Read("logs/vantoqsrv.log"); }

    testsupport::TempFolder dir_;
    int port_ = 0;
};

TEST_F(Startup, AnUnknownOptionPrintsTheMessageAndUsageWithStatus2) {
    WriteConfig();
    const ProgramResult r = Run({"-x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, kUsageHead);
    EXPECT_EQ(r.err, std::string("flag provided but not defined: -x\n") + kListing);
}

TEST_F(Startup, HelpAndVersionEndWithStatus0) {
    WriteConfig();
    for (const char* help : {"-h", "-help", "--h"}) {
        // The extra -v shows that help wins: the output must equal the usage text, with no version
        // lines after it.
        const ProgramResult r = Run({help, "-v"});
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.out, kUsageHead) << help;
        EXPECT_EQ(r.err, kListing) << help;
    }
    // Version wins over -initdb even with a "yes" waiting on input. regex_match has to cover the
    // whole output, so a database prompt would fail it.
    const ProgramResult v = Run({"-v", "-initdb"}, "yes\n");
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(std::regex_match(
        v.out,
        std::regex(
            "version: 1\\.1\\.43\nappcode: vantoqsrv_morvay\nCopyright [^\n]*\\d{4}[^\n]*\n[^\n]*@[^\n]*\n")))
        << v.out;
    EXPECT_EQ(v.err, "");
}

TEST_F(Startup, WithoutAReadableConfigurationEvenHelpEndsWithStatus1) {
    // The empty entry must come first: it writes no file and so tests a missing configuration,
    // whereas the later two leave one behind. They cover broken syntax and an address of the wrong
    // type.
    for (const char* config : {"", "[httpserver\n", "[httpserver]\naddr = 1\n"}) {
        if (*config != '\0') dir_.Write("vantoqsrv.toml", config);
        const ProgramResult r = Run({"-h"});
        EXPECT_EQ(r.status, 1) << config;
        EXPECT_EQ(r.out, "") << config;
        EXPECT_NE(Log().find(R"("level":"fatal","msg":"配置文件解析失败")"), std::string::npos) << Log();
    }
    // The working folders are expected although no run got past its configuration.
    for (const char* folder : {"logs", "files", "docs", "static", "rootfiles", "deleted", "uiconfig"}) {
        EXPECT_TRUE(std::filesystem::is_directory(dir_.File(folder))) << folder;
    }
}

TEST_F(Startup, AFolderThatCannotBeMadeEndsWithStatus1OnStandardError) {
    WriteConfig();
    // A plain file already holding the name makes creating the folder fail. The configuration is
    // valid, so it cannot be the cause of status 1.
    dir_.Write("static", "a file where a folder belongs");
    const ProgramResult r = Run({"-v"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_match(r.err, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d mkdir static: .+\n)")))
        << r.err;
}

TEST_F(Startup, AnUnopenableMainLogFallsBackToStandardError) {
    // No configuration is written, so the run has a fatal message to report, and that message must
    // then turn up on standard error.
    std::filesystem::create_directories(dir_.File("logs/vantoqsrv.log"));  // a folder in the log's place
    const ProgramResult r = Run({"-v"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Failed to log to file, using default stderr"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("配置文件解析失败"), std::string::npos) << r.err;
}

TEST_F(Startup, CommandsThatDoAJobEndWithStatus0) {
    WriteConfig();
    dir_.Write("deleted/old/file.txt", "x");
    const ProgramResult clear = Run({"-clear"});
    EXPECT_EQ(clear.status, 0);
    EXPECT_EQ(clear.out, "清理无效的资源\n\n\x1b[32mdone\x1b[0m\n");
    // is_empty throws if the path is missing, so this also requires that the folder itself
    // survives while its nested content goes.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.File("deleted")));

    const ProgramResult initdb = Run({"-initdb"}, "no\n");
    EXPECT_EQ(initdb.status, 0);
    EXPECT_EQ(initdb.out, "当前数据库Schema为 dbo\n确认要更新数据库[yes/no]: \x1b[36m操作取消\x1b[0m\n");

    // Two empty lines answer the two prompts. Piped input is not echoed, so the prompts stand side
    // by side in the output.
    const ProgramResult encrypt = Run({"-encrypt"}, "\n\n");
    EXPECT_EQ(encrypt.status, 0);
    EXPECT_EQ(encrypt.out, "请输入字符串: 请输入需要加密的文件名: ");

    const ProgramResult gc = Run({"-gc"});
    EXPECT_EQ(gc.status, 0);
    EXPECT_EQ(gc.out, "");
}

TEST_F(Startup, StopWithoutAPidFileSignalsNobody) {
    WriteConfig();
    const ProgramResult r = Run({"-s", "stop"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(Log().find(R"("level":"info","msg":"服务停止)" + Addr() + "\""), std::string::npos) << Log();
    // Broadcast ids in a damaged pid file are refused as well.
    dir_.Write("vantoqsrv.pid", "-1");
    // To kill(), -1 means every process the caller may signal and 0 means the caller's own process
    // group, so passing either on could end the test run itself. The status is 0, as with no pid
    // file.
    EXPECT_EQ(Run({"-s", "stop"}).status, 0);
    dir_.Write("vantoqsrv.pid", "0");
    EXPECT_EQ(Run({"-s", "reload"}).status, 0);
}

TEST_F(Startup, ServesUntilStoppedThroughThePidFile) {
    WriteConfig();
    // A signal word other than stop or reload does not keep the server from starting.
    testsupport::RunningProgram server(VANTOQSRV_BIN, {"-s", "restart"}, dir_.path());
    const std::string started = std::to_string(server.pid()) + " 服务启动(" + Addr() + ")";
    ASSERT_TRUE(server.WaitForOutput(started + "\r\n", std::chrono::seconds(10)))
        << server.Out() << server.Err();
    // Read without polling, so the pid must be in the file before the startup line is printed.
    EXPECT_EQ(dir_.Read("vantoqsrv.pid"), std::to_string(server.pid()));

    // A second server in the same folder cannot listen and leaves the pid file alone.
    const ProgramResult second = Run({});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(Log().find(R"("level":"fatal","msg":"监听: )"), std::string::npos) << Log();
    EXPECT_EQ(dir_.Read("vantoqsrv.pid"), std::to_string(server.pid()));

    EXPECT_EQ(Run({"-s", "stop"}).status, 0);
    const ProgramResult end = server.Wait(std::chrono::seconds(10));
    // Even a requested stop ends with status 1: the log must show the closing line at info level,
    // then a fatal entry mentioning "closed".
    EXPECT_EQ(end.status, 1);
    const std::string closed = std::to_string(server.pid()) + " 服务(" + Addr() + ")已经关闭";
    EXPECT_EQ(end.out, started + "\r\n" + closed + "\r\n");
    const std::string log = Log();
    const size_t info = log.find(R"("level":"info","msg":")" + closed + "\"");
    ASSERT_NE(info, std::string::npos) << log;
    const size_t fatal = log.find(R"("level":"fatal","msg":")", info);
    ASSERT_NE(fatal, std::string::npos) << log;
    EXPECT_NE(log.find("closed", fatal), std::string::npos);
    EXPECT_EQ(dir_.Read("vantoqsrv.pid"), std::to_string(server.pid()));

    // The pid file now names a process that has ended; the test's own process is another program,
    // which a signal would end. Neither is signalled, and neither command reports success.
    const size_t stops = Log().find("服务停止");
    // The second pid belongs to a live process, so checking merely that the pid exists would not
    // be enough to refuse it.
    for (const std::string pid : {std::to_string(server.pid()), std::to_string(::getpid())}) {
        dir_.Write("vantoqsrv.pid", pid);
        for (const char* command : {"stop", "reload"}) {
            const ProgramResult r = Run({"-s", command});
            EXPECT_EQ(r.status, 1) << command << " " << pid;
            EXPECT_EQ(r.err, "没有以进程号" + pid + "运行的服务(vantoqsrv.pid)\n") << command;
        }
    }
    // Searching from one past the first stop entry shows that none of the four refused commands
    // logged another.
    EXPECT_EQ(Log().find("服务停止", stops + 1), std::string::npos) << Log();
}

TEST_F(Startup, ReloadStartsANewInstanceThatTakesOverThePidFile) {
    WriteConfig();
    testsupport::RunningProgram server(VANTOQSRV_BIN, {}, dir_.path());
    ASSERT_TRUE(server.WaitForOutput("服务启动", std::chrono::seconds(10))) << server.Err();
    EXPECT_EQ(Run({"-s", "reload"}).status, 0);
    EXPECT_EQ(server.Wait(std::chrono::seconds(30)).status, 1);
    EXPECT_NE(server.Out().find("重启中..."), std::string::npos);

    // The new instance shares the output files, writes its own pid once it listens.
    const std::string old_pid = std::to_string(server.pid());
    std::string pid;
    // Waits up to 500 × 20 ms, about 10 seconds. An empty or old pid must be ruled out before the
    // log search, because the old instance's startup line would match either.
    for (int i = 0;
         i < 500 && (pid.empty() || pid == old_pid || Log().find(pid + " 服务启动") == std::string::npos);
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pid = dir_.Read("vantoqsrv.pid");
    }
    ASSERT_NE(pid, old_pid);
    ASSERT_NE(Log().find(pid + " 服务启动(" + Addr() + ")"), std::string::npos) << Log();
    EXPECT_EQ(Run({"-s", "stop"}).status, 0);
    // The server object stands for the old process, so the new instance's end is followed through
    // its closing line in the log.
    for (int i = 0; i < 500 && Log().find(pid + " 服务(" + Addr() + ")已经关闭") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(Log().find(pid + " 服务(" + Addr() + ")已经关闭"), std::string::npos) << Log();
}

}  // namespace
