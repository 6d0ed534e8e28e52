#include "httpsrv/engine.h"

// g++ 12 mistakes Asio's recycled coroutine-frame memory for a new/free mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <sys/sendfile.h>
#include <sys/socket.h>

#include <malloc.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "common/dbutil/blocking_calls.h"
#include "httpsrv/engine_request.h"
#include "httpsrv/httputil/http_log.h"
#include "httpsrv/worker_pool.h"
#include "zucommon/util/error.h"
#include "zucommon/util/process.h"
#include "zucommon/util/reply_budget.h"

namespace httpsrv {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;
// Typed on the io_context itself: a type-erased executor would make every socket,
// pending operation and handler of a connection carry a larger copy of it.
using Socket = asio::basic_stream_socket<tcp, asio::io_context::executor_type>;
using Clock = std::chrono::steady_clock;

constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);

enum ConnState { kIdle, kBusy };

constexpr Clock::rep kNever = std::numeric_limits<Clock::rep>::max();

// What drain and the time-out sweep need of a connection without touching its Asio
// objects from another thread: the descriptor (shut down to end a wait on it), who owns
// it right now, and when the network wait it is in has lasted too long.
struct ConnectionSlot {
    int fd = -1;
    std::atomic<int> state{kIdle};
    std::atomic<Clock::rep> deadline{kNever};

    // Bounds the network wait that follows; callable from any thread.
    void ExpiresAfter(std::chrono::milliseconds after) { ExpiresAt(Clock::now() + after); }
    void ExpiresAt(Clock::time_point at) { deadline.store(at.time_since_epoch().count()); }
    // Brings the deadline forward to `after` from now, never later than it is.
    void ExpiresWithin(std::chrono::milliseconds after) {
        const Clock::rep at = (Clock::now() + after).time_since_epoch().count();
        Clock::rep now = deadline.load();
        while (now > at && !deadline.compare_exchange_weak(now, at)) {
        }
    }
    void ExpiresNever() { deadline.store(kNever, std::memory_order_relaxed); }
};

// Whether a request's bytes wait unread on `fd`.
bool InputPending(int fd) {
    pollfd pending{fd, POLLIN, 0};
    return ::poll(&pending, 1, 0) == 1 && (pending.revents & POLLIN) != 0;
}

// How often the network looks for waits past their time: an eighth of the shortest
// time-out, so that a wait ends at most that much late.
std::chrono::milliseconds SweepPeriod(const EngineOptions& options) {
    const auto shortest = std::min({options.header_timeout, options.body_timeout, options.body_deadline,
                                    options.write_timeout, options.idle_timeout, options.drain_idle_wait});
    return std::clamp(shortest / 8, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
}

std::string FormatEndpoint(const tcp::endpoint& ep) {
    auto addr = ep.address();
    if (addr.is_v6() && addr.to_v6().is_v4_mapped())
        addr = asio::ip::make_address_v4(asio::ip::v4_mapped, addr.to_v6());
    if (addr.is_v6()) return "[" + addr.to_string() + "]:" + std::to_string(ep.port());
    return addr.to_string() + ":" + std::to_string(ep.port());
}

// The Date header, formatted once per second and thread.
std::string_view HttpDate() {
    thread_local std::time_t last = 0;
    thread_local char buf[40];
    const std::time_t now = std::time(nullptr);
    if (now != last) {
        last = now;
        std::tm gmt{};
        gmtime_r(&now, &gmt);
        std::strftime(buf, sizeof(buf), "%a, %d %b %Y %H:%M:%S GMT", &gmt);
    }
    return buf;
}

bool IsHttpParseError(const error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_method).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

// Runs `work` on the worker pool, and the connection goes on on that worker: it writes
// the reply and arms the next read itself, so that a request costs one thread hand-off
// instead of two. Nothing else touches the connection meanwhile (its coroutine waits
// here), and the completions of what it starts come back on its own network thread.
template <class Work>
asio::awaitable<void> OnPool(WorkerPool& pool, Work& work) {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [&pool, &work](auto handler) {
            pool.Post([&work, handler = std::move(handler)]() mutable {
                work();
                std::move(handler)();
            });
        },
        asio::use_awaitable);
}

// Writes what the socket takes at once; would_block when the rest has to wait. The
// socket is in non-blocking mode, so this never stalls the thread.
template <class Serializer>
error_code WriteNow(Socket& socket, Serializer& sr) {
    error_code ec;
    while (!sr.is_done()) {
        http::write_some(socket, sr, ec);
        if (ec) break;
    }
    return ec;
}

bool WouldBlock(const error_code& ec) {
    return ec == asio::error::would_block || ec == asio::error::try_again;
}

// The read buffer is taken once a request has begun to arrive and given back when the
// connection is idle again; longer requests are read on from it.
constexpr size_t kReadChunk = 4096;

// A server pinned to 2 CPUs gains nothing from 8 network threads: they only queue for
// the CPUs and stretch the slowest replies.
unsigned DefaultIoThreads() {
    return UsableCpus();
}

unsigned DefaultWorkers() {
    return zucommon::util::DefaultHandlerThreads();
}

// With wake-ups only for tasks beyond the threads awake, spinning bought nothing on 2
// CPUs and took CPU from the network threads (bench/README.md).
unsigned DefaultSpinners() {
    return 0;
}

// How each path's handler ran lately, so that short ones run on the thread that read the
// request instead of being handed to a worker: a path is short after a run of short
// handler calls in a row. Paths share slots by hash (a collision only mixes two paths'
// counts); races between threads lose a count, no more.
class HandlerTimes {
public:
    // A call this short counts towards running on the network thread...
    static constexpr auto kShort = std::chrono::microseconds(250);
    // ...one this long, or one that waited on the database or Redis however briefly, sends
    // the path back to the pool at once; in between, it takes a few short calls back, so
    // that a handler mostly in between ends up on the pool.
    static constexpr auto kLong = std::chrono::milliseconds(1);
    static constexpr uint32_t kShortRuns = 16;

    bool IsShort(std::string_view path) const {
        return slots_[Index(path)].load(std::memory_order_relaxed) >= kShortRuns;
    }

    void Add(std::string_view path, Clock::duration took, bool waited_on_a_server) {
        std::atomic<uint32_t>& streak = slots_[Index(path)];
        const uint32_t now = streak.load(std::memory_order_relaxed);
        uint32_t next = 0;  // a long call, or one that waited on a server
        if (!waited_on_a_server && took <= kShort) {
            next = std::min(now + 1, 4 * kShortRuns);
        } else if (!waited_on_a_server && took < kLong) {
            next = now > 4 ? now - 4 : 0;
        }
        streak.store(next, std::memory_order_relaxed);
    }

private:
    static constexpr size_t kSlots = 1024;
    static size_t Index(std::string_view path) {
        return std::hash<std::string_view>{}(path.substr(0, path.find('?'))) % kSlots;
    }
    std::atomic<uint32_t> slots_[kSlots] = {};
};

// What each owner of request bodies (a session, a client address) holds of the cap.
class BodyOwners {
public:
    explicit BodyOwners(size_t limit) : limit_(limit) {}
    // False when `extra` more bytes would take `owner` over its share.
    bool Take(const std::string& owner, size_t extra) {
        if (limit_ == 0) return true;
        std::lock_guard lock(mu_);
        size_t& held = held_[owner];
        if (held + extra > limit_) {
            if (held == 0) held_.erase(owner);
            return false;
        }
        held += extra;
        return true;
    }
    void Give(const std::string& owner, size_t bytes) {
        if (limit_ == 0 || bytes == 0) return;
        std::lock_guard lock(mu_);
        const auto it = held_.find(owner);
        if (it == held_.end()) return;
        it->second -= std::min(it->second, bytes);
        if (it->second == 0) held_.erase(it);
    }

private:
    const size_t limit_;
    std::mutex mu_;
    std::unordered_map<std::string, size_t> held_;
};

}  // namespace

struct Engine::Impl {
    Impl(EngineOptions opts, Dispatch d)
        : options(std::move(opts)),
          dispatch(std::move(d)),
          pool(options.worker_threads ? options.worker_threads : DefaultWorkers(),
               options.worker_spinners >= 0 ? static_cast<unsigned>(options.worker_spinners)
                                            : DefaultSpinners()),
          file_pool(options.file_threads ? options.file_threads : 4) {
        log = options.http_log
                  ? options.http_log
                  : std::make_shared<httputil::HttpLog>(options.http_log_dir, options.middleware.debug);
        zucommon::util::ReplyBudget::SetLimit(options.replies_in_flight_limit);
        const unsigned n = options.io_threads ? options.io_threads : DefaultIoThreads();
        for (unsigned i = 0; i < n; ++i)
            contexts.push_back(std::make_unique<asio::io_context>(1));
    }

    // Connections are spread over the network threads, one io_context each: a context
    // run by several threads spends its time on its own lock.
    asio::io_context& NextContext() { return *contexts[next_context.fetch_add(1) % contexts.size()]; }
    asio::io_context& AcceptContext() { return *contexts[0]; }
    bool RunsInline(const Context& ctx) const {
        // OPTIONS ends in the cross-origin step and never reaches a handler.
        return ctx.Method() == "OPTIONS" || (options.run_inline && options.run_inline(ctx));
    }

    asio::awaitable<void> AcceptLoop(tcp::acceptor& acceptor);
    asio::awaitable<void> Session(Socket socket, std::string already_read);
    asio::awaitable<bool> Exchange(Socket& socket, beast::flat_buffer& buffer, ConnectionSlot& slot,
                                   const std::string& remote);
    void Spawn(asio::io_context& target, Socket socket, std::string already_read);
    asio::awaitable<void> DiscardInput(Socket& socket, ConnectionSlot& slot);
    asio::awaitable<void> Park(Context& ctx, asio::io_context& loop);
    asio::awaitable<void> ReplyPlain(Socket& socket, ConnectionSlot& slot, http::status status,
                                     std::string_view method, std::string_view target,
                                     const std::string& client_ip, bool log_entry = true);
    asio::awaitable<bool> AdmitUpload(const http::request<http::string_body>& head, const std::string& remote,
                                      Socket& socket, ConnectionSlot& slot, const std::string& client,
                                      std::string& owner);
    asio::awaitable<error_code> WritePieces(Socket& socket, ConnectionSlot& slot,
                                            const std::vector<BodyPiece>& pieces);
    void TrimAfterBurst();
    asio::awaitable<void> SweepLoop();
    void ShutDownExpired();
    void SpawnAccept(tcp::acceptor& acceptor);
    void AddAcceptor(std::unique_ptr<tcp::acceptor> acceptor);
    // Runs `fn` on the network threads when they run, here otherwise, and waits for it.
    void OnNetwork(std::function<void()> fn);
    void RequestDone();

    EngineOptions options;
    Dispatch dispatch;
    std::shared_ptr<httputil::HttpLog> log;

    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> draining{false};
    std::atomic<size_t> active{0};
    std::atomic<size_t> open_conns{0};
    std::atomic<size_t> body_bytes{0};   // request bodies held, see InFlightShare
    BodyOwners body_owners{std::min(options.bodies_per_owner_limit, options.bodies_in_flight_limit)};
    // Reply bodies held in memory while they are written, and while handlers write them.
    std::atomic<size_t>& reply_bytes = zucommon::util::ReplyBudget::InFlight();
    size_t peak_in_flight = 0;           // since memory was last given back; sweep thread only
    std::mutex idle_mu;
    std::condition_variable idle_cv;
    std::mutex conns_mu;
    std::unordered_set<ConnectionSlot*> conns;
    std::vector<std::thread> threads;

    // Destroyed in reverse order: pending handlers (and the connections they own) go
    // with the pool and the io_context, before the members above.
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::atomic<size_t> next_context{0};
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::mutex acceptors_mu;
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    WorkerPool pool;
    WorkerPool file_pool;
    HandlerTimes handler_times;
};

void Engine::Impl::RequestDone() {
    if (active.fetch_sub(1) == 1) {
        std::lock_guard lock(idle_mu);
        idle_cv.notify_all();
    }
}

void Engine::Impl::OnNetwork(std::function<void()> fn) {
    if (!started || stopped) {
        fn();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    asio::post(AcceptContext(), [fn = std::move(fn), done] {
        fn();
        done->set_value();
    });
    future.wait_for(std::chrono::seconds(5));
}

void Engine::Impl::SpawnAccept(tcp::acceptor& acceptor) {
    asio::co_spawn(AcceptContext(), AcceptLoop(acceptor), asio::detached);
}

void Engine::Impl::AddAcceptor(std::unique_ptr<tcp::acceptor> acceptor) {
    std::lock_guard lock(acceptors_mu);
    acceptors.push_back(std::move(acceptor));
    if (started) SpawnAccept(*acceptors.back());
}

asio::awaitable<void> Engine::Impl::AcceptLoop(tcp::acceptor& acceptor) {
    asio::steady_timer backoff(AcceptContext());
    while (acceptor.is_open()) {
        if (options.max_connections != 0 && open_conns >= options.max_connections) {
            // At the limit: new clients wait in the listen queue until one closes.
            backoff.expires_after(std::chrono::milliseconds(10));
            co_await backoff.async_wait(kUseTuple);
            continue;
        }
        asio::io_context& target = NextContext();
        auto [ec, socket] = co_await acceptor.async_accept(target, kUseTuple);
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            // Out of descriptors and the like: wait a little instead of spinning.
            backoff.expires_after(std::chrono::milliseconds(50));
            co_await backoff.async_wait(kUseTuple);
            continue;
        }
        socket.set_option(tcp::no_delay(true), ec);
        Spawn(target, std::move(socket), {});
    }
}

namespace {

// A reply that ends its connection: the status and its reason as plain text.
http::response<http::string_body> PlainReply(http::status status) {
    http::response<http::string_body> res{status, 11};
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.set(http::field::date, HttpDate());
    res.keep_alive(false);
    res.body() =
        std::to_string(static_cast<unsigned>(status)) + " " + std::string(http::obsolete_reason(status));
    res.prepare_payload();
    return res;
}

}  // namespace

asio::awaitable<void> Engine::Impl::ReplyPlain(Socket& socket, ConnectionSlot& slot, http::status status,
                                               std::string_view method, std::string_view target,
                                               const std::string& client_ip, bool log_entry) {
    auto res = PlainReply(status);
    if (log_entry) log->Access(static_cast<int>(status), 0, client_ip, method, target);
    slot.ExpiresAfter(options.write_timeout);
    co_await http::async_write(socket, res, kUseTuple);
}

// Asks `admit_upload` about the upload whose head has come; when it refuses, sends its
// reply, closing the connection, and reads a little of the body on so that the client
// sees it. True when the body may be read.
asio::awaitable<bool> Engine::Impl::AdmitUpload(const http::request<http::string_body>& head,
                                                const std::string& remote, Socket& socket,
                                                ConnectionSlot& slot, const std::string& client,
                                                std::string& owner) {
    Context ctx = MakeHeadContext(head, remote);
    ctx.SetHttpLogger(log.get());
    bool admitted = false;
    auto check = [&] {
        try {
            admitted = options.admit_upload(ctx);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "http upload check: %s\n", e.what());
            ctx.SetStatus(500);
        }
    };
    slot.ExpiresNever();
    co_await OnPool(pool, check);
    if (admitted) {
        if (const std::any* named = ctx.Value(kBodyOwnerValue))
            if (const auto* text = std::any_cast<std::string>(named); text && !text->empty())
                owner = "s:" + *text;
        co_return true;
    }

    int status = ctx.Status();
    if (status < 100 || status > 999) status = 500;
    std::string body = ctx.TakeReplyBody();
    auto res = PlainReply(static_cast<http::status>(status));
    if (!body.empty()) {
        for (const auto& h : ctx.ReplyHeaders()) {
            if (HeaderNameEquals(h.first, "Content-Length") || HeaderNameEquals(h.first, "Connection"))
                continue;
            res.set(h.first, h.second);
        }
        res.body() = std::move(body);
        res.prepare_payload();
    }
    log->Access(status, 0, client, head.method_string(), head.target());
    slot.ExpiresAfter(options.write_timeout);
    co_await http::async_write(socket, res, kUseTuple);
    co_await DiscardInput(socket, slot);
    co_return false;
}

// A socket closed with unread input resets the connection and the client may lose the
// reply it was sent; read and drop a little of the rest first, as much as a client that
// ignores the early reply sends in a moment.
asio::awaitable<void> Engine::Impl::DiscardInput(Socket& socket, ConnectionSlot& slot) {
    error_code ec;
    socket.shutdown(Socket::shutdown_send, ec);
    slot.ExpiresAfter(std::chrono::seconds(5));
    char sink[4096];
    size_t total = 0;
    while (total < (256 << 10)) {
        auto [read_ec, n] = co_await socket.async_read_some(asio::buffer(sink), kUseTuple);
        if (read_ec) break;
        total += n;
    }
}

// Lets `park` start what the request waits for and suspends the connection until it is
// over: the network thread goes on with other connections meanwhile.
asio::awaitable<void> Engine::Impl::Park(Context& ctx, asio::io_context& loop) {
    // The worker that ran the last request may have gone on with the connection.
    if (!loop.get_executor().running_in_this_thread()) co_await asio::post(loop, asio::use_awaitable);
    // The slot is owned by the callback alone: a callback dropped with its loop takes the
    // suspended connection with it instead of keeping both alive through each other. The
    // initiation below gets it by plain pointer (it runs before the callback can come, on
    // this thread), as a lambda that owns anything is copied into a coroutine of Asio's.
    const auto parked_at = std::chrono::steady_clock::now();
    auto slot = std::make_shared<std::function<void()>>();
    std::function<void()>* const resume_slot = slot.get();
    const bool parked = options.park(ctx, loop, [slot = std::move(slot)] {
        auto resume = std::move(*slot);
        *slot = nullptr;
        if (resume) resume();
    });
    if (!parked) co_return;
    ctx.SetValue(std::string(kParkedSinceValue), parked_at);
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [resume_slot](auto handler) {
            auto owned = std::make_shared<decltype(handler)>(std::move(handler));
            *resume_slot = [owned] { std::move (*owned)(); };
        },
        asio::use_awaitable);
}

// Sends the pieces as the socket takes them: file ranges with sendfile, memory
// straight from where it lies, so that a slow reader costs no buffer of ours.
asio::awaitable<error_code> Engine::Impl::WritePieces(Socket& socket, ConnectionSlot& slot,
                                                      const std::vector<BodyPiece>& pieces) {
    constexpr int64_t kStep = 1 << 20;
    for (const auto& piece : pieces) {
        const bool text = piece.fd < 0 && piece.data == nullptr;
        const char* memory = text ? piece.text.data() : piece.data;
        const int64_t length = text ? static_cast<int64_t>(piece.text.size()) : piece.length;
        for (int64_t done = 0; done < length;) {
            const size_t step = static_cast<size_t>(std::min(length - done, kStep));
            ssize_t n;
            if (piece.fd >= 0) {
                off_t at = static_cast<off_t>(piece.offset + done);
                n = ::sendfile(socket.native_handle(), piece.fd, &at, step);
            } else {
                n = ::send(socket.native_handle(), memory + done, step, MSG_NOSIGNAL);
            }
            if (n > 0) {
                done += n;
                continue;
            }
            if (n == 0) co_return asio::error::eof;  // the file shrank under its declared length
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                co_return error_code(errno, boost::system::system_category());
            slot.ExpiresAfter(options.write_timeout);
            auto [wait_ec] = co_await socket.async_wait(Socket::wait_write, kUseTuple);
            if (wait_ec) co_return wait_ec;
        }
    }
    co_return error_code{};
}

// Gives freed heap back to the system once a burst of large bodies is over: glibc
// keeps it otherwise, and a server that once held a gigabyte would go on holding it.
void Engine::Impl::TrimAfterBurst() {
    constexpr size_t kBurst = 32 << 20;
    const size_t now = body_bytes + reply_bytes;
    peak_in_flight = std::max(peak_in_flight, now);
    if (peak_in_flight >= kBurst && now < kBurst / 8) {
        malloc_trim(0);
        peak_in_flight = 0;
    }
}

namespace {

// The share of an in-flight cap (request bodies, replies) that one request holds.
struct InFlightShare {
    static constexpr size_t kFree = 64 << 10;
    std::atomic<size_t>& in_flight;
    const size_t limit;
    size_t held = 0;
    // Bodies only: the owner's share of the cap, taken beside it.
    BodyOwners* owners = nullptr;
    std::string owner;
    // False when a body of `size` bytes would take the server, or its owner, over the cap.
    bool Grow(size_t size) {
        const size_t want = size > kFree ? size - kFree : 0;
        if (want <= held) return true;
        const size_t extra = want - held;
        if (owners && !owners->Take(owner, extra)) return false;
        if (in_flight.fetch_add(extra) + extra > limit) {
            in_flight.fetch_sub(extra);
            if (owners) owners->Give(owner, extra);
            return false;
        }
        held = want;
        return true;
    }
    ~InFlightShare() {
        // Replies that wait for room hear of what a reply gives back.
        if (&in_flight == &zucommon::util::ReplyBudget::InFlight())
            zucommon::util::ReplyBudget::Give(held);
        else
            in_flight.fetch_sub(held);
        if (owners) owners->Give(owner, held);
    }
};

// The minimum rate of a request body over a sliding window: the body must have brought
// `rate` bytes a second over the last `window`, so bytes sent at first buy no time later.
// The arrivals are kept in eighths of the window (the latest arrival of each), which can
// leave a body up to an eighth of the window more time, never less.
class BodyRateWindow {
public:
    BodyRateWindow(Clock::time_point start, std::chrono::milliseconds window, size_t rate)
        : start_(start), window_(window), need_(rate * static_cast<size_t>(window.count()) / 1000) {}

    void Arrived(Clock::time_point at, size_t total) {
        if (!samples_.empty() && at - samples_.back().bucket < window_ / 8) {
            samples_.back().at = at;
            samples_.back().total = total;
        } else {
            samples_.push_back({at, at, total});
        }
        // An arrival a whole window old decides nothing once a later one is as old.
        while (samples_.size() > 1 && samples_[1].at + window_ <= at)
            samples_.pop_front();
    }

    // When the body falls under the rate if nothing more comes.
    Clock::time_point Deadline() const {
        if (need_ == 0) return Clock::time_point::max();
        const size_t total = samples_.empty() ? 0 : samples_.back().total;
        Clock::time_point from = start_;
        if (total >= need_) {
            // The window's start must lie before the first arrival that took the body past
            // total - need: from then on the window holds less than need.
            for (const Sample& s : samples_) {
                if (s.total > total - need_) {
                    from = std::max(from, s.at);
                    break;
                }
            }
        }
        return from + window_;
    }

private:
    struct Sample {
        Clock::time_point bucket, at;
        size_t total;
    };
    const Clock::time_point start_;
    const std::chrono::milliseconds window_;
    const size_t need_;
    std::deque<Sample> samples_;
};

RequestLimits RequestLimitsOf(const EngineOptions& options) {
    RequestLimits limits;
    limits.header_limit = options.header_limit;
    limits.body_limit = options.body_limit;
    limits.upload_body_limit = options.upload_body_limit;
    return limits;
}

void ReportEscaped(std::exception_ptr e) {
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "http connection: %s\n", ex.what());
    } catch (...) {
        std::fprintf(stderr, "http connection: unknown exception\n");
    }
}

}  // namespace

void Engine::Impl::Spawn(asio::io_context& target, Socket socket, std::string already_read) {
    // A request that has already arrived counts as running from now on, so that a
    // drain waits for it even before its coroutine first runs.
    if (!already_read.empty()) active.fetch_add(1);
    // An exception that leaves a connection ends that connection, never the process.
    asio::co_spawn(target, Session(std::move(socket), std::move(already_read)), &ReportEscaped);
}

// The connections' time-outs: one timer for all of them instead of one or more each,
// which an idle connection would hold. A wait past its deadline is ended by shutting
// the socket down, the same as a drain ends an idle one: the read or write sees the
// end of the connection and the connection closes without a reply.
asio::awaitable<void> Engine::Impl::SweepLoop() {
    asio::steady_timer tick(AcceptContext());
    const auto period = SweepPeriod(options);
    for (;;) {
        tick.expires_after(period);
        auto [ec] = co_await tick.async_wait(kUseTuple);
        if (ec || stopped) co_return;
        ShutDownExpired();
        TrimAfterBurst();
    }
}

void Engine::Impl::ShutDownExpired() {
    const Clock::rep now = Clock::now().time_since_epoch().count();
    std::lock_guard lock(conns_mu);
    for (ConnectionSlot* slot : conns) {
        Clock::rep deadline = slot->deadline.load(std::memory_order_relaxed);
        if (deadline > now) continue;
        // A drained connection whose next request has just arrived is woken by it
        // and answers it; only one with nothing pending is shut.
        if (draining && slot->state == kIdle && InputPending(slot->fd)) continue;
        if (slot->deadline.compare_exchange_strong(deadline, kNever)) ::shutdown(slot->fd, SHUT_RDWR);
    }
}

namespace {
// Reads what the socket holds into the buffer without waiting; false when the connection has
// ended or failed. Outside the connection's coroutine, so that its frame keeps none of this.
bool ReadWaiting(Socket& socket, beast::flat_buffer& buffer, error_code& ec) {
    const size_t n = socket.read_some(buffer.prepare(kReadChunk), ec);
    if (WouldBlock(ec)) return true;
    if (ec) return false;
    buffer.commit(n);
    return true;
}

// Where the idle waits' one-byte peeks land; the byte is never read (the request is read
// after, from the socket), so all connections share it rather than each keeping one.
char peek_sink = 0;
}  // namespace

asio::awaitable<void> Engine::Impl::Session(Socket socket, std::string already_read) {
    ConnectionSlot slot;
    slot.fd = socket.native_handle();
    bool pre_counted = !already_read.empty();  // counted by Spawn, served even when draining
    slot.state = pre_counted ? kBusy : kIdle;
    {
        std::lock_guard lock(conns_mu);
        conns.insert(&slot);
        open_conns = conns.size();
    }
    // Gone from the set before the socket (a parameter, destroyed after it) closes, so
    // that a drain or the sweep never shuts down a descriptor number taken again.
    struct Unregister {
        Impl* impl;
        ConnectionSlot* slot;
        ~Unregister() {
            std::lock_guard lock(impl->conns_mu);
            impl->conns.erase(slot);
            impl->open_conns = impl->conns.size();
        }
    } unregister{this, &slot};

    error_code ec;
    const std::string remote = FormatEndpoint(socket.remote_endpoint(ec));
    // Replies are first written straight from the thread that made them (see WriteNow).
    socket.non_blocking(true, ec);
    beast::flat_buffer buffer;
    if (!already_read.empty()) {
        auto space = buffer.prepare(already_read.size());
        std::memcpy(space.data(), already_read.data(), already_read.size());
        buffer.commit(already_read.size());
        already_read = std::string();
    }
    bool first = true;
    for (;;) {
        // A keep-alive client's next request is often there already: one read finds it.
        if (buffer.size() == 0 && !first && !ReadWaiting(socket, buffer, ec)) break;
        if (buffer.size() == 0) {
            // Waiting for a request: a new connection has the head's time, an idle
            // keep-alive one its own. It waits for the socket to become readable and
            // holds no buffer meanwhile; the read comes after, straight into the buffer.
            // The wait is a one-byte peek rather than a readiness wait: the socket stays
            // armed (edge-triggered) from one request to the next, where a readiness wait
            // re-arms it with epoll_ctl every time.
            slot.ExpiresAfter(first ? options.header_timeout : options.idle_timeout);
            // During a drain only briefly: a request already on its way is still
            // served (with Connection: close); set after the line above, so that a
            // drain that begins in between is not undone by it.
            if (draining) slot.ExpiresWithin(options.drain_idle_wait);
            buffer.shrink_to_fit();
            const size_t peeked =
                co_await socket.async_receive(asio::buffer(&peek_sink, 1), Socket::message_peek,
                                              asio::redirect_error(asio::use_awaitable, ec));
            if (ec || peeked == 0 || !ReadWaiting(socket, buffer, ec)) break;
            if (buffer.size() == 0) continue;
        }
        first = false;
        if (pre_counted) {
            pre_counted = false;
        } else {
            slot.state = kBusy;
            active.fetch_add(1);
        }
        if (!co_await Exchange(socket, buffer, slot, remote)) break;
    }
    socket.shutdown(Socket::shutdown_send, ec);
}

// Reads one request, has it answered and writes the reply; false when the connection
// ends. What a request needs lives in this frame, taken while it runs, so that an idle
// connection holds only what Session keeps.
asio::awaitable<bool> Engine::Impl::Exchange(Socket& socket, beast::flat_buffer& buffer, ConnectionSlot& slot,
                                             const std::string& remote) {
    struct Done {
        Impl* impl;
        ~Done() { impl->RequestDone(); }
    } done{this};
    InFlightShare reservation{body_bytes, options.bodies_in_flight_limit};

    std::optional<RequestParser> parser(std::in_place);
    parser->header_limit(static_cast<std::uint32_t>(options.header_limit));
    parser->body_limit(std::max(options.body_limit, options.upload_body_limit));
    slot.ExpiresAfter(options.header_timeout);
    auto [read_ec, header_bytes] = co_await http::async_read_header(socket, buffer, *parser, kUseTuple);
    if (read_ec) {
        // The access entry names the client by the same rule as every other entry, from
        // the header lines read so far.
        const auto& head = parser->get();
        const std::string client = ResolveClientIP(head["X-Forwarded-For"], head["X-Real-IP"], remote);
        if (read_ec == http::error::body_limit) {
            // The declared length alone is over every limit.
            co_await ReplyPlain(socket, slot, http::status::payload_too_large, head.method_string(),
                                head.target(), client);
            co_await DiscardInput(socket, slot);
        } else if (read_ec == http::error::header_limit) {
            co_await ReplyPlain(socket, slot, http::status::request_header_fields_too_large, "", "", client);
        } else if (IsHttpParseError(read_ec)) {
            co_await ReplyPlain(socket, slot, http::status::bad_request, "", "", client);
        }
        co_return false;
    }

    auto& head = parser->get();
    const std::string method(head.method_string());
    const std::string target(head.target());
    const std::string client = ResolveClientIP(head["X-Forwarded-For"], head["X-Real-IP"], remote);
    if (const int refused = PrepareBody(*parser, RequestLimitsOf(options)); refused != 0) {
        co_await ReplyPlain(socket, slot, static_cast<http::status>(refused), method, target, client);
        if (refused == 413) co_await DiscardInput(socket, slot);
        co_return false;
    }
    if (!parser->is_done()) {
        // A body's owner is the client's address as the socket has it (headers can name any),
        // unless the upload check names its session.
        reservation.owners = &body_owners;
        reservation.owner = "a:" + remote.substr(0, remote.rfind(':'));
        const auto length = parser->content_length();
        if (options.admit_upload && IsUpload(head) && (!length || *length > InFlightShare::kFree) &&
            !co_await AdmitUpload(head, remote, socket, slot, client, reservation.owner))
            co_return false;
        if (beast::iequals(head[http::field::expect], "100-continue")) {
            http::response<http::empty_body> cont{http::status::continue_, head.version()};
            slot.ExpiresAfter(options.write_timeout);
            co_await http::async_write(socket, cont, kUseTuple);
        }
        // Piece by piece: a client that stops sending meets the body time-out, and every
        // body is counted against the cap as it arrives, never by what its head declares:
        // slow bodies that declare much and send little cannot refuse the uploads of
        // others. One that comes too slowly or for too long is closed and gives its share
        // back.
        const auto body_start = Clock::now();
        const auto body_end = body_start + options.body_deadline;
        BodyRateWindow rate(body_start, options.body_timeout, options.body_min_rate);
        error_code body_ec;
        bool over_cap = false;
        while (!parser->is_done()) {
            slot.ExpiresAt(std::min({Clock::now() + options.body_timeout, body_end, rate.Deadline()}));
            auto [piece_ec, piece] = co_await http::async_read_some(socket, buffer, *parser, kUseTuple);
            if (piece_ec) {
                body_ec = piece_ec;
                break;
            }
            rate.Arrived(Clock::now(), parser->get().body().size());
            if (!reservation.Grow(parser->get().body().size())) {
                over_cap = true;
                break;
            }
        }
        if (body_ec == http::error::body_limit || over_cap) {
            co_await ReplyPlain(
                socket, slot, over_cap ? http::status::service_unavailable : http::status::payload_too_large,
                method, target, client);
            co_await DiscardInput(socket, slot);
            co_return false;
        }
        if (body_ec) {
            if (IsHttpParseError(body_ec))
                co_await ReplyPlain(socket, slot, http::status::bad_request, method, target, client);
            co_return false;
        }
    }

    auto req = parser->release();
    const unsigned version = req.version();
    const bool head_only = req.method() == http::verb::head;
    bool keep_alive = req.keep_alive();
    slot.ExpiresNever();

    Context ctx = MakeContext(std::move(req), remote);
    ctx.SetHttpLogger(log.get());
    auto run = [&] { RunMiddleware(options.middleware, ctx, dispatch); };
    if (options.park && ctx.Method() != "OPTIONS") co_await Park(ctx, socket.get_executor().context());
    if (RunsInline(ctx)) {
        run();
    } else if (options.run_on_file_pool && options.run_on_file_pool(ctx)) {
        co_await OnPool(file_pool, run);
    } else {
        auto timed = [&] {
            const auto started = Clock::now();
            const auto calls = common::dbutil::BlockingCalls();
            run();
            handler_times.Add(target, Clock::now() - started, common::dbutil::BlockingCalls() != calls);
        };
        if (options.short_handlers_inline && handler_times.IsShort(target)) {
            timed();
        } else {
            co_await OnPool(pool, timed);
        }
    }

    int status = ctx.Status();
    if (status < 100 || status > 999) status = 500;
    keep_alive = keep_alive && !draining;
    const bool bodiless = status < 200 || status == 204 || status == 304;
    std::vector<BodyPiece> pieces;
    std::string body;
    if (!bodiless) {
        pieces = ctx.TakeBodyPieces();
        body = ctx.TakeReplyBody();
    }
    // What the reply holds in memory until the client has taken it counts against a
    // cap of its own, as request bodies do; pieces of files or bundles hold none.
    // A reply its handler wrote row by row has counted its bytes already: they go on counting here.
    InFlightShare reply_share{reply_bytes, options.replies_in_flight_limit};
    reply_share.held = ctx.TakeReplyShare();
    size_t held = head_only ? 0 : body.size();
    int64_t length = static_cast<int64_t>(body.size());
    for (const auto& piece : pieces) {
        const bool text = piece.fd < 0 && piece.data == nullptr;
        length += text ? static_cast<int64_t>(piece.text.size()) : piece.length;
        if (text) held += piece.text.size();
    }
    if (!reply_share.Grow(held)) {
        // Logged already, with the handler's status, by the middleware.
        co_await ReplyPlain(socket, slot, http::status::service_unavailable, method, target, client, false);
        co_return false;
    }
    const auto head_of = [&](auto& res) {
        for (const auto& h : ctx.ReplyHeaders()) {
            if (HeaderNameEquals(h.first, "Content-Length") || HeaderNameEquals(h.first, "Connection"))
                continue;
            res.insert(h.first, h.second);
        }
        if (res.find(http::field::date) == res.end()) res.set(http::field::date, HttpDate());
        res.keep_alive(keep_alive);
        if (!bodiless) res.content_length(static_cast<std::uint64_t>(length));
    };
    error_code write_ec;
    if (pieces.empty()) {
        http::response<http::string_body> res{static_cast<http::status>(status), version};
        head_of(res);
        if (!bodiless && !head_only) res.body() = std::move(body);
        http::serializer<false, http::string_body> sr{res};
        write_ec = WriteNow(socket, sr);
        if (WouldBlock(write_ec)) {
            slot.ExpiresAfter(options.write_timeout);
            auto [rest_ec, written] = co_await http::async_write(socket, sr, kUseTuple);
            write_ec = rest_ec;
        }
    } else {
        http::response<http::empty_body> res{static_cast<http::status>(status), version};
        head_of(res);
        http::serializer<false, http::empty_body> sr{res};
        write_ec = WriteNow(socket, sr);
        if (WouldBlock(write_ec)) {
            slot.ExpiresAfter(options.write_timeout);
            auto [rest_ec, written] = co_await http::async_write(socket, sr, kUseTuple);
            write_ec = rest_ec;
        }
        if (!write_ec && !head_only) write_ec = co_await WritePieces(socket, slot, pieces);
    }
    if (write_ec || !keep_alive) co_return false;
    slot.state = kIdle;
    co_return true;
}

Engine::Engine(EngineOptions options, Dispatch dispatch)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(dispatch))) {}

Engine::~Engine() {
    Stop();
}

uint16_t Engine::Listen(std::string_view addr) {
    const size_t colon = addr.rfind(':');
    std::string host(colon == std::string_view::npos ? std::string_view() : addr.substr(0, colon));
    const std::string port(colon == std::string_view::npos ? addr : addr.substr(colon + 1));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

    auto fail = [&](std::string_view op, const error_code& ec) -> void {
        throw zucommon::util::Error("listen tcp " + std::string(addr) + ": " + std::string(op) + ": " +
                                    ec.message());
    };
    error_code ec;
    tcp::resolver resolver(impl_->AcceptContext());
    std::vector<tcp::endpoint> endpoints;
    if (host.empty()) {
        endpoints.emplace_back(tcp::v6(), 0);
        endpoints.emplace_back(tcp::v4(), 0);
    } else {
        auto results =
            resolver.resolve(host, "0", tcp::resolver::passive | tcp::resolver::numeric_service, ec);
        if (ec) fail("lookup", ec);
        for (const auto& r : results)
            endpoints.push_back(r.endpoint());
    }
    char* end = nullptr;
    const unsigned long port_number = std::strtoul(port.c_str(), &end, 10);
    if (port.empty() || *end != '\0' || port_number > 65535) fail("parse", asio::error::invalid_argument);

    error_code last = asio::error::address_family_not_supported;
    for (auto ep : endpoints) {
        ep.port(static_cast<uint16_t>(port_number));
        auto acceptor = std::make_unique<tcp::acceptor>(impl_->AcceptContext());
        acceptor->open(ep.protocol(), ec);
        if (ec) {
            last = ec;
            continue;
        }
        acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
        // One socket serves IPv4 and IPv6 when the host is empty.
        if (ep.protocol() == tcp::v6() && host.empty()) acceptor->set_option(asio::ip::v6_only(false), ec);
        acceptor->bind(ep, ec);
        if (ec) {
            last = ec;
            if (ec == asio::error::address_in_use) fail("bind", ec);
            continue;
        }
        acceptor->listen(asio::socket_base::max_listen_connections, ec);
        if (ec) fail("listen", ec);
        const uint16_t bound = acceptor->local_endpoint().port();
        impl_->AddAcceptor(std::move(acceptor));
        return bound;
    }
    fail("bind", last);
    return 0;
}

void Engine::AcceptOn(int listen_fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof(ss);
    ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&ss), &len);
    auto acceptor = std::make_unique<tcp::acceptor>(impl_->AcceptContext());
    error_code ec;
    acceptor->assign(ss.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), listen_fd, ec);
    if (ec) throw zucommon::util::Error("accept: " + ec.message());
    impl_->AddAcceptor(std::move(acceptor));
}

void Engine::Start() {
    if (impl_->started.exchange(true)) return;
    // sendfile to a client that has gone raises SIGPIPE, which would end the process;
    // the call's EPIPE is what the engine acts on.
    struct sigaction old_action {};
    if (::sigaction(SIGPIPE, nullptr, &old_action) == 0 && old_action.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);
    for (auto& c : impl_->contexts)
        impl_->work.emplace_back(c->get_executor());
    {
        std::lock_guard lock(impl_->acceptors_mu);
        for (auto& a : impl_->acceptors)
            impl_->SpawnAccept(*a);
    }
    asio::co_spawn(impl_->AcceptContext(), impl_->SweepLoop(), asio::detached);
    for (auto& c : impl_->contexts)
        impl_->threads.emplace_back([ctx = c.get()] {
            // A throw from inside an I/O completion must not end the process.
            for (;;) {
                try {
                    ctx->run();
                    return;
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "http network loop: %s\n", e.what());
                }
            }
        });
}

void Engine::ServeConnection(int fd, std::string already_read) {
    if (impl_->draining || impl_->stopped) {
        ::close(fd);
        return;
    }
    sockaddr_storage ss{};
    socklen_t len = sizeof(ss);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    asio::io_context& target = impl_->NextContext();
    Socket socket(target);
    error_code ec;
    socket.assign(ss.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
    if (ec) {
        ::close(fd);
        return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    impl_->Spawn(target, std::move(socket), std::move(already_read));
}

void Engine::StopAccepting() {
    impl_->OnNetwork([this] {
        std::lock_guard lock(impl_->acceptors_mu);
        for (auto& a : impl_->acceptors) {
            error_code ec;
            a->close(ec);
        }
    });
}

bool Engine::Drain(std::chrono::milliseconds grace) {
    StopAccepting();
    impl_->draining = true;
    {
        // An idle keep-alive connection is shut only after a short wait with nothing
        // pending (the sweep does it): a client that sent its next request just as
        // the drain began gets its answer, with Connection: close, instead of a reset.
        std::lock_guard lock(impl_->conns_mu);
        for (ConnectionSlot* slot : impl_->conns) {
            if (slot->state == kIdle) slot->ExpiresWithin(impl_->options.drain_idle_wait);
        }
    }
    // Running requests, and the connections that may still bring one, are waited for.
    const auto deadline = Clock::now() + grace;
    std::unique_lock lock(impl_->idle_mu);
    for (;;) {
        const bool done = impl_->active == 0 && impl_->open_conns == 0;
        if (done || Clock::now() >= deadline) break;
        impl_->idle_cv.wait_for(lock, std::chrono::milliseconds(10));
    }
    return impl_->active == 0;
}

std::size_t Engine::ActiveRequests() const {
    return impl_->active;
}

std::size_t Engine::OpenConnections() const {
    return impl_->open_conns;
}

void Engine::Stop() {
    if (impl_->stopped.exchange(true)) return;
    {
        std::lock_guard lock(impl_->acceptors_mu);
        for (auto& a : impl_->acceptors) {
            error_code ec;
            if (!impl_->started) a->close(ec);
        }
    }
    impl_->work.clear();
    for (auto& c : impl_->contexts)
        c->stop();
    for (auto& t : impl_->threads)
        t.join();
    impl_->threads.clear();
    impl_->pool.Stop();
    impl_->file_pool.Stop();
    impl_->pool.Join();
    impl_->file_pool.Join();
}

httputil::HttpLog& Engine::HttpLog() {
    return *impl_->log;
}

}  // namespace httpsrv
