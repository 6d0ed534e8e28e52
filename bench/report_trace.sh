#!/usr/bin/env bash
# The statements of one new query of a line report, traced on the T-SQL engine: the data set of SIZE
# (default 5k) in a database made by this tree's installer (and, with VANTOQSRV_BEFORE, one more made
# by that binary's), the make procedure called CALLS times (default 2) on one new connection for the
# session user U1 (bench/tsql_lib.sh), and each statement of the last call that took TRACE_MS (default
# 100) or more with its analysed plan (the engine's auto_explain, without per-node timing; TRACE_MS=off
# traces nothing, and each call's time is still printed). Writes
# <OUT>/<label>_<procedure>.log (default OUT=trace) and prints, per statement, its time and its
# first line.
#   PROCEDURES: the make procedures (default p_rpt_sale_outbound_make p_rpt_purchase_inbound_make)
#   RIGHTS=own: U1 holds a right row per customer, warehouse and supplier in place of 全部
#   ANALYZE=1: the engine analyses every table after the load
#   KIND_BILLS: bills of each further kind in place of the size's (bench/tsql_lib.sh)
# Needs isql (unixODBC); builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
export SIZE=${SIZE:-5k}
CALLS=${CALLS:-2}
TRACE_MS=${TRACE_MS:-100}
OUT=$(realpath -m "${OUT:-trace}")
PROCEDURES=${PROCEDURES:-p_rpt_sale_outbound_make p_rpt_purchase_inbound_make}
source bench/wrk_lib.sh
source bench/tsql_lib.sh
mkdir -p "$OUT"
pg_port=$(sed -n 4p "$TSQL_DIR/data/postmaster.pid")
eng=$(cat "$TSQL_DIR/engine_path")
psql() { LD_LIBRARY_PATH=$eng/lib "$eng/bin/psql" -h "$TSQL_DIR" -p "$pg_port" -d babelfish_db -U babelfish_user -qAt "$@"; }

rights=$work/rights.sql
if [ "${RIGHTS:-all}" = own ]; then cust="select 'U1', Customer_ID from dbo.Customer"; ware="select 'U1', Warehouse_No from dbo.Warehouse"
  supp="select 'U1', Supply_No from dbo.Supply"
else cust="values ('U1', N'全部')"; ware=$cust; supp=$cust; fi
cat > "$rights" <<SQL
delete from dbo.RightCust where UserNo = 'U1'
delete from dbo.RightWare where UserNo = 'U1'
delete from dbo.RightSupply where UserNo = 'U1'
insert into dbo.RightCust (UserNo, Customer_ID) $cust
insert into dbo.RightWare (UserNo, Warehouse_No) ${ware/Customer_ID/Warehouse_No}
insert into dbo.RightSupply (UserNo, Supply_No) ${supp/Customer_ID/Supply_No}
SQL
dbs=(after:benchdb)
if [ -n "${VANTOQSRV_BEFORE:-}" ]; then
  make_bench_db beforedb "$(realpath "$VANTOQSRV_BEFORE")"
  dbs=(before:beforedb after:benchdb)
fi
for d in "${dbs[@]}"; do sql_on "${d#*:}" "$rights"; done
[ -n "${ANALYZE:-}" ] && psql -c analyze
[ "$TRACE_MS" = off ] || psql -c "load 'auto_explain'" -c "alter system set session_preload_libraries = 'auto_explain'" -c "alter system set auto_explain.log_min_duration = '${TRACE_MS}ms'" \
  -c "alter system set auto_explain.log_analyze = on" -c "alter system set auto_explain.log_timing = off" \
  -c "alter system set auto_explain.log_nested_statements = on" -c "select pg_reload_conf()" >/dev/null

for d in "${dbs[@]}"; do
  label=${d%%:*}
  for proc in $PROCEDURES; do
    calls=""
    for i in $(seq "$CALLS"); do
      calls+="declare @t datetime2; set @t = sysdatetime(); exec vantoq.$proc @userid = 'U1', @rpttag = 'trace$i';"
      calls+=" select 'call $i ms', datediff(millisecond, @t, sysdatetime())"$'\n'
    done
    start=$(wc -l < "$TSQL_DIR/server.log")
    t0=$(date +%s.%N)
    out=$(isql -k "$(odbc_of "${d#*:}")" -b -d, <<<"$calls")
    { grep -o 'call [0-9]* ms,[0-9]*' <<<"$out" || true; } | tr '\n' ' ' >&2
    echo "$label $proc: $CALLS calls in $(echo "$(date +%s.%N) - $t0" | bc -l | cut -c1-6) s" >&2
    tail -n +"$((start + 1))" "$TSQL_DIR/server.log" > "$OUT/${label}_$proc.log"
    { grep -o 'duration: [0-9.]* ms  plan:' "$OUT/${label}_$proc.log" || true; } | awk -v l="$label $proc" '{s += $2; n++} END {printf "%s: %d statements over the threshold, %.0f ms\n", l, n, s}'
  done
done
