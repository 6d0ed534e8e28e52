#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Byte strings travel as std::string / std::string_view: they may hold any byte.
namespace zucommon::util {

/// Default of the string key (extra.cipher_key): 24 characters, AES-192.
inline constexpr std::string_view kBuiltinStringKey = "Vq7#kZ2!mR9@tL4$wX8%pN3&";
/// Default of the signature salt (extra.signature_salt) shared with signing peers.
inline constexpr std::string_view kBuiltinSignatureSalt = "kxmqzt58302917465";

/// `data` followed by n bytes of value n, n = block_size - len % block_size.
std::string PKCS5Padding(std::string_view data, size_t block_size);

/// AES-CBC of the padded `data`; the key (16, 24 or 32 bytes) picks AES-128/192/256
/// and its first 16 bytes are the IV, so equal texts give equal cipher texts.
/// Throws Error for a key of another length.
std::string AesEncrypt(std::string_view data, std::string_view key);

/// The inverse of AesEncrypt: takes off as many bytes as the last decrypted
/// byte says. Throws Error for a bad key, an input that is empty or not whole
/// blocks, or a last byte larger than the data.
std::string AesDecrypt(std::string_view cipher, std::string_view key);

/// AesDecrypt with the whole PKCS#5 padding checked: the last byte n is 1..16 and each of the
/// last n bytes is n. Throws Error (one text for every way it fails) otherwise.
std::string AesDecryptStrict(std::string_view cipher, std::string_view key);

/// Standard Base64 with '=' padding.
std::string Base64Encode(std::string_view data);
/// Strict standard Base64 (line ends are skipped). Throws Error at the first bad byte.
std::string Base64Decode(std::string_view text);

/// Base64 of AesEncrypt(text, key). Throws Error (key).
std::string AesBase64EncodeBase(std::string_view text, std::string_view key);
/// AesDecrypt of the Base64 `text`. Throws Error (Base64, key, blocks, padding).
std::string AesBase64DecodeBase(std::string_view text, std::string_view key);

/// The in-house string cipher under `string_key` (the setting extra.cipher_key).
std::string EncryptStr(std::string_view text, std::string_view string_key);
std::string DecryptStr(std::string_view text, std::string_view string_key);

/// A ticket for the SaaS side: the key is GetMD5String(account_id + token).
std::string AesBase64EncodeForAccount(std::string_view text, std::string_view account_id,
                                      std::string_view token);

/// MD5 of `text` as 32 lower-case hexadecimal characters.
std::string GetMD5String(std::string_view text);
/// MD5 of the file's content in the same form. Throws Error when it cannot be read.
std::string GetFileMD5(const std::string& path);

/// The MD5 signature of signed calls: T[:5] appid token[:6] salt token[6:]
/// nonce T[5:], T the timestamp in decimal. A timestamp shorter than 5 digits
/// or a token shorter than 6 characters contributes what it has, so the
/// result is always a 32-character digest and never matches an empty text.
std::string MakeCustomSignature(std::string_view appid, std::string_view token, int64_t timestamp,
                                std::string_view nonce, std::string_view salt);

/// Compares two texts in time that depends only on their lengths.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace zucommon::util
