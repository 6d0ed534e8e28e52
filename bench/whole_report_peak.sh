#!/usr/bin/env bash
# The memory a whole report costs the server: one report with `limit:-1` (every row in one reply)
# on the T-SQL engine at ERP scale through the real server (bench/tsql_lib.sh, U1 an
# administrator with every customer, warehouse and supplier), and then FOUR such requests at once.
# For each build the server's peak resident memory is reset (/proc/<pid>/clear_refs) before the
# requests and read after them (VmHWM): "peak" is VmHWM less the resident memory before, "bytes"
# the reply's size as the client read it. The four at once run with max_replies_in_flight_mb at
# BUDGET_MB (default: two and a half replies, so that no more than two fit), and the script shows
# how many of them were answered with rows and how many with the busy text.
# With VANTOQSRV_BEFORE set, that binary is measured too, on a database made by its own installer
# with the same data; the two servers run one after the other, each on SERVER_CPUS, ROUNDS times
# in turn (default 2), and the medians are written.
#   SIZE (default 5k: 50,000 outbound lines), REPORT (default rpt_sale_outbound.list),
#   BODY (default '{"filter":{},"limit":-1}'), PORT (default 18496), SERVER_CPUS (default 4,5),
#   ENGINE_CPUS (default 6,7)
# Needs curl, bc and isql (unixODBC); builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
SIZE=${SIZE:-5k}
REPORT=${REPORT:-rpt_sale_outbound.list}
BODY=${BODY:-'{"filter":{},"limit":-1}'}
PORT=${PORT:-18496}
ROUNDS=${ROUNDS:-2}
SERVER_CPUS=${SERVER_CPUS-4,5}
export ENGINE_CPUS=${ENGINE_CPUS-6,7}
source bench/wrk_lib.sh
needs curl bc isql
export SIZE
source bench/tsql_lib.sh
after=$(realpath "${VANTOQSRV_BIN:-$build/src/vantoqsrv}")
before=${VANTOQSRV_BEFORE:+$(realpath "$VANTOQSRV_BEFORE")}
sql_on benchdb bench/u1_all_rights.sql
labels=(after)
declare -A db_of bin_of
db_of[after]=benchdb; bin_of[after]=$after
if [ -n "$before" ]; then
  labels=(before after)
  db_of[before]=beforedb; bin_of[before]=$before
  make_bench_db beforedb "$before"
  sql_on beforedb bench/u1_all_rights.sql
fi
server_on=()
[ -n "$SERVER_CPUS" ] && server_on=(taskset -c "$SERVER_CPUS")

kib() { awk -v k="$2" '$1 == k":" {print $2}' "/proc/$1/status"; }
up() {  # up <label> <budget MB or empty>: that build's server
  local extra=${HTTP_EXTRA:-}
  [ -n "$2" ] && extra=$(printf '%s\nmax_replies_in_flight_mb = %s' "$extra" "$2")
  HTTP_EXTRA=$extra bench_db=${db_of[$1]} start_server "$1" "${bin_of[$1]}" "$PORT"
  # The first request of a route makes the server's caches; they are not the reply's.
  curl -s -o /dev/null -X POST -H 'Content-Type: application/json' -H 'Cookie: vantoqsession=benchsession' \
    -d '{"filter":{},"limit":20}' "http://127.0.0.1:$PORT/vantoq/$REPORT"
}
down() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; }
request() {  # request <file>: the report's reply into that file; prints its size
  curl -s -m 3600 -o "$1" -w '%{size_download}' -X POST -H 'Content-Type: application/json' \
    -H 'Cookie: vantoqsession=benchsession' -d "$BODY" "http://127.0.0.1:$PORT/vantoq/$REPORT"
}
measure() {  # measure <n>: n requests at once; prints "<peak KiB> <bytes of each, space-separated>"
  local base i waiting=()
  echo 5 > "/proc/$server_pid/clear_refs"
  base=$(kib "$server_pid" VmRSS)
  for (( i = 0; i < $1; i++ )); do
    request "$work/reply$i" > "$work/size$i" &
    waiting+=($!)
  done
  wait "${waiting[@]}" || true
  echo "$(( $(kib "$server_pid" VmHWM) - base ))" $(cat "$work"/size*)
  rm -f "$work"/size*
}
answered() {  # how many of the replies hold rows, how many the busy text
  local rows=0 busy=0 f
  for f in "$work"/reply*; do
    grep -q '^{"data":\[' "$f" && rows=$((rows + 1))
    grep -q '系统繁忙' "$f" && busy=$((busy + 1))
  done
  rm -f "$work"/reply*
  echo "$rows with rows, $busy busy"
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }  # the lower middle of an even count

declare -A one bytes four answers
budget=${BUDGET_MB:-}
for (( round = 1; round <= ROUNDS; round++ )); do
  for label in "${labels[@]}"; do
    up "$label" ""
    read -r peak size < <(measure 1)
    rm -f "$work"/reply*
    down
    one[$label]+="$peak "
    bytes[$label]=$size
    [ -z "$budget" ] && budget=$(( size * 5 / 2 / 1048576 + 1 ))
    up "$label" "$budget"
    read -r peak _ < <(measure 4)
    answers[$label]=$(answered)
    down
    four[$label]+="$peak "
    echo "round $round $label: one reply $size bytes, peaks so far ${one[$label]}KiB; four at once (budget $budget MB): peaks so far ${four[$label]}KiB, ${answers[$label]}" >&2
  done
done

echo "load: $(uptime | sed 's/.*load average: //'); $REPORT $BODY at $SIZE; medians of $ROUNDS rounds"
printf '| build | reply bytes | peak of one | peak / bytes | four at once (budget %s MB) | budget + one reply | answered |\n|---|---|---|---|---|---|---|\n' "$budget"
for label in "${labels[@]}"; do
  p1=$(tr ' ' '\n' <<<"${one[$label]}" | grep . | median)
  p4=$(tr ' ' '\n' <<<"${four[$label]}" | grep . | median)
  b=${bytes[$label]}
  printf '| %s | %s | %.1f MB | %.2f× | %.1f MB | %.1f MB | %s |\n' "$label" "$b" \
    "$(echo "$p1 / 1024" | bc -l)" "$(echo "$p1 * 1024 / $b" | bc -l)" "$(echo "$p4 / 1024" | bc -l)" \
    "$(echo "$budget + $b / 1048576" | bc -l)" "${answers[$label]}"
done
