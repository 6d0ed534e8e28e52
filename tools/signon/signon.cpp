// signon: signs a user on to a running vantoqsrv the way the SaaS side does, and prints the
// session cookie, so that curl can call the paths behind the session:
//
//   signon [-c vantoqsrv.toml] USER_ID [SAAS_USER_ID]
//   curl -b "$(signon -c run/vantoqsrv.toml demo)" -d '{}' http://127.0.0.1:8080/vantoq/goods.list
//
// It reads httpserver.addr, httpserver.token and extra.signature_salt from the settings file,
// signs a /vantoq/saas.login for USER_ID (a row of the ERP's operator list dbo.[Right]) with the
// current time and a fresh nonce, and prints "vantoqsession=<session id>" on standard output.
// A refused login prints the server's errmsg on standard error and ends with status 1.

#include <ctime>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

#include "common/config/config.h"
#include "httpsrv/httputil/http_request.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/logger.h"

namespace {

namespace util = zucommon::util;

int Usage() {
    std::cerr << "usage: signon [-c vantoqsrv.toml] USER_ID [SAAS_USER_ID]\n";
    return 2;
}

// The server's address as a client reaches it: a listener on every address is reached on loopback.
std::string BaseUrl(std::string addr) {
    const size_t colon = addr.rfind(':');
    std::string host = colon == std::string::npos ? addr : addr.substr(0, colon);
    const std::string port = colon == std::string::npos ? "80" : addr.substr(colon + 1);
    if (host.empty() || host == "0.0.0.0" || host == "[::]") host = "127.0.0.1";
    return "http://" + host + ":" + port;
}

std::string Nonce() {
    std::random_device rd;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 32; ++i)
        out += kHex[rd() % 16];
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string config_path = common::config::kConfigFile;
    std::string user_id, saas_user_id;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-c" && i + 1 < argc) {
            config_path = argv[++i];
        } else if (arg.empty() || arg[0] == '-') {
            return Usage();
        } else if (user_id.empty()) {
            user_id = arg;
        } else if (saas_user_id.empty()) {
            saas_user_id = arg;
        } else {
            return Usage();
        }
    }
    if (user_id.empty()) return Usage();
    if (saas_user_id.empty()) saas_user_id = user_id;

    try {
        util::Logger log("/dev/stderr");
        const common::config::Config config = common::config::LoadConfigFile(config_path, log);
        const int64_t timestamp = std::time(nullptr);
        const std::string nonce = Nonce();
        util::JsonObject body;
        body["timestamp"] = timestamp;
        body["nonce"] = nonce;
        // The text "vantoq" stands in the signature of every SaaS sign-on.
        body["signature"] = util::MakeCustomSignature("vantoq", config.httpServer.token, timestamp, nonce,
                                                      config.extra.signature_salt);
        body["user_id"] = user_id;
        body["saas_user_id"] = saas_user_id;

        httpsrv::httputil::HttpRequestOptions request;
        request.url = BaseUrl(config.httpServer.addr) + "/vantoq/saas.login";
        request.method = "POST";
        request.body = util::ToJson(util::Json(std::move(body)));
        request.json_body = true;
        request.decode = true;
        request.timeout = 10;
        const auto reply = httpsrv::httputil::HttpRequest(request);
        const util::JsonObject& answer = *reply.object;
        const auto* errcode = answer.if_contains("errcode");
        const auto* data = answer.if_contains("data");
        if (!errcode || !errcode->is_int64() || errcode->as_int64() != 0 || !data || !data->is_object()) {
            const auto* errmsg = answer.if_contains("errmsg");
            std::cerr << "signon: " << (errmsg && errmsg->is_string() ? std::string(errmsg->get_string()) : reply.body)
                      << "\n";
            return 1;
        }
        std::cout << std::string(data->at("session_name").as_string()) << "="
                  << std::string(data->at("session_id").as_string()) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "signon: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
