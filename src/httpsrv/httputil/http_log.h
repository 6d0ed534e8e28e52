#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "zucommon/util/logger.h"

namespace httpsrv {
class Context;
}  // namespace httpsrv

namespace httpsrv::httputil {

using Clock = std::function<std::chrono::system_clock::time_point()>;

/// The file set of the HTTP log in `dir`: one file per 24-hour period named
/// `http.%Y%m%d%H%M.log` after the period's start in local time (periods start at
/// multiples of 24 hours from midnight UTC), the link `http.lasted.log` to the current
/// file, and files of that pattern older than 7 days removed whenever a file is started.
/// Lines are written whole under a lock; a line that cannot be written is lost. With a
/// flush interval, lines are gathered in memory and written together at most that long
/// after the first of them (sooner when 64 KiB wait), on Flush and on destruction.
class RotatingFile {
public:
    explicit RotatingFile(std::string dir, Clock clock = nullptr);
    ~RotatingFile();
    RotatingFile(const RotatingFile&) = delete;
    RotatingFile& operator=(const RotatingFile&) = delete;

    /// Writes `line` (which ends in a line feed) to the file of the current period.
    /// False when the entry was lost.
    bool Write(std::string_view line);
    /// The path of the file last written; empty before the first write.
    std::string CurrentPath() const;
    std::chrono::system_clock::time_point Now() const;
    /// Zero (the default) writes every line at once. Set before the first Write.
    void SetFlushInterval(std::chrono::milliseconds interval);
    /// Writes the lines still gathered in memory.
    void Flush();

    /// The file name of the period that holds `t`.
    static std::string FileNameFor(std::chrono::system_clock::time_point t);

private:
    void StartFile(int64_t period_start);
    void RemoveOld();
    bool WriteAll(std::string_view data);
    bool FlushLocked();
    void FlushLoop();

    std::string dir_;
    Clock clock_;
    mutable std::mutex mu_;
    int fd_ = -1;
    int64_t period_start_ = -1;
    std::string current_path_;
    std::chrono::milliseconds interval_{0};
    std::string pending_;
    bool stopping_ = false;
    std::condition_variable pending_cv_;
    std::thread flusher_;
};

/// Whether a header or query parameter of this name carries a credential (cookies, and
/// names holding auth, token, secret, sign, key, pass, session or ticket).
bool IsSecretName(std::string_view name);

/// The request target with the value of every secret query parameter shown as "*".
std::string MaskedTarget(std::string_view target);

/// The HTTP log: JSON lines (keys in alphabetical order, `msg` empty, `time` in local
/// RFC 3339) with one access entry per request and one error entry per internal error
/// reply; secrets in a target's query are masked (MaskedTarget). Its level is Debug
/// when the server runs in debug mode, else Info.
class HttpLog {
public:
    explicit HttpLog(std::string dir = "logs", bool debug = false, Clock clock = nullptr);

    void Access(int status_code, int64_t latency_ns, std::string_view client_ip, std::string_view method,
                std::string_view uri);
    void Error(int status_code, std::string_view method, std::string_view uri, std::string_view error);
    /// One entry at level info with `field` = `value` and an empty message.
    void Info(std::string_view field, std::string_view value);

    bool Enabled(zucommon::util::LogLevel level) const { return level >= level_; }
    RotatingFile& File() { return file_; }
    /// See RotatingFile::SetFlushInterval.
    void SetFlushInterval(std::chrono::milliseconds interval) { file_.SetFlushInterval(interval); }
    void Flush() { file_.Flush(); }

private:
    RotatingFile file_;
    zucommon::util::LogLevel level_;
};

/// WriteErrLog: one error entry (`status` "ERROR", `status_code` = code, the request's
/// method and target, `error`) in the HTTP log of `ctx`; nothing when it has none.
void WriteErrLog(const Context& ctx, int code, std::string_view error);

/// WriteInfoLog: HttpLog::Info in the HTTP log of `ctx`; nothing when it has none.
void WriteInfoLog(const Context& ctx, std::string_view field, std::string_view value);

/// `t` as RFC 3339 text in the local zone, to the second ("Z" when the zone is UTC). The zone
/// is read once, not per entry: a changed TZ is taken by ReadLocalZone.
std::string Rfc3339Local(std::chrono::system_clock::time_point t);

/// Reads the local zone again from TZ (tzset) for the times of the log entries.
void ReadLocalZone();

}  // namespace httpsrv::httputil
