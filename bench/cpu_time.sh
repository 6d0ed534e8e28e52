#!/usr/bin/env bash
# A compiler and linker launcher (CMAKE_<LANG>_COMPILER_LAUNCHER, CMAKE_<LANG>_LINKER_LAUNCHER)
# that appends "<user+sys CPU seconds><TAB><output file>" of each command to $CPU_TIME_LOG:
# what a unit costs, whatever else runs on the machine.
out=?
for ((i = 1; i < $#; i++)); do [ "${!i}" = -o ] && { j=$((i + 1)); out=${!j}; }; done
"$@"
status=$?
if [ -n "${CPU_TIME_LOG:-}" ]; then
    times >"$CPU_TIME_LOG.$$"
    # second line: the children's user and system time, as "1m2.345s 0m0.678s"
    sed -n 2p "$CPU_TIME_LOG.$$" | sed 's/[ms]/ /g' |
        awk -v out="$out" '{ printf "%.3f\t%s\n", $1 * 60 + $2 + $3 * 60 + $4, out }' >>"$CPU_TIME_LOG"
    rm -f "$CPU_TIME_LOG.$$"
fi
exit $status
