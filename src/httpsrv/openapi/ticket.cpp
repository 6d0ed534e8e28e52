/*
 * Decides whether an open-API call may reach its handler. ServeTicket holds the body's timestamp
 * to a time window, deciphers the ticket with a key derived from the server settings and parses
 * the result as a JSON object. The appkey and timestamp inside must equal the body's, which ties
 * the outer fields to the enciphered ones. A ticket that fails to decipher, parse or match gets
 * one common error text, so the reply does not tell which step refused it.
 */
#include "httpsrv/openapi/ticket.h"

#include <openssl/crypto.h>

#include <charconv>
#include <chrono>
#include <string>

#include "common/config/config.h"
#include "httpsrv/httputil/http_log.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/text.h"

namespace httpsrv::openapi {
namespace {

using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonObject;

[[noreturn]] void InvalidTicket() {
    throw Error(std::string(kInvalidTicketText));
}

// The body's timestamp: decimal digits with an optional sign, as a signed 64-bit integer. One that
// is none, or lies past that range, is refused in the server's words, never the parser's.
int64_t ParseTimestamp(const std::string& text) {
    int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts no leading plus, so it is skipped here. The last test below then refuses
    // "+-5", which would otherwise read as -5, and the res.ptr test refuses trailing characters as
    // in "12a".
    if (first != last && *first == '+') ++first;
    const auto res = std::from_chars(first, last, value);
    if (res.ec != std::errc() || res.ptr != last || first == last || (first != text.data() && *first == '-'))
        throw Error(zucommon::util::InvalidParamText("timestamp"));
    return value;
}

// The key lives only for this call and is wiped afterwards.
std::string Decipher(std::string_view ticket) {
    const auto& server = common::config::ReadConfig().httpServer;
    std::string seed = server.appid + server.token;
    std::string key = zucommon::util::GetMD5String(seed);
    OPENSSL_cleanse(seed.data(), seed.size());
    try {
        std::string plain = zucommon::util::AesDecryptStrict(zucommon::util::Base64Decode(ticket), key);
        OPENSSL_cleanse(key.data(), key.size());
        return plain;
    } catch (const Error&) {
        // The exception skips the wipe above, so the key is wiped here too before the common
        // refusal replaces the cipher's error.
        OPENSSL_cleanse(key.data(), key.size());
        InvalidTicket();
    }
}

bool IsOwnKey(std::string_view key, const TicketKeys& keys) {
    if (key == "appkey" || key == "timestamp") return true;
    for (std::string_view k : keys.required)
        if (!k.empty() && k == key) return true;
    for (std::string_view k : keys.one_of)
        if (!k.empty() && k == key) return true;
    return false;
}

// The ticket's timestamp, a JSON number or numeric text, as an integer; nullopt otherwise.
std::optional<int64_t> TicketTimestamp(const JsonObject& plain) {
    const Json* v = plain.if_contains("timestamp");
    if (v == nullptr || v->is_null()) return std::nullopt;
    // Text goes through the same parser as the body's timestamp, so "+1700000000" and 1700000000
    // compare equal later.
    if (v->is_string()) {
        try {
            return ParseTimestamp(std::string(v->get_string()));
        } catch (const Error&) {
            return std::nullopt;
        }
    }
    if (!v->is_number()) return std::nullopt;
    return zucommon::util::TryCastInt64(*v);
}

}  // namespace

std::string TicketData::Text(std::string_view key) const {
    return zucommon::util::CastMemberString(plain, key);
}

// Member names all stay visible, values only for the route's own keys, appkey and timestamp. Under
// kBillTicket, bill_id is readable while an undeclared member shows "***".
std::string MaskedTicketText(const JsonObject& plain, const TicketKeys& keys) {
    JsonObject shown;
    for (const auto& member : plain) {
        if (IsOwnKey(member.key(), keys))
            shown.emplace(member.key(), member.value());
        else
            shown.emplace(member.key(), "***");
    }
    return zucommon::util::ToJson(Json(std::move(shown)));
}

vantoq::Reply ServeTicket(vantoq::Request& r, const TicketKeys& keys, TicketFunc handler) {
    const auto body = r.Bind<zucommon::model::OpenApiRequest>();
    const int64_t timestamp = ParseTimestamp(body.Timestamp);
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(r.Now().time_since_epoch()).count();
    // Widened, so that a timestamp near the ends of the range cannot overflow the difference.
    const __int128 diff = static_cast<__int128>(now) - timestamp;
    // Both ends are inclusive, and a caller's clock may run ahead as far as it may lag.
    if (diff > kTicketWindowSeconds || diff < -kTicketWindowSeconds)
        throw Error(std::string(kTimeOutOfWindowText));

    std::string text = Decipher(body.Ticket);
    boost::system::error_code ec;
    Json parsed = boost::json::parse(text, ec);
    // Wiped before the outcome is examined, so a text that does not parse is cleared as well.
    OPENSSL_cleanse(text.data(), text.size());
    if (ec || !parsed.is_object()) InvalidTicket();
    const JsonObject& plain = parsed.as_object();
    if (keys.debug_log && common::config::ReadConfig().httpServer.debug)
        httputil::WriteInfoLog(r.Http(), "info", MaskedTicketText(plain, keys));

    const TicketData ticket{plain, body};
    bool ok = true;
    for (std::string_view k : keys.required)
        if (!k.empty() && ticket.Text(k).empty()) ok = false;
    bool any_named = false, any_given = false;
    for (std::string_view k : keys.one_of) {
        if (k.empty()) continue;
        any_named = true;
        if (!ticket.Text(k).empty()) any_given = true;
    }
    // With no one_of keys any_named stays false and this passes; under kPartyTicket either id or
    // code is enough.
    if (any_named && !any_given) ok = false;
    // Both compared in full and in constant time, whatever came first.
    const bool same_appkey = zucommon::util::ConstantTimeEquals(ticket.Text("appkey"), body.Appkey);
    // The substitute 0 lets the comparison run without a usable ticket timestamp; has_value then
    // keeps it from matching a body timestamp of 0.
    const auto ticket_ts = TicketTimestamp(plain);
    const bool same_ts = zucommon::util::ConstantTimeEquals(std::to_string(ticket_ts.value_or(0)),
                                                            std::to_string(timestamp)) &&
                         ticket_ts.has_value();
    if (!ok || !same_appkey || !same_ts) InvalidTicket();
    // The ERP's texts hold no U+0000, as on every other route.
    if (const auto key = zucommon::util::FindNulMember(parsed))
        throw Error(zucommon::util::NulInTextText(*key), 400);
    return handler(r, ticket);
}

}  // namespace httpsrv::openapi
