#include "httpsrv/vantoq/route.h"

#include <optional>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/conn_share.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/reply.h"
#include "httpsrv/router.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "services/permission.h"
#include "services/rpt_space.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq {
namespace {

using zucommon::model::RecordReader;
using zucommon::util::Json;

// The SaaS side signs with this fixed application id.
constexpr std::string_view kSaasAppID = "vantoq";

struct SignedValues {
    std::string from;
    int64_t timestamp = 0;
    std::string nonce;
    std::string signature;
};

// The signature members of `value` (an object, or null when absent).
SignedValues ReadSignedValues(const Json& value, std::string_view record, bool with_from) {
    SignedValues out;
    RecordReader r(value, record);
    if (with_from) r.Text("From", "from", out.from);
    r.Int64("Timestamp", "timestamp", out.timestamp);
    r.Text("Nonce", "nonce", out.nonce);
    r.Text("Signature", "signature", out.signature);
    return out;
}

// The signed-caller members live in the body's `extra`; a body that is not a JSON object, or
// has no `extra` object, names no signed caller.
SignedValues SignedCallerOf(const Context& ctx, std::string_view name) {
    Json body;
    try {
        body = zucommon::model::ParseRequestBody(ctx.Body());
    } catch (const zucommon::util::BindError&) {
        return {};
    }
    if (!body.is_object()) return {};
    const auto* extra = body.as_object().if_contains("extra");
    if (extra == nullptr || !extra->is_object()) return {};
    return ReadSignedValues(*extra, std::string(name) + "Request.Extra", true);
}

void CheckSaasSignature(const Context& ctx, std::string_view name) {
    // A body that is not JSON is the binder's 400, as for any other body.
    const Json body = zucommon::model::ParseRequestBody(ctx.Body());
    const SignedValues v = ReadSignedValues(body, std::string(name) + "Request", false);
    const auto& token = common::config::ReadConfig().httpServer.token;
    if (!httpbase::AcceptSignedRequest(kSaasAppID, token, v.timestamp, v.nonce, v.signature))
        throw zucommon::util::Error(std::string(httpbase::kInvalidSignatureText), 400);
}

void AdmitSignedCaller(Request& r, Guard guard, std::string_view name) {
    const SignedValues v = SignedCallerOf(r.Http(), name);
    // Only a caller that names no `from` needs the session; any `from` must be a signed caller
    // with a good signature.
    if (v.from.empty()) {
        if (guard == Guard::kSigned)
            throw zucommon::util::Error(std::string(httpbase::kInvalidSignatureText));
        r.AdmitSession(httpbase::DoCheckSession(r.Http()));
        return;
    }
    httpbase::CheckFromRequest(v.from, v.timestamp, v.nonce, v.signature);
    r.AdmitSigned(v.from);
}

void ApplyGuard(Request& r, Guard guard, std::string_view name) {
    switch (guard) {
        case Guard::kOpen:
            return;
        case Guard::kLocal:
            if (!CmdCheckWhiteIP(HostOfAddr(r.Http().RemoteAddr())))
                throw zucommon::util::Error(std::string(kWhiteIPOnlyText), -4);
            return;
        case Guard::kSession:
            r.AdmitSession(httpbase::DoCheckSession(r.Http()));
            return;
        case Guard::kSigned:
        case Guard::kSessionOrSigned:
            AdmitSignedCaller(r, guard, name);
            return;
        case Guard::kSaasSigned:
            CheckSaasSignature(r.Http(), name);
            return;
        case Guard::kTicket:
            // The open-API entry checks the ticket itself, before its handler, since the
            // handler takes the deciphered ticket (httpsrv/openapi/ticket.h).
            return;
    }
}

// The ERP's texts hold no U+0000: a body that sends one in any text is refused before its
// handler, whatever member it is in.
void RefuseNulTexts(const Context& ctx) {
    if (ctx.Body().find("\\u0000") == std::string::npos) return;
    Json body;
    try {
        body = zucommon::model::ParseRequestBody(ctx.Body());
    } catch (const zucommon::util::BindError&) {
        return;  // the handler's binder answers it
    }
    if (const auto key = zucommon::util::FindNulMember(body))
        throw zucommon::util::Error(zucommon::util::NulInTextText(*key), 400);
}

}  // namespace

void Serve(Context& ctx, Guard guard, std::string_view name, ReplyFunc handler) {
    try {
        Request request(ctx, guard);
        // The pool's connections are shared by user, and by client address before (or without)
        // a session.
        common::dbutil::DbOwnerScope owner("a:" + std::string(HostOfAddr(ctx.RemoteAddr())));
        ApplyGuard(request, guard, name);
        if (request.HasSession()) owner.Set(common::dbutil::UserDbOwner(request.UserID()));
        RefuseNulTexts(ctx);
        std::optional<services::RequestRightsScope> lent;
        if (request.HasSession()) lent.emplace(request.Rights());
        // The report runs the handler makes or reads stay until its reply is written.
        const services::RptRequestRuns runs;
        handler(request).WriteTo(ctx);
    } catch (const zucommon::util::Error& e) {
        httputil::ReplyThrownError(ctx, e);
    }
}

}  // namespace httpsrv::vantoq
