#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/odbc_db.h"

namespace common::dbutil {

/// How the process handle's connections are warmed before they serve. Set once, before the handle
/// opens, by the server (SetConnectionWarming).
struct ConnectionWarming {
    /// Run by every new connection after its session settings (DbOptions::warm_up).
    std::vector<Statement> statements;
    /// Makes one new query of list procedure `name` on `tx`, which the caller rolls back, its
    /// procedure's call bounded by `call_seconds`; throws nothing. Empty: no list is warmed.
    std::function<void(Session& tx, std::string_view name, int call_seconds)> call;
    /// How many of the busiest lists a connection opened off the request path calls.
    std::size_t most_procedures = 4;
    /// The bound of one such call.
    int call_seconds = 30;
    /// How long a new instance of a restart waits for its connections, and how long while none
    /// of them is warm yet.
    std::chrono::seconds opening{45};
    std::chrono::seconds opening_cold{54};
};

void SetConnectionWarming(ConnectionWarming warming);

/// The warm-up parts of `options` (DbOptions::warm_up and warm_renewed) as SetConnectionWarming
/// set them; DbOptionsFromConfig calls it.
void ApplyConnectionWarming(DbOptions& options);

/// The lists a connection opened off the request path warms: the busiest ones of this process
/// (BusiestProcedures), at most most_procedures.
std::vector<std::string> WarmProcedures();

/// The warm-up of a connection opened off the request path, the same for one that replaces a
/// connection at its lifetime (the pool runs it, DbOptions::warm_renewed) and for those a new
/// instance of a restart opens before it takes over (OpenWarmConnections): a new query of each of
/// WarmProcedures through ConnectionWarming::call, each within call_seconds. Throws nothing.
void WarmConnection(Session& tx);

/// The new instance of a restart opens, before it takes over, the database and Redis connections
/// that the clients coming over would otherwise wait for on their first requests: as many as the
/// instance before held open (`connections_before`: its clients come over with their load), at
/// least as many as the pool keeps idle and at most as many as it may open, a few at a time, each
/// warmed by WarmConnection in a transaction it rolls back, and given back to the pools once all
/// are open (so that none is taken twice); those beyond the idle count stay for the pool's surplus
/// grace, long enough for the clients to take them. `procedures_before` are the instance before's
/// busiest lists: they count as this process's own, so that its connections warm them.
///
/// It waits for them up to `opening`, or up to `opening_cold` while none is warm yet (the instance
/// before serves meanwhile), then up to 2 s for them to be back in the pools. An open that fails
/// (a database that cannot be reached) is no failure of the warm-up: the first request that needs
/// the connection meets it again, as it would on the instance before. `stopping` ends the wait at
/// once: a stop signal has no clients to open anything for. Throws zucommon::util::Error when the
/// database settings name no database it could ever open (a malformed database.source); no
/// database configured is nothing to warm. It logs "连接预热完成" with what it opened.
void OpenWarmConnections(int connections_before, const std::vector<std::string>& procedures_before,
                         std::stop_token stopping);

}  // namespace common::dbutil
