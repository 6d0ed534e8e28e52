#pragma once

// The background jobs that run beside the request handling: data cleaning every two hours
// and, when switched on, the goods-picture sync.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace common::dbutil {
class Session;
}

namespace daemons {

inline constexpr std::chrono::seconds kClearDataInterval{7200};
/// The shortest pause between two picture passes.
inline constexpr int64_t kMinGoodsPictureInterval = 10;

/// A stop request shared by the jobs and whoever ends them.
class StopSignal {
public:
    /// Waits `d` or until a stop is requested; true when stopping.
    bool WaitFor(std::chrono::milliseconds d);
    void Request();
    bool Requested() const;

private:
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool stop_ = false;
};

/// Runs `pass` now and then again `interval` after each end, until `stop` is requested. Each
/// pass is written to the main log: "<name>完成" at info level, or its failure at error level
/// (the next pass still comes).
void RunPeriodically(std::string_view name, const std::function<void()>& pass, std::chrono::milliseconds interval,
                     StopSignal& stop);

/// doClearData: runs the application schema's p_cleardata on the shared handle, then keeps the kept
/// runs inside their budget (services::RptKeptRunsCheck). Throws its failure.
void doClearData();

/// ClearDataService: doClearData and the trash folder every two hours until `stop`.
void ClearDataService(StopSignal& stop);

/// The pause between picture passes for a configured interval: below 10 seconds means 10.
int64_t GoodsPictureInterval(int64_t configured);

/// AutoSyncGoodsPictureService: returns at once unless daemons.auto_sync_goods_picture is set;
/// otherwise doSyncGoodsPicture at each interval until `stop`.
void AutoSyncGoodsPictureService(StopSignal& stop);

/// doSyncGoodsPicture: one pass: the ERP picture table into goods and goods_color_image (not on
/// ERP "635" and "820"), then picture files of the folder for goods and colours still without a
/// picture. An empty custom.goods_picture_dir does nothing. Throws the first failure.
void doSyncGoodsPicture();

void doSyncGoodsPictureFromLocalFileNotInMGoods(common::dbutil::Session& db, const std::string& folder,
                                                const std::string& base_url);
void doSyncGoodsColorPictureFromLocalFileNotInMGoodsColor(common::dbutil::Session& db, const std::string& folder,
                                                          const std::string& base_url);

struct PictureFile {
    std::string path;  // the file in the folder
    std::string url;   // base address and file name
};

/// getSyncGoodsPictureFilePath: the first of `base_name`.jpg, .jpeg, .png and .webp in `folder`;
/// both texts empty when none exists, or when `base_name` is no plain file name (it comes from
/// ERP data and must not lead out of the folder).
PictureFile getSyncGoodsPictureFilePath(std::string_view base_name, const std::string& folder,
                                        const std::string& base_url);
/// getSyncGoodsPictureFilePathBase: the same for one extension (a point is put before it when missing).
PictureFile getSyncGoodsPictureFilePathBase(std::string_view base_name, std::string_view ext,
                                            const std::string& folder, const std::string& base_url);

/// Indexes the sessions that Redis holds from before sessions had an index key
/// (SessionStore::IndexExistingSessions for both session cookies). True when done, also when no
/// Redis is configured; false with the failure in the main log.
bool IndexSessions();

/// IndexSessions every `retry` until it succeeds or `stop` is requested.
void IndexSessionsService(StopSignal& stop, std::chrono::milliseconds retry = std::chrono::seconds(30));

/// Both jobs on tasks of their own, stopped together.
class BackgroundJobs {
public:
    BackgroundJobs();
    ~BackgroundJobs();
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    /// Indexes the sessions older than the index before anything is served (a look-up finds
    /// only indexed sessions), and again on a task until it succeeds when Redis cannot be
    /// reached; then starts the data-cleaning job and the picture job.
    void Start();
    /// Asks both to stop and waits at most `grace` for the passes running; true when both ended.
    bool Stop(std::chrono::milliseconds grace);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace daemons
