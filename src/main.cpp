#include <malloc.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "common/config/version.h"
#include "common/dbutil/column_widths.h"
#include "common/dbutil/orm.h"
#include "common/dbutil/warm_up.h"
#include "daemons/jobs.h"
#include "httpsrv/serve.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "services/permission.h"
#include "services/rpt_runner.h"
#include "tools/initdb/initdb.h"
#include "zucommon/console/console.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/flag.h"
#include "zucommon/util/logger.h"
#include "zucommon/util/process.h"

namespace {

using common::config::kAppCode;
using common::config::kVersion;
using zucommon::util::FlagSet;

constexpr const char* kFolders[] = {"logs", "files", "docs", "static", "rootfiles", "deleted", "uiconfig"};

std::string LocalTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    std::strftime(buf, sizeof(buf), format, &local);
    return buf;
}

void PrintUsage(const FlagSet& flags) {
    std::cout << kAppCode << " version: " << kVersion << "\r\n"
              << "Usage: " << kAppCode << " [options]\r\n"
              << "\r\n"
              << "Options:\r\n"
              << std::flush;
    flags.PrintDefaults();
}

void PrintVersion() {
    std::cout << "version: " << kVersion << "\n"
              << "appcode: " << kAppCode << "\n"
              << "Copyright (c) " << LocalTime("%Y") << " vantoq. All rights reserved.\n"
              << "Contact: support@vantoq.example\n"
              << std::flush;
}

// Start-up after the folders and the main log: configuration, then at most
// one option, else serving.
int Run(int argc, char** argv, zucommon::util::Logger& log) {
    const common::config::Config* config = nullptr;
    try {
        config = &common::config::ReadConfig();
    } catch (const zucommon::util::Error& e) {
        log.Fatal(e.what());
    }

    // extra.gcpercent, memorylimit and nogc tune a garbage collector; with
    // malloc there is none, so beyond the clamps of the reader they do nothing.

    FlagSet flags(argc > 0 ? argv[0] : kAppCode, FlagSet::OnError::kExit, std::cerr);
    const bool* help = flags.Bool("h", false, "帮助信息");
    const bool* version = flags.Bool("v", false, "显示应用版本号");
    const bool* initdb = flags.Bool("initdb", false, "更新数据库");
    const bool* encrypt = flags.Bool("encrypt", false, "加密字符串");
    const bool* debug = flags.Bool("debug", false, "调试命令");
    const bool* clear = flags.Bool("clear", false, "清理无效的资源");
    const bool* gc = flags.Bool("gc", false, "垃圾回收释放内存");
    const std::string* signal = flags.String("s", "", "发送`信号`给主进程。信号:reload,stop");
    flags.SetUsage([&flags] { PrintUsage(flags); });
    flags.Parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));

    if (*help) {
        flags.Usage();
        return 0;
    }
    if (*version) {
        PrintVersion();
        return 0;
    }
    if (*initdb) {
        tools::initdb::InitDB();
        return 0;
    }
    if (*encrypt) {
        zucommon::console::CmdEncrypt(config->extra.cipher_key);
        return 0;
    }
    if (*debug) {
        tools::initdb::Debug();
        return 0;
    }
    if (*clear) {
        tools::initdb::Clear();
        return 0;
    }
    if (*gc) {
        malloc_trim(0);  // hands free heap pages back to the system
        return 0;
    }
    if (*signal == "stop" || *signal == "reload") {
        int pid = 0;
        try {
            pid = zucommon::util::ReadPID(httpsrv::kPidFile);
        } catch (const zucommon::util::Error&) {
            // No readable pid file: there is nobody to signal.
        }
        if (pid > 0) {
            // A pid file outlives its server (a stop leaves it, a crash too) and the kernel hands
            // its number to other processes: signalling nobody, or a stranger, is no success.
            if (!zucommon::util::RunsThisProgram(pid)) {
                std::cerr << "没有以进程号" << pid << "运行的服务(" << httpsrv::kPidFile << ")\n";
                return 1;
            }
            try {
                zucommon::util::SendSignal(pid, *signal == "stop" ? SIGTERM : SIGHUP);
            } catch (const zucommon::util::Error& e) {
                std::cerr << e.what() << "\n";
                return 1;
            }
        }
        if (*signal == "stop") log.Info("服务停止" + config->httpServer.addr);
        return 0;
    }
    // A connection opened off the request path (one renewed at its lifetime, those a restart's
    // new instance opens before it takes over) makes a new query of the busiest lists before it
    // serves: on the test engine the first call of a list on a connection costs seconds, and the
    // connections a restart opened together reach their lifetime together, so every request of a
    // busy minute met a cold connection at once. A restart's new instance warms the lists on two
    // of its connections at a time for up to 10 s: every list call it makes is the database's time
    // taken from the clients the instance before still serves, and a connection that warmed a
    // list serves many of the clients coming over (the pool hands it out first). It takes over
    // once a connection works, its first within 54 s, inside the 60 s the instance before waits,
    // and the others within 20 s: on a loaded engine each login takes seconds, and the clients
    // wait on the instance before meanwhile (those still opening then reach the pool as they are
    // done).
    common::dbutil::ConnectionWarming warming;
    warming.statements = httpsrv::vantoq::handler::ConnectionWarmUp();
    warming.call = [](common::dbutil::Session& tx, std::string_view name, int call_seconds) {
        services::WarmListRun(tx, name, call_seconds);
    };
    warming.most_procedures = 4;
    warming.call_seconds = 30;
    warming.answer_seconds = 10;
    warming.listing_connections = 2;
    warming.listing = std::chrono::seconds(10);
    warming.opening = std::chrono::seconds(20);
    warming.opening_cold = std::chrono::seconds(54);
    common::dbutil::SetConnectionWarming(std::move(warming));
    // A request that finds every connection busy waits a little for one: on the test engine a
    // connection opened beside them would compile each list for seconds, on the engine's CPUs
    // that the busy ones share, where one given back a few milliseconds later serves it warm.
    common::dbutil::SetConnectionBusyWait(std::chrono::milliseconds(500));
    // Texts longer than their column are refused before they are sent; the widths are read from
    // the catalogue once, by the first statement that writes a text.
    common::dbutil::EnableColumnWidths(true);
    if (const int64_t s = config->httpServer.rights_cache_seconds; s > 0 && s < 86400)
        services::KeepRightsFor(std::chrono::seconds(s));
    httpsrv::ServeOptions serving;
    serving.routes = httpsrv::vantoq::handler::AllPostTables();
    static daemons::BackgroundJobs jobs;
    serving.start_jobs = [] { jobs.Start(); };
    serving.stop_jobs = [](std::chrono::milliseconds grace) { return jobs.Stop(grace); };
    httpsrv::Serve(std::move(serving));
}

// A large reply (a list page of megabytes) and the row set it is made from are built anew by
// every request. With the C library's defaults such blocks are mapped fresh and unmapped at
// their free, or the heap's free top is given back after them, so every request pays a page
// fault for each page it touches (thousands for one page of a goods list). Blocks up to the
// largest threshold the library takes come from the heap, and each heap keeps up to 64 MiB of
// free top for the next request; a server that never meets a large request keeps nothing more.
void KeepHeapForLargeReplies() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace

int main(int argc, char** argv) {
    KeepHeapForLargeReplies();
    for (const char* folder : kFolders) {
        try {
            zucommon::util::MkdirAll(folder);
        } catch (const zucommon::util::Error& e) {
            std::cerr << LocalTime("%Y/%m/%d %H:%M:%S") << " " << e.what() << std::endl;
            return 1;
        }
    }
    auto& log = zucommon::util::MainLog();
    try {
        return Run(argc, argv, log);
    } catch (const std::exception& e) {
        log.Fatal(e.what());
    } catch (...) {
        log.Fatal("start-up failed with an unknown exception");
    }
}
