/*
 * Hands the library's cipher and signature functions their keys from the configuration record,
 * asked for anew at each call, so that callers pass the text and never a key.
 */
#include "common/utils/cipher.h"

#include "common/config/config.h"
#include "zucommon/util/cipher.h"

namespace common::utils {

std::string AesBase64Decode(std::string_view ticket) {
    const auto& server = config::ReadConfig().httpServer;
    // The key text is appid followed directly by token; whoever makes the ticket must join them in
    // the same order to get the same key.
    return zucommon::util::AesBase64DecodeBase(ticket,
                                               zucommon::util::GetMD5String(server.appid + server.token));
}

std::string EncryptStr(std::string_view text) {
    return zucommon::util::EncryptStr(text, config::ReadConfig().extra.cipher_key);
}

std::string DecryptStr(std::string_view text) {
    return zucommon::util::DecryptStr(text, config::ReadConfig().extra.cipher_key);
}

std::string MakeCustomSignature(std::string_view appid, std::string_view token, int64_t timestamp,
                                std::string_view nonce) {
    return zucommon::util::MakeCustomSignature(appid, token, timestamp, nonce,
                                               config::ReadConfig().extra.signature_salt);
}

}  // namespace common::utils
