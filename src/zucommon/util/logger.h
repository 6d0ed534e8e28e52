#pragma once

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

private:
    std::mutex mu_;
    FILE* file_ = nullptr;
    LogLevel level_ = LogLevel::kInfo;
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
