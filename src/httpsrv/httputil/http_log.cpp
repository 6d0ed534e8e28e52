/*
 * Writes one JSON object per line for requests, errors and notes into a log file that changes once
 * a day. `HttpLog` builds the line, masking secret query values, and passes it to `RotatingFile`,
 * which picks the file by its clock and writes directly or gathers lines for a flusher thread. One
 * mutex guards the gathered text, the descriptor and the current period, so lines are not mixed.
 * Opening a new file also moves a fixed-name link to it and removes old files. `WriteInfoLog` and
 * `WriteErrLog` reach the log through the request's context.
 */
#include "httpsrv/httputil/http_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

#include "httpsrv/context.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/url_escape.h"

namespace httpsrv::httputil {
namespace {

using zucommon::util::AppendJsonString;
using zucommon::util::LogLevel;
using zucommon::util::QueryUnescape;

constexpr int64_t kPeriodSeconds = 24 * 3600;
constexpr int64_t kKeepSeconds = 7 * 24 * 3600;
constexpr std::string_view kLinkName = "http.lasted.log";
// Gathered text of this size is written by the thread that filled it, without waiting for the
// flusher.
constexpr size_t kFlushBytes = 64 << 10;

// "http." + 12 digits + ".log": the names this writer makes, and nothing else.
bool IsLogFileName(std::string_view name) {
    if (name.size() != 5 + 12 + 4 || !name.starts_with("http.") || !name.ends_with(".log")) return false;
    for (char c : name.substr(5, 12)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Rounds down for negative values too: -1 / 86400 is 0 in C++, but the second before the epoch
// belongs to day -1.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

void AppendInt(std::string& out, int64_t v) {
    // A 64-bit integer takes at most 20 characters with its sign, so the conversion cannot run out
    // of room.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof(buf), v).ptr);
}

void AppendKey(std::string& out, std::string_view key) {
    // A length of 1 means that only the opening brace is there, so the first key gets no comma.
    // Keys are written without escaping and must not need any.
    if (out.size() > 1) out.push_back(',');
    out.push_back('"');
    out.append(key);
    out.append("\":");
}

void AppendText(std::string& out, std::string_view key, std::string_view value) {
    AppendKey(out, key);
    AppendJsonString(out, value);
}

bool ContainsIgnoreCase(std::string_view text, std::string_view word) {
    // Adding to `i` instead of subtracting the sizes avoids unsigned wrap-around when the word is
    // longer than the text.
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (HeaderNameEquals(text.substr(i, word.size()), word)) return true;
    }
    return false;
}

}  // namespace

// The words match anywhere in the name, so harmless names such as "design" or "monkey" are masked
// as well.
bool IsSecretName(std::string_view name) {
    if (HeaderNameEquals(name, "Cookie") || HeaderNameEquals(name, "Set-Cookie")) return true;
    // "pwd" as well as "pass": clients name a password "pwd" or "passwd" as often as "password".
    for (std::string_view word :
         {"auth", "token", "secret", "sign", "key", "pass", "pwd", "session", "ticket"}) {
        if (ContainsIgnoreCase(name, word)) return true;
    }
    return false;
}

// "/p?token=abc&x=1" becomes "/p?token=*&x=1". Pairs keep their order and original spelling, empty
// pairs included, and one without "=" is copied unchanged.
std::string MaskedTarget(std::string_view target) {
    const size_t q = target.find('?');
    if (q == std::string_view::npos) return std::string(target);
    std::string out(target.substr(0, q + 1));
    std::string_view query = target.substr(q + 1);
    bool first = true;
    while (true) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (!first) out += '&';
        first = false;
        const size_t eq = pair.find('=');
        // The name is decoded before the test, so "%74oken" is recognised as "token"; a name that
        // does not decode is tested as sent.
        if (eq != std::string_view::npos &&
            IsSecretName(QueryUnescape(pair.substr(0, eq)).value_or(std::string(pair.substr(0, eq))))) {
            out.append(pair.substr(0, eq + 1));
            out += '*';
        } else {
            out.append(pair);
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

namespace {
// Raised when the zone is read again, so that every thread's text follows.
std::atomic<unsigned> zone_generation{0};
}  // namespace

void ReadLocalZone() {
    ::tzset();
    // Each thread's cached text stops matching at its next call, even within the same second.
    zone_generation.fetch_add(1, std::memory_order_relaxed);
}

std::string Rfc3339Local(std::chrono::system_clock::time_point t) {
    // localtime_r takes the C library's zone lock on every call, which every request
    // thread would queue on: the text is made once per second and thread instead. The
    // zone is the one the C library read at its first use (or at ReadLocalZone).
    struct Cache {
        std::time_t secs = 0;
        unsigned generation = 0;
        bool valid = false;
        std::string text;
    };
    thread_local Cache cache;
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    // Read before the text is made: if the zone changes in between, the text is stored under the
    // old number and made again next time.
    const unsigned generation = zone_generation.load(std::memory_order_relaxed);
    // `valid` is needed because second 0 is a real time, not a mark for an empty cache.
    if (!cache.valid || cache.secs != secs || cache.generation != generation) {
        cache.text = zucommon::util::Rfc3339(secs);
        cache.secs = secs;
        cache.generation = generation;
        cache.valid = true;
    }
    return cache.text;
}

RotatingFile::RotatingFile(std::string dir, Clock clock) : dir_(std::move(dir)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

RotatingFile::~RotatingFile() {
    {
        // Setting the flag under the lock keeps the flusher from missing it between its test and
        // its sleep. The lock is released before the join, as the flusher needs it to finish.
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    pending_cv_.notify_all();
    if (flusher_.joinable()) flusher_.join();
    // The flusher has ended, so no lock is taken; callers must have stopped using the object by
    // now.
    FlushLocked();
    if (fd_ >= 0) ::close(fd_);
}

void RotatingFile::SetFlushInterval(std::chrono::milliseconds interval) {
    std::lock_guard lock(mu_);
    interval_ = interval;
    // The thread is started at most once and runs until destruction; later calls just change the
    // interval.
    if (interval_.count() > 0 && !flusher_.joinable()) flusher_ = std::thread([this] { FlushLoop(); });
}

void RotatingFile::Flush() {
    std::lock_guard lock(mu_);
    FlushLocked();
}

// Sleeps until a line waits, lets more gather for one interval, writes them.
void RotatingFile::FlushLoop() {
    std::unique_lock lock(mu_);
    while (!stopping_) {
        // Waits without a time limit, so an idle log causes no wake-ups. The lock is free during
        // both waits, so writers are not held up.
        pending_cv_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        // Only stopping ends this wait early; further lines do not. The buffer may have been
        // written by size meanwhile, and then the flush does nothing.
        pending_cv_.wait_for(lock, interval_, [this] { return stopping_; });
        FlushLocked();
    }
}

// The caller holds `mu_`, except in the destructor.
bool RotatingFile::FlushLocked() {
    if (pending_.empty()) return true;
    const bool ok = fd_ >= 0 && WriteAll(pending_);
    // Cleared even when the write failed: those lines are lost, but a full disk cannot make the
    // buffer grow without end.
    pending_.clear();
    // Capacity is kept for reuse up to 256 KiB; beyond that, the memory of an unusually large
    // entry is offered back.
    if (pending_.capacity() > 4 * kFlushBytes) pending_.shrink_to_fit();
    return ok;
}

bool RotatingFile::WriteAll(std::string_view data) {
    while (!data.empty()) {
        // May take only part of the data, so the loop goes on with the rest; a call interrupted by
        // a signal is repeated.
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::chrono::system_clock::time_point RotatingFile::Now() const {
    return clock_();
}

std::string RotatingFile::FileNameFor(std::chrono::system_clock::time_point t) {
    const int64_t secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    // Days begin at midnight UTC while the name shows local time: in a zone eight hours ahead,
    // names end in 0800.
    const std::time_t start = static_cast<std::time_t>(FloorDiv(secs, kPeriodSeconds) * kPeriodSeconds);
    std::tm local{};
    localtime_r(&start, &local);
    char buf[32];
    std::strftime(buf, sizeof(buf), "http.%Y%m%d%H%M.log", &local);
    return buf;
}

std::string RotatingFile::CurrentPath() const {
    std::lock_guard lock(mu_);
    return current_path_;
}

bool RotatingFile::Write(std::string_view line) {
    std::lock_guard lock(mu_);
    const int64_t secs =
        std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
    const int64_t period = FloorDiv(secs, kPeriodSeconds) * kPeriodSeconds;
    // Also true for the first line and after a failed open, so each later line tries to open the
    // file again.
    if (fd_ < 0 || period != period_start_) {
        FlushLocked();  // what was gathered belongs to the earlier period's file
        StartFile(period);
    }
    if (fd_ < 0) return false;
    if (interval_.count() <= 0) return WriteAll(line);
    const bool was_empty = pending_.empty();
    pending_.append(line);
    if (pending_.size() >= kFlushBytes) return FlushLocked();
    // The flusher sleeps without limit only while the buffer is empty, so just the line that ends
    // this state has to wake it.
    if (was_empty) pending_cv_.notify_one();
    return true;
}

void RotatingFile::StartFile(int64_t period_start) {
    // The caller holds `mu_` and has flushed, since gathered text could not reach the old file
    // after this. The result of creating the folder is ignored: it usually exists, and a real
    // failure shows when the file is opened.
    if (fd_ >= 0) ::close(fd_);
    ::mkdir(dir_.c_str(), 0755);
    const std::string name =
        FileNameFor(std::chrono::system_clock::time_point(std::chrono::seconds(period_start)));
    const std::string path = dir_ + "/" + name;
    // Appending lets a process restarted within the same period continue its file.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;  // tried again with the next entry
    period_start_ = period_start;
    current_path_ = path;
    // The link is replaced in one step so that readers never miss it.
    const std::string link = dir_ + "/" + std::string(kLinkName);
    // The process number keeps two processes logging to one folder from using the same temporary
    // name.
    const std::string tmp = link + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    // The link holds just the file name, so it stays right if the folder is moved. A failed rename
    // leaves the earlier link in place and removes the temporary one.
    if (::symlink(name.c_str(), tmp.c_str()) == 0 && ::rename(tmp.c_str(), link.c_str()) != 0)
        ::unlink(tmp.c_str());
    RemoveOld();
}

// Runs when a file is opened, not on a timer, and under the writer's lock.
void RotatingFile::RemoveOld() {
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
    const int64_t cutoff = now - kKeepSeconds;
    DIR* d = ::opendir(dir_.c_str());
    if (d == nullptr) return;
    // Names are gathered first and deleted after the folder is closed, so the listing does not
    // change while it is read.
    std::vector<std::string> old;
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (!IsLogFileName(name)) continue;
        const std::string path = dir_ + "/" + std::string(name);
        struct stat st {};
        // `lstat` does not follow links, so a link with a matching name is left alone.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Age counts from the last write, not from the name. The current file is spared even if it
        // was reopened after a long pause.
        if (st.st_mtime <= cutoff && path != current_path_) old.push_back(path);
    }
    ::closedir(d);
    for (const auto& path : old)
        ::unlink(path.c_str());
}

HttpLog::HttpLog(std::string dir, bool debug, Clock clock)
    : file_(std::move(dir), std::move(clock)), level_(debug ? LogLevel::kDebug : LogLevel::kInfo) {}

void HttpLog::Access(int status_code, int64_t latency_ns, std::string_view client_ip, std::string_view method,
                     std::string_view uri) {
    if (!Enabled(LogLevel::kInfo)) return;
    std::string line = "{";
    line.reserve(160 + uri.size());
    AppendText(line, "client_ip", client_ip);
    AppendKey(line, "latency_time");
    AppendInt(line, latency_ns);
    AppendText(line, "level", "info");
    AppendText(line, "msg", "");
    AppendText(line, "req_method", method);
    AppendText(line, "req_uri", MaskedTarget(uri));
    AppendKey(line, "status_code");
    AppendInt(line, status_code);
    // Taken from the file's clock, so a clock given to the constructor governs both the stamps and
    // the choice of file.
    AppendText(line, "time", Rfc3339Local(file_.Now()));
    line.append("}\n");
    file_.Write(line);
}

void HttpLog::Error(int status_code, std::string_view method, std::string_view uri, std::string_view error) {
    if (!Enabled(LogLevel::kError)) return;
    std::string line = "{";
    AppendText(line, "error", error);
    AppendText(line, "level", "error");
    AppendText(line, "msg", "");
    AppendText(line, "req_method", method);
    AppendText(line, "req_uri", MaskedTarget(uri));
    AppendText(line, "status", "ERROR");
    AppendKey(line, "status_code");
    AppendInt(line, status_code);
    AppendText(line, "time", Rfc3339Local(file_.Now()));
    line.append("}\n");
    file_.Write(line);
}

void HttpLog::Info(std::string_view field, std::string_view value) {
    if (!Enabled(LogLevel::kInfo)) return;
    // Keys in alphabetical order, like every other entry.
    std::map<std::string_view, std::string_view> fields = {{"level", "info"}, {"msg", ""}};
    // `emplace` does not replace: a `field` called "level" or "msg" keeps the preset value, and
    // one called "time" wins over the stamp added below.
    fields.emplace(field, value);
    // Needs a variable of its own because the map holds views, which must stay valid until the
    // line is built.
    const std::string time = Rfc3339Local(file_.Now());
    fields.emplace("time", time);
    std::string line = "{";
    for (const auto& [k, v] : fields)
        AppendText(line, k, v);
    line.append("}\n");
    file_.Write(line);
}

void WriteInfoLog(const Context& ctx, std::string_view field, std::string_view value) {
    // Without a logger in the context, the entry is dropped silently.
    if (HttpLog* log = ctx.HttpLogger()) log->Info(field, value);
}

void WriteErrLog(const Context& ctx, int code, std::string_view error) {
    if (HttpLog* log = ctx.HttpLogger()) log->Error(code, ctx.Method(), ctx.Target(), error);
}

}  // namespace httpsrv::httputil
