#!/usr/bin/env bash
# What the build and the tests cost as handlers are added. Copies the committed tree into a
# scratch folder, adds N synthetic handler files of the real shape (five verbs each: bind, right,
# embedded statement, reply; a header per file; a HandlerTest file per file; route entries) to
# the package `goods`, builds everything without ccache on JOBS cores (default 2), each compile
# and link through bench/cpu_time.sh (its CPU seconds, which other work on the machine barely
# changes), runs every test as CI does (the unit tests, then the engine suites on the T-SQL
# engine of ../shared/tsql-engine or $VANTOQ_TSQL_ENGINE), then adds one more handler file and
# rebuilds. Reports:
#   - the CPU seconds of a handler file, of its test file, and the mean of the real handler files,
#   - what one more handler recompiles, and how long that takes,
#   - the clean build and the tests as measured, and projected to 845 endpoints on JOBS cores and
#     on 8: what grows with the endpoints (the handler packages, their tests and test programs,
#     the route tables; all tests, the engine suites included) scaled by 845 / the endpoints of
#     the tree, the rest as it is, at the measured ratio of wall time to CPU time per core. At
#     the tree's own endpoints the projection is the measured figure.
# With PCH=both the handler packages are also built with and without precompiled headers.
#
#   bash bench/build_scale.sh [N] [scratch folder]      (N default 30)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-30}
scratch=${2:-$(mktemp -d /tmp/vantoq-build-scale-XXXXXX)}
jobs=${JOBS:-2}
verbs=5
endpoints=845
salt=$(date +%s%N)
engine=${VANTOQ_TSQL_ENGINE:-$here/../shared/tsql-engine}
[ -x "$engine/start" ] || { echo "build-scale: no T-SQL engine at $engine (its suites are part of the cost)" >&2; exit 1; }
export VANTOQ_TSQL_ENGINE=$(cd "$engine" && pwd)

mkdir -p "$scratch/src"
git -C "$here" archive HEAD | tar -x -C "$scratch/src"
pkg="$scratch/src/src/httpsrv/vantoq/httppost/goods"
tpkg="$scratch/src/tests/httpsrv/vantoq/httppost/goods"
mkdir -p "$pkg/sql" "$tpkg"

# One synthetic handler file: post_synth<i>.{h,cpp}, its statements and its test.
make_handler() {
    local i=$1 name="Synth$1" file="synth$1"
    cat >"$pkg/sql/${file}_get.sql" <<EOF
-- $salt
select top 1 id, code, name, remark from {{.AppSchemaName}}.${file} where id = ?
EOF
    cat >"$pkg/sql/${file}_some.sql" <<EOF
select id, code, name from {{.AppSchemaName}}.${file} where code like ? order by code
EOF
    cat >"$pkg/post_${file}.h" <<EOF
#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::goods {

inline constexpr std::string_view kPerm${name} = "${file}";
inline constexpr std::string_view k${name}NotFoundText = "记录不存在";

Reply ${name}Get(Request& r);
Reply ${name}Some(Request& r);
Reply ${name}Add(Request& r);
Reply ${name}Set(Request& r);
Reply ${name}Del(Request& r);

}  // namespace httpsrv::vantoq::httppost::goods
EOF
    cat >"$pkg/post_${file}.cpp" <<EOF
// build-scale sample $salt
#include "httpsrv/vantoq/httppost/goods/post_${file}.h"

#include "httpsrv/vantoq/httppost/goods/sql/${file}_get.h"
#include "httpsrv/vantoq/httppost/goods/sql/${file}_some.h"
#include "services/permission.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httppost::goods {

Reply ${name}Get(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require(kPerm${name}, services::rule::kGet);
    const auto rows = r.Db().Query(sql::k${name}Get, in.ID);
    if (rows.empty()) throw zucommon::util::Error(std::string(k${name}NotFoundText));
    return Reply::FirstRow(rows);
}

Reply ${name}Some(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    return Reply::AllRows(r.Db().Query(sql::k${name}Some, in.ID + "%"));
}

Reply ${name}Add(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require(kPerm${name}, services::rule::kAdd);
    auto tx = r.Db().Begin();
    tx->Exec("insert into ${file}(id) values(?)", in.ID);
    tx->Commit();
    return Reply::Ok();
}

Reply ${name}Set(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require(kPerm${name}, services::rule::kSet);
    if (r.Db().Exec("update ${file} set name = name where id = ?", in.ID) == 0)
        throw zucommon::util::Error(std::string(k${name}NotFoundText));
    return Reply::Ok();
}

Reply ${name}Del(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require(kPerm${name}, services::rule::kDel);
    if (r.Db().Exec("delete from ${file} where id = ?", in.ID) == 0)
        throw zucommon::util::Error(std::string(k${name}NotFoundText));
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq::httppost::goods
EOF
    cat >"$tpkg/post_${file}_test.cpp" <<EOF
// build-scale sample $salt
#include "httpsrv/vantoq/httppost/goods/post_${file}.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost::goods {
namespace {

using common::dbutil::Rows;
using testing::ElementsAre;

class ${name}Test : public testsupport::HandlerTest {};

TEST_F(${name}Test, GetsOneRow) {
    LogIn("U1").Grant("${file}", "get");
    db().OnSql("from dbo.${file} where id = ?").Return(Rows({{"id", "varchar"}, {"name", "nvarchar"}}).Add("A", "甲"));
    EXPECT_EQ(Post(${name}Get, R"({"id":"A"})").body, R"({"data":{"id":"A","name":"甲"},"errcode":0})");
    EXPECT_THAT(db().Only("${file}").args, ElementsAre("A"));
}

TEST_F(${name}Test, RefusalsAndUnknownIds) {
    struct Case {
        ReplyFunc handler;
        const char* rule;
        const char* errmsg;
    };
    for (const Case& c : {Case{${name}Set, "set", "没有修改权限"}, Case{${name}Del, "del", "没有删除权限"}}) {
        LogIn("U2").Deny("${file}", c.rule);
        EXPECT_EQ(Post(c.handler, R"({"id":"A"})").errmsg(), c.errmsg);
    }
    LogIn("U3").Grant("${file}", "del");
    db().OnSql("delete from ${file} where id = ?").Affected(0);
    EXPECT_EQ(Post(${name}Del, R"({"id":"B"})").errmsg(), "记录不存在");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::goods
EOF
}

# The package's routes: every synthetic handler's five verbs.
write_routes() {
    local count=$1 i
    {
        echo '#include "httpsrv/vantoq/httppost/goods/routes.h"'
        echo
        for ((i = 1; i <= count; i++)); do echo "#include \"httpsrv/vantoq/httppost/goods/post_synth$i.h\""; done
        echo '#include "httpsrv/vantoq/route.h"'
        echo
        echo 'namespace httpsrv::vantoq::httppost::goods {'
        echo
        echo 'const RouteList& Routes() {'
        echo '    static const RouteList routes = {'
        for ((i = 1; i <= count; i++)); do
            for v in Get Some Add Set Del; do
                echo "        {\"/synth$i.${v,,}\", Gated<Synth$i$v>},"
            done
        done
        echo '    };'
        echo '    return routes;'
        echo '}'
        echo
        echo '}  // namespace httpsrv::vantoq::httppost::goods'
    } >"$pkg/routes.cpp"
}

for ((i = 1; i <= n; i++)); do make_handler "$i"; done
write_routes "$n"

# The endpoints of the tree as the route tables list them, the synthetic ones included.
endpoints_now=$(grep -rhE '^\s*\{"/' "$scratch/src/src" | wc -l)

build="$scratch/build"
launcher="$scratch/src/bench/cpu_time.sh"
configure() {
    cmake -S "$scratch/src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" \
        -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" -DVANTOQ_HANDLER_PCH="$1" >/dev/null
}
now() { python3 -c "import time; print(time.time())"; }
since() { python3 -c "import time; print(time.time() - $1)"; }

echo "build-scale: $n synthetic handler files ($((n * verbs)) endpoints, $endpoints_now in all) in $scratch, $jobs cores"
configure "${PCH_FIRST:-ON}"
export CPU_TIME_LOG="$scratch/clean.cpu"
start=$(now)
CCACHE_DISABLE=1 ninja -C "$build" -j "$jobs" all >"$scratch/clean.log" 2>&1 || { tail -30 "$scratch/clean.log"; exit 1; }
clean_wall=$(since "$start")
cp "$build/.ninja_log" "$scratch/clean.ninja_log"

start=$(now)
"$build/tests/test_httppost_goods" >"$scratch/tests.log"
tests_wall=$(since "$start")
start=$(now)
# (The route-table test refuses the synthetic paths, which no list holds.)
ctest --test-dir "$build" -j "$jobs" -LE tsql -E "^Synth" --timeout 900 >"$scratch/ctest.log" 2>&1 || true
other_tests_wall=$(since "$start")
start=$(now)
ctest --test-dir "$build" -j "$jobs" -L tsql --timeout 900 >"$scratch/ctest-tsql.log" 2>&1 || true
engine_wall=$(since "$start")
grep -hE "tests passed|Total Test time" "$scratch/ctest.log" "$scratch/ctest-tsql.log" || true

# One more handler file.
make_handler $((n + 1))
write_routes $((n + 1))
export CPU_TIME_LOG="$scratch/incremental.cpu"
start=$(now)
CCACHE_DISABLE=1 ninja -C "$build" -j "$jobs" all >"$scratch/incremental.log" 2>&1 || { tail -30 "$scratch/incremental.log"; exit 1; }
incr_wall=$(since "$start")

python3 - "$scratch" "$n" "$verbs" "$endpoints" "$jobs" "$clean_wall" "$incr_wall" "$tests_wall" \
    "$other_tests_wall" "$engine_wall" "$endpoints_now" <<'EOF'
import re, sys
scratch, n, verbs, endpoints, jobs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
clean_wall, incr_wall, tests_wall, other_tests_wall, engine_wall = map(float, sys.argv[6:11])
endpoints_now = int(sys.argv[11])

cpu = {}
for line in open(f'{scratch}/clean.cpu'):
    secs, out = line.rstrip('\n').split('\t', 1)
    cpu[out] = cpu.get(out, 0.0) + float(secs)

def mean(values):
    values = list(values)
    return (sum(values) / len(values), len(values)) if values else (0.0, 0)

synth_src = {t: s for t, s in cpu.items() if re.search(r'/post_synth\d+\.cpp\.o$', t) and 'test_' not in t}
synth_test = {t: s for t, s in cpu.items() if re.search(r'post_synth\d+_test\.cpp\.o$', t)}
handler_re = re.compile(r'vantoq_(httppost\w*|openapi)\.dir/.*\.cpp\.o$')
real_handlers = {t: s for t, s in cpu.items() if handler_re.search(t) and t not in synth_src
                 and not t.endswith('routes.cpp.o')}
# What grows with the endpoints: the handler packages and their precompiled headers, the route
# tables, the handler tests and their programs.
grow_re = re.compile(r'(vantoq_(httppost\w*|openapi|routes)\.dir/|test_(httppost\w*|openapi|routes)(\.dir/|$)|'
                     r'libvantoq_(httppost\w*|openapi|routes)\.a$)')
growing = sum(s for t, s in cpu.items() if grow_re.search(t))
total = sum(cpu.values())
links = {t: s for t, s in cpu.items() if not re.search(r'\.(o|gch|a)$', t)}
per_src, ns = mean(synth_src.values())
per_test, nt = mean(synth_test.values())
per_real, nr = mean(real_handlers.values())
print(f"handler file: {per_src:.1f} s CPU ({ns} measured); its test file: {per_test:.1f} s CPU")
print(f"real handler files: mean {per_real:.1f} s CPU ({nr} files)")
print(f"links: {sum(links.values()):.1f} s CPU in {len(links)}; the largest:")
for t in sorted(links, key=links.get, reverse=True)[:3]:
    print(f"    {t.split('/')[-1]}: {links[t]:.1f} s CPU")
print(f"clean build: {total / 60:.1f} CPU-min ({growing / 60:.1f} grow with the endpoints), "
      f"{clean_wall / 60:.1f} min wall on {jobs} cores")
print(f"tests: the {n} synthetic files {tests_wall:.1f} s, the other unit tests {other_tests_wall:.1f} s, "
      f"the engine suites {engine_wall:.1f} s (wall, {jobs} at once)")

log = open(f'{scratch}/incremental.log').read()
rebuilt = re.findall(r'Building CXX object (\S+)', log)
linked = re.findall(r'Linking CXX (?:executable|static library) (\S+)', log)
print(f"one more handler file: {incr_wall:.1f} s wall; compiled {len(rebuilt)}:")
for t in rebuilt:
    print(f"    {t}")
print(f"  and linked {len(linked)}: {' '.join(l.split('/')[-1] for l in linked)}")

scale = endpoints / endpoints_now
efficiency = clean_wall / (total / jobs)  # wall time per CPU-second per core, as measured
cpu_845 = total - growing + growing * scale
tests_845 = (tests_wall + other_tests_wall + engine_wall) * scale
build_845 = cpu_845 / jobs * efficiency
print(f"measured: clean build and tests {(clean_wall + tests_wall + other_tests_wall + engine_wall) / 60:.1f} min "
      f"on {jobs} cores at {endpoints_now} endpoints (wall / (CPU / cores) = {efficiency:.2f})")
print(f"projected at {endpoints} endpoints (x{scale:.2f}): clean build {cpu_845 / 60:.1f} CPU-min, "
      f"{build_845 / 60:.1f} min on {jobs} cores; with the tests {(build_845 + tests_845) / 60:.1f} min")
print(f"projected at {endpoints} endpoints on 8 cores: build {cpu_845 / 8 * efficiency / 60:.1f} min, tests "
      f"{tests_845 * jobs / 8 / 60:.1f} min (their time on {jobs} cores spread over 8); the fuzz runs apart")
EOF

if [ "${PCH:-}" = both ]; then
    other=$([ "${PCH_FIRST:-ON}" = ON ] && echo OFF || echo ON)
    configure "$other"
    rm -f "$build/.ninja_log"
    CCACHE_DISABLE=1 ninja -C "$build" -j "$jobs" all >"$scratch/pch.log" 2>&1 || { tail -30 "$scratch/pch.log"; exit 1; }
    python3 - "$scratch" "$other" <<'EOF'
import re, sys
scratch, pch = sys.argv[1], sys.argv[2]
src = test = ns = nt = 0.0
for line in open(f'{scratch}/build/.ninja_log'):
    if line.startswith('#'):
        continue
    start, end, _, target, _ = line.split('\t')
    s = (int(end) - int(start)) / 1000.0
    if re.search(r'post_synth\d+_test\.cpp\.o$', target):
        test += s; nt += 1
    elif re.search(r'/post_synth\d+\.cpp\.o$', target):
        src += s; ns += 1
print(f"with precompiled headers {pch}: handler file {src / max(ns, 1):.1f} s CPU, its test file {test / max(nt, 1):.1f} s CPU")
EOF
fi
echo "build-scale: logs in $scratch"
