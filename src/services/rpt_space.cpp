#include "services/rpt_space.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/config/config.h"
#include "common/dbutil/background.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "zucommon/util/logger.h"

namespace services {
namespace {

constexpr int64_t kDefaultBudgetMb = 2048;
constexpr int64_t kPageBytes = 8192;
// Runs read per look at the registry's oldest.
constexpr int kBatch = 100;

// What this process counts as kept: the registry's sum at the last look (the cleaning job looks as
// the process starts) and the runs made since.
std::atomic<int64_t> g_counted{0};
std::atomic<bool> g_trimming{false};

// How long a run whose further page a client read counts as paged: a client reading a page now and
// then keeps its run while others' runs come and go.
constexpr auto kPagedFor = std::chrono::minutes(10);
// The paged runs noted, at most; past it those not paged within kPagedFor are forgotten.
constexpr std::size_t kMostPagedRuns = 4096;

// The runs the requests in flight hold, the one the trim is ending, and when each paged run's
// last further page was read. Never destroyed: the background worker may still trim while the
// process ends.
struct RunsInUse {
    std::mutex mutex;
    std::condition_variable ended;
    std::unordered_map<std::string, int> held;
    std::unordered_set<std::string> ending;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> paged;
};

RunsInUse& InUse() {
    static auto* runs = new RunsInUse;
    return *runs;
}

thread_local RptRequestRuns* current_request_runs = nullptr;

// Marks `tag` as being ended unless a request holds it; a request that names it meanwhile waits.
class Ending {
public:
    explicit Ending(std::string tag) : tag_(std::move(tag)) {
        RunsInUse& runs = InUse();
        std::lock_guard lock(runs.mutex);
        if (runs.held.contains(tag_)) return;
        runs.ending.insert(tag_);
        marked_ = true;
    }
    ~Ending() {
        if (!marked_) return;
        RunsInUse& runs = InUse();
        {
            std::lock_guard lock(runs.mutex);
            runs.ending.erase(tag_);
        }
        runs.ended.notify_all();
    }
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;
    bool marked() const { return marked_; }

private:
    std::string tag_;
    bool marked_ = false;
};

// True when a client read a further page of `tag` within kPagedFor.
bool Paged(const std::string& tag) {
    RunsInUse& runs = InUse();
    std::lock_guard lock(runs.mutex);
    const auto it = runs.paged.find(tag);
    return it != runs.paged.end() && std::chrono::steady_clock::now() - it->second <= kPagedFor;
}

// Trims on `db` unless another thread of the process is trimming.
void TrimOnce(common::dbutil::Session& db) {
    if (g_trimming.exchange(true)) return;
    struct Done {
        ~Done() { g_trimming.store(false); }
    } done;
    g_counted.store(RptTrimKeptRuns(db, RptKeptRunsBudget()));
}

int64_t ToInt(const std::optional<std::string>& text) {
    return text ? common::dbutil::ParseInt(*text).value_or(0) : 0;
}

}  // namespace

RptRequestRuns::RptRequestRuns() : previous_(current_request_runs) {
    current_request_runs = this;
}

RptRequestRuns::~RptRequestRuns() {
    current_request_runs = previous_;
    if (held_.empty()) return;
    RunsInUse& runs = InUse();
    std::lock_guard lock(runs.mutex);
    for (const std::string& tag : held_)
        if (const auto it = runs.held.find(tag); it != runs.held.end() && --it->second <= 0)
            runs.held.erase(it);
}

void RptHoldRun(std::string_view tag) {
    RptRequestRuns* request = current_request_runs;
    if (request == nullptr || tag.empty()) return;
    std::string key(tag);
    if (std::find(request->held_.begin(), request->held_.end(), key) != request->held_.end()) return;
    RunsInUse& runs = InUse();
    std::unique_lock lock(runs.mutex);
    // Bounded: a trim held up by this request's own transaction must not hold it up in turn.
    runs.ended.wait_for(lock, std::chrono::seconds(5), [&] { return !runs.ending.contains(key); });
    ++runs.held[key];
    request->held_.push_back(std::move(key));
}

void RptRunPaged(std::string_view tag) {
    RunsInUse& runs = InUse();
    std::lock_guard lock(runs.mutex);
    const auto now = std::chrono::steady_clock::now();
    std::string key(tag);
    if (runs.paged.size() >= kMostPagedRuns && !runs.paged.contains(key))
        std::erase_if(runs.paged, [&](const auto& run) { return now - run.second > kPagedFor; });
    if (runs.paged.size() < kMostPagedRuns || runs.paged.contains(key)) runs.paged[std::move(key)] = now;
}

int64_t RptKeptRunsBudget() {
    const int64_t mb = common::config::ReadConfig().database.max_kept_runs_mb;
    return (mb > 0 ? mb : kDefaultBudgetMb) << 20;
}

int64_t RptRunBytes(std::size_t page_bytes, std::size_t page_rows, int64_t count) {
    if (page_rows == 0 || count <= 0) return kPageBytes;
    const double per_row = static_cast<double>(page_bytes) / static_cast<double>(page_rows);
    return std::max(kPageBytes, static_cast<int64_t>(per_row * static_cast<double>(count)));
}

void RptKeptRunMade(common::dbutil::Session& db, int64_t bytes) {
    if (g_counted.fetch_add(bytes) + bytes <= RptKeptRunsBudget()) return;
    try {
        TrimOnce(db);
    } catch (const std::exception& e) {
        zucommon::util::MainLog().Error("清理超出空间上限的报表数据失败", {{"error", e.what()}});
    }
}

void RptNoteRunBytes(common::dbutil::Db& db, std::string tag, int64_t bytes) {
    common::dbutil::RunDbBackground([&db, tag = std::move(tag), bytes] {
        try {
            db.Exec("update " + common::dbutil::FullTableName("rpttable") + " set rptbytes = ? where id = ?", bytes,
                    tag);
            RptKeptRunMade(db, bytes);
        } catch (const std::exception& e) {
            zucommon::util::MainLog().Error("更新报表登记失败", {{"rpttag", tag}, {"error", e.what()}});
        }
    });
}

void RptKeptRunsCheck(common::dbutil::Session& db) {
    TrimOnce(db);
}

int64_t RptTrimKeptRuns(common::dbutil::Session& db, int64_t budget) {
    const std::string rpttable = common::dbutil::FullTableName("rpttable");
    int64_t kept =
        ToInt(db.QueryScalar("select isnull(sum(rptbytes), 0) from " + rpttable + " where rptbytes > 0"));
    if (kept <= budget) return kept;
    const int64_t target = budget / 10 * 9;
    const std::string clear =
        "exec " + common::dbutil::FullFuncName("p_clearrptdata") + " @rptid = ?, @timeout = 0";
    int ended = 0;
    // Runs a request holds stay counted and at the head of the order; each look reads past them.
    std::set<std::string> passed;
    // First the runs nobody pages, then, when those are not enough, the runs being paged: a client
    // reading a page every half a minute would otherwise lose its run to the runs other clients
    // made since and never read again, which a budget full of new runs keeps for less than that.
    std::set<std::string> paged;
    std::set<std::string> held;
    for (const bool paged_too : {false, true}) {
        if (paged_too)
            for (const std::string& id : paged)
                passed.erase(id);
        while (kept > target) {
            const auto rows = db.Query("select top (" + std::to_string(kBatch + passed.size()) +
                                       ") rtrim(id) as id, rptbytes from " + rpttable +
                                       " where rptbytes > 0 order by accessed_at, created_at, id");
            size_t looked = 0;
            for (size_t i = 0; i < rows.size() && kept > target; ++i) {
                const auto row = rows[i];
                const std::string id = row.Text("id");
                if (passed.contains(id)) continue;
                ++looked;
                if (!paged_too && Paged(id)) {
                    paged.insert(id);
                    passed.insert(id);
                    continue;
                }
                const Ending ending(id);
                if (!ending.marked()) {
                    passed.insert(id);
                    held.insert(id);
                    continue;
                }
                db.Exec(clear, id);
                // Counted no more, also when the procedure kept its row.
                db.Exec("update " + rpttable + " set rptbytes = 0 where id = ?", id);
                kept -= row.Int("rptbytes");
                ++ended;
            }
            if (looked == 0) break;
        }
    }
    zucommon::util::MainLog().Info("报表数据超出空间上限，最久未读的报表已提前结束",
                                   {{"ended", ended},
                                    {"held", held.size()},
                                    {"paged", paged.size()},
                                    {"kept_mb", std::max<int64_t>(kept, 0) >> 20},
                                    {"budget_mb", budget >> 20}});
    return std::max<int64_t>(kept, 0);
}

}  // namespace services
