#!/usr/bin/env bash
# How one busy user's work meets everyone else's on one server, for the build before and the build
# after, on the T-SQL engine at ERP scale (bench/tsql_lib.sh; SIZE default 5k), printed as rows of
# bench/README.md's table "A busy day" (measure | before | after | ratio | goal):
#   whole      whole reports at once: WHOLE (4) `limit:-1` reports ($REPORT, a new run each) of
#              WHOLE sessions sent at once, default max_replies_in_flight_mb: how many were served
#              with rows of how many sent, and the server's peak memory above its start
#   kept       kept runs: CLIENTS (16) clients each sending new runs of $REPORT (a page of 20) one
#              after the other for PERIOD seconds (default 3600), database.max_kept_runs_mb at
#              KEPT_MB (default 2048): the MiB the kept run tables take at the end, as the engine
#              counts them (pg_total_relation_size over the kxrpt schema), beside the budget, and the
#              highest of what it kept, looked at every SAMPLE (60) seconds; beside them one more
#              client pages one run of its own, a page every PAGE_EVERY (10) seconds: pages answered
#   short      a short request beside long reports: LONG (6) clients of U1 sending the whole report
#              over and over with database.max_open_conns 4, and U2's brand.list once a second for
#              SHORT_SECONDS (default 120): the longest brand.list took, and when the slowest began
#              (with SERVER_OUT, each call's seconds, bytes and start in <label>.short and the
#              server's folder beside its output, to find them in its logs)
# The builds run one after the other on one engine, each on a database its own installer made.
#   VANTOQSRV_BEFORE  the build before (required unless LABELS=after); VANTOQSRV_BIN the build after (default this tree's)
#   MEASURES (default "whole kept short"), LABELS (default "before after": the builds measured),
#   REPORT (default rpt_sale_outbound.list), PORT (18497),
#   SERVER_CPUS, ENGINE_CPUS: pins (default none)
# Needs curl, bc and python3; builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${VANTOQSRV_BEFORE:=}"
[[ " ${LABELS:-before after} " != *" before "* ]] || [ -n "$VANTOQSRV_BEFORE" ] ||
  { echo "the build before: VANTOQSRV_BEFORE=<vantoqsrv> (or LABELS=after)"; exit 1; }
SIZE=${SIZE:-5k}
REPORT=${REPORT:-rpt_sale_outbound.list}
PORT=${PORT:-18497}
MEASURES=${MEASURES:-whole kept short}
LABELS=${LABELS:-before after}
WHOLE=${WHOLE:-4}
CLIENTS=${CLIENTS:-16}
PERIOD=${PERIOD:-3600}
KEPT_MB=${KEPT_MB:-2048}
SAMPLE=${SAMPLE:-60}
PAGE_EVERY=${PAGE_EVERY:-10}
LONG=${LONG:-6}
SHORT_SECONDS=${SHORT_SECONDS:-120}
SERVER_CPUS=${SERVER_CPUS-}
export ENGINE_CPUS=${ENGINE_CPUS-}
source bench/wrk_lib.sh
needs curl bc python3
export SIZE
source bench/tsql_lib.sh
after=$(realpath "${VANTOQSRV_BIN:-$build/src/vantoqsrv}")
before=$(realpath "${VANTOQSRV_BEFORE:-$after}")
declare -A db_of bin_of
db_of[after]=benchdb; bin_of[after]=$after
db_of[before]=beforedb; bin_of[before]=$before
sql_on benchdb bench/u1_all_rights.sql
if [[ " $LABELS " == *" before "* ]]; then
  make_bench_db beforedb "$before"
  sql_on beforedb bench/u1_all_rights.sql
fi
# The whole report's sessions (U1's), and U2's for the short request.
for (( i = 1; i <= (WHOLE > LONG ? WHOLE : LONG); i++ )); do bench_session "whole$i"; done
bench_session other U2
server_on=()
[ -n "$SERVER_CPUS" ] && server_on=(taskset -c "$SERVER_CPUS")
# The engine's own count of a database's kept runs, through its PostgreSQL port.
pg_port=$(sed -n 4p "$TSQL_DIR/data/postmaster.pid")
engine_home=$(cat "$TSQL_DIR/engine_path")
kept_mib() {  # kept_mib <database>: "<MiB> <tables>" of its kxrpt schema
  PGPASSWORD=BbfLocal123 LD_LIBRARY_PATH=$engine_home/lib "$engine_home/bin/psql" -h 127.0.0.1 -p "$pg_port" \
    -U babelfish_user -d babelfish_db -Atc "select round(coalesce(sum(pg_total_relation_size(c.oid)), 0) / 1048576.0, 1)
      || ' ' || count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace
      where n.nspname = '$1_kxrpt' and c.relkind = 'r'" | tr '|' ' '
}

up() {  # up <label> [more [database] lines]: that build's server, with DB_EXTRA's lines too
  DB_EXTRA="${DB_EXTRA:-}${2:+$'\n'$2}" bench_db=${db_of[$1]} start_server "$1" "${bin_of[$1]}" "$PORT"
}
down() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; end_engine_clients; }
post() {  # post <session> <path> <body> <file>: prints "<seconds> <bytes>"
  curl -s -m 3600 -o "$4" -w '%{time_total} %{size_download}\n' -X POST -H 'Content-Type: application/json' \
    -H "Cookie: vantoqsession=$1" -d "$3" "http://127.0.0.1:$PORT/vantoq/$2"
}
kib() { awk -v k="$2" '$1 == k":" {print $2}' "/proc/$1/status"; }
whole_body='{"reset":true,"filter":{},"limit":-1}'
declare -A cell
rows=()
ratio() {  # ratio <after> <before>: after / before, or a dash
  if [[ $1 =~ ^[0-9.]+$ && $2 =~ ^[0-9.]+$ ]] && [ "$2" != 0 ]; then printf '%.3f×' "$(echo "$1 / $2" | bc -l)"; else echo —; fi
}
note() {  # note <label> <measure> <text>: that build's cell of the measure, also on standard error
  cell[$1]=$3
  echo "$2, $1: $3" >&2
}

if [[ " $MEASURES " == *" whole "* ]]; then
  for label in $LABELS; do
    up "$label"
    post whole1 "$REPORT" '{"reset":true,"filter":{},"limit":20}' /dev/null >/dev/null  # the caches
    echo 5 > "/proc/$server_pid/clear_refs"
    base=$(kib "$server_pid" VmRSS)
    waiting=()
    for (( i = 1; i <= WHOLE; i++ )); do
      post "whole$i" "$REPORT" "$whole_body" "$work/whole$i" > "$work/whole$i.time" &
      waiting+=($!)
    done
    wait "${waiting[@]}" || true
    peak=$(( $(kib "$server_pid" VmHWM) - base ))
    served=0 busy=0
    for (( i = 1; i <= WHOLE; i++ )); do
      grep -q '^{"data":\[' "$work/whole$i" && served=$((served + 1))
      grep -q '系统繁忙' "$work/whole$i" && busy=$((busy + 1))
      echo "$label whole$i: $(cat "$work/whole$i.time") s/bytes, $(head -c 80 "$work/whole$i" | tr -d '\n')" >&2
    done
    rm -f "$work"/whole*
    down
    note "$label" "whole reports at once" \
      "$(printf '%d of %d (%d busy), peak %.1f MiB' "$served" "$WHOLE" "$busy" "$(echo "$peak / 1024" | bc -l)")"
  done
  rows+=("| whole reports at once ($WHOLE \`limit:-1\` of $WHOLE sessions, default budget) | ${cell[before]:-} | ${cell[after]:-} | — | $WHOLE of $WHOLE |")
fi

if [[ " $MEASURES " == *" kept "* ]]; then
  for label in $LABELS; do
    up "$label" "max_kept_runs_mb = $KEPT_MB"
    end=$(( $(date +%s) + PERIOD ))
    waiting=()
    for (( c = 1; c <= CLIENTS; c++ )); do
      ( n=0 failed=0; while [ "$(date +%s)" -lt "$end" ]; do
          post "whole$(( (c - 1) % WHOLE + 1 ))" "$REPORT" '{"reset":true,"filter":{},"limit":20}' "$work/reply$c" \
            >/dev/null || true
          n=$((n + 1))
          grep -q '"errcode":0' "$work/reply$c" || { failed=$((failed + 1)); head -c 160 "$work/reply$c" >> "$work/failed"; echo >> "$work/failed"; }
        done; echo "$n" > "$work/runs$c"; echo "$failed" > "$work/fails$c" ) &
      waiting+=($!)
    done
    # One more client pages one run of its own, a page every PAGE_EVERY seconds, never its last.
    ( post whole1 "$REPORT" '{"reset":true,"filter":{},"limit":20}' "$work/pager" >/dev/null || true
      read -r tag count < <(python3 -c 'import json, sys; e = json.load(open(sys.argv[1]))["extra"]
print(e["rpttag"], e["rptcount"])' "$work/pager" 2>/dev/null || echo "- 0")
      ok=0 pages=0 first=""
      started=$(date +%s)
      while [ "$count" -gt 100 ] && [ "$(( $(date +%s) + PAGE_EVERY ))" -lt "$end" ]; do
        sleep "$PAGE_EVERY"
        offset=$(( 20 + (pages * 20) % (count - 60) ))
        post whole1 "$REPORT" "{\"rpttag\":\"$tag\",\"offset\":$offset,\"limit\":20}" "$work/page" >/dev/null || true
        pages=$((pages + 1))
        if grep -q '"errcode":0' "$work/page"; then ok=$((ok + 1))
        elif [ -z "$first" ]; then first="at $(( $(date +%s) - started )) s: $(head -c 160 "$work/page")"; fi
      done
      echo "$ok of $pages pages${first:+ (first failed $first)}" > "$work/pager.out" ) &
    waiting+=($!)
    # What the engine keeps, every SAMPLE seconds while the clients run: the highest is reported.
    ( while [ "$(date +%s)" -lt "$end" ]; do
        echo "$(date +%s) $(kept_mib "${db_of[$label]}")" >> "$work/kept.$label"
        sleep "$SAMPLE"
      done ) &
    sampler=$!
    wait "${waiting[@]}" || true
    wait "$sampler" || true
    sleep 5  # the last runs' registry rows are written in the background
    read -r mib tables < <(kept_mib "${db_of[$label]}")
    runs=$(cat "$work"/runs* | paste -sd+ | bc)
    fails=$(cat "$work"/fails* | paste -sd+ | bc)
    [ -s "$work/failed" ] && { echo "$label runs that failed, by reply:" >&2; sort "$work/failed" | uniq -c >&2; }
    paging=$(cat "$work/pager.out" 2>/dev/null || echo "no pages")
    echo "$label one run paged every $PAGE_EVERY s: $paging" >&2
    highest=$(awk 'NF == 3 && $2 > m {m = $2} END {printf "%.1f", m}' "$work/kept.$label")
    echo "$label kept MiB over time (seconds, MiB, tables):" >&2
    awk -v s="$(head -1 "$work/kept.$label" | cut -d' ' -f1)" '{printf "  %d %s %s\n", $1 - s, $2, $3}' \
      "$work/kept.$label" >&2
    rm -f "$work"/runs* "$work"/fails* "$work"/reply* "$work/failed" "$work/kept.$label" "$work"/pager* "$work/page"
    down
    note "$label" "kept runs after $PERIOD s (budget $KEPT_MB MiB)" \
      "$(printf '%s MiB in %s tables after %s runs (%s failed), at most %s MiB; one run paged every %s s: %s' \
        "$mib" "$tables" "$runs" "$fails" "$highest" "$PAGE_EVERY" "$paging")"
  done
  rows+=("| kept runs after $PERIOD s ($CLIENTS clients of new runs, budget $KEPT_MB MiB; MiB at the end, highest every $SAMPLE s) | ${cell[before]:-} | ${cell[after]:-} | — | ≤ $KEPT_MB MiB |")
fi

if [[ " $MEASURES " == *" short "* ]]; then
  for label in $LABELS; do
    up "$label" "max_open_conns = 4"
    post other brand.list '{"limit":20}' /dev/null >/dev/null
    end=$(( $(date +%s) + SHORT_SECONDS ))
    waiting=()
    for (( c = 1; c <= LONG; c++ )); do
      ( while [ "$(date +%s)" -lt "$end" ]; do
          post "whole$c" "$REPORT" "$whole_body" /dev/null >/dev/null || true
        done ) &
      waiting+=($!)
    done
    sleep 5  # the reports take their connections
    : > "$work/short"
    while [ "$(date +%s)" -lt "$end" ]; do
      started=$(date +%s%3N)
      took=$(post other brand.list '{"limit":20}' "$work/brand" || true)
      echo "$took $started" >> "$work/short"
      grep -q '"errcode":0' "$work/brand" || echo "brand.list failed: $(head -c 120 "$work/brand")" >&2
      sleep 1
    done
    wait "${waiting[@]}" || true
    longest=$(awk '{if ($1 > m) m = $1} END {printf "%.0f", m * 1000}' "$work/short")
    n=$(wc -l < "$work/short")
    echo "$label brand.list seconds, sorted: $(cut -d' ' -f1 "$work/short" | sort -n | tr '\n' ' ')" >&2
    # When the slowest began (ms since the epoch), to find them in the server's logs (SERVER_OUT).
    echo "$label slowest brand.list (seconds, bytes, began): $(sort -rn "$work/short" | head -3 | paste -sd, -)" >&2
    if [ -n "${SERVER_OUT:-}" ]; then cp "$work/short" "$SERVER_OUT/$label.short"; cp -r "$work/$label" "$SERVER_OUT/$label.folder"; fi
    down
    note "$label" "short request beside long reports (longest of $n brand.list, ms)" "$longest"
  done
  rows+=("| short request beside long reports (U2's \`brand.list\` while $LONG whole reports of U1 run, max_open_conns 4; longest, ms) | ${cell[before]:-} | ${cell[after]:-} | $(ratio "${cell[after]:-}" "${cell[before]:-}") | ≤ 2,000 ms |")
fi

echo "a busy day shared, $SIZE, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| measure | before | after | ratio | goal |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
