#!/usr/bin/env bash
# Replies per second around a restart (SIGHUP) under keep-alive clients: the real server on a
# private engine with the tiny data set (bench/tsql_lib.sh), CLIENTS keep-alive clients
# (bench/sighup_clients.py, default 16) for SECONDS_RUN seconds (default 18), SIGHUP at HUPS
# (default 3,8,13 s), first on POST /ping, then on POST /vantoq/session.check with the session
# of U1 (Redis and the database). Prints the replies of every quarter second and, per restart,
# the longest gap without a reply and the replies per second before and after, and the new
# instances' warm-up lines of the main log ("连接预热完成": how long, how many connections).
#   after   build/src/vantoqsrv
#   before  $VANTOQSRV_BEFORE, when set; ROUNDS (default 1) rounds of before and after, in turn
# RELOADS=<n> sends n SIGHUPs EVERY seconds apart (default 8) from 3 s on, in place of HUPS, and
# runs until EVERY seconds after the last; the clients' line "longest gap over n restarts" is the
# reload gap. SIZE: the data set (default tiny; 5k for the test ERP at 5,000 goods). SETTLE=<s>:
# the first SIGHUP waits (at most s seconds) until the clients have had their first replies, so that
# a cold first instance on a loaded engine is not counted as a restart's gap. Each run ends with
# the requests without a reply (CLIENT_TIMEOUT, default 60 s) and those failed for a time-out.
# Needs python3 and redis-server; builds nothing.
# Usage: bash bench/sighup_replies.sh     PORT (default 18392), SERVER_CPUS (default 4,5),
#        CLIENT_CPUS (default 6,7), ENGINE_CPUS (tsql_lib.sh), PATHS (default "/ping
#        /vantoq/session.check"; the reload gap: "/vantoq/brand.list /vantoq/goods.list"),
#        REDIS_PORT and PING_PORT (tsql_lib.sh) beside other runs
set -euo pipefail
cd "$(dirname "$0")/.."
PORT=${PORT:-18392}
SERVER_CPUS=${SERVER_CPUS-4,5}
CLIENT_CPUS=${CLIENT_CPUS-6,7}
CLIENTS=${CLIENTS:-16}
SECONDS_RUN=${SECONDS_RUN:-18}
HUPS=${HUPS-3,8,13}
# Taken before wrk_lib.sh, whose own default is 3 rounds.
ROUNDS=${ROUNDS:-1}
if [ -n "${RELOADS:-}" ]; then
  EVERY=${EVERY:-8}
  HUPS=$(seq -s, 3 "$EVERY" $(( 3 + (RELOADS - 1) * EVERY )))
  SECONDS_RUN=$(( 3 + RELOADS * EVERY ))
fi
source bench/wrk_lib.sh
export SIZE=${SIZE:-tiny}
source bench/tsql_lib.sh
# VANTOQSRV_BIN: the binary measured as "after" (default this tree's build; the database is made
# by this tree's installer either way), so that two runs of the script can measure two builds at once.
after=$(realpath "${VANTOQSRV_BIN:-$build/src/vantoqsrv}")

PATHS=${PATHS:-/ping /vantoq/session.check}

run_one() {  # run_one <label> <binary>
  local folder=$work/$1 path
  for path in $PATHS; do
    start_server "$1" "$2" "$PORT"
    # The pid file comes after the port, seconds later on a loaded machine (past 30 s at load 50):
    # the first SIGHUP goes to the pid it names.
    for _ in $(seq 1200); do [ -s "$folder/vantoqsrv.pid" ] && break; sleep 0.1; done
    sleep 1
    echo "$1, POST $path, load $(cut -d' ' -f1-3 /proc/loadavg):"
    on_cpus "$CLIENT_CPUS" python3 bench/sighup_clients.py "$PORT" "$folder/vantoqsrv.pid" --path "$path" \
      --cookie vantoqsession=benchsession --clients "$CLIENTS" --seconds "$SECONDS_RUN" --hup "$HUPS" \
      --settle "${SETTLE:-0}" --timeout "${CLIENT_TIMEOUT:-60}"
    # The last instance is the one the pid file names; the first has ended with its restart.
    kill "$(cat "$folder/vantoqsrv.pid")" 2>/dev/null || true
    sleep 1
    grep -ho '"ms":[0-9]*,"msg":"连接预热完成"[^}]*' "$folder/logs/vantoqsrv.log" || true
    grep -ho '"msg":"重启失败，继续服务"[^}]*' "$folder/logs/vantoqsrv.log" || true
    # The requests that failed on the database's command time-out (their detail is logged).
    echo "failed for a timeout: $(cat "$folder"/logs/http.*.log 2>/dev/null | grep -c 'HYT00' || true)"
    end_engine_clients
    rm -rf "$folder"
  done
}

echo "$CLIENTS keep-alive clients, SIGHUP at $HUPS s; load $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$ROUNDS"); do
  [ "$ROUNDS" -gt 1 ] && echo "round $round"
  [ -n "${VANTOQSRV_BEFORE:-}" ] && run_one before "$(realpath "$VANTOQSRV_BEFORE")"
  run_one after "$after"
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
