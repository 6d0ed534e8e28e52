#!/usr/bin/env bash
# The figures of a busy day on one server, each for a build before and the build after, in
# one command, printed as the rows of bench/README.md's table "A busy day"
# (measure | before | after | ratio | goal):
#   lists after RUNS kept runs   bench/list_runs_scale.sh (goods.list's first page, kept / fresh)
#   whole report peak            bench/whole_report_peak.sh, when this tree has it
#   reload gap                   bench/sighup_replies.sh (RELOADS reloads under 16 clients on
#                                brand.list and goods.list: the longest gap of either route)
#   grid page warm / new         bench/report_scale.sh (sale_outbound at GRID_SIZE, a further page
#                                on a connection that has served the report and on a new one)
#   whole reports at once, kept runs, short request beside long reports
#                                bench/busy_share.sh (its three rows; PERIOD, KEPT_MB pass on)
# Each script runs on its own engine, one after the other; their whole output goes to
# $OUT/<script>.txt (OUT default: a new folder under /tmp), the rows to standard output at the end.
#   VANTOQSRV_BEFORE  the build before (required)
#   GRID_BEFORE       the build the grid rows compare with (default VANTOQSRV_BEFORE; the issue's is
#                     ac77ac2, the build before runs kept by bill)
#   VANTOQSRV_BIN     the build after (default build/src/vantoqsrv; list_runs_scale.sh always takes
#                     this tree's)
#   MEASURES          which to run (default "lists peak reload grid share")
#   RUNS (60000), RELOADS (20), EVERY (12), GRID_SIZE (50k), PAGEDUMP (default $OUT/pages: the grid's
#   pages of both builds compared byte for byte)
#   SERVER_CPUS, CLIENT_CPUS, ENGINE_CPUS, BEFORE_CPUS: pins, handed to the scripts that take them
#   (defaults 4,5 / 6,7 / 2,3 / 8,9)
# Needs what the scripts need (curl, bc, isql, python3, redis-server); builds nothing.
# Usage: VANTOQSRV_BEFORE=/work/before/vantoqsrv-main-cc966174 \
#   GRID_BEFORE=/work/before/ac77ac2/build/src/vantoqsrv bash bench/busy_day.sh
set -euo pipefail
cd "$(dirname "$0")/.."
: "${VANTOQSRV_BEFORE:?the build before: VANTOQSRV_BEFORE=<vantoqsrv>}"
before=$(realpath "$VANTOQSRV_BEFORE")
grid_before=$(realpath "${GRID_BEFORE:-$VANTOQSRV_BEFORE}")
# Given only when set: report_scale.sh makes another database for a binary that is not this tree's.
bin_env=()
[ -n "${VANTOQSRV_BIN:-}" ] && bin_env=(VANTOQSRV_BIN="$(realpath "$VANTOQSRV_BIN")")
MEASURES=${MEASURES:-lists peak reload grid share}
RUNS=${RUNS:-60000}
RELOADS=${RELOADS:-20}
EVERY=${EVERY:-12}
GRID_SIZE=${GRID_SIZE:-50k}
OUT=${OUT:-$(mktemp -d /tmp/busy_day.XXXXXX)}
PAGEDUMP=${PAGEDUMP:-$OUT/pages}
SERVER_CPUS=${SERVER_CPUS-4,5}
CLIENT_CPUS=${CLIENT_CPUS-6,7}
ENGINE_CPUS=${ENGINE_CPUS-2,3}
BEFORE_CPUS=${BEFORE_CPUS-8,9}
mkdir -p "$OUT"
rows=()

load() { cut -d' ' -f1-3 /proc/loadavg; }
ratio() {  # ratio <after> <before>: after / before, two decimals and a times sign, or a dash
  if [[ $1 =~ ^[0-9.]+$ && $2 =~ ^[0-9.]+$ ]] && [ "$(echo "$2 > 0" | bc -l)" = 1 ]; then
    printf '%.2f×' "$(echo "$1 / $2" | bc -l)"
  else
    echo —
  fi
}
ms() { [[ ${1:-} =~ ^[0-9.]+$ ]] && printf "%'.1f ms" "$1" || echo "${1:--}"; }
run() {  # run <name> <command...>: the command's output into $OUT/<name>.txt, and on standard error
  local name=$1
  shift
  echo "== $name, load $(load)" >&2
  "$@" 2>&1 | tee "$OUT/$name.txt" >&2 || echo "$name failed (see $OUT/$name.txt)" >&2
}

if [[ " $MEASURES " == *" lists "* ]]; then
  run lists env RUNS="$RUNS" VANTOQSRV_BEFORE="$before" "${bin_env[@]}" SERVER_CPUS="$SERVER_CPUS" \
    ENGINE_CPUS="$ENGINE_CPUS" bash bench/list_runs_scale.sh
  # | server | fresh database | failed | after the runs | failed | kxrpt tables | after / fresh |
  cell() {  # cell <label>: "kept ms / fresh ms" and the ratio of that build
    awk -F'|' -v l="$1" '$2 ~ "^ *" l " *$" {gsub(/ ms/, ""); gsub(/ /, ""); print $5, $3, $8}' "$OUT/lists.txt"
  }
  read -r bk bf br < <(cell before || true) || true
  read -r ak af ar < <(cell after || true) || true
  rows+=("| lists after $(printf "%'d" "$RUNS") runs (after / fresh database) | $(ms "${bk:-}") / $(ms "${bf:-}") (${br:-—}×) |\
 $(ms "${ak:-}") / $(ms "${af:-}") | ${ar:-—}× | ≤ 1.5× |")
fi

if [[ " $MEASURES " == *" peak "* ]]; then
  if [ -f bench/whole_report_peak.sh ]; then
    run peak env VANTOQSRV_BEFORE="$before" "${bin_env[@]}" SERVER_CPUS="$SERVER_CPUS" \
      ENGINE_CPUS="$ENGINE_CPUS" bash bench/whole_report_peak.sh
    # the script's own row of the table, when it prints one; else its output stands above
    row=$(grep -m1 '^| whole report peak' "$OUT/peak.txt" || true)
    rows+=("${row:-| whole report peak (peak / reply bytes) | see $OUT/peak.txt | | — | ≤ 1.5× |}")
  else
    rows+=("| whole report peak (peak / reply bytes) | no bench/whole_report_peak.sh in this tree | | — | ≤ 1.5× |")
  fi
fi

if [[ " $MEASURES " == *" reload "* ]]; then
  run reload env VANTOQSRV_BEFORE="$before" "${bin_env[@]}" RELOADS="$RELOADS" EVERY="$EVERY" \
    PATHS="/vantoq/brand.list /vantoq/goods.list" SERVER_CPUS="$SERVER_CPUS" CLIENT_CPUS="$CLIENT_CPUS" \
    ENGINE_CPUS="$ENGINE_CPUS" bash bench/sighup_replies.sh
  gap() {  # gap <label>: the longest gap of that build over both routes, ms
    awk -v l="$1" '$0 ~ "^" l ", POST " {on = 1; next} /^(before|after), POST / {on = 0}
      on && /^longest gap over/ {v = $NF + 0; if ($(NF) == "ms") v = $(NF - 1) + 0; if (v > m) m = v}
      END {if (m != "") print m}' "$OUT/reload.txt"
  }
  bg=$(gap before || true)
  ag=$(gap after || true)
  rows+=("| reload gap (ms) | ${bg:-—} | ${ag:-—} | $(ratio "${ag:-}" "${bg:-}") | ≤ 500 ms |")
fi

if [[ " $MEASURES " == *" grid "* ]]; then
  run grid env VANTOQSRV_BEFORE="$grid_before" "${bin_env[@]}" SIZES="$GRID_SIZE" REPORTS=sale_outbound \
    LIFETIME=7200 WARM=2 NEW=3 PAGES=10 PAGEDUMP="$PAGEDUMP" SERVER_CPUS="$SERVER_CPUS" ENGINE_CPUS="$ENGINE_CPUS" \
    BEFORE_CPUS="$BEFORE_CPUS" bash bench/report_scale.sh
  # | report | size | today | new | ratio | CPU today | CPU new | page warm b / a ms | page new connection b / a ms |
  read -r wb wa nb na < <(awk -F'|' -v s="$GRID_SIZE" '$2 ~ /^ *sale_outbound *$/ && $3 ~ "^ *" s " *$" {
      gsub(/ ms/, "", $9); gsub(/ ms/, "", $10); split($9, w, "/"); split($10, n, "/")
      print w[1] + 0, w[2] + 0, n[1] + 0, n[2] + 0}' "$OUT/grid.txt" || true) || true
  same=$(grep -c '| yes |' "$OUT/grid.txt" || true)
  rows+=("| grid page warm (after / the build before this design) | $(ms "${wb:-}") | $(ms "${wa:-}") |\
 $(ratio "${wa:-}" "${wb:-}") | ≤ 1.2× |")
  rows+=("| grid page new connection (after / the build before this design) | $(ms "${nb:-}") | $(ms "${na:-}") |\
 $(ratio "${na:-}" "${nb:-}") | ≤ 1.2× |")
  echo "grid pages byte-equal: $same of $(grep -c '_sale_outbound | ' "$OUT/grid.txt" || true) page files" >&2
fi

if [[ " $MEASURES " == *" share "* ]]; then
  run share env VANTOQSRV_BEFORE="$before" "${bin_env[@]}" ${PERIOD:+PERIOD="$PERIOD"} ${KEPT_MB:+KEPT_MB="$KEPT_MB"} \
    SERVER_CPUS="$SERVER_CPUS" ENGINE_CPUS="$ENGINE_CPUS" bash bench/busy_share.sh
  while IFS= read -r row; do rows+=("$row"); done < <(grep -E '^\| (whole reports at once|kept runs|short request)' "$OUT/share.txt" || true)
fi

echo "a busy day, load $(load); every script's output in $OUT"
echo "| measure | before | after | ratio | goal |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
