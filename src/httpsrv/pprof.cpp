/*
 * Answers the debug pages of the running process: an HTML index, and plain-text figures on the
 * process, its memory and its threads. PprofDispatch picks a page by exact path, and the page
 * function builds its whole text anew for the request from /proc/self, mallinfo2 and a few system
 * calls. Nothing is cached; the start time is the one piece of shared state, and it is constant. A
 * /proc file or folder that cannot be read leaves its lines out or its count short instead of
 * failing the request.
 */
#include "httpsrv/pprof.h"

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/config/version.h"
#include "httpsrv/file_server.h"
#include "zucommon/util/process.h"

namespace httpsrv {

namespace {

namespace fs = std::filesystem;

// Set during static initialization, so the uptime counts from about program start. The steady
// clock keeps it right when the system time is changed.
const auto kStarted = std::chrono::steady_clock::now();

// Reads to the end of the stream rather than by file size, since /proc files report a size of 0. A
// file that cannot be opened gives "".
std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The lines of /proc/self/status whose names begin with one of `prefixes`.
std::string StatusLines(std::initializer_list<std::string_view> prefixes) {
    std::istringstream in(ReadSmallFile("/proc/self/status"));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        for (auto p : prefixes) {
            if (line.starts_with(p)) {
                out += line + "\n";
                // A line that matches two prefixes is still written once.
                break;
            }
        }
    }
    return out;
}

std::string ProcessPage() {
    std::string out;
    out += "pid: " + std::to_string(::getpid()) + "\n";
    out += "ppid: " + std::to_string(::getppid()) + "\n";
    out += "version: " + std::string(common::config::kVersion) + "\n";
    const auto up =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - kStarted);
    out += "uptime_seconds: " + std::to_string(up.count()) + "\n";
    out += "command_line:";
    for (const auto& word : zucommon::util::CommandLine())
        out += " " + word;
    out += "\n";
    std::error_code ec;
    size_t fds = 0;
    // The iterator's own descriptor on this folder is listed too, so 10 open files show as 11.
    // With the error_code forms a failed step ends the loop instead of throwing.
    for (auto it = fs::directory_iterator("/proc/self/fd", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        ++fds;
    out += "open_files: " + std::to_string(fds) + "\n";
    out += StatusLines({"State:", "voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"});
    return out;
}

std::string MemoryPage() {
    std::string out = StatusLines(
        {"VmPeak:", "VmSize:", "VmHWM:", "VmRSS:", "RssAnon:", "RssFile:", "VmData:", "VmStk:", "VmSwap:"});
    // mallinfo2 has size_t fields; the older mallinfo has int fields, which wrap on large heaps.
    const struct mallinfo2 mi = ::mallinfo2();
    out += "heap_arena_bytes: " + std::to_string(mi.arena) + "\n";
    out += "heap_mmap_bytes: " + std::to_string(mi.hblkhd) + "\n";
    out += "heap_in_use_bytes: " + std::to_string(mi.uordblks) + "\n";
    out += "heap_free_bytes: " + std::to_string(mi.fordblks) + "\n";
    out += "heap_releasable_bytes: " + std::to_string(mi.keepcost) + "\n";
    return out;
}

std::string ThreadsPage() {
    std::string list;
    size_t count = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/self/task", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        ++count;
        // A thread may end between the listing and this read; it then stays in the list and the
        // count with an empty name.
        std::string name = ReadSmallFile(it->path().string() + "/comm");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        list += it->path().filename().string() + " " + name + "\n";
    }
    return "threads: " + std::to_string(count) + "\n" + list;
}

}  // namespace

void PprofDispatch(Context& ctx) {
    const std::string& path = ctx.Path();
    constexpr std::string_view kText = "text/plain; charset=utf-8";
    if (ctx.Method() != "GET" && ctx.Method() != "HEAD") {
        HttpError(ctx, kPageNotFound, 404);
    } else if (path == "/debug/pprof/" || path == "/debug/pprof") {
        ctx.SetBody(
            "<html><head><title>/debug/pprof/</title></head><body>\n"
            "<a href=\"/debug/pprof/process\">process</a><br>\n"
            "<a href=\"/debug/pprof/memory\">memory</a><br>\n"
            "<a href=\"/debug/pprof/threads\">threads</a><br>\n"
            "</body></html>\n",
            "text/html; charset=utf-8");
    } else if (path == "/debug/pprof/process") {
        ctx.SetBody(ProcessPage(), std::string(kText));
    } else if (path == "/debug/pprof/memory") {
        ctx.SetBody(MemoryPage(), std::string(kText));
    } else if (path == "/debug/pprof/threads") {
        ctx.SetBody(ThreadsPage(), std::string(kText));
    } else {
        HttpError(ctx, kPageNotFound, 404);
    }
}

}  // namespace httpsrv
