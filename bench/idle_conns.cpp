// What an idle keep-alive connection costs the engine, without RSS's page noise: opens N
// connections to an engine in this process, sends one POST /ping on each and reads the
// reply, then compares the heap blocks alive before and after. Every malloc of the
// process is counted by its size, so the figure also says which blocks a connection
// keeps. The client side holds only descriptors and a stack buffer, nothing on the heap.
// Usage: idle_conns [connections, default 10000] [inline: 1 runs /ping on the network thread]
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <malloc.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "httpsrv/engine.h"
#include "httpsrv/httputil/http_log.h"

namespace {

// Live blocks by usable size; larger ones share the last slot. Counted at malloc's level,
// as Asio takes its operation and coroutine-frame memory from aligned_alloc directly.
constexpr std::size_t kSizes = 16384;
std::array<std::atomic<long>, kSizes + 1> g_live{};

void Count(void* p, long d) {
    if (p == nullptr) return;
    const std::size_t size = malloc_usable_size(p);
    g_live[size < kSizes ? size : kSizes].fetch_add(d, std::memory_order_relaxed);
}

std::array<long, kSizes + 1> Snapshot() {
    std::array<long, kSizes + 1> out{};
    for (std::size_t i = 0; i <= kSizes; ++i)
        out[i] = g_live[i].load();
    return out;
}

long RssKib() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof(line), f) != nullptr)
        if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

int Connect(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

// One request and its whole reply: the reply is the same small JSON every time.
void Ping(int fd) {
    static const char kRequest[] = "POST /ping HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n\r\n{}";
    if (::send(fd, kRequest, sizeof(kRequest) - 1, 0) != static_cast<ssize_t>(sizeof(kRequest) - 1)) {
        std::perror("send");
        std::exit(1);
    }
    std::string got;
    char buf[1024];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) {
            std::fprintf(stderr, "reply cut short\n");
            std::exit(1);
        }
        got.append(buf, static_cast<std::size_t>(n));
        const auto head_end = got.find("\r\n\r\n");
        if (head_end == std::string::npos) continue;
        const auto cl = got.find("Content-Length: ");
        if (cl == std::string::npos) continue;
        if (got.size() >= head_end + 4 + std::strtoul(got.c_str() + cl + 16, nullptr, 10)) return;
    }
}

}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
    void* p = __libc_malloc(size);
    Count(p, 1);
    return p;
}
void* calloc(std::size_t n, std::size_t size) {
    void* p = __libc_calloc(n, size);
    Count(p, 1);
    return p;
}
void* realloc(void* old, std::size_t size) {
    Count(old, -1);
    void* p = __libc_realloc(old, size);
    Count(p != nullptr ? p : (size != 0 ? old : nullptr), 1);
    return p;
}
void* memalign(std::size_t align, std::size_t size) {
    void* p = __libc_memalign(align, size);
    Count(p, 1);
    return p;
}
void* aligned_alloc(std::size_t align, std::size_t size) {
    return memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size) {
    *out = memalign(align, size);
    return *out != nullptr ? 0 : ENOMEM;
}
void free(void* p) {
    Count(p, -1);
    __libc_free(p);
}
}

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const bool run_inline = argc > 2 && std::strcmp(argv[2], "1") == 0;
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < static_cast<rlim_t>(2 * n + 100)) {
        std::fprintf(stderr, "needs %d descriptors, may open %lu\n", 2 * n + 100,
                     static_cast<unsigned long>(lim.rlim_cur));
        return 1;
    }

    httpsrv::EngineOptions options;
    char log_dir[] = "/tmp/idle_conns_XXXXXX";
    options.http_log_dir = ::mkdtemp(log_dir);
    if (run_inline) options.run_inline = [](const httpsrv::Context&) { return true; };
    httpsrv::Engine engine(options, [](httpsrv::Context& ctx) {
        ctx.SetBody(R"({"data":"pong","errcode":0})", "application/json");
    });
    const uint16_t port = engine.Listen("127.0.0.1:0");
    engine.Start();

    // A few connections first, so that the threads' caches and the log exist before the
    // count starts.
    std::vector<int> warm;
    for (int i = 0; i < 64; ++i) {
        warm.push_back(Connect(port));
        Ping(warm.back());
    }
    for (int fd : warm)
        ::close(fd);
    while (engine.OpenConnections() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto before = Snapshot();
    const long rss_before = RssKib();
    std::vector<int> fds;
    fds.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        fds.push_back(Connect(port));
        Ping(fds.back());
    }
    // Every connection has gone back to its idle wait once no request is running.
    while (engine.ActiveRequests() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto after = Snapshot();
    const long rss_after = RssKib();

    long blocks = 0, bytes = 0;
    std::printf("blocks kept per idle connection, by requested size:\n");
    for (std::size_t i = 0; i <= kSizes; ++i) {
        const long d = after[i] - before[i];
        blocks += d;
        bytes += d * static_cast<long>(i);
        if (d * 20 >= n)  // at least one block in 20 connections
            std::printf("  %6zu bytes%s  x %.2f\n", i, i == kSizes ? "+" : " ", static_cast<double>(d) / n);
    }
    std::printf("%d idle connections: %.2f blocks, %.0f usable bytes each; RSS +%.0f bytes each\n", n,
                static_cast<double>(blocks) / n, static_cast<double>(bytes) / n,
                static_cast<double>(rss_after - rss_before) * 1024 / n);

    for (int fd : fds)
        ::close(fd);
    while (engine.OpenConnections() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine.Stop();
    return 0;
}
