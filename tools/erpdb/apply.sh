#!/usr/bin/env bash
# Creates the stand-in ERP objects in an existing SQL Server database. Every file may
# be applied again: it creates only what is missing. Arguments go to sqlcmd, e.g.
#   tools/erpdb/apply.sh -S localhost -U sa -P '...' -d morvay
set -euo pipefail
dir=$(cd "$(dirname "$0")" && pwd)
for f in "$dir"/tables/*.sql "$dir"/views/*.sql "$dir"/procedures/*.sql; do
    [ -e "$f" ] || continue
    echo "$f"
    # -b stops at the first error, -I sets QUOTED_IDENTIFIER on, -f 65001 reads the files as UTF-8.
    sqlcmd -b -I -f 65001 "$@" -i "$f"
done
