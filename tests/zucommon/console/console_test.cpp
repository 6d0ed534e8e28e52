/*
 * Pins down what the console helpers print and read, by giving ConsoleIo the typed input and
 * comparing the captured output with exact texts, colour codes included. The lower tests cover
 * coloured output, error lines and line reading. The cipher dialogues build on these: they ask for
 * a text first, ask for a file name when the text is empty, and print the result in green or the
 * failure in red. The spinner test needs a second thread, because SpinnerEx holds its caller until
 * the stop future is ready.
 */
#include "zucommon/console/console.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/console_io.h"
#include "support/temp_folder.h"
#include "zucommon/util/cipher.h"

namespace zucommon::console {
namespace {

constexpr std::string_view kKey = util::kBuiltinStringKey;

// Typed lines, each ended by a newline.
std::string Typed(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// Foreground and background codes are joined by a semicolon, and the reset comes before the
// newline. An unknown foreground is dropped, while an unknown background falls back to 46. With no
// code found at all, the text is printed without any escape sequence, not even the reset.
TEST(ColorPrint, WrapsTheTextInTheCodesFound) {
    const std::tuple<const char*, const char*, bool, std::string> cases[] = {
        {"green", "", true, "\x1b[32mdone\x1b[0m\n"},
        {"red", "green", false, "\x1b[31;42mdone\x1b[0m"},
        {"", "ultramarine", false, "\x1b[46mdone\x1b[0m"},
        {"purple", "", true, "done\n"},
        {"", "", false, "done"},
    };
    for (const auto& [fg, bg, newline, want] : cases) {
        testsupport::ConsoleIo io("");
        ColorPrint("done", fg, bg, newline);
        EXPECT_EQ(io.Out(), want) << fg << "/" << bg;
    }
}

TEST(OutputError, PrintsRedAndReturnsTheError) {
    testsupport::ConsoleIo io("");
    const util::Error e = OutputError("x");
    EXPECT_STREQ(e.what(), "x");
    const util::Error original("boom", 400);
    // The overload for exceptions hands back the very object it was given; comparing addresses
    // proves that no copy is made, so code 400 and the dynamic type survive.
    const std::exception& same = OutputError(original);
    EXPECT_EQ(&same, &original);
    EXPECT_EQ(io.Out(), "\x1b[31mx\x1b[0m\n\x1b[31mboom\x1b[0m\n");
}

// An empty result can mean an empty line, the end of input or an overlong line; the caller cannot
// tell them apart. The longest line that fits has 65535 characters. One of 65536 is still consumed
// up to its newline, so the following call returns "next" and not a leftover piece.
TEST(ReadLine, DropsLineEndsAndTreatsOverlongLinesAsEmpty) {
    std::istringstream in("a\r\nb\n\nlast");
    EXPECT_EQ(ReadLine(in), "a");
    EXPECT_EQ(ReadLine(in), "b");
    EXPECT_EQ(ReadLine(in), "");
    EXPECT_EQ(ReadLine(in), "last");
    EXPECT_EQ(ReadLine(in), "");
    std::istringstream fits(std::string(64 * 1024 - 1, 'x') + "\nnext\n");
    EXPECT_EQ(ReadLine(fits).size(), 64u * 1024 - 1);
    std::istringstream too_long(std::string(64 * 1024, 'x') + "\nnext\n");
    EXPECT_EQ(ReadLine(too_long), "");
    EXPECT_EQ(ReadLine(too_long), "next");
}

TEST(CipherDialogues, EncipherTypedTextOrAFile) {
    // The expected text can be computed up front because enciphering the same text with the same
    // key gives the same result.
    const std::string sealed = util::EncryptStr("secret", kKey);
    {
        testsupport::ConsoleIo io("secret\n");
        CmdEncrypt(kKey);
        EXPECT_EQ(io.Out(), "请输入字符串: 加密后的字符串: \x1b[32m" + sealed + "\x1b[0m\n");
    }
    testsupport::TempFolder dir;
    const std::string file = dir.Write("f.txt", "secret");
    {
        testsupport::ConsoleIo io(Typed({"", file}));
        CmdEncrypt(kKey);
        EXPECT_EQ(io.Out(),
                  "请输入字符串: 请输入需要加密的文件名: 加密后的字符串: \x1b[32m" + sealed + "\x1b[0m\n");
    }
    {
        // Two empty answers end the dialogue after the second prompt, with neither a result nor an
        // error. An empty file, tested next, ends it the same way.
        testsupport::ConsoleIo io("\n\n");
        CmdEncrypt(kKey);
        EXPECT_EQ(io.Out(), "请输入字符串: 请输入需要加密的文件名: ");
    }
    {
        testsupport::ConsoleIo io(Typed({"", dir.Write("empty", "")}));
        CmdEncrypt(kKey);
        EXPECT_EQ(io.Out(), "请输入字符串: 请输入需要加密的文件名: ");
    }
    {
        testsupport::ConsoleIo io(Typed({"", dir.File("missing")}));
        CmdEncrypt(kKey);
        // Only the beginning of the error line is compared, since the reason after the colon is
        // left open here.
        EXPECT_NE(io.Out().find("\x1b[31mopen " + dir.File("missing") + ": "), std::string::npos) << io.Out();
    }
}

TEST(CipherDialogues, DecipherAndReportBadTexts) {
    const std::string sealed = util::EncryptStr("secret", kKey);
    {
        testsupport::ConsoleIo io(sealed + "\n");
        CmdDecrypt(kKey);
        EXPECT_EQ(io.Out(), "请输入字符串: 解密后的字符串: \x1b[32msecret\x1b[0m\n");
    }
    {
        // A text that deciphers to nothing prints "success", so that the user still sees that it
        // worked.
        testsupport::ConsoleIo io(util::EncryptStr("", kKey) + "\n");
        CmdDecrypt(kKey);
        EXPECT_EQ(io.Out(), "请输入字符串: 解密后的字符串: \x1b[32msuccess\x1b[0m\n");
    }
    testsupport::TempFolder dir;
    // Fifteen letters and 0x20 fill one block, and encryption appends a second block of padding.
    // Cutting that off leaves a block that deciphers to a last byte of 32, more than the block
    // size of 16, so it cannot be a padding length.
    const std::string bad_padding =
        util::Base64Encode(util::AesEncrypt(std::string(15, 'a') + '\x20', kKey).substr(0, 16));
    // The three texts fail at different stages: a character outside the Base64 alphabet, three
    // decoded bytes that are no whole block, and wrong padding.
    for (const std::string& bad : {std::string("not-base64"), std::string("QUJD"), bad_padding}) {
        testsupport::ConsoleIo io(Typed({"", dir.Write("bad", Typed({bad}))}));
        CmdDecrypt(kKey);
        EXPECT_EQ(io.Out().rfind("请输入字符串: 请输入需要解密的文件名: \x1b[31m", 0), 0u) << bad << io.Out();
    }
}

TEST(SpinnerEx, ShowsFramesUntilStopped) {
    for (const bool close_instead : {false, true}) {
        testsupport::ConsoleIo io("");
        // Held by pointer so that the stopper can destroy the promise, which makes the future
        // ready with a broken-promise error.
        auto promise = std::make_unique<std::promise<void>>();
        std::shared_future<void> stop = promise->get_future().share();
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (close_instead) {
                promise.reset();  // a dropped promise counts as closed
            } else {
                promise->set_value();
            }
        });
        // With 5 ms per frame and a stop after 200 ms there is time for about 40 frames. The check
        // needs just five, enough to see the four signs and the return to the first.
        SpinnerEx(std::chrono::milliseconds(5), stop, "wait ");
        stopper.join();
        const std::string out = io.Out();
        EXPECT_EQ(out.rfind("\rwait -\rwait \\\rwait |\rwait /\rwait -", 0), 0u) << out;
    }
}

}  // namespace
}  // namespace zucommon::console
