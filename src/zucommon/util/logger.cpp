/*
 * Turns log entries into single JSON lines and appends them to a file that is renamed and replaced
 * as time passes or as it grows. An entry passes the level filter and is serialised in the calling
 * thread; the mutex then covers the rotation check, the write and the byte count. Rotation stays
 * off until RotateEvery sets a positive period. Without a usable file, entries go to standard
 * error, which is neither rotated nor closed.
 */
#include "zucommon/util/logger.h"

#include <dirent.h>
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
        // The sign is split off first because / and % of a negative offset would give negative
        // parts: -12600 becomes '-', 3 and 30, so "-03:30".
        const long a = off < 0 ? -off : off;
        std::snprintf(buf + n, sizeof(buf) - n, "%c%02ld:%02ld", off < 0 ? '-' : '+', a / 3600, (a % 3600) / 60);
    }
    return buf;
}

Logger::Logger(const std::string& path) : path_(path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) file_ = ::fdopen(fd, "a");
    if (file_ == nullptr) {
        if (fd >= 0) ::close(fd);
        // Must be set before Info, which writes through file_.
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
    // A copy, so the caller's fields stay as they are; level, msg and time are set afterwards and
    // win over fields of the same name.
    JsonObject entry = fields;
    entry["level"] = LogLevelName(level);
    entry["msg"] = msg;
    entry["time"] = Rfc3339Now();
    SortKeys(entry);
    std::string line = ToJson(entry);
    line.push_back('\n');
    std::lock_guard lock(mu_);
    // Runs before the write, so the line that would pass the limit goes into the new file.
    if (period_ > 0) RotateIfDue(std::time(nullptr), line.size());
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
    bytes_ += static_cast<int64_t>(line.size());
}

void Logger::RotateEvery(std::chrono::seconds period, int64_t max_bytes, std::chrono::seconds keep) {
    std::lock_guard lock(mu_);
    if (file_ == stderr || period.count() <= 0) return;
    period_ = period.count();
    max_bytes_ = max_bytes;
    keep_ = keep.count();
    struct stat st {};
    // A file left by an earlier run counts for the period of its last write, so yesterday's
    // entries are rotated out at the first new entry.
    const std::time_t written = ::fstat(::fileno(file_), &st) == 0 && st.st_size > 0 ? st.st_mtime : std::time(nullptr);
    bytes_ = st.st_size;
    period_start_ = static_cast<int64_t>(written) / period_ * period_;
}

// Needs mu_ held and period_ above 0, since it divides by it.
void Logger::RotateIfDue(std::time_t now, size_t next_line) {
    // Integer division rounds down to the period's start: with 86400, 1704207845 gives 1704153600,
    // midnight UTC.
    const int64_t start = static_cast<int64_t>(now) / period_ * period_;
    const bool new_period = start != period_start_;
    // An empty file is not rotated for size, so a line longer than the whole limit is still
    // written.
    const bool too_big = max_bytes_ > 0 && bytes_ > 0 && bytes_ + static_cast<int64_t>(next_line) > max_bytes_;
    if (!new_period && !too_big) return;
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &local);
    const size_t dot = path_.rfind('.');
    const size_t slash = path_.rfind('/');
    // A dot before the last slash belongs to a folder name, not to an extension.
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = has_ext ? path_.substr(0, dot) : path_;
    const std::string ext = has_ext ? path_.substr(dot) : std::string();
    std::string target = stem + "." + stamp + ext;
    // Two rotations within one second share a stamp, and rename would replace the earlier file,
    // hence the numbered suffix.
    for (int i = 1; ::access(target.c_str(), F_OK) == 0 && i < 100; ++i)
        target = stem + "." + stamp + "-" + std::to_string(i) + ext;
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;  // keep writing to the file we have
    ::rename(path_.c_str(), target.c_str());
    ::close(fd);
    const int fresh = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    FILE* next = fresh >= 0 ? ::fdopen(fresh, "a") : nullptr;
    if (next == nullptr) {
        if (fresh >= 0) ::close(fresh);
        return;
    }
    // The old stream is closed only once its successor is open, so file_ stays usable on the early
    // returns above.
    std::fclose(file_);
    file_ = next;
    bytes_ = 0;
    period_start_ = start;
    RemoveOld(now);
}

// Removes the renamed files of this log older than the time they are kept.
void Logger::RemoveOld(std::time_t now) {
    const size_t slash = path_.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path_.substr(0, slash);
    const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // The closing dot keeps out logs whose names merely begin alike, such as "app2" beside "app".
    const std::string stem = (dot == std::string::npos ? base : base.substr(0, dot)) + ".";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // stem + 14 digits + the rest: only the names RotateIfDue makes.
        if (name.size() < stem.size() + 14 || name.compare(0, stem.size(), stem) != 0) continue;
        bool digits = true;
        for (size_t i = stem.size(); i < stem.size() + 14; ++i)
            digits = digits && name[i] >= '0' && name[i] <= '9';
        if (!digits) continue;
        const std::string full = dir + "/" + name;
        struct stat st {};
        // Age counts from the last write, not from the stamp in the name.
        if (::stat(full.c_str(), &st) == 0 && st.st_mtime < now - keep_) ::unlink(full.c_str());
    }
    ::closedir(d);
}

void Logger::Fatal(std::string_view msg, const JsonObject& fields) {
    Log(LogLevel::kFatal, msg, fields);
    std::exit(1);
}

std::unique_ptr<Logger> NewLogger(const std::string& path) { return std::make_unique<Logger>(path); }

Logger& MainLog() {
    static Logger* main_log = [] {
        // The folder must exist already, as opening creates only the file; otherwise the log uses
        // standard error and RotateEvery does nothing.
        auto* log = new Logger("logs/vantoqsrv.log");  // never destroyed: used until exit
        // Daily like the HTTP log, and early when one day's entries grow large.
        log->RotateEvery(std::chrono::hours(24), int64_t{256} << 20, std::chrono::hours(24 * 7));
        return log;
    }();
    return *main_log;
}

}  // namespace zucommon::util
