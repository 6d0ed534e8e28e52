#!/usr/bin/env bash
# Creates the stand-in ERP objects in an existing SQL Server database. Every file may
# be applied again: it creates only what is missing. Arguments go to sqlapply (built as
# build/tools/sqlapply; SQLAPPLY overrides where it is), e.g.
#   tools/erpdb/apply.sh -S localhost,1433 -U sa -P '...' -d morvay
#   tools/erpdb/apply.sh --source 'sqlserver://sa:...@localhost:1433?database=morvay'
set -euo pipefail
dir=$(cd "$(dirname "$0")" && pwd)
tool=${SQLAPPLY:-$dir/../../${BUILD_DIR:-build}/tools/sqlapply}
[ -x "$tool" ] || { echo "apply.sh: $tool not found; build it with: cmake --build build --target sqlapply" >&2; exit 1; }
files=()
for f in "$dir"/tables/*.sql "$dir"/views/*.sql "$dir"/procedures/*.sql; do
    [ -e "$f" ] && files+=("$f")
done
exec "$tool" "$@" "${files[@]}"
