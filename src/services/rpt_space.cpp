#include "services/rpt_space.h"

#include <algorithm>
#include <atomic>
#include <string>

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
    int64_t kept = ToInt(db.QueryScalar("select isnull(sum(rptbytes), 0) from " + rpttable + " where rptbytes > 0"));
    if (kept <= budget) return kept;
    const int64_t target = budget / 10 * 9;
    const std::string clear = "exec " + common::dbutil::FullFuncName("p_clearrptdata") + " @rptid = ?, @timeout = 0";
    int ended = 0;
    while (kept > target) {
        const auto rows = db.Query("select top (" + std::to_string(kBatch) + ") rtrim(id) as id, rptbytes from " +
                                   rpttable + " where rptbytes > 0 order by created_at, id");
        if (rows.empty()) break;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto row = rows[i];
            const std::string id = row.Text("id");
            db.Exec(clear, id);
            // Counted no more, also when the procedure kept its row.
            db.Exec("update " + rpttable + " set rptbytes = 0 where id = ?", id);
            kept -= row.Int("rptbytes");
            ++ended;
            if (kept <= target) break;
        }
    }
    zucommon::util::MainLog().Info("报表数据超出空间上限，最早的报表已提前结束",
                                   {{"ended", ended}, {"kept_mb", std::max<int64_t>(kept, 0) >> 20},
                                    {"budget_mb", budget >> 20}});
    return std::max<int64_t>(kept, 0);
}

}  // namespace services
