/*
 * Checks that the configured cipher and signature wrappers agree with the zucommon functions when
 * those get the settings passed in. The fixture installs a config before each test and removes it
 * afterwards, because the wrappers take no key or salt argument.
 */
#include "common/utils/cipher.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/config/config.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/error.h"

namespace common::utils {
namespace {

class ConfiguredCipher : public ::testing::Test {
protected:
    void SetUp() override {
        config::Config c;
        c.httpServer.appid = "shop1";
        c.httpServer.token = "token-1";
        c.extra.cipher_key = "0123456789abcdef";
        c.extra.signature_salt = "salt";
        config::SetConfigForTest(c);
    }
    void TearDown() override { config::ResetConfigForTest(); }
};

TEST_F(ConfiguredCipher, TicketsUseTheMd5OfAppidAndToken) {
    // The key is the MD5 of the app id directly followed by the token, with nothing between them.
    const std::string ticket =
        zucommon::util::AesBase64EncodeBase("{\"bill\":1}", zucommon::util::GetMD5String("shop1token-1"));
    EXPECT_EQ(AesBase64Decode(ticket), "{\"bill\":1}");

    // A ticket made with another token never reads back as the same text.
    const std::string other =
        zucommon::util::AesBase64EncodeBase("{\"bill\":1}", zucommon::util::GetMD5String("shop1token-2"));
    // Decoding with the wrong key may throw, which leaves this empty, or may yield other bytes.
    // Both outcomes pass; only the original text fails the test.
    std::optional<std::string> read;
    try {
        read = AesBase64Decode(other);
    } catch (const zucommon::util::Error&) {
    }
    EXPECT_NE(read, std::optional<std::string>("{\"bill\":1}"));
    EXPECT_THROW(AesBase64Decode("***"), zucommon::util::Error);
}

TEST_F(ConfiguredCipher, StringCipherAndSignatureUseTheSiteSettings) {
    EXPECT_EQ(EncryptStr("x"), zucommon::util::EncryptStr("x", "0123456789abcdef"));
    EXPECT_EQ(DecryptStr(EncryptStr("x")), "x");
    // The salt is the one argument the wrapper adds by itself.
    EXPECT_EQ(MakeCustomSignature("a", "tokenXY", 1234567890, "n"),
              zucommon::util::MakeCustomSignature("a", "tokenXY", 1234567890, "n", "salt"));
}

}  // namespace
}  // namespace common::utils
