/*
 * Tests the cipher helpers from the bottom up: padding, AES in CBC mode, Base64, the text cipher
 * made of these, and then MD5 digests, request signatures and account tickets. Fixed reference
 * values pin the exact bytes, because texts enciphered earlier must stay readable. Other cases
 * feed damaged input and expect an Error. Several build a raw block by encrypting 16 chosen bytes
 * and dropping the padding block that follows, which lets them control what the decryption finds
 * at the end.
 */
#include "zucommon/util/cipher.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "zucommon/util/error.h"

namespace zucommon::util {
namespace {

// AES takes keys of 16, 24 or 32 bytes. All three begin with the same 16 bytes and therefore share
// one IV, since the IV is the start of the key.
constexpr std::string_view kKey16 = "0123456789abcdef";
constexpr std::string_view kKey24 = "0123456789abcdef01234567";
constexpr std::string_view kKey32 = "0123456789abcdef0123456789abcdef";

TEST(Pkcs5Padding, AlwaysAddsOneToSixteenBytes) {
    // A text that already fills its blocks gets a whole block more: 16 bytes become 32. Each added
    // byte holds the number of bytes added, so 17 bytes get fifteen bytes of value 15. The last
    // byte thus tells how much to remove.
    const std::pair<size_t, size_t> cases[] = {{16, 32}, {0, 16}, {15, 16}, {17, 32}, {31, 32}};
    for (const auto& [len, padded_len] : cases) {
        const std::string padded = PKCS5Padding(std::string(len, 'a'), 16);
        ASSERT_EQ(padded.size(), padded_len) << len;
        const size_t n = padded_len - len;
        EXPECT_EQ(padded.substr(len), std::string(n, static_cast<char>(n))) << len;
    }
}

TEST(Aes, MatchesCbcWithTheKeyAsIvForEveryKeySize) {
    // Reference values from `openssl enc -aes-N-cbc -K <key> -iv <first 16 key bytes>`.
    EXPECT_EQ(AesBase64EncodeBase("hello", kKey16), "MOfLtxzZ0YgS4+5cPylFYw==");
    // An empty text still gives one block of padding, which is 24 Base64 characters.
    EXPECT_EQ(AesBase64EncodeBase("", kKey24), "/F9gLgyMARgqLH9oqdFyNA==");
    EXPECT_EQ(AesBase64EncodeBase("商品", kKey32), "+yGJNWWqyz8sgvES3X//lA==");
    EXPECT_EQ(AesBase64DecodeBase("+yGJNWWqyz8sgvES3X//lA==", kKey32), "商品");
}

TEST(Aes, RefusesBadKeysBlocksAndPadding) {
    EXPECT_THROW(AesEncrypt("x", "short"), Error);
    EXPECT_THROW(AesDecrypt(std::string(16, 'a'), "short"), Error);
    EXPECT_THROW(AesDecrypt("", kKey16), Error);
    EXPECT_THROW(AesDecrypt(std::string(15, 'a'), kKey16), Error);
    // A last byte larger than the block: encrypt a raw block ending in 0x20 without padding.
    const std::string block = AesEncrypt(std::string(15, 'a') + '\x20', kKey16).substr(0, 16);
    // The last byte is 32, but at most 16 bytes can be padding.
    EXPECT_THROW(AesDecrypt(block, kKey16), Error);
    // Last byte 0 takes nothing off; padding bytes before the last are not examined.
    const std::string zero = AesEncrypt(std::string(15, 'a') + '\0', kKey16).substr(0, 16);
    EXPECT_EQ(AesDecrypt(zero, kKey16), std::string(15, 'a') + '\0');
    const std::string loose = AesEncrypt(std::string(14, 'a') + "\x07\x02", kKey16).substr(0, 16);
    // The last byte, 2, takes two bytes off although the one before it is 7. AesDecryptStrict
    // refuses this same tail in the next test.
    EXPECT_EQ(AesDecrypt(loose, kKey16), std::string(14, 'a'));
}

TEST(Aes, StrictDecryptChecksEveryPadByte) {
    // A raw block (the padded encryption cut to its first block) ending in the given bytes.
    const auto raw = [](std::string tail) {
        // In CBC mode the first 16 bytes of output depend on the first 16 of input alone, so
        // cutting the padding block off leaves a valid block. The tail can have at most 16 bytes,
        // or the subtraction would wrap.
        return AesEncrypt(std::string(16 - tail.size(), 'a') + tail, kKey32).substr(0, 16);
    };
    EXPECT_EQ(AesDecryptStrict(AesEncrypt("abc", kKey32), kKey32), "abc");
    EXPECT_EQ(AesDecryptStrict(AesEncrypt(std::string(16, 'b'), kKey32), kKey32), std::string(16, 'b'));
    EXPECT_EQ(AesDecryptStrict(raw("\x02\x02"), kKey32), std::string(14, 'a'));
    // The tails are a pad byte that disagrees with the count, a count of zero, a count of 17 that
    // exceeds the block, and a wrong byte in the middle of three. The zero needs the constructor
    // with a length, because a literal would end at it.
    for (const std::string& tail :
         {std::string("\x07\x02"), std::string(1, '\0'), std::string("\x11"), std::string("\x03\x02\x03")}) {
        EXPECT_THROW(AesDecryptStrict(raw(tail), kKey32), Error) << static_cast<int>(tail.back());
    }
    EXPECT_THROW(AesDecryptStrict("", kKey32), Error);
    EXPECT_THROW(AesDecryptStrict(std::string(17, 'a'), kKey32), Error);
}

TEST(StringCipher, RoundTripsAnyTextAndIsDeterministic) {
    const std::string key(kBuiltinStringKey);
    // Twenty-four bytes is a valid AES key length; another length would make the calls below
    // throw.
    ASSERT_EQ(key.size(), 24u);
    // The cases include the empty text, a text of exactly one block, and bytes that are neither
    // printable nor valid UTF-8; the explicit length 2 keeps the leading zero byte.
    for (const std::string& text : {std::string(), std::string("sqlserver://sa:pw@h:1433?database=x"),
                                    std::string(16, 'z'), std::string("\0\xFF", 2)}) {
        const std::string sealed = EncryptStr(text, key);
        EXPECT_EQ(DecryptStr(sealed, key), text);
        EXPECT_EQ(EncryptStr(text, key), sealed);
    }
    // One block of 16 bytes makes 24 Base64 characters.
    EXPECT_EQ(EncryptStr("", key).size(), 24u);  // one block
    EXPECT_NE(EncryptStr("x", key), EncryptStr("x", kKey24));
    EXPECT_THROW(DecryptStr("not base64!", key), Error);
    EXPECT_THROW(DecryptStr("", key), Error);
    EXPECT_THROW(DecryptStr("QUJD", key), Error);  // 3 bytes: not whole blocks
}

TEST(Base64, EncodesAndDecodesTheStandardAlphabet) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFB\xFF", "+/8="},
    };
    for (const auto& [plain, coded] : cases) {
        EXPECT_EQ(Base64Encode(plain), coded);
        EXPECT_EQ(Base64Decode(coded), plain);
    }
    EXPECT_EQ(Base64Decode("Zm9v\r\nYg==\n"), "foob");  // line ends are skipped
    // Refused are missing or short padding, a lone character before the padding, a character
    // outside the standard alphabet, data after the padding, padding at the front, and a blank.
    // Line ends are the exception shown above, not white space in general.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v-", "Zg==Zg==", "=Zg=", "Zm 9v"}) {
        EXPECT_THROW(Base64Decode(bad), Error) << bad;
    }
}

TEST(Md5, GivesTheStandardDigestOfTextsAndFiles) {
    EXPECT_EQ(GetMD5String(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(GetMD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(GetMD5String("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    testsupport::TempFolder dir;
    const std::string big(200 * 1024, 'q');
    // Digesting the file must give the same result as digesting its contents in memory, here for
    // 200 KB and then for an empty file.
    EXPECT_EQ(GetFileMD5(dir.Write("f", big)), GetMD5String(big));
    EXPECT_EQ(GetFileMD5(dir.Write("e", "")), GetMD5String(""));
    EXPECT_THROW(GetFileMD5(dir.File("missing")), Error);
}

TEST(Signature, InterleavesTimestampTokenAndSalt) {
    // The timestamp is split after five characters and the token after six. 1700000123 puts 17000
    // at the front and 00123 at the end, and tokenABCDEF puts tokenA before the salt and BCDEF
    // after it. The order matters, since the digest covers the joined text.
    EXPECT_EQ(MakeCustomSignature("app", "tokenABCDEF", 1700000123, "n1", "salt"), GetMD5String("17000app"
                                                                                                "tokenA"
                                                                                                "salt"
                                                                                                "BCDEF"
                                                                                                "n1"
                                                                                                "00123"));
    // A token of exactly six characters leaves nothing to follow the salt.
    EXPECT_EQ(MakeCustomSignature("app", "sixsix", 1700000123, "n", "s"), GetMD5String("17000app"
                                                                                       "sixsix"
                                                                                       "s"
                                                                                       ""
                                                                                       "n"
                                                                                       "00123"));
    // A timestamp shorter than five characters, sign included, goes to the front whole and leaves
    // the end empty; the one-letter token behaves the same way.
    EXPECT_EQ(MakeCustomSignature("a", "t", -12, "n", "s"), GetMD5String("-12"
                                                                         "a"
                                                                         "t"
                                                                         "s"
                                                                         "n"));
    EXPECT_EQ(MakeCustomSignature("a", "t", -12, "n", "s").size(), 32u);
}

TEST(AccountTicket, UsesTheMd5OfAccountAndTokenAsKey) {
    const std::string ticket = AesBase64EncodeForAccount("{\"a\":1}", "acc", "tok");
    // The digest is used as its 32 hexadecimal characters, not as 16 raw bytes, which makes it a
    // key of the longest AES size.
    EXPECT_EQ(AesBase64DecodeBase(ticket, GetMD5String("acctok")), "{\"a\":1}");
}

TEST(ConstantTimeEquals, ComparesWholeTexts) {
    EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
    EXPECT_TRUE(ConstantTimeEquals("", ""));
    EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
    // A text that is only the beginning of the other is not equal to it.
    EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
}

}  // namespace
}  // namespace zucommon::util
