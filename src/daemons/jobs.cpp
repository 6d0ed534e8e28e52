/*
 * Runs the recurring background work: clearing old data, syncing goods pictures and, if the first
 * try fails, indexing sessions. Each job gets a detached thread and sleeps on a shared StopSignal,
 * so a stop request ends its pause at once but doesn't interrupt a pass under way. BackgroundJobs
 * shares its state with the threads and counts those still running, which lets Stop wait for them
 * for a limited time. A picture pass may first copy addresses from the ERP table and then fills
 * the remaining gaps from image files in a local folder.
 */
#include "daemons/jobs.h"

#include <thread>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "daemons/deleted_files.h"
#include "httpsrv/httputil/session.h"
#include "services/rpt_space.h"
#include "services/statement_pdf.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/logger.h"

namespace daemons {

namespace {

using common::dbutil::FullTableName;

// The picture address of an ERP GoodsPicture row.
constexpr std::string_view kPictureUrl = "isnull(b.filepath+isnull(b.fileName,''),'')";

std::string Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Base names are built from database ids, so an id such as "12/3" must not turn into a path. The
// length 3 keeps the NUL among the refused characters.
bool PlainBaseName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The four statements that carry the ERP picture table over.
void SyncFromErpPictures(common::dbutil::Session& db, bool only_empty_description) {
    const std::string goods = FullTableName("goods");
    const std::string colors = FullTableName("goods_color_image");
    // Narrows only the two statements for goods; the two for colors ignore it.
    const std::string d = only_empty_description ? " and isnull(b.Description,'')=''" : "";
    const std::string url(kPictureUrl);
    // Rows with an empty ColorID hold the picture of the goods as a whole. Grouping with max
    // yields one row for each trimmed number even when several pictures exist.
    db.Exec("insert into " + goods + " (id,avatar_url) select rtrim(b.Goods_No),max(" + url +
            ") from GoodsPicture b where b.ColorID = '' " + d + " and not exists(select 1 from " + goods +
            " gg where b.Goods_No=gg.id) group by rtrim(b.Goods_No)");
    // isnull turns a missing address into '', since a comparison with NULL would not be true and
    // the row would be passed over. Rows that already match are left alone.
    db.Exec("update a set avatar_url=" + url + " from " + goods + " a" +
            "   inner join GoodsPicture b on a.id=b.Goods_No " + " where b.ColorID = '' " + d +
            " and isnull(a.avatar_url,'') != " + url);
    db.Exec("insert into " + colors + " (goods_id,color_id,avatar_url) select rtrim(b.Goods_No),rtrim(b.ColorID),max(" +
            url + ") from GoodsPicture b where b.ColorID <> '' and not exists(select 1 from " + colors +
            " gg where b.Goods_No=gg.goods_id and b.ColorID=gg.color_id) group by rtrim(b.Goods_No),rtrim(b.ColorID)");
    db.Exec("update a set avatar_url=" + url + " from " + colors + " a" +
            "   inner join GoodsPicture b on a.goods_id=b.Goods_No and b.ColorID=a.color_id" +
            " where b.ColorID <> '' and isnull(a.avatar_url,'') != " + url);
}

}  // namespace

// Returns true as soon as a stop is requested, also when that happened before the call, and false
// when the time runs out. The predicate keeps spurious wakeups from ending the wait early.
bool StopSignal::WaitFor(std::chrono::milliseconds d) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, d, [this] { return stop_; });
}

void StopSignal::Request() {
    {
        // Setting the flag under the mutex keeps a waiter from missing the notification between
        // testing the flag and going to sleep.
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    cv_.notify_all();
}

bool StopSignal::Requested() const {
    std::lock_guard lock(mu_);
    return stop_;
}

// The first pass runs at once. The interval is counted from the end of a pass, so passes never
// overlap: a 10 minute pass with a 60 minute interval starts every 70 minutes.
void RunPeriodically(std::string_view name, const std::function<void()>& pass, std::chrono::milliseconds interval,
                     StopSignal& stop) {
    auto& log = zucommon::util::MainLog();
    while (!stop.Requested()) {
        const auto start = std::chrono::steady_clock::now();
        try {
            pass();
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            log.Info(std::string(name) + "完成", {{"ms", ms.count()}});
        } catch (const std::exception& e) {
            // The job lives on: the next pass may find the database back.
            log.Error(std::string(name) + "失败: " + e.what());
        }
        if (stop.WaitFor(interval)) return;
    }
}

void doClearData() {
    auto& db = common::dbutil::OpenOrmDBBase();
    common::dbutil::ExecTplSql(db, "exec {{.AppSchemaName}}.p_cleardata");
    services::RptKeptRunsCheck(db);
}

void ClearDataService(StopSignal& stop) {
    RunPeriodically(
        "数据清理",
        [] {
            // If this throws, the rest of the pass is skipped until the next one. A trash folder
            // error is only logged, so that the statement files are still cleared.
            doClearData();
            try {
                ClearDeletedFiles();
            } catch (const zucommon::util::Error& e) {
                // The trash folder is emptied again at the next pass.
                zucommon::util::MainLog().Warn(e.what());
            }
            // Statement files are fetched right after they are made; a day later they go.
            services::ClearOldStatementFiles();
        },
        kClearDataInterval, stop);
}

// Works in seconds. The lower bound also catches zero and negative settings, with which the loop
// would run without a pause.
int64_t GoodsPictureInterval(int64_t configured) {
    return configured < kMinGoodsPictureInterval ? kMinGoodsPictureInterval : configured;
}

void AutoSyncGoodsPictureService(StopSignal& stop) {
    const auto& daemons = common::config::ReadConfig().daemons;
    // Tested once: when the switch is off the job returns and its thread ends, so turning it on
    // later has no effect on this run.
    if (!daemons.auto_sync_goods_picture) return;
    RunPeriodically("商品图片同步", doSyncGoodsPicture,
                    std::chrono::seconds(GoodsPictureInterval(daemons.auto_sync_goods_picture_interval)), stop);
}

void doSyncGoodsPicture() {
    const auto& config = common::config::ReadConfig();
    const std::string folder = Trim(config.custom.goods_picture_dir);
    // Without a local folder the whole pass is skipped, the ERP copy included.
    if (folder.empty()) return;
    std::string base_url = Trim(config.custom.goods_picture_web_base_url);
    // The file name is appended directly to this address, so "pics" becomes "pics/" and gives
    // "pics/A1.jpg". An empty address stays empty and the stored value is the bare file name.
    if (!base_url.empty() && base_url.back() != '/') base_url.push_back('/');
    auto& db = common::dbutil::OpenOrmDBBase();
    // Runs before the local files are searched, because those steps only look at goods and colors
    // that still have no address.
    if (common::dbutil::IsVersionMq())
        SyncFromErpPictures(db, config.daemons.sync_only_description_empty_picture);
    doSyncGoodsPictureFromLocalFileNotInMGoods(db, folder, base_url);
    doSyncGoodsColorPictureFromLocalFileNotInMGoodsColor(db, folder, base_url);
}

void doSyncGoodsPictureFromLocalFileNotInMGoods(common::dbutil::Session& db, const std::string& folder,
                                                const std::string& base_url) {
    const std::string goods = FullTableName("goods");
    // Picks goods that aren't shut out and have either no row in the target table or one without
    // an address.
    const auto rows = db.Query("select rtrim(g.Goods_No) text1 from Goods g where isnull(g.ShutOut,0)=0 " +
                               (" and not exists(select 1 from " + goods +
                                " gg where g.Goods_No=gg.id and gg.avatar_url<>'')"));
    for (const auto row : rows) {
        const std::string id = row.Text("text1");
        const PictureFile file = getSyncGoodsPictureFilePath(id, folder, base_url);
        // Nothing is stored for goods without a file, so they are looked up again at the next
        // pass.
        if (file.path.empty()) continue;
        const int64_t changed =
            db.Exec("update " + goods + " set avatar_url = ?, static_file_id = '', updated_at = getdate() where id = ?",
                    file.url, id);
        // No changed row means that the goods have no row yet. Updating first avoids a second row
        // for goods whose address was merely empty.
        if (changed == 0) db.Exec("insert into " + goods + " (id, avatar_url) values (?, ?)", id, file.url);
    }
}

void doSyncGoodsColorPictureFromLocalFileNotInMGoodsColor(common::dbutil::Session& db, const std::string& folder,
                                                          const std::string& base_url) {
    const std::string colors = FullTableName("goods_color_image");
    const auto rows = db.Query(
        "select rtrim(gc.Goods_No) text1,rtrim(gc.ColorID) text2 from GoodsColor gc inner join Goods g on "
        "gc.Goods_No=g.Goods_No where isnull(g.ShutOut,0)=0 " +
        (" and not exists(select 1 from " + colors +
         " gg where g.Goods_No=gg.goods_id and gc.ColorID=gg.color_id and gg.avatar_url<>'')"));
    for (const auto row : rows) {
        const std::string goods_id = row.Text("text1");
        const std::string color_id = row.Text("text2");
        // Goods "A100" in color "RED" are looked up as "A100-RED.jpg", then with the other
        // extensions.
        const PictureFile file = getSyncGoodsPictureFilePath(goods_id + "-" + color_id, folder, base_url);
        if (file.path.empty()) continue;
        const int64_t changed = db.Exec(
            "update " + colors + " set avatar_url = ?, static_file_id = '' where goods_id = ? and color_id = ?",
            file.url, goods_id, color_id);
        if (changed == 0)
            db.Exec("insert into " + colors + " (goods_id, color_id, avatar_url) values (?, ?, ?)", goods_id,
                    color_id, file.url);
    }
}

PictureFile getSyncGoodsPictureFilePath(std::string_view base_name, const std::string& folder,
                                        const std::string& base_url) {
    // The order is the preference: when both "A1.jpg" and "A1.png" exist, the first is used.
    for (const std::string_view ext : {".jpg", ".jpeg", ".png", ".webp"}) {
        PictureFile file = getSyncGoodsPictureFilePathBase(base_name, ext, folder, base_url);
        if (!file.path.empty()) return file;
    }
    return {};
}

// Accepts the extension with or without its point: "A1" with "jpg" or ".jpg" gives "A1.jpg". An
// empty path in the result means that the name was refused or no such file exists.
PictureFile getSyncGoodsPictureFilePathBase(std::string_view base_name, std::string_view ext,
                                            const std::string& folder, const std::string& base_url) {
    std::string name(base_name);
    if (!ext.empty() && ext.front() != '.') name.push_back('.');
    name.append(ext);
    if (!PlainBaseName(name)) return {};
    const std::string path = zucommon::util::CleanPath(folder + "/" + name);
    if (!zucommon::util::ExistFile(path)) return {};
    return {path, base_url + name};
}

// Returns true when no retry is needed, either because no Redis server is configured or because
// both session cookies were indexed. False tells the caller to try again, and a retry goes over
// both cookies.
bool IndexSessions() {
    try {
        if (common::config::ReadConfig().redisDB.server.empty()) return true;
        const auto store = httpsrv::httputil::DefaultSessionStore();
        std::size_t indexed = 0;
        for (const auto cookie : {httpsrv::httputil::kSessionCookie, httpsrv::httputil::kAdminSessionCookie})
            indexed += store.IndexExistingSessions(cookie);
        if (indexed > 0) zucommon::util::MainLog().Info("会话索引完成: " + std::to_string(indexed));
        return true;
    } catch (const zucommon::util::Error& e) {
        zucommon::util::MainLog().Error("会话索引: " + std::string(e.what()));
        return false;
    }
}

void IndexSessionsService(StopSignal& stop, std::chrono::milliseconds retry) {
    // Waits before the first try, because Start has just made one that failed.
    while (!stop.WaitFor(retry)) {
        if (IndexSessions()) return;
    }
}

// Held by shared pointer by the owner and each thread. mu guards running, and cv reports its
// changes; the stop signal has its own lock.
struct BackgroundJobs::State {
    StopSignal stop;
    std::mutex mu;
    std::condition_variable cv;
    int running = 0;
};

BackgroundJobs::BackgroundJobs() : state_(std::make_shared<State>()) {}

// Only asks the jobs to end and doesn't wait; a caller that needs them finished must call Stop
// first.
BackgroundJobs::~BackgroundJobs() {
    state_->stop.Request();
}

void BackgroundJobs::Start() {
    std::vector<void (*)(StopSignal&)> jobs{&ClearDataService, &AutoSyncGoodsPictureService};
    // The first indexing try runs on the caller's thread, before any job starts. The retry job is
    // added only if it fails.
    if (!IndexSessions()) jobs.push_back([](StopSignal& stop) { IndexSessionsService(stop); });
    // The tasks own the state with this object, so a task that outlives a timed-out Stop is safe.
    for (void (*job)(StopSignal&) : jobs) {
        {
            std::lock_guard lock(state_->mu);
            // Counted before the thread exists, so that a Stop called right after Start can't see
            // zero while a job is about to begin.
            ++state_->running;
        }
        std::thread([state = state_, job] {
            // An exception leaving a thread function would terminate the process; catching it here
            // also lets the count below go down.
            try {
                job(state->stop);
            } catch (const std::exception& e) {
                zucommon::util::MainLog().Error(e.what());
            }
            {
                std::lock_guard lock(state->mu);
                --state->running;
            }
            state->cv.notify_all();
        }).detach();
    }
}

// True means that all jobs ended within the grace time, or that none was started. False means that
// at least one is still running and goes on with its share of the state.
bool BackgroundJobs::Stop(std::chrono::milliseconds grace) {
    state_->stop.Request();
    std::unique_lock lock(state_->mu);
    return state_->cv.wait_for(lock, grace, [this] { return state_->running == 0; });
}

}  // namespace daemons
