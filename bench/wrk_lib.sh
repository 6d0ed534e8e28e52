# Shared by the wrk_*.sh load tests (sourced): peers measured in rounds, interleaved, and
# the median of the rounds reported per peer.
#   SERVER_CPUS  CPUs the servers run on (taskset list; empty: anywhere)
#   WRK_CPUS     CPUs wrk runs on (empty: anywhere)
#   WRK_ARGS     wrk's threads and connections (default -t2 -c64)
#   ROUNDS       rounds (default 3)

WRK_ARGS=${WRK_ARGS:--t2 -c64}
ROUNDS=${ROUNDS:-3}

# "${server_on[@]}" <command> & starts a server on SERVER_CPUS with $! its own pid
# (taskset executes the command in its place).
server_on=()
[ -n "${SERVER_CPUS:-}" ] && server_on=(taskset -c "$SERVER_CPUS")
# The servers started ($pids) are stopped and the scratch folder $work removed on exit:
# trap stop_servers EXIT.
pids=()
stop_servers() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -n "${work:-}" ] && rm -rf "$work"
}
on_cpus() {  # on_cpus <list> <command…>, in the foreground
  local cpus=$1
  shift
  if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi
}

# Builds the Go peer (standard library only, nothing fetched) into $1.
build_go_peer() {
  command -v go >/dev/null || { echo "needs go (scripts/install-bench-deps.sh, or apt-get install golang-go)"; return 1; }
  (cd bench/go && GOPROXY=off GOFLAGS=-mod=mod GOCACHE="${GOCACHE:-$work/gocache}" go build -o "$1" .)
}

needs() {  # needs <tool>...: ends the script, saying so, when one is not installed
  local tool
  for tool; do command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }; done
}
wait_port() {  # wait_port <port>
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nothing listens on port $1" >&2
  return 1
}

declare -a peer_labels=() peer_urls=() peer_scripts=()
add_peer() {  # add_peer <label> <url> [lua script]
  peer_labels+=("$1")
  peer_urls+=("$2")
  peer_scripts+=("${3:-}")
}

# One wrk run: prints "req/s p50 p99" (latencies in ms).
wrk_once() {  # wrk_once <seconds> <url> [lua script]
  local args=($WRK_ARGS -d"$1"s --latency)
  [ -n "${3:-}" ] && args+=(-s "$3")
  on_cpus "${WRK_CPUS:-}" wrk "${args[@]}" "$2" | awk '
    function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
    /Requests\/sec/ { r = $2 } / 50%/ { p50 = ms($2) } / 99%/ { p99 = ms($2) }
    END { printf "%.0f %.3f %.3f\n", r, p50, p99 }'
}

declare -A results=()
# Measures every peer once per round, in the order added, after a warm-up of each;
# before_measure/after_measure <index>, when defined, run around each measurement.
run_rounds() {  # run_rounds <seconds>
  local i r
  for i in "${!peer_labels[@]}"; do wrk_once 1 "${peer_urls[$i]}" "${peer_scripts[$i]}" >/dev/null; done
  for r in $(seq "$ROUNDS"); do
    for i in "${!peer_labels[@]}"; do
      if declare -F before_measure >/dev/null; then before_measure "$i"; fi
      results[$i]+="$(wrk_once "$1" "${peer_urls[$i]}" "${peer_scripts[$i]}")"$'\n'
      if declare -F after_measure >/dev/null; then after_measure "$i"; fi
    done
  done
}

median_of() {  # median_of <column> < lines
  awk -v c="$1" 'NF { print $c }' | sort -g | awk '{ v[++n] = $1 } END { print (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }'
}

# A table of the medians; the ratio is to the peer with index $1 (its req/s, its p99).
report() {  # report <reference index> <title>
  local ref_rps ref_p99 i rps p50 p99
  ref_rps=$(printf '%s' "${results[$1]}" | median_of 1)
  ref_p99=$(printf '%s' "${results[$1]}" | median_of 3)
  echo "| $2 | req/s | ratio | p50 ms | p99 ms | p99 ratio | rounds (req/s) |"
  echo "|---|---|---|---|---|---|---|"
  for i in "${!peer_labels[@]}"; do
    rps=$(printf '%s' "${results[$i]}" | median_of 1)
    p50=$(printf '%s' "${results[$i]}" | median_of 2)
    p99=$(printf '%s' "${results[$i]}" | median_of 3)
    awk -v l="${peer_labels[$i]}" -v r="$rps" -v p50="$p50" -v p99="$p99" -v rr="$ref_rps" -v rp="$ref_p99" \
      -v all="$(printf '%s' "${results[$i]}" | awk '{print $1}' | paste -sd/)" \
      'BEGIN { printf "| %s | %d | %.2f× | %.2f | %.2f | %.2f× | %s |\n", l, r, r / rr, p50, p99, p99 / rp, all }'
  done
}
