/*
 * Chooses what answers each request. Dispatch splits by method: a POST is looked up in the joined
 * table, while a GET or HEAD tries the small GET table, the root files, the static folders and at
 * last the default bundle. Before that, the static predicates tell the engine where a request may
 * run and whether it waits for a session renewal, and AdmitsUpload judges an upload from its head.
 * These must agree with the dispatch on paths and cookies, so they share RoutePath and
 * RefreshedCookie. The tables are filled in the constructor and only read afterwards.
 */
#include "httpsrv/router.h"

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "common/config/config.h"
#include "common/config/version.h"
#include "httpsrv/engine.h"
#include "httpsrv/file_server.h"
#include "httpsrv/httputil/reply.h"
#include "httpsrv/httputil/session_context.h"
#include "httpsrv/resource_bundle.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"

namespace httpsrv {

namespace {

using zucommon::model::Need;
using zucommon::model::RecordReader;
using zucommon::util::Json;

constexpr std::string_view kInvalidRequest = "无效的请求";

// The body of both bundle commands. Only the namespace is marked required, because httpResourceDel
// reads the same record and uses nothing else of it.
struct HttpResourceInput {
    std::string name_space;
    std::string file_name;
};

void BindRecord(const Json& value, HttpResourceInput& out) {
    RecordReader r(value, "HttpResourceInput");
    r.Text("Namespace", "namespace", out.name_space, Need::kRequired);
    r.Text("FileName", "file_name", out.file_name);
    r.Finish();
}

// Steps shared by the bundle commands: the peer check, then the body. False when
// the reply has been written.
bool ReadResourceCommand(Context& ctx, HttpResourceInput& in) {
    // The peer is judged before the body is parsed, so a refused address gets the same reply
    // whatever it sent.
    if (!CmdCheckWhiteIP(HostOfAddr(ctx.RemoteAddr()))) {
        httputil::JsonReplyError(ctx, -4, kWhiteIPOnlyText);
        return false;
    }
    try {
        ctx.Bind(in);
    } catch (const zucommon::util::BindError&) {
        httputil::JsonReplyError(ctx, 400, kInvalidRequest);
        return false;
    }
    return true;
}

void GetPing(Context& ctx) {
    ctx.SetBody("pong", "text/plain; charset=utf-8");
}

// The session refresh never stops a request: without Redis or without a session the
// request goes on to its handler, which decides.
void RefreshCookie(Context& ctx, std::string_view cookie) {
    try {
        httputil::ContinueCookie(ctx, cookie);
    } catch (const zucommon::util::Error&) {
    }
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix);
}

}  // namespace

bool CmdCheckWhiteIP(std::string_view addr, const std::vector<std::string>& ips) {
    if (addr == "::1" || addr == "127.0.0.1") return true;
    return std::find(ips.begin(), ips.end(), addr) != ips.end();
}

bool CmdCheckWhiteIP(std::string_view addr) {
    return CmdCheckWhiteIP(addr, common::config::ReadConfig().cmd.ips);
}

std::string RoutePath(const Context& ctx) {
    const std::string& path = ctx.Path();
    // Only the last "?" counts: "/ping?a?b" becomes "/ping?a", which is not the built-in "/ping".
    const size_t q = path.rfind('?');
    return q == std::string::npos ? path : path.substr(0, q);
}

void Ping(Context& ctx) {
    httputil::JsonReplySuccess(ctx, "pong");
}

void Ping2(Context& ctx) {
    httputil::JsonReplySuccess(ctx, "pong:" + std::string(common::config::kVersion));
}

void RuntimeGC(Context& ctx) {
    malloc_trim(0);  // hands free heap pages back to the system
    httputil::JsonReplySuccess(ctx);
}

void httpResourceSet(Context& ctx) {
    HttpResourceInput in;
    if (!ReadResourceCommand(ctx, in)) return;
    try {
        DefaultResourceRegistry().Set(in.name_space, in.file_name);
    } catch (const zucommon::util::Error& e) {
        httputil::JsonReplyInternalError(ctx, e);
        // The return keeps the success reply below from being written after the error.
        return;
    }
    httputil::JsonReplySuccess(ctx);
}

void httpResourceDel(Context& ctx) {
    HttpResourceInput in;
    if (!ReadResourceCommand(ctx, in)) return;
    DefaultResourceRegistry().SwitchOff(in.name_space);
    httputil::JsonReplySuccess(ctx);
}

const RouteList& BuiltinPostRoutes() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. The guard is only recorded here: DispatchPost calls `invoke` without reading
    // it, and the kLocal check of the two bundle commands is made in ReadResourceCommand.
    static const RouteList routes = {
        {"/ping", {Ping, Guard::kOpen, "Ping"}},
        {"/ping2", {Ping2, Guard::kOpen, "Ping2"}},
        {"/runtime.gc", {RuntimeGC, Guard::kOpen, "RuntimeGC"}},
        {"/http_resource.set", {httpResourceSet, Guard::kLocal, "httpResourceSet"}},
        {"/http_resource.del", {httpResourceDel, Guard::kLocal, "httpResourceDel"}},
    };
    return routes;
}

bool httpResourceHandle(Context& ctx, std::string_view prefix, std::string_view ns) {
    const auto bundle = HttpResource(ns);
    // The bundle is looked up before the prefix is tested, so an unavailable one gives false even
    // for a path outside the prefix. True means the reply is settled, the 404 below included.
    if (!bundle) return false;
    std::string_view path = ctx.Path();
    if (!prefix.empty()) {
        if (!path.starts_with(prefix)) {
            HttpError(ctx, kPageNotFound, 404);
            return true;
        }
        path.remove_prefix(prefix.size());
    }
    ServeBundlePath(ctx, bundle, path);
    return true;
}

Router::Router(RouteMap post_table, RouterOptions options)
    : post_(std::move(post_table)), options_(std::move(options)) {
    // One handler serves both GET paths; under "/admin/" the dispatch also renews the admin cookie
    // first.
    const Handler ping{GetPing, Guard::kOpen, "GetPing"};
    get_.emplace("/ping", ping);
    get_.emplace(std::string(kAdminPrefix) + "/ping", ping);
}

bool Router::RunsOnFilePool(const Context& ctx) {
    if (ctx.Method() != "GET" && ctx.Method() != "HEAD") return false;
    // This must exclude the same "/admin/" paths for which RefreshedCookie names a cookie on GET;
    // otherwise a renewal waiting for Redis would hold a file-pool thread.
    return !ctx.Path().starts_with(std::string(kAdminPrefix) + "/");
}

bool Router::RunsInline(const Context& ctx) {
    if (ctx.Method() != "POST" && ctx.Method() != "GET") return false;
    const std::string path = RoutePath(ctx);
    // "/admin/ping" is left out although its handler is the same, because its cookie renewal may
    // wait for Redis.
    if (ctx.Method() == "GET") return path == "/ping";
    return path == "/ping" || path == "/ping2";
}

// ParkForSession and both dispatch methods ask here, so the renewal started early and the one the
// dispatch takes up concern the same cookie. A GET under "/vantoq/" renews none, and neither does
// a POST under "/openapi/".
std::string_view Router::RefreshedCookie(const Context& ctx) {
    if (ctx.Method() == "POST") {
        const std::string path = RoutePath(ctx);
        if (StartsWith(path, "/vantoq/")) return httputil::kSessionCookie;
        if (StartsWith(path, "/admin/")) return httputil::kAdminSessionCookie;
    } else if ((ctx.Method() == "GET" || ctx.Method() == "HEAD") && StartsWith(ctx.Path(), "/admin/")) {
        return httputil::kAdminSessionCookie;
    }
    return {};
}

bool Router::ParkForSession(Context& ctx, boost::asio::io_context& loop, std::function<void()> resume) {
    const std::string_view cookie = RefreshedCookie(ctx);
    // Nothing has been started at this point and `resume` has not been moved from.
    if (cookie.empty()) return false;
    return httputil::ContinueCookieAsync(ctx, cookie, loop, std::move(resume));
}

void Router::Dispatch(Context& ctx) const {
    if (ctx.Method() == "POST") {
        DispatchPost(ctx, RoutePath(ctx));
    } else if (ctx.Method() == "GET" || ctx.Method() == "HEAD") {
        // Files are looked up by the path as decoded, cut only at the query's literal
        // "?": a decoded "?" cut away here would let the checks see another path than
        // the one opened.
        DispatchGet(ctx, ctx.Path());
    } else {
        ctx.SetStatus(404);
        ctx.SetBody(std::string(kPageNotFound), "text/plain");
    }
}

void Router::DispatchPost(Context& ctx, const std::string& path) const {
    // The renewal comes before the lookup, so even an unknown path under "/vantoq/" renews its
    // session. A zucommon error from it is dropped and the lookup goes on.
    if (const std::string_view cookie = RefreshedCookie(ctx); !cookie.empty()) RefreshCookie(ctx, cookie);
    const auto it = post_.find(path);
    if (it == post_.end()) {
        httputil::JsonReply404(ctx);
        return;
    }
    httputil::RunHandler(it->second.invoke, ctx);
}

// The sources are tried in a fixed order and the first match ends the search, so a GET table path
// hides a root file or bundle entry of the same name.
void Router::DispatchGet(Context& ctx, const std::string& path) const {
    if (const std::string_view cookie = RefreshedCookie(ctx); !cookie.empty()) RefreshCookie(ctx, cookie);
    if (const auto it = get_.find(path); it != get_.end()) {
        // HEAD is answered for files only; the GET table's endpoints keep it unrouted.
        if (ctx.Method() == "HEAD") {
            ctx.SetStatus(404);
            ctx.SetBody(std::string(kPageNotFound), "text/plain");
        } else {
            httputil::RunHandler(it->second.invoke, ctx);
        }
        return;
    }
    for (const auto& name : options_.rootfiles) {
        // Equals path == "/" + name without building the string: for "a.txt" the path "/a.txt" has
        // 6 = 5 + 1 characters. The size test also ensures that path[0] exists. The file opened is
        // then named by the configuration, not by the request.
        if (path.size() == name.size() + 1 && path[0] == '/' &&
            path.compare(1, std::string::npos, name) == 0) {
            ServeFile(ctx, "./rootfiles/" + name, "./rootfiles");
            return;
        }
    }
    for (std::string_view prefix : kStaticPrefixes) {
        // Each prefix ends in a slash, so "/static" and "/staticx/a" do not match and go on to the
        // bundle.
        if (!StartsWith(path, prefix)) continue;
        // Folder paths send nothing, so no folder is ever listed.
        if (path.ends_with('/')) return;
        // A missing index page is treated like its folder path and sends nothing, while other
        // missing files are left to ServeFile.
        if (path.ends_with("/index.html") && !zucommon::util::ExistFile("." + path)) return;
        // "/docs/a.pdf" is opened as "./docs/a.pdf", relative to the working directory, with
        // "./docs/" as its folder.
        ServeFile(ctx, "." + path, "." + std::string(prefix));
        return;
    }
    // The leading slash is stripped for the bundle: "/app/x.js" is asked for as "app/x.js", and
    // "/" as the empty path.
    httpResourceHandle(ctx, "/", kDefaultResourceNamespace);
}

bool Router::AdmitsUpload(Context& head) const {
    // Other methods take end() too, so that one branch below refuses both cases: 404 for an
    // unknown POST path, 413 for any other method.
    const auto it = head.Method() == "POST" ? post_.find(RoutePath(head)) : post_.end();
    if (it == post_.end()) {
        if (head.Method() == "POST") {
            httputil::JsonReply404(head);
        } else {
            head.SetStatus(413);
        }
        return false;
    }
    const Guard guard = it->second.guard;
    // Only the cookie is checked at this stage, so an upload to a kSessionOrSigned route needs a
    // live session even when its caller would sign.
    if (guard != Guard::kSession && guard != Guard::kSessionOrSigned) {
        head.SetStatus(413);
        return false;
    }
    try {
        // The session, now known to exist, owns the body's share of the in-flight cap.
        head.SetValue(kBodyOwnerValue, vantoq::httpbase::CheckSessionCookie(head).session_id);
        return true;
    } catch (const zucommon::util::Error& e) {
        // A failed session check ends here with its reply written into `head`, and the upload is
        // refused.
        httputil::ReplyThrownError(head, e);
        return false;
    }
}

std::shared_ptr<const Router> MakeRouter(const PostTables& tables) {
    RouterOptions options;
    // The names are copied, so the router keeps this list for its whole life. Serve's dispatch and
    // upload callbacks share the one router through the returned pointer.
    options.rootfiles = common::config::ReadConfig().httpServer.rootfiles;
    return std::make_shared<const Router>(BuildPostTable(tables), std::move(options));
}

}  // namespace httpsrv
