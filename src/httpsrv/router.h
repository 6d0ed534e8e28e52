#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/context.h"
#include "httpsrv/middleware.h"
#include "httpsrv/route_table.h"

namespace boost::asio {
class io_context;
}

namespace httpsrv {

/// The reply of a resource-bundle command from an address that is not allowed.
inline constexpr std::string_view kWhiteIPOnlyText = "只能本机和白名单IP访问";

/// Folders whose files GET sends as they are, tested in this order.
inline constexpr std::string_view kStaticPrefixes[] = {"/files/",         "/docs/",        "/vantoq/files/",
                                                       "/vantoq/files3/", "/vantoq/docs/", "/static/"};

/// CmdCheckWhiteIP: true for "::1", "127.0.0.1" and the exact entries of `ips`.
/// `addr` is the peer address without its port; forwarding headers do not count.
bool CmdCheckWhiteIP(std::string_view addr, const std::vector<std::string>& ips);
/// The same with `cmd.ips` of the configuration.
bool CmdCheckWhiteIP(std::string_view addr);

/// The path as the POST table sees it: ctx.Path() cut at its last "?".
std::string RoutePath(const Context& ctx);

// The built-in POST handlers.
void Ping(Context& ctx);
void Ping2(Context& ctx);
void RuntimeGC(Context& ctx);
void httpResourceSet(Context& ctx);
void httpResourceDel(Context& ctx);

/// The five built-in POST paths, without prefix.
const RouteList& BuiltinPostRoutes();

/// httpResourceHandle: serves the request from the bundle of `ns` with `prefix`
/// removed from its path (a path outside the prefix gets 404). False, with
/// nothing written and an Error entry in the main log, when the bundle is
/// unavailable.
bool httpResourceHandle(Context& ctx, std::string_view prefix, std::string_view ns);

struct RouterOptions {
    /// Names served from ./rootfiles/ at "/" + name (`httpserver.rootfiles`).
    std::vector<std::string> rootfiles;
};

/// The two catch-all routes: POST through the POST table with the session-cookie
/// refresh under "/vantoq/" and "/admin/" and the 404 envelope for unknown paths;
/// GET (and HEAD, answered alike without a body) through the GET table, the root files,
/// the static folders and the default bundle; every other method gets 404 "404 page not
/// found". Read-only once made.
class Router {
public:
    Router(RouteMap post_table, RouterOptions options);

    void Dispatch(Context& ctx) const;
    const RouteMap& PostTable() const { return post_; }

    /// The requests that never block (the built-in pings), for EngineOptions::run_inline.
    static bool RunsInline(const Context& ctx);
    /// The requests that read only files (static folders, root files, bundles), for
    /// EngineOptions::run_on_file_pool: they never wait behind handlers blocked on Redis
    /// or the database. GET and HEAD outside "/admin/", whose cookie refresh needs Redis.
    static bool RunsOnFilePool(const Context& ctx);
    /// The session cookie the dispatch renews for the request (under "/vantoq/" and
    /// "/admin/"), empty when none.
    static std::string_view RefreshedCookie(const Context& ctx);
    /// For EngineOptions::park: that renewal, started on the network thread's own Redis
    /// connection, so that the request waits for Redis without holding a thread; the
    /// dispatch then takes its outcome.
    static bool ParkForSession(Context& ctx, boost::asio::io_context& loop, std::function<void()> resume);

    /// For EngineOptions::admit_upload: an upload is read only for a POST route guarded by
    /// the session and with the live session of its cookie (the gate's session check; the
    /// working hours, which need the database, wait for the handler). Else the refusal is
    /// written into `head`: the 404 envelope for an unknown path, the gate's envelope for a
    /// session route, and 413 for a request whose route takes no upload.
    bool AdmitsUpload(Context& head) const;

private:
    void DispatchPost(Context& ctx, const std::string& path) const;
    void DispatchGet(Context& ctx, const std::string& path) const;

    RouteMap post_;
    RouteMap get_;
    RouterOptions options_;
};

/// The router over the joined POST table of `tables` with the root files of the
/// configuration.
std::shared_ptr<const Router> MakeRouter(const PostTables& tables);

}  // namespace httpsrv
