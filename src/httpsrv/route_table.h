#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "httpsrv/context.h"

namespace httpsrv {

/// What a route demands of its caller before its handler runs. The handler adapter applies it
/// (httpsrv/vantoq/route.h), so that no handler checks a session or signature by hand.
enum class Guard {
    kOpen,             // nothing
    kLocal,            // a peer on this machine or in `cmd.ips` (the resource-bundle commands)
    kSession,          // the session cookie and working hours (DoCheckSession)
    kSigned,           // a signed caller named in `extra.from` (CheckFromRequest)
    kSessionOrSigned,  // a signed caller when `extra.from` is given, else the session
    kSaasSigned,       // the SaaS side's signature over the body's timestamp and nonce
    kTicket,           // the open API's enciphered ticket (httpsrv/openapi/ticket.h)
};

/// "open", "local", "session", "signed", "session-or-signed", "saas-signed", "ticket".
std::string_view GuardName(Guard guard);

/// A route's target: the function the router calls, the guard it applies and the handler's
/// own name (for the route-table checks and logs).
struct Handler {
    HandlerFunc invoke = nullptr;
    Guard guard = Guard::kOpen;
    std::string_view name;

    bool operator==(const Handler&) const = default;
};

/// One entry of a route table: a path of the form /<object>.<verb> and its handler.
struct Route {
    std::string_view path;
    Handler handler;
};

/// A route table or package route map as declared in code.
using RouteList = std::vector<Route>;

/// A joined table: full path → handler. Paths match exactly, with case.
using RouteMap = std::unordered_map<std::string, Handler>;

/// Copies `routes` into `into` with `prefix` put before each path; a path already
/// present takes the handler of `routes` (the later one wins).
void MergeRoutes(RouteMap& into, std::span<const Route> routes, std::string_view prefix = {});
void MergeRoutes(RouteMap& into, const RouteMap& routes, std::string_view prefix = {});

inline constexpr std::string_view kVantoqPrefix = "/vantoq";
inline constexpr std::string_view kOpenApiPrefix = "/openapi";
inline constexpr std::string_view kAdminPrefix = "/admin";

/// The tables that make the POST table, each without its prefix.
struct PostTables {
    RouteMap main;     // the main table joined with the package maps, under "/vantoq"
    RouteMap openapi;  // under "/openapi"
    RouteMap admin;    // under "/admin"
};

/// The POST table: the five built-in paths, then the admin table under "/admin",
/// the main table under "/vantoq" and the open-API table under "/openapi", a later
/// entry replacing an earlier one of the same full path.
RouteMap BuildPostTable(const PostTables& tables);

/// How many paths of a joined POST table fall under each prefix.
struct RouteCounts {
    std::size_t builtin = 0;  // no prefix
    std::size_t admin = 0;
    std::size_t vantoq = 0;
    std::size_t openapi = 0;
    std::size_t Total() const { return builtin + admin + vantoq + openapi; }
};
RouteCounts CountRoutes(const RouteMap& post_table);

}  // namespace httpsrv
