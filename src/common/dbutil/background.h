#pragma once

// Short database jobs that a request starts and nobody waits for (report bookkeeping, clearing
// a client's earlier report run). They run in order on one worker thread of their own.

#include <chrono>
#include <functional>

namespace common::dbutil {

/// Queues `task`; it runs off the request, after the request may have ended. A task handles its
/// own failures (logs or drops them).
void RunDbBackground(std::function<void()> task);

/// Waits at most `within` until every task queued so far has run; true when none is left. A
/// server that ends calls it after its last request: the tasks use the process's database
/// handle, which the end of the process takes down.
bool WaitDbBackground(std::chrono::milliseconds within);

/// Counts, while it lives, a thread that uses the process's database handle outside the requests
/// and the worker (a restart's warm-up, which may still be opening a connection to a host that
/// does not answer when the process is told to end).
class DbBackgroundUse {
public:
    DbBackgroundUse();
    ~DbBackgroundUse();
    DbBackgroundUse(const DbBackgroundUse&) = delete;
    DbBackgroundUse& operator=(const DbBackgroundUse&) = delete;
};

/// True while a DbBackgroundUse lives: the end of the process must then run no destructor of the
/// handle under it.
bool DbBackgroundInUse();

/// Tests: how tasks run instead (an empty function: the worker thread again).
/// testsupport::ScopedProcessDb runs them at once while it installs a FakeDb.
void SetDbBackgroundForTest(std::function<void(std::function<void()>)> runner);

}  // namespace common::dbutil
