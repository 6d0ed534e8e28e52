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
    /// The bound of the statement a restart's new connection answers before it counts as one
    /// that works: signed on is not enough (a database may accept and never answer).
    int answer_seconds = 10;
    /// How many of a restart's new connections call the lists at a time (the others make a list's
    /// first call as a client first uses it), and how long after the warm-up's start they still
    /// begin one: the instance before serves its clients on the same database meanwhile.
    int listing_connections = 2;
    std::chrono::seconds listing{10};
    /// How long a new instance of a restart waits for its connections, and how long for the first
    /// one to work, within which it takes over or fails.
    std::chrono::seconds opening{45};
    std::chrono::seconds opening_cold{54};
};

void SetConnectionWarming(ConnectionWarming warming);

/// The warm-up parts of `options` (DbOptions::warm_up and warm_renewed) as SetConnectionWarming
/// set them; DbOptionsFromConfig calls it.
void ApplyConnectionWarming(DbOptions& options);

/// The lists a new instance of a restart is told to warm: the busiest ones of this process that
/// it can call knowing their names alone (BusiestProcedures), at most most_procedures.
std::vector<std::string> WarmProcedures();

/// The warm-up of a connection opened off the request path, the same for one that replaces a
/// connection at its lifetime (the pool runs it, DbOptions::warm_renewed) and for those a new
/// instance of a restart opens before it takes over (OpenWarmConnections): a new query of each of
/// the busiest lists (BusiestProcedures, at most most_procedures) through ConnectionWarming::call,
/// each within call_seconds and none begun after `until` or once `stop` is asked for. Throws nothing.
void WarmConnection(
    Session& tx, std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max(),
    std::stop_token stop = {});

/// The new instance of a restart opens, before it takes over, the database and Redis connections
/// that the clients coming over would otherwise wait for on their first requests: as many as the
/// instance before held open (`connections_before`: its clients come over with their load), at
/// least one and at most as many as the pool keeps idle, a few at a time.
/// A connection counts once it has signed on and answered a statement within answer_seconds; then,
/// listing_connections at a time, each warms the lists (WarmConnection, none begun `listing` after
/// the start) in a transaction it rolls back. All are given back to the pools once all are done (so
/// that none is taken twice), those that warmed the lists last: the pools hand out the connection
/// given back last, and the clients that take one whose lists are not called wait for their
/// compiling. `procedures_before` are the instance before's busiest lists: they count as this
/// process's own, so that its connections warm them.
///
/// The first connection opens alone: it shows whether the database can be used at all. It is
/// waited for up to `opening_cold`, the others up to `opening` from the start (the instance before
/// serves meanwhile), then up to 2 s for them to be back in the pools. When no connection works
/// while the instance before held some, it throws zucommon::util::Error with the database's reason
/// (cannot connect, login refused, timed out; never a password), and the instance before serves
/// on; one that held none (it never reached its database either) is taken over from regardless.
/// `stopping` ends the wait at once: a stop signal has no clients to open anything for. Both waits
/// end by `answer_by` too (the instance before gives up on this one then), so that this one fails or
/// takes over while the one before still waits for its word. It throws too when the database
/// settings name no database it could ever open (a malformed database.source); no database
/// configured is nothing to warm. It logs "连接预热完成" with what it opened.
void OpenWarmConnections(
    int connections_before, const std::vector<std::string>& procedures_before, std::stop_token stopping,
    std::chrono::steady_clock::time_point answer_by = std::chrono::steady_clock::time_point::max());

}  // namespace common::dbutil
