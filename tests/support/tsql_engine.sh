#!/usr/bin/env bash
# Starts and stops the T-SQL test engine for the tests (see tsql_engine.h).
#   tsql_engine.sh start ENVFILE   the engine of one ctest run: writes its settings to ENVFILE;
#                                  a watchdog stops it when the calling ctest ends
#   tsql_engine.sh stop ENVFILE    stops it and removes ENVFILE
#   tsql_engine.sh owned PID       an engine for the process PID: prints its settings; a
#                                  watchdog stops it when PID ends, also when PID crashed
# The engine folder is $VANTOQ_TSQL_ENGINE, else ../shared/tsql-engine beside the repository.
# Without the folder, start says so in one line and succeeds (the engine tests skip).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
eng=${VANTOQ_TSQL_ENGINE:-$repo/../shared/tsql-engine}
say(){ echo "tsql-engine: $*"; }

watch(){  # stop the engine in $2 once process $1 is gone
    setsid bash -c 'while kill -0 "$1" 2>/dev/null && [ -d "$2" ]; do sleep 1; done
                    [ -d "$2" ] && "$3/stop" "$2"' watchdog "$1" "$2" "$eng" </dev/null >/dev/null 2>&1 &
}

start_engine(){
    local t0 out try
    t0=$(date +%s%N)
    # The engine picks free ports itself; a test starting at the same moment can take one
    # first, so a failed start is tried again on other ports before it counts.
    for try in 1 2 3; do
        if out=$("$eng/start" 2>&1 >/tmp/tsql-engine-start.$$); then break; fi
        if [ "$try" -eq 3 ]; then
            echo "$out" >&2; rm -f /tmp/tsql-engine-start.$$
            say "$eng is present but did not start" >&2; return 1
        fi
        say "start failed (try $try), trying again" >&2
    done
    cat /tmp/tsql-engine-start.$$; rm -f /tmp/tsql-engine-start.$$
    echo "TSQL_START_MS=$(( ($(date +%s%N) - t0) / 1000000 ))"
}

case "${1:-}" in
start)
    envfile=${2:?usage: tsql_engine.sh start ENVFILE}
    rm -f "$envfile"
    if [ ! -x "$eng/start" ]; then say "$eng not found: engine tests skipped"; exit 0; fi
    settings=$(start_engine)
    eval "$settings"
    printf '%s\n' "$settings" > "$envfile"
    watch "$PPID" "$TSQL_DIR"
    say "started on 127.0.0.1:$TSQL_PORT in $((TSQL_START_MS / 1000)).$(printf '%03d' $((TSQL_START_MS % 1000))) s"
    ;;
stop)
    envfile=${2:?usage: tsql_engine.sh stop ENVFILE}
    [ -f "$envfile" ] || exit 0
    eval "$(cat "$envfile")"
    rm -f "$envfile"
    [ -d "$TSQL_DIR" ] && "$eng/stop" "$TSQL_DIR"
    say "stopped"
    ;;
owned)
    pid=${2:?usage: tsql_engine.sh owned PID}
    [ -x "$eng/start" ] || { say "$eng not found"; exit 3; }
    settings=$(start_engine)
    eval "$settings"
    watch "$pid" "$TSQL_DIR"
    printf '%s\n' "$settings"
    ;;
*)
    echo "usage: tsql_engine.sh start|stop ENVFILE | owned PID" >&2; exit 2;;
esac
