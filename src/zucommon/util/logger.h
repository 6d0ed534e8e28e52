#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "zucommon/util/json.h"

namespace zucommon::util {

enum class LogLevel { kDebug, kInfo, kWarn, kError, kFatal };

/// A structured logger: one JSON object per line with `level`, `msg`, `time`
/// (RFC 3339, local offset, seconds) and the entry's fields, keys in
/// alphabetical order. Safe to use from several threads.
class Logger {
public:
    /// Opens `path` for appending (created 0666). When that fails the logger
    /// writes to standard error and says so in its first entry.
    explicit Logger(const std::string& path);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void SetLevel(LogLevel level);
    bool Enabled(LogLevel level) const { return level >= level_; }

    void Log(LogLevel level, std::string_view msg, const JsonObject& fields = {});
    void Debug(std::string_view msg, const JsonObject& fields = {}) { Log(LogLevel::kDebug, msg, fields); }
    void Info(std::string_view msg, const JsonObject& fields = {}) { Log(LogLevel::kInfo, msg, fields); }
    void Warn(std::string_view msg, const JsonObject& fields = {}) { Log(LogLevel::kWarn, msg, fields); }
    void Error(std::string_view msg, const JsonObject& fields = {}) { Log(LogLevel::kError, msg, fields); }
    /// Writes the entry and ends the process with status 1.
    [[noreturn]] void Fatal(std::string_view msg, const JsonObject& fields = {});

    bool WritesToFile() const { return file_ != stderr; }

    /// Starts a new file at every multiple of `period` from midnight UTC and whenever
    /// the file would pass `max_bytes`: the file is renamed to its name with the time
    /// ("vantoqsrv.20240102150405.log") and a new one opened under the old name;
    /// renamed files older than `keep` are removed.
    void RotateEvery(std::chrono::seconds period, int64_t max_bytes, std::chrono::seconds keep);

private:
    void RotateIfDue(std::time_t now, size_t next_line);
    void RemoveOld(std::time_t now);

    std::mutex mu_;
    FILE* file_ = nullptr;
    LogLevel level_ = LogLevel::kInfo;
    std::string path_;
    int64_t period_ = 0;  // seconds; 0: no rotation
    int64_t max_bytes_ = 0;
    int64_t keep_ = 0;
    int64_t period_start_ = 0;
    int64_t bytes_ = 0;
};

/// NewLogger: a logger on `path`.
std::unique_ptr<Logger> NewLogger(const std::string& path);

/// The process-wide main log `logs/vantoqsrv.log` (relative to the working
/// folder), made on first use.
Logger& MainLog();

/// The name of a level as entries carry it ("info", "error" ...).
std::string_view LogLevelName(LogLevel level);

/// Now as RFC 3339 text in the local zone, to the second ("Z" for UTC).
std::string Rfc3339Now();

/// `t` as RFC 3339 text in the local zone, to the second ("Z" for UTC).
std::string Rfc3339(std::time_t t);

}  // namespace zucommon::util
