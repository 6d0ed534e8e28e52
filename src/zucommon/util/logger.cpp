#include "zucommon/util/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "zucommon/util/json_writer.h"

namespace zucommon::util {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::kDebug: return "debug";
        case LogLevel::kInfo: return "info";
        case LogLevel::kWarn: return "warning";
        case LogLevel::kError: return "error";
        case LogLevel::kFatal: return "fatal";
    }
    return "info";
}

std::string Rfc3339Now() { return Rfc3339(std::time(nullptr)); }

std::string Rfc3339(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    size_t n = std::strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%S", &local);
    const long off = local.tm_gmtoff;
    if (off == 0) {
        buf[n++] = 'Z';
        buf[n] = '\0';
    } else {
        const long a = off < 0 ? -off : off;
        std::snprintf(buf + n, sizeof(buf) - n, "%c%02ld:%02ld", off < 0 ? '-' : '+', a / 3600, (a % 3600) / 60);
    }
    return buf;
}

Logger::Logger(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) file_ = ::fdopen(fd, "a");
    if (file_ == nullptr) {
        if (fd >= 0) ::close(fd);
        file_ = stderr;
        Info("Failed to log to file, using default stderr");
    }
}

Logger::~Logger() {
    if (file_ != nullptr && file_ != stderr) std::fclose(file_);
}

void Logger::SetLevel(LogLevel level) { level_ = level; }

void Logger::Log(LogLevel level, std::string_view msg, const JsonObject& fields) {
    if (!Enabled(level)) return;
    JsonObject entry = fields;
    entry["level"] = LogLevelName(level);
    entry["msg"] = msg;
    entry["time"] = Rfc3339Now();
    SortKeys(entry);
    std::string line = ToJson(entry);
    line.push_back('\n');
    std::lock_guard lock(mu_);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

void Logger::Fatal(std::string_view msg, const JsonObject& fields) {
    Log(LogLevel::kFatal, msg, fields);
    std::exit(1);
}

std::unique_ptr<Logger> NewLogger(const std::string& path) { return std::make_unique<Logger>(path); }

Logger& MainLog() {
    static Logger* main_log = new Logger("logs/vantoqsrv.log");  // never destroyed: used until exit
    return *main_log;
}

}  // namespace zucommon::util
