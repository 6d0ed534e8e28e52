/*
 * Keeps one pipelined Redis connection per event loop, server and password, and turns its reply
 * stream back into per-batch callbacks. `Send` encodes a batch into wire bytes and hands it to
 * `Impl`, which queues it while connecting and otherwise appends it to `out` and `sent`. Replies
 * carry no identifier, so `sent` must keep exactly the order of the bytes written; `Take` gives
 * each reply to the oldest batch. A failed connection goes through `Lost`, which closes it, then
 * requeues or fails its batches. State has no lock, so everything on a connection must run on the
 * loop's thread.
 */
#include "httpsrv/httputil/async_redis.h"

#include <hiredis/hiredis.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

namespace httpsrv::httputil {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using common::dbutil::RedisError;
using common::dbutil::RedisReply;
using common::dbutil::RedisSettings;
using SteadyClock = std::chrono::steady_clock;

namespace {

// One command in the protocol's own form: an array of bulk strings.
void AppendCommand(std::string& out, const std::vector<std::string>& args) {
    // The arguments GET and k become *2\r\n$3\r\nGET\r\n$1\r\nk\r\n. Each length counts bytes and
    // is sent first, so an argument may itself hold line breaks or zero bytes.
    out += '*';
    out += std::to_string(args.size());
    out += "\r\n";
    for (const auto& a : args) {
        out += '$';
        out += std::to_string(a.size());
        out += "\r\n";
        out += a;
        out += "\r\n";
    }
}

// Made without throwing, so that one error object can be handed to every batch that fails
// together.
std::exception_ptr ConnectionError(const std::string& text, const std::string& server) {
    return std::make_exception_ptr(RedisError(RedisError::Kind::kConnection, text, "redis server " + server));
}

// The loop's connections, one per server and password, owned by the loop: they go when
// it goes, before the sockets' own services do.
class AsyncRedisService : public asio::execution_context::service {
public:
    using key_type = AsyncRedisService;
    // The key under which asio finds the one instance belonging to an execution context;
    // `use_service` creates it on first request.
    static inline asio::execution_context::id id;

    explicit AsyncRedisService(asio::execution_context& owner) : service(owner) {}

    // Two passwords for one server give two connections, while differing time-outs do not. The map
    // holds pointers, so a returned reference stays valid as other entries are added. The lock
    // covers the map alone, not the connection handed out.
    AsyncRedis& Of(asio::io_context& loop, const RedisSettings& settings) {
        std::lock_guard lock(mu_);
        auto& slot = conns_[settings.server + '\n' + settings.password];
        if (!slot) slot = std::make_unique<AsyncRedis>(loop, settings);
        return *slot;
    }

    // Callbacks still waiting are destroyed uncalled, since the loop will not run again. The
    // entries' destructors call `Abandon` a second time, which finds nothing left to drop.
    void shutdown() override {
        std::lock_guard lock(mu_);
        for (auto& [key, conn] : conns_)
            conn->Abandon();
        conns_.clear();
    }

private:
    std::mutex mu_;
    std::map<std::string, std::unique_ptr<AsyncRedis>> conns_;
};

}  // namespace

// Must be owned by a shared_ptr: each pending operation captures `shared_from_this()` so that
// buffers and state outlive the `AsyncRedis` that started it.
struct AsyncRedis::Impl : std::enable_shared_from_this<AsyncRedis::Impl> {
    // The commands of one Send.
    struct Batch {
        // Number of replies that completes the batch; error replies from the server count too.
        std::size_t expect = 0;
        std::vector<RedisReply> replies;
        AsyncRedisDone done;
        std::string wire;  // kept while it may be sent again
        bool may_repeat = true;
        bool internal = false;  // the AUTH of a new connection
        // Set when the batch is written, so time spent queued behind a connect is not charged to
        // the command time-out.
        SteadyClock::time_point deadline{};
    };
    enum class State { kDown, kConnecting, kUp };

    asio::io_context& loop;
    RedisSettings settings;
    std::string host;
    int port = 0;
    bool address_ok = false;

    State state = State::kDown;
    // Bumped at every new connection: completions of an earlier one are ignored, so that a
    // reply read from a connection given up never reaches a batch of the next.
    uint64_t generation = 0;
    std::optional<tcp::socket> socket;
    // One timer serves both the connect deadline and the deadline of the oldest batch in `sent`;
    // `OnTimer` decides by `state` which one applies.
    asio::steady_timer timer;
    // True from `async_wait` until its handler has run, which includes the time between a cancel
    // and that handler.
    bool timer_armed = false;
    SteadyClock::time_point connect_deadline{};
    // Owned here and replaced with every connection, so half a reply from a broken stream is not
    // joined to bytes of the next.
    redisReader* reader = nullptr;
    char read_buf[16 << 10];

    std::deque<Batch> queued;  // waiting for the connection
    std::deque<Batch> sent;    // written or being written, replies expected in this order
    std::string out;           // bytes of `sent` not yet handed to a write
    // Kept apart from `out` because the buffer of a running write must not move or change, while
    // new batches keep being appended.
    std::string writing;       // the write in progress
    bool write_busy = false;

    Impl(asio::io_context& l, RedisSettings s) : loop(l), settings(std::move(s)), timer(l) {
        address_ok = common::dbutil::SplitRedisServer(settings.server, host, port);
    }
    ~Impl() { FreeReader(); }

    void FreeReader() {
        if (reader != nullptr) redisReaderFree(reader);
        reader = nullptr;
    }

    // A batch is written at once when the connection is up. While connecting it just waits, as
    // `Connected` will write it; only the first batch on a closed connection starts a connect.
    void Send(Batch batch) {
        if (!address_ok) {
            Finish(std::move(batch), ConnectionError("redis: invalid server address", settings.server), true);
            return;
        }
        if (state == State::kUp) {
            Write(std::move(batch));
            return;
        }
        queued.push_back(std::move(batch));
        if (state == State::kDown) Connect();
    }

    // Calls a batch's callback later on the loop: never from inside Send.
    void Finish(Batch batch, std::exception_ptr error, bool later) {
        // The internal AUTH batch has no callback. `later` is passed from paths reachable inside
        // `Send`; handlers already running on the loop call back directly.
        if (!batch.done) return;
        AsyncRedisResult result;
        if (error) {
            result.error = std::move(error);
        } else {
            result.replies = std::move(batch.replies);
        }
        if (later) {
            asio::post(loop, [done = std::move(batch.done), result = std::move(result)]() mutable {
                done(std::move(result));
            });
        } else {
            batch.done(std::move(result));
        }
    }

    void Connect() {
        state = State::kConnecting;
        // Each completion handler below carries this number and does nothing once it differs from
        // `generation`.
        const uint64_t gen = ++generation;
        socket.emplace(loop);
        FreeReader();
        reader = redisReaderCreate();
        connect_deadline = SteadyClock::now() + settings.connect_timeout;
        // Has no effect while a cancelled wait from the previous connection is still to complete;
        // that handler then finds `kConnecting` and arms the timer for this deadline.
        ArmTimer(connect_deadline);
        error_code ec;
        // A literal address needs no resolver; a parse error here just means that `host` is a
        // name.
        const auto address = asio::ip::make_address(host, ec);
        if (ec) {
            // A host name: resolved here, as the pooled connections do (a blocking look-up,
            // taken once per new connection).
            tcp::resolver resolver(loop);
            auto found = resolver.resolve(host, std::to_string(port), ec);
            if (ec) {
                // Never from inside Send: the callbacks run later.
                asio::post(loop,
                           [this, self = shared_from_this(), gen, text = "redis: connect: " + ec.message()] {
                               // Until this runs the state stays `kConnecting`, so batches sent
                               // meanwhile are queued and fail together with the first.
                               if (gen == generation) Lost(text, false, true);
                           });
                return;
            }
            // Tries the found addresses one after another; the single connect deadline covers all
            // of them.
            asio::async_connect(
                *socket, found,
                [this, self = shared_from_this(), gen](const error_code& e, const tcp::endpoint&) {
                    if (gen == generation) Connected(e);
                });
            return;
        }
        socket->async_connect(tcp::endpoint(address, static_cast<unsigned short>(port)),
                              [this, self = shared_from_this(), gen](const error_code& e) {
                                  if (gen == generation) Connected(e);
                              });
    }

    void Connected(const error_code& ec) {
        if (ec) {
            Lost("redis: connect: " + ec.message(), false, true);
            return;
        }
        error_code ignored;
        // Without this, small commands could be held back waiting for the acknowledgement of
        // earlier ones. A refused option leaves a usable connection, so the result is ignored.
        socket->set_option(tcp::no_delay(true), ignored);
        socket->set_option(asio::socket_base::keep_alive(true), ignored);
        state = State::kUp;
        // AUTH has to be the first bytes on the connection. Its reply is not awaited: the waiting
        // batches are written right behind it, and `Take` fails them if the password is refused.
        if (!settings.password.empty()) {
            Batch auth;
            auth.expect = 1;
            auth.internal = true;
            auth.may_repeat = false;
            AppendCommand(auth.wire, {"AUTH", settings.password});
            Write(std::move(auth));
        }
        auto waiting = std::move(queued);
        queued.clear();
        // The first write starts at once and the rest gather in `out`. With three batches and no
        // password, the first goes alone and the other two share the second write.
        for (auto& b : waiting)
            Write(std::move(b));
        // Starts the connection's single read chain; each completed read starts the next one.
        Read(generation);
    }

    // Bytes and batch are appended in the same call, which keeps `out` and `sent` in step.
    // Requires an open connection.
    void Write(Batch batch) {
        batch.deadline = SteadyClock::now() + settings.command_timeout;
        out += batch.wire;
        // Kept for a second try only while it may run twice.
        if (!batch.may_repeat) batch.wire.clear();
        // With older batches outstanding the timer is already set, and their deadlines come first
        // because the time-out is the same for all.
        if (sent.empty()) ArmTimer(batch.deadline);
        sent.push_back(std::move(batch));
        if (!write_busy) StartWrite();
    }

    void StartWrite() {
        // Call only when no write is running, since `writing` is replaced. The completion handler
        // calls this again, so what gathered during one write leaves in the next, until `out` is
        // empty.
        if (out.empty()) return;
        writing.clear();
        writing.swap(out);
        write_busy = true;
        const uint64_t gen = generation;
        asio::async_write(*socket, asio::buffer(writing),
                          [this, self = shared_from_this(), gen](const error_code& ec, std::size_t) {
                              if (gen != generation) return;
                              write_busy = false;
                              if (ec) {
                                  // A broken write does not tell which commands reached the
                                  // server, which is why only batches that may run twice are sent
                                  // again.
                                  Lost("redis: " + ec.message(), false, false);
                                  return;
                              }
                              StartWrite();
                          });
    }

    void Read(uint64_t gen) {
        socket->async_read_some(asio::buffer(read_buf),
                                [this, self = shared_from_this(), gen](const error_code& ec, std::size_t n) {
                                    if (gen != generation) return;
                                    if (ec) {
                                        Lost(ec == asio::error::eof ? "redis: Server closed the connection"
                                                                    : "redis: " + ec.message(),
                                             false, false);
                                        return;
                                    }
                                    // The reader copies the bytes, so `read_buf` is free for the
                                    // next read. A reply split over several reads stays in the
                                    // reader until it is whole.
                                    if (redisReaderFeed(reader, read_buf, n) != REDIS_OK) {
                                        Lost("redis: protocol error", false, false);
                                        return;
                                    }
                                    for (;;) {
                                        void* raw = nullptr;
                                        if (redisReaderGetReply(reader, &raw) != REDIS_OK) {
                                            Lost("redis: protocol error", false, false);
                                            return;
                                        }
                                        // No complete reply is left. If a read brought two and a
                                        // half replies, two go to `Take` and the half waits for
                                        // more bytes.
                                        if (raw == nullptr) break;
                                        auto* reply = static_cast<redisReply*>(raw);
                                        const bool taken = Take(*reply);
                                        // The reply was detached from the reader, so it is still
                                        // valid here even if `Take` gave up the connection and
                                        // freed the reader.
                                        freeReplyObject(reply);
                                        // After a loss the reader is gone or belongs to a new
                                        // connection with its own read chain, so neither parsing
                                        // nor reading may go on here.
                                        if (!taken || gen != generation) return;
                                    }
                                    Read(gen);
                                });
    }

    // One reply for the oldest batch; its callback when it is complete. False when the
    // connection was given up meanwhile.
    bool Take(const redisReply& reply) {
        // Remembered because the callback below may send, or drop the connection; the comparison
        // at the end reveals the latter.
        const uint64_t gen = generation;
        if (sent.empty()) {
            Lost("redis: reply without a command", false, false);
            return false;
        }
        Batch& front = sent.front();
        if (front.internal) {
            if (reply.type == REDIS_REPLY_ERROR) {
                // A refused password fails what waits behind it with the server's text.
                Lost(std::string(reply.str, reply.len), true, false);
                return false;
            }
            sent.pop_front();
        } else {
            front.replies.push_back(common::dbutil::ToRedisReply(reply));
            // With `expect` 3, the first two replies return here and the third completes the
            // batch.
            if (front.replies.size() < front.expect) return true;
            // Taken out of `sent` before its callback runs, so a callback that sends again finds
            // the queue consistent and no reference into it is in use.
            Batch done = std::move(front);
            sent.pop_front();
            RestartTimer();
            Finish(std::move(done), nullptr, false);
        }
        return gen == generation;
    }

    void ArmTimer(SteadyClock::time_point at) {
        // A wait already running is not moved, even to an earlier time; `OnTimer` checks the real
        // deadline when it fires.
        if (timer_armed) return;
        timer_armed = true;
        timer.expires_at(at);
        timer.async_wait([this, self = shared_from_this()](const error_code& ec) {
            // Cleared before anything else, as `OnTimer` may need to arm again. There is no
            // generation check: a cancelled wait also has to serve a connection opened in the
            // meantime, and only ends quietly when none was.
            timer_armed = false;
            if (ec == asio::error::operation_aborted && state == State::kDown) return;
            OnTimer();
        });
    }

    // The timer is left running while replies come in time; it is looked at when it fires.
    void RestartTimer() {
        if (!sent.empty() && !timer_armed) ArmTimer(sent.front().deadline);
    }

    // Example with a 3 s time-out: a batch written at 0 s arms the timer for 3 s and is answered;
    // another is written at 1 s. At 3 s the oldest deadline is 4 s, so the timer is armed again
    // for then.
    void OnTimer() {
        const auto now = SteadyClock::now();
        if (state == State::kConnecting) {
            if (now >= connect_deadline) {
                Lost("redis: connect: i/o timeout", true, true);
                return;
            }
            ArmTimer(connect_deadline);
            return;
        }
        // An idle connection leaves the timer off until the next `Write`.
        if (state != State::kUp || sent.empty()) return;
        if (now >= sent.front().deadline) {
            Lost("redis: i/o timeout", true, false);
            return;
        }
        ArmTimer(sent.front().deadline);
    }

    // The connection is given up: every batch on it fails with `text`, but one written on
    // a connection that broke (not a time-out, not a connect failure, not yet retried)
    // goes out again on a new connection.
    void Lost(const std::string& text, bool no_retry, bool connecting) {
        // Comes first so that callbacks which send again meet a closed or new connection, not the
        // broken one. `no_retry` fails even repeatable batches; `connecting` also fails those
        // still in `queued`.
        Drop();
        std::deque<Batch> failed;
        std::deque<Batch> again;
        for (auto& b : sent) {
            // Not carried over: `Connected` makes a fresh AUTH for each connection.
            if (b.internal) continue;
            if (!no_retry && !connecting && b.may_repeat && !b.wire.empty()) {
                b.may_repeat = false;  // once
                // The repeat brings every reply again. A batch that had two of three replies
                // starts counting from zero.
                b.replies.clear();
                again.push_back(std::move(b));
            } else {
                failed.push_back(std::move(b));
            }
        }
        sent.clear();
        if (connecting) {
            for (auto& b : queued)
                failed.push_back(std::move(b));
            queued.clear();
        }
        const auto error = ConnectionError(text, settings.server);
        // Done before the failure callbacks, so a batch they send queues behind the repeated ones
        // instead of starting a second connect.
        if (!again.empty()) {
            for (auto& b : again)
                queued.push_back(std::move(b));
            Connect();
        }
        for (auto& b : failed)
            Finish(std::move(b), error, false);
    }

    // Closes the connection; what is still under way on it is ignored when it completes.
    void Drop() {
        // Must change before the pending operations complete: closing the socket ends them with an
        // error that would otherwise count as a new loss.
        ++generation;
        state = State::kDown;
        if (socket) {
            error_code ignored;
            socket->close(ignored);
        }
        timer.cancel();
        write_busy = false;
        out.clear();
        writing.clear();
        FreeReader();
    }

    void Abandon() {
        // Batches are cleared without `Finish`, so their callbacks are destroyed uncalled.
        // Handlers still pending hold this object and return on the changed generation.
        Drop();
        socket.reset();
        queued.clear();
        sent.clear();
    }
};

AsyncRedis& AsyncRedis::Of(asio::io_context& loop, const RedisSettings& settings) {
    return asio::use_service<AsyncRedisService>(loop).Of(loop, settings);
}

AsyncRedis::AsyncRedis(asio::io_context& loop, RedisSettings settings)
    : impl_(std::make_shared<Impl>(loop, std::move(settings))) {}

AsyncRedis::~AsyncRedis() {
    Abandon();
}

void AsyncRedis::Send(std::vector<std::vector<std::string>> commands, AsyncRedisDone done, bool may_repeat) {
    Impl::Batch batch;
    batch.expect = commands.size();
    batch.done = std::move(done);
    batch.may_repeat = may_repeat;
    for (const auto& c : commands)
        AppendCommand(batch.wire, c);
    // An empty batch would never be completed by a reply, so it succeeds with no replies, still
    // through the loop.
    if (commands.empty()) {
        impl_->Finish(std::move(batch), nullptr, true);
        return;
    }
    impl_->Send(std::move(batch));
}

std::size_t AsyncRedis::Waiting() const {
    // Includes an AUTH that is not answered yet.
    return impl_->queued.size() + impl_->sent.size();
}

bool AsyncRedis::Connected() const {
    return impl_->state == Impl::State::kUp;
}

void AsyncRedis::Abandon() {
    if (impl_) impl_->Abandon();
}

}  // namespace httpsrv::httputil
