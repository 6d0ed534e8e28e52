#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The cipher helpers that take their keys from the configuration record.
namespace common::utils {

/// Deciphers an open-API ticket with the key GetMD5String(httpserver.appid +
/// httpserver.token). Throws zucommon::util::Error when it cannot.
std::string AesBase64Decode(std::string_view ticket);

/// The string cipher under extra.cipher_key.
std::string EncryptStr(std::string_view text);
std::string DecryptStr(std::string_view text);

/// zucommon::util::MakeCustomSignature with extra.signature_salt.
std::string MakeCustomSignature(std::string_view appid, std::string_view token, int64_t timestamp,
                                std::string_view nonce);

}  // namespace common::utils
