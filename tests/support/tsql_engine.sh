#!/usr/bin/env bash
# Starts and stops the T-SQL test engine for the tests (see tsql_engine.h).
#   tsql_engine.sh template DIR MAKER   the template of one ctest run: starts an engine, lets
#                                  MAKER (tsql_make_template) make the suites' database on it,
#                                  stops it and packs its cluster into DIR, an engine folder
#                                  whose start gives a fresh instance holding that database
#   tsql_engine.sh untemplate DIR  removes it
#   tsql_engine.sh owned PID [FOLDER]  an engine for the process PID (from FOLDER, default the
#                                  engine's own): prints its settings; a watchdog stops it when
#                                  PID ends, also when PID crashed
#   tsql_engine.sh shard I N PROGRAM   runs the suites I, I+N, I+2N … (from 0) of a test program
# The engine folder is $VANTOQ_TSQL_ENGINE, else ../shared/tsql-engine beside the repository.
# Without the folder, template says so in one line and succeeds (the engine tests skip).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
eng=${VANTOQ_TSQL_ENGINE:-$repo/../shared/tsql-engine}
say(){ echo "tsql-engine: $*"; }

watch(){  # stop the engine in $2 once process $1 is gone
    setsid bash -c 'while kill -0 "$1" 2>/dev/null && [ -d "$2" ]; do sleep 1; done
                    [ -d "$2" ] && "$3/stop" "$2"' watchdog "$1" "$2" "$eng" </dev/null >/dev/null 2>&1 &
}

listens(){  # the engine whose settings are in file $1 listens on its TDS port; else it is stopped
    local TSQL_PORT= TSQL_DIR=
    eval "$(grep -E '^TSQL_(PORT|DIR)=' "$1")"
    [ -n "$TSQL_DIR" ] || return 1
    local log=$TSQL_DIR/server.log
    if grep -qx ".*listening on IPv4 address \"127.0.0.1\", port $TSQL_PORT" "$log" 2>/dev/null &&
        ! grep -q "sockets to accept TDS connections" "$log"; then
        return 0
    fi
    "$eng/stop" "$TSQL_DIR" >/dev/null 2>&1 || true
    return 1
}

start_engine(){  # from the engine folder $1
    local from=$1 t0 out try
    t0=$(date +%s%N)
    # The engine picks free ports itself; a test starting at the same moment can take one
    # first, so a failed start is tried again on other ports before it counts.
    # An engine whose TDS port was taken in the meantime starts all the same, without a TDS
    # listener (its log says "could not create any TCP/IP sockets to accept TDS connections"),
    # and the port the start printed is then another's: it would never take a login, or take
    # it for another suite's engine. Only an engine whose own log shows it listening on the
    # port is kept.
    # Under heavy parallel load (many client sockets on loopback) a port that looked free can be
    # taken before the engine binds it: a few more tries, a moment apart, cost nothing otherwise.
    for try in 1 2 3 4 5 6; do
        if out=$("$from/start" 2>&1 >/tmp/tsql-engine-start.$$); then
            if listens /tmp/tsql-engine-start.$$; then break; fi
            out="the engine did not listen on its TDS port"
        fi
        if [ "$try" -eq 6 ]; then
            echo "$out" >&2; rm -f /tmp/tsql-engine-start.$$
            say "$from is present but did not start" >&2; return 1
        fi
        say "start failed (try $try), trying again" >&2
        sleep "0.$((RANDOM % 9 + 1))"
    done
    cat /tmp/tsql-engine-start.$$; rm -f /tmp/tsql-engine-start.$$
    echo "TSQL_START_MS=$(( ($(date +%s%N) - t0) / 1000000 ))"
}

case "${1:-}" in
template)
    dir=${2:?usage: tsql_engine.sh template DIR MAKER}
    maker=${3:?usage: tsql_engine.sh template DIR MAKER}
    rm -rf "$dir"
    if [ ! -x "$eng/start" ]; then say "$eng not found: engine tests skipped"; exit 0; fi
    t0=$(date +%s%N)
    settings=$(start_engine "$eng")
    eval "$settings"
    mkdir -p "$dir.making"
    printf '%s\n' "$settings" > "$dir.making/engine.env"
    watch $$ "$TSQL_DIR"
    say "started on 127.0.0.1:$TSQL_PORT in $((TSQL_START_MS / 1000)).$(printf '%03d' $((TSQL_START_MS % 1000))) s"
    if ! VANTOQ_TSQL_ENV="$dir.making/engine.env" "$maker" "$dir.making"; then
        "$eng/stop" "$TSQL_DIR"; rm -rf "$dir.making"
        say "the template database was not made"; exit 1
    fi
    # A clean shutdown leaves a cluster that starts again as it is, on other ports.
    "$eng/stop" "$TSQL_DIR" --keep
    tar -C "$TSQL_DIR" -cf - data | xz -0 -T2 > "$dir.making/data.tar.xz"
    rm -rf "$TSQL_DIR" "$dir.making/engine.env"
    for f in start stop engine.tar.xz VERSION; do ln -s "$eng/$f" "$dir.making/$f"; done
    mv -T "$dir.making" "$dir"
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    say "template made in $((ms / 1000)).$(printf '%03d' $((ms % 1000))) s ($(du -k "$dir/data.tar.xz" | cut -f1) KiB)"
    ;;
untemplate)
    rm -rf "${2:?usage: tsql_engine.sh untemplate DIR}"
    ;;
owned)
    pid=${2:?usage: tsql_engine.sh owned PID [FOLDER]}
    from=${3:-$eng}
    [ -x "$from/start" ] || { say "$from not found"; exit 3; }
    settings=$(start_engine "$from")
    eval "$settings"
    watch "$pid" "$TSQL_DIR"
    printf '%s\n' "$settings"
    ;;
shard)
    index=${2:?usage: tsql_engine.sh shard I N PROGRAM}
    count=${3:?usage: tsql_engine.sh shard I N PROGRAM}
    program=${4:?usage: tsql_engine.sh shard I N PROGRAM}
    # Whole suites, so that each suite makes its database once.
    filter=$("$program" --gtest_list_tests | awk -v i="$index" -v n="$count" \
        '/^[^ ]+\.( |$)/ { if (k++ % n == i) { sub(/\..*/, ""); printf "%s%s.*", sep, $0; sep = ":" } }')
    [ -n "$filter" ] || { echo "tsql-engine: shard $index of $count holds no suite"; exit 0; }
    exec "$program" --gtest_filter="$filter"
    ;;
*)
    echo "usage: tsql_engine.sh template DIR MAKER | untemplate DIR | owned PID [FOLDER] | shard I N PROGRAM" >&2
    exit 2;;
esac
