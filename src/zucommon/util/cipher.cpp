/*
 * Turns byte strings into AES-CBC cipher text and back, into Base64 and back, and into MD5 digests
 * written as hexadecimal. Encryption pads the data, runs it through RunCbc and, in the text forms,
 * ends in Base64; decryption walks the same steps backwards. Two decryptions share that path and
 * differ in how much of the padding they check. The digests also serve as keys and signatures,
 * since their fixed length of 32 characters is a valid AES key size. Nothing is kept between
 * calls: each operation sets up its own OpenSSL context, and bad keys or malformed input surface
 * as Error.
 */
#include "zucommon/util/cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <memory>

#include "zucommon/util/error.h"
#include "zucommon/util/files.h"

namespace zucommon::util {

namespace {

// The AES block size in bytes, the same for all three key lengths.
constexpr size_t kBlock = 16;

// The length of the key alone picks the cipher. The public functions also call this just for its
// throw, ahead of any other work.
const EVP_CIPHER* CipherForKey(std::string_view key) {
    switch (key.size()) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            throw Error("invalid AES key size " + std::to_string(key.size()) + " (16, 24 or 32 bytes)");
    }
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// CBC over whole blocks, padding handled by the callers.
std::string RunCbc(std::string_view input, std::string_view key, bool encrypt) {
    const EVP_CIPHER* cipher = CipherForKey(key);
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    // The key pointer is passed twice, as key and as IV; CBC reads 16 bytes of IV, which the
    // shortest accepted key still covers. OpenSSL's own padding is switched off because it would
    // add a second padding on encryption and strip one on decryption before the callers see it.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, k, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        throw Error("the AES cipher cannot be set up");
    }
    // EVP_CipherUpdate may need up to a block more than its input, hence the spare block; the
    // resize below trims to what was written.
    std::string out(input.size() + kBlock, '\0');
    int n = 0;
    int tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1) {
        throw Error("the AES cipher failed");
    }
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet, giving 0 to 63. It returns -1 for any other character, '=' included,
// so Base64Decode handles '=' before it calls this.
int DecodeChar(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// `at` is a zero-based offset into the whole text, with skipped line ends counted.
[[noreturn]] void BadBase64(size_t at) {
    throw Error("illegal base64 data at input byte " + std::to_string(at));
}

std::string Hex(const unsigned char* bytes, size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(n * 2, '\0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace

// Data that already fills its blocks gains a whole extra block, so there is always a last byte to
// read the count from: with blocks of 16, 13 bytes gain three bytes of value 3, and 16 bytes gain
// sixteen of value 16. `block_size` must be 1 to 255, as the count has to fit in one byte.
std::string PKCS5Padding(std::string_view data, size_t block_size) {
    const size_t n = block_size - data.size() % block_size;
    std::string out(data);
    out.append(n, static_cast<char>(n));
    return out;
}

std::string AesEncrypt(std::string_view data, std::string_view key) {
    CipherForKey(key);
    return RunCbc(PKCS5Padding(data, kBlock), key, true);
}

std::string AesDecrypt(std::string_view cipher, std::string_view key) {
    // Checked first so that a bad key is reported ahead of a bad input length.
    CipherForKey(key);
    if (cipher.empty() || cipher.size() % kBlock != 0) {
        throw Error("cipher text is not a whole number of 16-byte blocks");
    }
    std::string plain = RunCbc(cipher, key, false);
    const auto pad = static_cast<unsigned char>(plain.back());
    // Without this test the subtraction below would wrap around to a huge size.
    if (pad > plain.size()) throw Error("cipher text has an invalid padding");
    plain.resize(plain.size() - pad);
    return plain;
}

std::string AesDecryptStrict(std::string_view cipher, std::string_view key) {
    CipherForKey(key);
    if (cipher.empty() || cipher.size() % kBlock != 0) throw Error("cipher text cannot be deciphered");
    std::string plain = RunCbc(cipher, key, false);
    const auto pad = static_cast<unsigned char>(plain.back());
    // Every pad byte is looked at whatever the first mismatch, so the time says nothing of where.
    unsigned char bad = static_cast<unsigned char>((pad == 0) | (pad > kBlock));
    // Reads the last 16 bytes from the end backwards; they exist because the input was at least
    // one block. A mismatch counts only while i <= pad: with pad 3, an ending of 3 3 3 leaves
    // `bad` at 0, and 5 3 3 sets it.
    for (size_t i = 1; i <= kBlock; ++i) {
        const auto byte = static_cast<unsigned char>(plain[plain.size() - i]);
        const auto inside = static_cast<unsigned char>(i <= pad);
        bad |= static_cast<unsigned char>(inside & (byte != pad));
    }
    if (bad != 0) {
        // Wipes the decrypted bytes before the throw frees their memory; a plain fill could be
        // optimized away.
        OPENSSL_cleanse(plain.data(), plain.size());
        throw Error("cipher text cannot be deciphered");
    }
    plain.resize(plain.size() - pad);
    return plain;
}

std::string Base64Encode(std::string_view data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // Packs three bytes into 24 bits, read back as four groups of six: "Man" gives "TWFu". The
        // casts keep bytes above 127 from being sign-extended over their neighbours.
        const uint32_t v = static_cast<unsigned char>(data[i]) << 16 |
                           static_cast<unsigned char>(data[i + 1]) << 8 |
                           static_cast<unsigned char>(data[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = data.size() - i;
    if (rest > 0) {
        // One or two bytes left over are padded with zero bits: "M" gives "TQ==" and "Ma" gives
        // "TWE=".
        uint32_t v = static_cast<unsigned char>(data[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int have = 0;     // characters of the current quantum
    int padding = 0;  // '=' seen in the current quantum
    size_t pad_at = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') continue;
        if (padding > 0) {
            // After '=' only the '=' completing the quantum may follow.
            if (c == '=' && have + padding < 4) {
                ++padding;
                continue;
            }
            BadBase64(i);
        }
        if (c == '=') {
            // One character carries six bits, less than a byte, so '=' needs at least two before
            // it.
            if (have < 2) BadBase64(i);
            padding = 1;
            pad_at = i;
            continue;
        }
        const int v = DecodeChar(c);
        if (v < 0) BadBase64(i);
        acc = acc << 6 | static_cast<uint32_t>(v);
        if (++have == 4) {
            out += static_cast<char>(acc >> 16);
            out += static_cast<char>((acc >> 8) & 0xFF);
            out += static_cast<char>(acc & 0xFF);
            acc = 0;
            have = 0;
        }
    }
    if (padding > 0) {
        // Reports the first '=' of an incomplete quantum: "TQ=" fails at byte 2.
        if (have + padding != 4) BadBase64(pad_at);
        // Two characters hold 12 bits, of which the low 4 are filler; three hold 18, with 2 of
        // filler. For "TQ==" `acc` is 1232, and 1232 >> 4 is 77, the letter "M".
        if (have == 2) {
            out += static_cast<char>(acc >> 4);
        } else {
            out += static_cast<char>(acc >> 10);
            out += static_cast<char>((acc >> 2) & 0xFF);
        }
    } else if (have != 0) {
        BadBase64(text.size());
    }
    return out;
}

std::string AesBase64EncodeBase(std::string_view text, std::string_view key) {
    return Base64Encode(AesEncrypt(text, key));
}

std::string AesBase64DecodeBase(std::string_view text, std::string_view key) {
    return AesDecrypt(Base64Decode(text), key);
}

std::string EncryptStr(std::string_view text, std::string_view string_key) {
    return AesBase64EncodeBase(text, string_key);
}

std::string DecryptStr(std::string_view text, std::string_view string_key) {
    return AesBase64DecodeBase(text, string_key);
}

std::string AesBase64EncodeForAccount(std::string_view text, std::string_view account_id,
                                      std::string_view token) {
    std::string seed(account_id);
    seed.append(token);
    // The digest has 32 characters whatever the lengths of the two parts, so this always selects
    // AES-256.
    return AesBase64EncodeBase(text, GetMD5String(seed));
}

std::string GetMD5String(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), md.data(), &n, EVP_md5(), nullptr);
    return Hex(md.data(), n);
}

std::string GetFileMD5(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(OsErrorText("open", path, errno));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr);
    std::array<char, 64 * 1024> buf{};
    // The last, shorter read sets the fail state but still delivers bytes, which gcount() catches.
    // An empty file skips the loop and gives the digest of no bytes.
    while (in.read(buf.data(), buf.size()) || in.gcount() > 0) {
        EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(in.gcount()));
        if (in.eof()) break;
    }
    if (in.bad()) throw Error(OsErrorText("read", path, errno));
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx.get(), md.data(), &n);
    return Hex(md.data(), n);
}

std::string MakeCustomSignature(std::string_view appid, std::string_view token, int64_t timestamp,
                                std::string_view nonce, std::string_view salt) {
    const std::string t = std::to_string(timestamp);
    const std::string_view ts = t;
    // The cuts are clamped because substr throws when its start lies past the end. Timestamp
    // 1700000000 and token "abcdefgh" join as "17000", appid, "abcdef", salt, "gh", nonce,
    // "00000".
    const size_t tcut = std::min<size_t>(5, ts.size());
    const size_t kcut = std::min<size_t>(6, token.size());
    std::string joined;
    joined.reserve(ts.size() + appid.size() + token.size() + salt.size() + nonce.size());
    joined.append(ts.substr(0, tcut));
    joined.append(appid);
    joined.append(token.substr(0, kcut));
    joined.append(salt);
    joined.append(token.substr(kcut));
    joined.append(nonce);
    joined.append(ts.substr(tcut));
    return GetMD5String(joined);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Empty texts are settled first, since an empty view may hold a null pointer.
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zucommon::util
