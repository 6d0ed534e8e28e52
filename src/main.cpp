#include <malloc.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "common/config/version.h"
#include "common/dbutil/background.h"
#include "common/dbutil/column_widths.h"
#include "common/dbutil/orm.h"
#include "common/dbutil/redis.h"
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

// How many of the busiest lists a connection calls before it serves, on a restart and a renewal.
constexpr std::size_t kMostWarmProcedures = 4;

// The new instance of a restart opens, before it takes over, the database and Redis
// connections that the clients coming over would otherwise wait for on their first requests:
// as many as the instance before held open (its clients come over with their load), at least as
// many as the pools keep idle and at most as many as they may open, opened side by side and
// given back to the pools; those beyond the idle count stay for the pool's surplus grace, long
// enough for the clients to take them. It waits for them (the instance before serves meanwhile,
// and waits a minute for the word) up to 45 s, or up to 54 s while none is warm yet, and then
// until they are back in the pools: on a loaded database a new connection with its
// warm-up takes seconds, and each client that came over while the connections were still held
// (their transaction's rollback is a round trip) opened one more of its own, cold, which stalled
// the new instance for seconds. A failure changes nothing: the first request that needs the
// connection meets it again. A stop signal ends the wait at once: a database that cannot be
// reached (a name that does not resolve, a host that never answers) would otherwise keep an
// instance told to stop alive for the whole 45 s; a restart signal waits for the take-over.

void OpenPoolsForClients(const common::config::Config& config, int connections_before,
                         const std::vector<std::string>& procedures, std::stop_token stopping) {
    constexpr auto kAtMost = std::chrono::seconds(45);
    constexpr auto kAtMostCold = std::chrono::seconds(54);
    constexpr auto kGivingBack = std::chrono::seconds(2);
    constexpr int kWarmingAtOnce = 4;
    const auto started = std::chrono::steady_clock::now();
    struct Opening {
        std::mutex mu;
        std::condition_variable cv;
        int warming = 0;
        int held = 0;
        int returned = 0;
        bool over = false;
        bool stopped = false;
    };
    const auto pool = common::dbutil::DbOptionsFromConfig(config.database);
    const int most = std::max(pool.max_open_conns, 1);
    const int count = std::clamp(connections_before, std::min(pool.max_idle_conns, most), most);
    // Every connection it opens also makes a new query of each of the busiest lists of the
    // instance before (at most four), in its transaction that is never committed: on the test
    // engine the first call of a list on a connection parses the procedure and the statements it
    // builds for seconds, which the clients coming over all met at once on their first page. The
    // new instance counts those lists as its own, for the next restart.
    for (const std::string& name : procedures)
        common::dbutil::NoteProcedureCall(name);
    auto opening = std::make_shared<Opening>();
    for (int i = 0; i < count; ++i) {
        std::thread([opening, count, procedures] {
            const common::dbutil::DbBackgroundUse in_use;
            std::unique_ptr<common::dbutil::Tx> tx;
            std::optional<common::dbutil::RedisConn> redis;
            bool late = false;
            {
                // A few connections warm up at a time: the database's work for each is the same
                // either way, and the instance before keeps its share of the database for the
                // clients it serves meanwhile.
                std::unique_lock lock(opening->mu);
                opening->cv.wait(lock, [&] { return opening->over || opening->warming < kWarmingAtOnce; });
                ++opening->warming;
                late = opening->over;
            }
            if (!late) {
                try {
                    tx = common::dbutil::OpenOrmDBBase().Begin();
                    redis.emplace(common::dbutil::NewRedisConn());
                    redis->Command({"PING"});
                } catch (const std::exception&) {
                    // Met again, and reported, by the first request that needs it.
                }
                if (tx)
                    for (const std::string& name : procedures)
                        services::WarmListRun(*tx, name);
            }
            {
                std::lock_guard lock(opening->mu);
                --opening->warming;
                opening->cv.notify_all();
            }
            // Each holds its connections until all are open, so that none is taken twice.
            std::unique_lock lock(opening->mu);
            ++opening->held;
            opening->cv.notify_all();
            opening->cv.wait(lock, [&] { return opening->over || opening->held == count; });
            lock.unlock();
            tx.reset();
            redis.reset();
            lock.lock();
            ++opening->returned;
            opening->cv.notify_all();
        }).detach();
    }
    const std::stop_callback on_stop(stopping, [opening] {
        std::lock_guard lock(opening->mu);
        opening->stopped = true;
        opening->cv.notify_all();
    });
    std::unique_lock lock(opening->mu);
    opening->cv.wait_until(lock, started + kAtMost,
                           [&] { return opening->held == count || opening->stopped; });
    // None warm yet: the clients coming over would meet only connections that compile for
    // seconds. The instance before serves until this one takes over, up to its own bound (60 s
    // from the signal): wait for a first warm connection while that lasts.
    opening->cv.wait_until(lock, started + kAtMostCold,
                           [&] { return opening->held > 0 || opening->held == count || opening->stopped; });
    opening->over = true;
    opening->cv.notify_all();
    const int held = opening->held;
    opening->cv.wait_until(lock, std::chrono::steady_clock::now() + kGivingBack,
                           [&] { return opening->returned >= held || opening->stopped; });
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    zucommon::util::MainLog().Info("连接预热完成", {{"ms", ms},
                                                    {"opened", held},
                                                    {"returned", opening->returned},
                                                    {"of", count},
                                                    {"procedures", static_cast<int64_t>(procedures.size())}});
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
    common::dbutil::SetConnectionWarmUp(httpsrv::vantoq::handler::ConnectionWarmUp());
    // A connection renewed at its lifetime makes a new query of the busiest lists before it takes
    // the old one's place, as a restart's connections do: on the test engine the first call of a
    // list on a connection costs seconds, and the connections a restart opened together reach
    // their lifetime together, so every request of a busy minute met a cold connection at once.
    // A request that finds every connection busy waits a little for one: on the test engine a
    // connection opened beside them would compile each list for seconds, on the engine's CPUs
    // that the busy ones share, where one given back a few milliseconds later serves it warm.
    common::dbutil::SetConnectionBusyWait(std::chrono::milliseconds(500));
    common::dbutil::SetRenewedConnectionWarmUp([](common::dbutil::Session& tx) {
        constexpr int kWarmCallSeconds = 30;
        for (const std::string& name : common::dbutil::BusiestProcedures(kMostWarmProcedures))
            services::WarmListRun(tx, name, kWarmCallSeconds);
    });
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
    serving.before_taking_over = [config](int connections_before, const std::vector<std::string>& procedures,
                                          std::stop_token stopping) {
        OpenPoolsForClients(*config, connections_before, procedures, stopping);
    };
    serving.open_connections = &common::dbutil::OpenDbConnections;
    serving.warm_procedures = [] { return common::dbutil::BusiestProcedures(kMostWarmProcedures); };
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
