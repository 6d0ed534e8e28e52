#pragma once

// The space the kept report runs take. The runner counts each run's table once, when the run is
// made, into the run's registry row (rpttable.rptbytes); past the budget (database.max_kept_runs_mb)
// the runs read longest ago end before their three hours, so that the runs of a busy day do not
// fill the database that the ERP shares, while a run a client is paging stays: the runs whose
// further pages nobody read in the last ten minutes end first, the others only when those are not
// enough. A run that a
// request of this process is making or reading is never ended under it: the request adapter holds
// the runs its request names (RptRequestRuns) until the request ends, totals and side tables read
// after the page included. Reading the sizes reads the registry alone, never the catalogue, whose
// reads grow with the tables.
//
//   RptTouchRun(db, tag, table, count, false, RptRunBytes(page_bytes, page_rows, count));
//   // …its background task writes the size and calls RptKeptRunMade(db, bytes)

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"

namespace services {

/// Holds, while it lives, the runs that the request on this thread makes or reads (RptHoldRun): the
/// trim leaves them alone. The request adapter places one around each handler.
class RptRequestRuns {
public:
    RptRequestRuns();
    ~RptRequestRuns();
    RptRequestRuns(const RptRequestRuns&) = delete;
    RptRequestRuns& operator=(const RptRequestRuns&) = delete;

private:
    friend void RptHoldRun(std::string_view tag);
    RptRequestRuns* previous_;
    std::vector<std::string> held_;
};

/// Holds the run `tag` until the RptRequestRuns of this thread ends (nothing without one). A run the
/// trim is ending at that moment is waited for, so the request then finds it ended, never half so.
void RptHoldRun(std::string_view tag);

/// Notes that a client read a further page of the run `tag` now: past the budget, a run paged in
/// the last ten minutes ends only after the runs nobody paged (RptTrimKeptRuns). The runner calls
/// it where it refreshes a paged run's registry row.
void RptRunPaged(std::string_view tag);

/// The budget in bytes: database.max_kept_runs_mb, 2048 MiB when it is 0 or less.
int64_t RptKeptRunsBudget();

/// The space a new run's table takes as the runner counts it: its `count` rows at the bytes a row
/// of its first page took (`page_bytes` over `page_rows`), and never less than one database page.
int64_t RptRunBytes(std::size_t page_bytes, std::size_t page_rows, int64_t count);

/// Notes a run of `bytes` whose size the registry now holds. When the runs this process counts pass
/// the budget, ends the runs read longest ago on `db` (RptTrimKeptRuns); one thread of the process
/// trims at a time, and a failure is logged. For the runner's background task.
void RptKeptRunMade(common::dbutil::Session& db, int64_t bytes);

/// For a run the runner's pages do not make: writes `bytes` into the registry row of `tag` and
/// notes it (RptKeptRunMade), in the background on `db`; a failure is logged.
void RptNoteRunBytes(common::dbutil::Db& db, std::string tag, int64_t bytes);

/// Reads what the registry counts, ending the runs read longest ago past the budget, and counts on
/// from there (the cleaning job, at start and at each pass: runs of another process count too).
/// Throws DbError.
void RptKeptRunsCheck(common::dbutil::Session& db);

/// When the registry counts more than `budget` bytes of runs, ends the runs read longest ago (their
/// tables, side tables and rows, through p_clearrptdata with no grace) until at most nine tenths of
/// the budget is left, passing over the runs a request holds (RptHoldRun) and, while others are
/// left, the runs paged in the last ten minutes (RptRunPaged); a page of an ended run answers as an
/// expired run. Returns the bytes counted afterwards. Throws DbError.
int64_t RptTrimKeptRuns(common::dbutil::Session& db, int64_t budget);

}  // namespace services
