#pragma once

// Short database jobs that a request starts and nobody waits for (report bookkeeping, clearing
// a client's earlier report run). They run in order on one worker thread of their own.

#include <functional>

namespace common::dbutil {

/// Queues `task`; it runs off the request, after the request may have ended. A task handles its
/// own failures (logs or drops them).
void RunDbBackground(std::function<void()> task);

/// Tests: how tasks run instead (an empty function: the worker thread again).
/// testsupport::ScopedProcessDb runs them at once while it installs a FakeDb.
void SetDbBackgroundForTest(std::function<void(std::function<void()>)> runner);

}  // namespace common::dbutil
