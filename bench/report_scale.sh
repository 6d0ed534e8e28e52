#!/usr/bin/env bash
# One report of each family on the T-SQL engine at ERP scale, through the real server, one request
# at a time with the session of U1 (bench/tsql_lib.sh; here also an administrator with every
# customer, warehouse and supplier, so that the rows are the data set's own):
# for each size of SIZES (default "5k 50k": 5,000 goods and 50,000 outbound lines, 50,000 goods
# and 500,000 lines, with the shop and retail bills of tools/erpscale) and each report of REPORTS,
# the time of a new query (median of NEW, default 3), the engine's CPU per new query (user and
# system time of its server and every process it has or had, per query) and the time of a further
# page (median of PAGES, default 10, at offsets spread over the run; a card has none).
# With VANTOQSRV_BEFORE set, that binary is measured beside it, on a database of its own made by
# its own installer, with the same data: both servers are up at once (before on PORT + 1 and
# BEFORE_CPUS, default 8,9), and their new queries alternate, one of each in turn. After the new
# queries, each server's further pages are timed on the last run it made, then one further page of
# that run on a connection the pool has just opened (the server started again with a connection
# lifetime of RENEW_LIFETIME seconds, default 6, one page, then the timed one once every connection
# has been renewed; FRESH=<n> such pages, each after its wait, give their median).
# REPORTS: names of the list below (default all), e.g. REPORTS="sale_outbound purchase_track".
# RENEWED=1: each new query but the first waits until every connection the server had open after
# the one before has been renewed (give LIFETIME, e.g. 20), so that it is the first call of the
# report on a connection the pool put in place of one that ran it; the median is then over those
# (every new query's time is written to standard error). WARM=<n>: n new queries of each server
# before the timed ones, not counted; with LIFETIME above the run's length the timed queries then
# run on connections that have served the report.
# RIGHTS=own gives U1 a right row for every customer, warehouse and supplier in place of 全部 (the same
# rows listed, through the right terms of a user without 全部). PAGEDUMP=<folder> writes the SHA-256 of
# every page of one more new query of each server, after the timed pages, as the server replies it
# (page 0 is that query's own reply, with PAGE_ROWS rows, default 5000; the further pages read its
# run at once; the run's tag blanked; one line a page: hash and offset; <label>_<size>_<report>.txt):
# what a client reads can be compared byte for byte; with a before build the run ends with a table
# of the files that are the same.
# DUMP=<folder> writes those pages' replies themselves, one a line. OWN_TOO=1 also writes, after
# each report, the pages of one more new query per server for U1 with the rights of RIGHTS=own
# (files <label>_<size>_<report>_own.txt). DUMP_REPORTS: reports of the list below only compared
# so (one new query per server and rights), such as "sale_outbound_sorted purchase_inbound_sorted".
# ANALYZE=1 has the engine analyse every table (its PostgreSQL side, as its autovacuum would in time)
# after each load and before the timing, so that the plans see the loaded rows and rights.
# Needs curl, bc, redis-server and isql (unixODBC); builds nothing.
# VANTOQSRV_BIN: the binary measured as "after" (default build/src/vantoqsrv), on a database made by its own installer.
# Usage: bash bench/report_scale.sh     PORT (default 18492), SERVER_CPUS (default 4,5),
#   ENGINE_CPUS (default 6,7), CURL_TIMEOUT (seconds a request may take, default 3600)
set -euo pipefail
cd "$(dirname "$0")/.."
SIZES=${SIZES:-5k 50k}
NEW=${NEW:-3}
PAGES=${PAGES:-10}
PORT=${PORT:-18492}
SERVER_CPUS=${SERVER_CPUS-4,5}
export ENGINE_CPUS=${ENGINE_CPUS-6,7}
CURL_TIMEOUT=${CURL_TIMEOUT:-3600}
for tool in curl bc isql; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done

# name, path, body of a new query (the family in the comment)
declare -A path body
names=()
report() { names+=("$1"); path[$1]=$2; body[$1]=$3; }
report sale_outbound rpt_sale_outbound.list '{"filter":{}}'                             # wholesale grid
report pf_sales_analyse rpt_pf_sales_analyse_by_customer.list '{"filter":{}}'           # wholesale analysis
report pf_sales_by_brand rpt_pf_sales_analyse_by_brand.list '{"filter":{}}'             # (by brand)
report purchase_track rpt_purchase_track.list '{"filter":{}}'                           # purchase
report purchase_inbound rpt_purchase_inbound.list '{"filter":{}}'                       # (its siblings)
report purchase_order rpt_purchase_order.list '{"filter":{}}'
# the same reports in an order a client chose (not in the default list: for DUMP and PAGEDUMP comparisons)
report sale_outbound_sorted rpt_sale_outbound.list \
  '{"filter":{},"orderby":[{"field":"goods_name","order":-1},{"field":"quantity","order":1}]}'
report purchase_inbound_sorted rpt_purchase_inbound.list \
  '{"filter":{},"orderby":[{"field":"supplier_name","order":1},{"field":"amount","order":-1}]}'
report purchase_return rpt_purchase_outbound_return.list '{"filter":{}}'
report purchase_order_sorted rpt_purchase_order.list \
  '{"filter":{},"orderby":[{"field":"goods_name","order":-1},{"field":"quantity","order":1}]}'
report purchase_return_sorted rpt_purchase_outbound_return.list \
  '{"filter":{},"orderby":[{"field":"supplier_name","order":1},{"field":"amount","order":-1}]}'
report purchase_track_sorted rpt_purchase_track.list \
  '{"filter":{},"orderby":[{"field":"goods_name","order":-1},{"field":"order_qty","order":1}]}'
report retailsales_bill rpt_retailsales_bill.list '{"filter":{}}'                       # retail
report shop_stock rpt_goods_stock.list '{"filter":{}}'                                  # shop and stock
report receivable_check receivable_check.list \
  '{"filter":{"customer_id":"ZT0000022","date_begin":"2024-01-01","date_end":"2025-12-31"}}'  # settlement statements
report class_sales_card goods_class_sales_data.card \
  '{"class_name":"brand","date_type":"custom","begin_date":"2024-01-01","end_date":"2025-12-31"}'  # goods insight cards
REPORTS=${REPORTS:-$(printf '%s\n' "${names[@]}" | grep -v _sorted | tr '\n' ' ')}
RIGHTS=${RIGHTS:-all}

source bench/wrk_lib.sh
export SIZE=tiny
source bench/tsql_lib.sh
after=$(realpath "${VANTOQSRV_BIN:-$build/src/vantoqsrv}")
before=${VANTOQSRV_BEFORE:+$(realpath "$VANTOQSRV_BEFORE")}
engine_pid=$(head -1 "$TSQL_DIR/data/postmaster.pid")
cp bench/u1_all_rights.sql "$work/admin.sql"
# A right row of U1's own for every customer, warehouse and supplier (RIGHTS=own, OWN_TOO).
cat > "$work/own.sql" <<'SQL'
delete from dbo.RightCust where UserNo = 'U1'
delete from dbo.RightWare where UserNo = 'U1'
delete from dbo.RightSupply where UserNo = 'U1'
insert into dbo.RightCust (UserNo, Customer_ID) select 'U1', Customer_ID from dbo.Customer
insert into dbo.RightWare (UserNo, Warehouse_No) select 'U1', Warehouse_No from dbo.Warehouse
insert into dbo.RightSupply (UserNo, Supply_No) select 'U1', Supply_No from dbo.Supply
SQL
[ "$RIGHTS" = own ] && cat "$work/own.sql" >> "$work/admin.sql"

scalar() {  # scalar <database> <select>: the one value the select gives
  echo "$2" | isql -k "$(odbc_of "$1")" -b -d'|' | tr -d ' \r' | head -1
}
engine_cpu() {  # the engine's CPU seconds so far: its server, the processes it has and had
  local hz p total=0
  hz=$(getconf CLK_TCK)
  for p in "$engine_pid" $(pgrep -P "$engine_pid"); do
    # fields 14-17 (utime stime cutime cstime) after the command in parentheses
    total=$(( total + $(sed 's/.*) //' "/proc/$p/stat" 2>/dev/null | awk '{print $12 + $13 + $14 + $15}' || echo 0) ))
  done
  echo "scale=3; $total / $hz" | bc -l
}
post() {  # post <path> <body>: prints "<seconds> <rpttag> <rptcount>", or fails with the reply
  local out
  out=$(curl -s -m "$CURL_TIMEOUT" -w '\n%{time_total}' -X POST -H 'Content-Type: application/json' \
    -H 'Cookie: vantoqsession=benchsession' -d "$2" "http://127.0.0.1:$PORT/vantoq/$1") || true
  grep -q '"errcode":0' <<<"$out" || { echo "$1 failed: ${out:0:300}" >&2; return 1; }
  echo "$(tail -1 <<<"$out") $(grep -o '"rpttag":"[0-9a-f]*"' <<<"$out" | head -1 | cut -d'"' -f4)" \
    "$(grep -o '"rptcount":[0-9]*' <<<"$out" | head -1 | cut -d: -f2)"
}
with() {  # with <body> <json members>: the body with more members
  echo "${1%\}},$2}"
}
sessions() {  # the engine sessions open now, but the one asking
  echo "select session_id from sys.dm_exec_sessions where session_id <> @@spid" |
    isql -k "$(odbc_of "$db")" -b -d'|' | tr -d ' \r' | grep -v '^$' || true
}
renewed() {  # renewed <sessions>: waits until none of them is open any more
  local open
  for _ in $(seq $(( 10 * (LIFETIME + 30) ))); do
    open=$(comm -12 <(sort <<<"$1") <(sessions | sort) | grep -c . || true)
    [ "$open" -eq 0 ] && return 0
    sleep 0.1
  done
  echo "connections not renewed within $(( LIFETIME + 30 )) s" >&2
}
median() { sort -n | awk '{a[NR] = $1} END {printf "%.1f", 1000 * a[int((NR + 1) / 2)]}'; }
load() {  # load <database> <size>: the data set of that size, reloaded in place, and U1's rights
  "$build/tools/erpscale" --size "$2" > "$work/scale.sql"
  sql_on "$1" "$work/scale.sql"
  sql_on "$1" "$work/admin.sql"
  [ -n "${ANALYZE:-}" ] && analyze_engine
  return 0
}
analyze_engine() {  # the engine's analyse of every table, through its PostgreSQL port (T-SQL has no update statistics on it)
  local pg_port eng
  pg_port=$(sed -n 4p "$TSQL_DIR/data/postmaster.pid")
  eng=$(cat "$TSQL_DIR/engine_path")
  LD_LIBRARY_PATH=$eng/lib "$eng/bin/psql" -h "$TSQL_DIR" -p "$pg_port" -d babelfish_db -U babelfish_user -q -c analyze
  LD_LIBRARY_PATH=$eng/lib "$eng/bin/psql" -h "$TSQL_DIR" -p "$pg_port" -d babelfish_db -U babelfish_user -Atc \
    "select 'analysed: ' || string_agg(schemaname || '.' || relname || ' ' || n_live_tup, ', ') from pg_stat_user_tables
       where relname in ('rightcust', 'rightware', 'rightsupply', 'rightbrand') and last_analyze is not null" >&2
}

# The servers of the run: after (this tree's, or VANTOQSRV_BIN) and, with VANTOQSRV_BEFORE, before,
# each on its database and CPUs of its own (before on PORT + 1 and BEFORE_CPUS, default 8,9), both
# up at once so that their new queries alternate.
labels=(after)
[ -n "$before" ] && labels=(before after)
declare -A db_of bin_of port_of cpus_of pid_of
db_of[after]=benchdb; bin_of[after]=$after; port_of[after]=$PORT; cpus_of[after]=$SERVER_CPUS
if [ -n "${VANTOQSRV_BIN:-}" ]; then
  # benchdb holds the procedures of this tree's build; another binary gets a database made by its own installer
  db_of[after]=afterdb
  make_bench_db afterdb "$after"
fi
if [ -n "$before" ]; then
  db_of[before]=beforedb; bin_of[before]=$before; port_of[before]=$(( PORT + 1 )); cpus_of[before]=${BEFORE_CPUS-8,9}
  make_bench_db beforedb "$before"
fi
up() {  # up <label>: that label's server, on its CPUs
  server_on=()
  [ -n "${cpus_of[$1]}" ] && server_on=(taskset -c "${cpus_of[$1]}")
  bench_db=${db_of[$1]} start_server "$1" "${bin_of[$1]}" "${port_of[$1]}"
  pid_of[$1]=$server_pid
}
down() { kill "${pid_of[$1]}"; wait "${pid_of[$1]}" 2>/dev/null || true; }

# dump_pages <label> <size> <report> <suffix>: with PAGEDUMP or DUMP, every page of one new run
# of that report as the server replies it (pages of PAGE_ROWS rows, default 5000; the run's tag
# blanked) into <label>_<size>_<report><suffix>.txt. Page 0 is the reply of the new query itself:
# a request with a tag and offset 0 starts another run, so the further pages read the run that
# reply made, right after it, never a run whose pages may have expired. Reading the last page
# ends the run.
dump_pages() {
  local label=$1 size=$2 name=$3 file p dir tag="" rows=1 limit=${PAGE_ROWS:-5000} request
  [ -n "${PAGEDUMP:-}${DUMP:-}" ] || return 0
  file=${label}_${size}_$name$4.txt
  for dir in ${PAGEDUMP:-} ${DUMP:-}; do mkdir -p "$dir"; : > "$dir/$file"; done
  for (( p = 0; p < rows; p += limit )); do
    if [ "$p" -eq 0 ]; then
      request=$(with "${body[$name]}" '"reset":true,"offset":0,"limit":'"$limit")
    else
      request=$(with "${body[$name]}" '"rpttag":"'"$tag"'","offset":'$p',"limit":'"$limit")
    fi
    curl -s -m "$CURL_TIMEOUT" -X POST -H 'Content-Type: application/json' -H 'Cookie: vantoqsession=benchsession' \
      -d "$request" "http://127.0.0.1:${port_of[$label]}/vantoq/${path[$name]}" > "$work/page_$label"
    if [ "$p" -eq 0 ]; then
      tag=$(grep -o '"rpttag":"[0-9a-f]*"' "$work/page_$label" | head -1 | cut -d'"' -f4)
      rows=$(grep -o '"rptcount":[0-9]*' "$work/page_$label" | head -1 | cut -d: -f2)
      [ -n "$tag" ] && [ -n "$rows" ] || { echo "$label $name: no run to dump: $(head -c 300 "$work/page_$label")" >&2; rows=0; }
    fi
    sed -i 's/"rpttag":"[0-9a-f]*"/"rpttag":""/g' "$work/page_$label"
    [ -n "${DUMP:-}" ] && { cat "$work/page_$label"; echo; } >> "$DUMP/$file"
    [ -n "${PAGEDUMP:-}" ] && sha256sum < "$work/page_$label" | sed "s/ .*/ $p/" >> "$PAGEDUMP/$file"
  done
  return 0
}

# dump_own <size> <report>: with OWN_TOO=1 (and PAGEDUMP or DUMP), U1 holds a right row of his own
# for every customer, warehouse and supplier in place of 全部 (as RIGHTS=own) on every database; each
# label's pages are written as dump_pages does (suffix _own), the labels at once; then U1 has the
# run's rights again.
dump_own() {
  local size=$1 name=$2 label
  [ "${OWN_TOO:-0}" = 1 ] && [ -n "${PAGEDUMP:-}${DUMP:-}" ] || return 0
  for label in "${labels[@]}"; do sql_on "${db_of[$label]}" "$work/own.sql"; done
  local waits=()
  for label in "${labels[@]}"; do
    (
      dump_pages "$label" "$size" "$name" _own
    ) &
    waits+=($!)
  done
  wait "${waits[@]}"  # not the servers, which are children of this shell too
  for label in "${labels[@]}"; do sql_on "${db_of[$label]}" "$work/admin.sql"; done
}

# measure <size> <report>: for each label one row "<label>|<size>|<report>|<rows>|<new query
# median>|<engine CPU per new query>|<further page median>|<page on a new pool>": NEW new queries
# per label, alternating between the labels, then the pages of each label's last run.
measure() {
  local size=$1 name=$2 i label line p cpu0 cpu1 rows
  declare -A news tag count cpu
  for label in "${labels[@]}"; do news[$label]=""; cpu[$label]=0; done
  # WARM new queries of each label first, not counted: the servers keep connections that have
  # served the report (give LIFETIME above the run's length), so the timed ones measure its work.
  for i in $(seq "${WARM:-0}"); do
    for label in "${labels[@]}"; do
      PORT=${port_of[$label]}
      line=$(post "${path[$name]}" "$(with "${body[$name]}" '"reset":true,"offset":0,"limit":20')") || continue
      echo "$label $size $name warm-up $i: ${line%% *} s" >&2
    done
  done
  for i in $(seq "$NEW"); do
    for label in "${labels[@]}"; do
      PORT=${port_of[$label]}
      [ "${RENEWED:-0}" = 1 ] && [ "$i" -gt 1 ] && db=${db_of[$label]} renewed "$(db=${db_of[$label]} sessions)"
      cpu0=$(engine_cpu)
      line=$(post "${path[$name]}" "$(with "${body[$name]}" '"reset":true,"offset":0,"limit":20')") ||
        { echo "$label|$size|$name|failed|||"; continue; }
      cpu1=$(engine_cpu)
      echo "$label $size $name new query $i: ${line%% *} s" >&2
      [ "${RENEWED:-0}" = 1 ] && [ "$i" -eq 1 ] && [ "$NEW" -gt 1 ] && continue
      news[$label]+="${line%% *} "
      cpu[$label]=$(echo "${cpu[$label]} + $cpu1 - $cpu0" | bc -l)
      read -r _ tag[$label] count[$label] <<<"$line"
    done
  done
  for label in "${labels[@]}"; do
    PORT=${port_of[$label]}
    rows=${count[$label]:-}
    : > "$work/pages"
    local fresh=-
    if [ -n "${tag[$label]:-}" ]; then
      for i in $(seq "$PAGES"); do
        p=$(( ${rows:-0} > 40 ? (i * 7919) % (${rows:-0} - 20) + 1 : 20 * i ))
        line=$(post "${path[$name]}" "$(with "${body[$name]}" '"rpttag":"'"${tag[$label]}"'","offset":'$p',"limit":20')") || break
        echo "${line%% *}" >> "$work/pages"
      done
      # A further page on a connection the pool has just opened: the server started again with a
      # connection lifetime of RENEW_LIFETIME seconds (default 6), one page to fill the server's own
      # caches, then, once every connection it had then has been renewed (twice the lifetime, so
      # that each connection has served no request), the timed page; FRESH such pages (default 1),
      # each after the wait, give their median.
      down "$label"; LIFETIME=${RENEW_LIFETIME:-6} up "$label"
      p=$(( ${rows:-0} > 40 ? ${rows:-0} / 2 : 0 ))
      post "${path[$name]}" "$(with "${body[$name]}" '"rpttag":"'"${tag[$label]}"'","offset":'$p',"limit":20')" >/dev/null || true
      : > "$work/fresh"
      for i in $(seq "${FRESH:-1}"); do
        sleep $(( 2 * ${RENEW_LIFETIME:-6} ))
        line=$(post "${path[$name]}" "$(with "${body[$name]}" '"rpttag":"'"${tag[$label]}"'","offset":'$(( p + i ))',"limit":20')") &&
          echo "${line%% *}" >> "$work/fresh"
      done
      [ -s "$work/fresh" ] && fresh=$(median < "$work/fresh")
      down "$label"; up "$label"
      # a run of its own, after the timed pages: reading the last page ends a run
      dump_pages "$label" "$size" "$name" ""
    fi
    printf '%s|%s|%s|%s|%s|%.1f|%s|%s\n' "$label" "$size" "$name" "$rows" \
      "$(tr ' ' '\n' <<<"${news[$label]}" | grep . | median)" "$(echo "1000 * ${cpu[$label]} / $NEW" | bc -l)" \
      "$( [ -s "$work/pages" ] && median < "$work/pages" || echo -)" "$fresh"
  done
}

: > "$work/results"
for size in $SIZES; do
  for label in "${labels[@]}"; do
    load "${db_of[$label]}" "$size"
    up "$label"
  done
  for name in $REPORTS; do
    # not in a pipeline: measure starts the servers again, and their pids must stay in this shell
    measure "$size" "$name" > "$work/rows"
    cat "$work/rows" >> "$work/results"
    cat "$work/rows" >&2
    dump_own "$size" "$name"
  done
  # DUMP_REPORTS (such as the _sorted ones) are only compared: one new query per label, for each rights.
  for name in ${DUMP_REPORTS:-}; do
    for label in "${labels[@]}"; do dump_pages "$label" "$size" "$name" ""; done
    dump_own "$size" "$name"
  done
  for label in "${labels[@]}"; do down "$label"; done
done
echo "reports at ERP scale, load $(cut -d' ' -f1-3 /proc/loadavg)"
# Every page of the two builds compared, per size, report and rights.
if [ -n "$before" ] && [ -n "${PAGEDUMP:-}" ]; then
  echo "| pages compared | pages | same |"
  echo "|---|---|---|"
  for f in "$PAGEDUMP"/after_*.txt; do
    [ -e "$f" ] || continue
    same=no; cmp -s "$f" "$PAGEDUMP/before_${f##*/after_}" && same=yes
    echo "| $(basename "${f##*/after_}" .txt) | $(wc -l < "$f") | $same |"
  done
fi
if [ -n "$before" ]; then
  echo "| report | size | today | new | ratio | CPU today | CPU new | page warm | page new connection |"
  echo "|---|---|---|---|---|---|---|---|---|"
  awk -F'|' '$1 == "before" {b[$2 "|" $3] = $0} $1 == "after" {
      split(b[$2 "|" $3], o, "|")
      printf "| %s | %s | %s ms | %s ms | %.2f | %s ms | %s ms | %s / %s ms | %s / %s ms |\n", $3, $2, o[5], $5,
        (o[5] > 0 ? $5 / o[5] : 0), o[6], $6, o[7], $7, o[8], $8}' "$work/results"
else
  echo "| report | size | rows | first page | engine CPU per new query | further page | page new connection |"
  echo "|---|---|---|---|---|---|---|"
  awk -F'|' '{printf "| %s | %s | %s | %s ms | %s ms | %s ms | %s ms |\n", $3, $2, $4, $5, $6, $7, $8}' "$work/results"
fi
