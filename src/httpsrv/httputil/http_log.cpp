#include "httpsrv/httputil/http_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

#include "httpsrv/context.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::httputil {
namespace {

using zucommon::util::AppendJsonString;
using zucommon::util::LogLevel;

constexpr int64_t kPeriodSeconds = 24 * 3600;
constexpr int64_t kKeepSeconds = 7 * 24 * 3600;
constexpr std::string_view kLinkName = "http.lasted.log";

// "http." + 12 digits + ".log": the names this writer makes, and nothing else.
bool IsLogFileName(std::string_view name) {
    if (name.size() != 5 + 12 + 4 || !name.starts_with("http.") || !name.ends_with(".log")) return false;
    for (char c : name.substr(5, 12)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

void AppendInt(std::string& out, int64_t v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof(buf), v).ptr);
}

void AppendKey(std::string& out, std::string_view key) {
    if (out.size() > 1) out.push_back(',');
    out.push_back('"');
    out.append(key);
    out.append("\":");
}

void AppendText(std::string& out, std::string_view key, std::string_view value) {
    AppendKey(out, key);
    AppendJsonString(out, value);
}

}  // namespace

std::string Rfc3339Local(std::chrono::system_clock::time_point t) {
    return zucommon::util::Rfc3339(std::chrono::system_clock::to_time_t(t));
}

RotatingFile::RotatingFile(std::string dir, Clock clock) : dir_(std::move(dir)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

RotatingFile::~RotatingFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::chrono::system_clock::time_point RotatingFile::Now() const {
    return clock_();
}

std::string RotatingFile::FileNameFor(std::chrono::system_clock::time_point t) {
    const int64_t secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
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
    if (fd_ < 0 || period != period_start_) StartFile(period);
    if (fd_ < 0) return false;
    while (!line.empty()) {
        const ssize_t n = ::write(fd_, line.data(), line.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        line.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void RotatingFile::StartFile(int64_t period_start) {
    if (fd_ >= 0) ::close(fd_);
    ::mkdir(dir_.c_str(), 0755);
    const std::string name =
        FileNameFor(std::chrono::system_clock::time_point(std::chrono::seconds(period_start)));
    const std::string path = dir_ + "/" + name;
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;  // tried again with the next entry
    period_start_ = period_start;
    current_path_ = path;
    // The link is replaced in one step so that readers never miss it.
    const std::string link = dir_ + "/" + std::string(kLinkName);
    const std::string tmp = link + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(name.c_str(), tmp.c_str()) == 0 && ::rename(tmp.c_str(), link.c_str()) != 0)
        ::unlink(tmp.c_str());
    RemoveOld();
}

void RotatingFile::RemoveOld() {
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
    const int64_t cutoff = now - kKeepSeconds;
    DIR* d = ::opendir(dir_.c_str());
    if (d == nullptr) return;
    std::vector<std::string> old;
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (!IsLogFileName(name)) continue;
        const std::string path = dir_ + "/" + std::string(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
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
    AppendText(line, "req_uri", uri);
    AppendKey(line, "status_code");
    AppendInt(line, status_code);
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
    AppendText(line, "req_uri", uri);
    AppendText(line, "status", "ERROR");
    AppendKey(line, "status_code");
    AppendInt(line, status_code);
    AppendText(line, "time", Rfc3339Local(file_.Now()));
    line.append("}\n");
    file_.Write(line);
}

void WriteErrLog(const Context& ctx, int code, std::string_view error) {
    if (HttpLog* log = ctx.HttpLogger()) log->Error(code, ctx.Method(), ctx.Target(), error);
}

}  // namespace httpsrv::httputil
