/*
 * Joins the route tables into one map from full POST path to handler, and counts that map's paths
 * by prefix. BuildPostTable merges the built-in list first and the prefixed tables after it, so
 * the order of its MergeRoutes calls settles which handler a duplicated path keeps. The router
 * looks requests up in the finished map.
 */
#include "httpsrv/route_table.h"

#include "httpsrv/router.h"

namespace httpsrv {

namespace {

std::string Join(std::string_view prefix, std::string_view path) {
    std::string full;
    full.reserve(prefix.size() + path.size());
    full += prefix;
    full += path;
    return full;
}

}  // namespace

std::string_view GuardName(Guard guard) {
    switch (guard) {
        case Guard::kOpen:
            return "open";
        case Guard::kLocal:
            return "local";
        case Guard::kSession:
            return "session";
        case Guard::kSigned:
            return "signed";
        case Guard::kSessionOrSigned:
            return "session-or-signed";
        case Guard::kSaasSigned:
            return "saas-signed";
        case Guard::kTicket:
            return "ticket";
    }
    // Reached only by a value outside the enumerators; with no default label, the compiler can
    // warn when a new guard lacks its case.
    return "?";
}

void MergeRoutes(RouteMap& into, std::span<const Route> routes, std::string_view prefix) {
    for (const Route& r : routes)
        into.insert_or_assign(Join(prefix, r.path), r.handler);
}

void MergeRoutes(RouteMap& into, const RouteMap& routes, std::string_view prefix) {
    for (const auto& [path, handler] : routes)
        into.insert_or_assign(Join(prefix, path), handler);
}

RouteMap BuildPostTable(const PostTables& tables) {
    RouteMap post;
    // An upper bound, since duplicated paths share one entry; it spares the map rehashing during
    // the merges.
    post.reserve(BuiltinPostRoutes().size() + tables.admin.size() + tables.main.size() +
                 tables.openapi.size());
    MergeRoutes(post, BuiltinPostRoutes());
    MergeRoutes(post, tables.admin, kAdminPrefix);
    MergeRoutes(post, tables.main, kVantoqPrefix);
    MergeRoutes(post, tables.openapi, kOpenApiPrefix);
    return post;
}

RouteCounts CountRoutes(const RouteMap& post_table) {
    RouteCounts counts;
    // The slash must follow the prefix: "/vantoq/a.get" counts as vantoq, but "/vantoq" and
    // "/vantoqx/a" as builtin. The size test must precede the index, which would otherwise read
    // past the view.
    const auto under = [](std::string_view path, std::string_view prefix) {
        return path.starts_with(prefix) && path.size() > prefix.size() && path[prefix.size()] == '/';
    };
    for (const auto& [path, handler] : post_table) {
        if (under(path, kVantoqPrefix)) {
            ++counts.vantoq;
        } else if (under(path, kOpenApiPrefix)) {
            ++counts.openapi;
        } else if (under(path, kAdminPrefix)) {
            ++counts.admin;
        } else {
            ++counts.builtin;
        }
    }
    return counts;
}

}  // namespace httpsrv
