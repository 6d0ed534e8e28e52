/*
 * Checks how route maps are merged and how BuildPostTable puts the tables for main, openapi and
 * admin under their path prefixes next to the built-in routes. Entries are compared as whole
 * Handler values, so a test can tell which of several handlers for one path has won.
 */
#include "httpsrv/route_table.h"

#include <gtest/gtest.h>

#include "httpsrv/router.h"

namespace httpsrv {
namespace {

void FA(Context&) {}
void FB(Context&) {}
void FC(Context&) {}
// The three differ in function, guard and name, so a mix-up in the merge cannot pass as equal.
constexpr Handler A{FA, Guard::kOpen, "A"};
constexpr Handler B{FB, Guard::kSession, "B"};
constexpr Handler C{FC, Guard::kSaasSigned, "C"};

TEST(RouteTable, LaterEntriesWinAndPrefixesGoBeforeEachPath) {
    RouteMap main;
    MergeRoutes(main, RouteList{{"/goods.list", A}, {"/goods.get", A}});
    MergeRoutes(main, RouteList{{"/goods.get", B}});  // a package map over the main table
    MergeRoutes(main, RouteList{{"/goods.get", C}});  // a later package map wins
    EXPECT_EQ(main.at("/goods.list"), A);
    EXPECT_EQ(main.at("/goods.get"), C);

    PostTables tables;
    tables.main = main;
    tables.main.emplace("/ping", B);
    tables.openapi.emplace("/goods.some", A);
    tables.admin.emplace("/x.list", C);
    const RouteMap post = BuildPostTable(tables);
    EXPECT_EQ(post.at("/vantoq/goods.get"), C);
    EXPECT_EQ(post.at("/vantoq/ping"), B);
    EXPECT_EQ(post.at("/ping").invoke, Ping);  // the built-in keeps its own path
    EXPECT_EQ(post.at("/openapi/goods.some"), A);
    EXPECT_EQ(post.at("/admin/x.list"), C);
    // The path without its prefix must not be reachable.
    EXPECT_FALSE(post.contains("/goods.get"));

    const RouteCounts counts = CountRoutes(post);
    EXPECT_EQ(counts.builtin, 5u);
    // goods.list, goods.get and ping; the goods.get given three times counts once.
    EXPECT_EQ(counts.vantoq, 3u);
    EXPECT_EQ(counts.openapi, 1u);
    EXPECT_EQ(counts.admin, 1u);
    EXPECT_EQ(counts.Total(), post.size());
}

TEST(RouteTable, TheBuiltInPathsComeFirstAndAreFive) {
    const RouteMap post = BuildPostTable({});
    EXPECT_EQ(post.size(), 5u);
    for (const char* path : {"/ping", "/ping2", "/runtime.gc", "/http_resource.set", "/http_resource.del"})
        EXPECT_TRUE(post.contains(path)) << path;
}

}  // namespace
}  // namespace httpsrv
