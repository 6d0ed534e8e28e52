#!/usr/bin/env bash
# /vantoq/goods.list on the T-SQL engine at ERP scale, through the real server, one request at a
# time with the session of U1 (bench/tsql_lib.sh), as a client pages and searches:
#  1. RESETS new queries in a row (default 1000), each sending the tag of the one before (a new
#     search) or, every fourth, no tag (a client that lost it), over RESET_GOODS goods (default
#     500): mean time per request of the first and the last 100, and the runs left behind
#     (rpttable rows, kxrpt tables).
#  2. For each size of SIZES (default "5k 50k"): the time of a new query (median of 3) and of
#     PAGES further pages (default 40, offsets spread over the run; median and mean).
# With VANTOQSRV_BEFORE set, that binary is measured the same way, each on a database of its own
# made by its own installer, one after the other in the same run (RESETS_BEFORE new queries,
# default RESETS: the old cost grows with every run, so a long row of them takes long).
# Needs curl, bc, redis-server and isql (unixODBC); builds nothing.
# Usage: bash bench/goods_list_scale.sh     PORT (default 18392), SERVER_CPUS (default 4,5)
set -euo pipefail
cd "$(dirname "$0")/.."
RESETS=${RESETS:-1000}
RESETS_BEFORE=${RESETS_BEFORE:-$RESETS}
RESET_GOODS=${RESET_GOODS:-500}
SIZES=${SIZES:-5k 50k}
PAGES=${PAGES:-40}
PORT=${PORT:-18392}
SERVER_CPUS=${SERVER_CPUS-4,5}
for tool in curl bc isql; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
source bench/wrk_lib.sh
export SIZE=tiny
source bench/tsql_lib.sh
after=$build/src/vantoqsrv
before=${VANTOQSRV_BEFORE:+$(realpath "$VANTOQSRV_BEFORE")}

scalar() {  # scalar <database> <select>: the one value the select gives
  echo "$2" | isql -k "$(odbc_of "$1")" -b -d'|' | tr -d ' \r' | head -1
}
post() {  # post <body>: prints "<seconds> <rpttag>" of one goods.list request
  local out
  out=$(curl -s -w '\n%{time_total}' -X POST -H 'Content-Type: application/json' \
    -H 'Cookie: vantoqsession=benchsession' -d "$1" "http://127.0.0.1:$PORT/vantoq/goods.list")
  grep -q '"errcode":0' <<<"$out" || { echo "goods.list failed: ${out:0:300}" >&2; exit 1; }
  echo "$(tail -1 <<<"$out") $(grep -o '"rpttag":"[0-9a-f]*"' <<<"$out" | head -1 | cut -d'"' -f4)"
}
mean() { awk '{s += $1} END {printf "%.1f", 1000 * s / NR}'; }
median() { sort -n | awk '{a[NR] = $1} END {printf "%.1f", 1000 * a[int((NR + 1) / 2)]}'; }
load() {  # load <database> <size> [goods]: the data set of that size, reloaded in place
  "$build/tools/erpscale" --size "$2" ${3:+--goods "$3"} > "$work/scale.sql"
  sql_on "$1" "$work/scale.sql"
}
serve() {  # serve <label> <binary> <database>
  bench_db=$3 start_server "$1" "$2" "$PORT"
}

resets() {  # resets <label> <count>
  local tag="" i line
  : > "$work/resets-$1"
  for i in $(seq "$2"); do
    if (( i % 4 == 0 )); then
      line=$(post '{"reset":true,"offset":0,"limit":20,"filter":{}}')
    else
      line=$(post '{"reset":true,"rpttag":"'"$tag"'","offset":0,"limit":20,"filter":{}}')
    fi
    tag=${line#* }
    echo "${line% *}" >> "$work/resets-$1"
  done
  sleep 2  # the background clearing of the last request
  local first last
  first=$(head -100 "$work/resets-$1" | mean)
  last=$(tail -100 "$work/resets-$1" | mean)
  printf '| %s | %s | %s ms | %s ms | %.2f | %s | %s |\n' "$1" "$2" "$first" "$last" \
    "$(echo "$last / $first" | bc -l)" "$(scalar "$db" "select count(*) from vantoq.rpttable")" \
    "$(scalar "$db" "select count(*) from sys.tables where schema_id = schema_id('kxrpt')")"
}

pages() {  # pages <label> <size>
  local i line tag rows news=()
  : > "$work/pages-$1-$2"
  for i in 1 2 3; do
    line=$(post '{"reset":true,"offset":0,"limit":20,"filter":{}}')
    news+=("${line% *}")
  done
  tag=${line#* }
  rows=$(scalar "$db" "select count(*) from kxrpt.r$tag")
  for i in $(seq "$PAGES"); do
    line=$(post '{"rpttag":"'"$tag"'","offset":'$(( (i * 7919) % (rows - 20) + 1 ))',"limit":20}')
    echo "${line% *}" >> "$work/pages-$1-$2"
  done
  printf '| %s | %s | %s | %s ms | %s ms | %s ms |\n' "$1" "$2" "$rows" \
    "$(printf '%s\n' "${news[@]}" | median)" "$(median < "$work/pages-$1-$2")" "$(mean < "$work/pages-$1-$2")"
}

labels=(after)
[ -n "$before" ] && labels=(before after)
for label in "${labels[@]}"; do
  use_build "$label"
  echo "$label: $bin on $db"
  load "$db" 5k "$RESET_GOODS"
  serve "$label" "$bin" "$db"
  printf "| server | new queries | first 100 | last 100 | last/first | rpttable rows left | kxrpt tables left |\n|---|---|---|---|---|---|---|\n" > "$work/table1-$label"
  n=$RESETS
  [ "$label" = before ] && n=$RESETS_BEFORE
  resets "$label" "$n" >> "$work/table1-$label"
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
  printf "| server | size | rows listed | new query | further page (median) | further page (mean) |\n|---|---|---|---|---|---|\n" > "$work/table2-$label"
  for size in $SIZES; do
    load "$db" "$size"
    serve "$label" "$bin" "$db"
    pages "$label" "$size" >> "$work/table2-$label"
    kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
  done
done
echo "goods.list, load $(cut -d' ' -f1-3 /proc/loadavg)"
for label in "${labels[@]}"; do cat "$work/table1-$label"; done | awk 'NR <= 2 || !/^\|( server|---)/'
for label in "${labels[@]}"; do cat "$work/table2-$label"; done | awk 'NR <= 2 || !/^\|( server|---)/'
