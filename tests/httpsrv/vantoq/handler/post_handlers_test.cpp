#include "httpsrv/vantoq/handler/post_handlers.h"

#include <gtest/gtest.h>

#include "httpsrv/router.h"

namespace httpsrv::vantoq::handler {
namespace {

TEST(PostTable, HoldsTheBuiltInPathsAndNoPrefixedPing) {
    const RouteMap post = BuildPostTable(AllPostTables());
    const RouteCounts counts = CountRoutes(post);
    EXPECT_EQ(counts.builtin, 5u);
    EXPECT_EQ(counts.admin, 0u);
    EXPECT_EQ(counts.Total(), post.size());
    EXPECT_FALSE(post.contains("/vantoq/ping"));
    EXPECT_EQ(post.at("/ping"), Ping);
    EXPECT_TRUE(post.contains("/vantoq/saas.login"));
    EXPECT_TRUE(post.contains("/vantoq/session.check"));
    // Every path of the tables has a handler and, past its prefix, the /<object>.<verb> form.
    for (const auto& [path, handler] : post) {
        EXPECT_NE(handler, nullptr) << path;
        if (counts.builtin != 0 && (path.starts_with("/vantoq/") || path.starts_with("/openapi/")))
            EXPECT_NE(path.find('.', path.rfind('/')), std::string::npos) << path;
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::handler
