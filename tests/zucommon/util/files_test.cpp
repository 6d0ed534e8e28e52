/*
 * Exercises path cleaning, the joining of paths and URLs, a search that counts characters, and
 * file operations. The path and text tests compare returned strings and numbers. The file tests
 * each work in a TempFolder of their own, and expect a failed operation to throw an Error.
 */
#include "zucommon/util/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_folder.h"
#include "zucommon/util/error.h"

namespace zucommon::util {
namespace {

TEST(CleanPath, ResolvesLikeALexicalCleaner) {
    // A ".." removes the name before it. With none left it stays in a relative path, "a/../../b"
    // giving "../b", but is dropped at the root, "/../a" giving "/a". A path that cleans away to
    // nothing becomes ".".
    const std::pair<const char*, const char*> cases[] = {
        {"", "."},       {"a/b/", "a/b"},   {"a//b", "a/b"},       {"a/./b", "a/b"},
        {"a/../b", "b"}, {"../a", "../a"},  {"a/../../b", "../b"}, {"/../a", "/a"},
        {"/", "/"},      {"/a/b/..", "/a"}, {"./", "."},           {"a/..", "."},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(CleanPath(in), want) << in;
}

TEST(ExeAbsolutePath, KeepsAbsolutePathsAndJoinsOthersToTheProgramFolder) {
    EXPECT_EQ(GetExeAbsolutePath("/etc/x"), "/etc/x");
    const std::string dir = GetCurrentDirectory();
    ASSERT_EQ(dir.front(), '/');
    EXPECT_EQ(GetExeAbsolutePath("uiconfig/a.json"), dir + "/uiconfig/a.json");
    // The joined path is cleaned as a whole, so "uiconfig/.." cancels out and the double slash
    // shrinks to one.
    EXPECT_EQ(GetExeAbsolutePath("uiconfig/../x//y"), dir + "/x/y");
    // The test program is started by a path naming its own file.
    char exe[4096] = {};
    // readlink writes no terminator. The zeroed buffer and the size less one leave a NUL at the
    // end for std::string to stop at.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    const std::string exe_dir = std::string(exe).substr(0, std::string(exe).rfind('/'));
    EXPECT_EQ(dir, exe_dir);
}

TEST(HttpFullUrl, JoinsWithExactlyOneSlash) {
    // A path with its own http or https scheme is returned as it stands and the base is ignored.
    // An empty base still gives a leading slash.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/pic/", "/a.jpg", "/pic/a.jpg"},
        {"/pic", "/a.jpg", "/pic/a.jpg"},
        {"/pic/", "a.jpg", "/pic/a.jpg"},
        {"/pic", "a.jpg", "/pic/a.jpg"},
        {"", "x", "/x"},
        {"", "/x", "/x"},
        {"http://h/base", "https://cdn/x.png", "https://cdn/x.png"},
        {"/pic", "http://cdn/x.png", "http://cdn/x.png"},
    };
    for (const auto& [base, path, want] : cases)
        EXPECT_EQ(HttpFullUrl(base, path), want) << base << " " << path;
}

TEST(UnicodeIndex, CountsCharactersBeforeTheFirstMatch) {
    // The two Chinese characters take six bytes in UTF-8 but count as two. No match gives -1, and
    // an empty search text matches at 0.
    EXPECT_EQ(UnicodeIndex("商品abc", "abc"), 2);
    EXPECT_EQ(UnicodeIndex("abc", "x"), -1);
    EXPECT_EQ(UnicodeIndex("abc", ""), 0);
    // The literal is split because a "b" right after \xFE would be read as another hex digit of
    // the escape.
    EXPECT_EQ(UnicodeIndex("a\xFF\xFE"
                           "b",
                           "b"),
              3);  // each invalid byte is one character
    EXPECT_EQ(UnicodeIndex("\xE5\x95"
                           "b",
                           "b"),
              2);  // a cut sequence: its bytes count one by one
    EXPECT_EQ(UnicodeIndex("😀x", "x"), 1);
}

TEST(Files, CopyAndMoveKeepTheContentAndReportFailures) {
    testsupport::TempFolder dir;
    // The length 3 keeps the byte after the NUL, so a copy that stopped at the NUL would be
    // noticed.
    const std::string src = dir.Write("a.bin", std::string("x\0y", 3));
    CopyFile(src, dir.File("b.bin"));
    EXPECT_EQ(dir.Read("b.bin"), std::string("x\0y", 3));
    EXPECT_TRUE(ExistFile(src));

    MoveFile(src, dir.File("c.bin"));
    EXPECT_FALSE(ExistFile(src));
    EXPECT_EQ(dir.Read("c.bin"), std::string("x\0y", 3));

    // A target in a missing folder fails and leaves the source where it was.
    EXPECT_THROW(MoveFile(dir.File("c.bin"), dir.File("missing/d.bin")), Error);
    EXPECT_TRUE(ExistFile(dir.File("c.bin")));
    // A missing source must not leave an empty target behind.
    EXPECT_THROW(CopyFile(dir.File("none"), dir.File("e.bin")), Error);
    EXPECT_FALSE(ExistFile(dir.File("e.bin")));
}

TEST(Files, MkdirAllMakesParentsAndRefusesAFileInTheWay) {
    testsupport::TempFolder dir;
    MkdirAll(dir.File("a/b/c/"));
    // ExistFile answers true for folders too.
    EXPECT_TRUE(ExistFile(dir.File("a/b/c")));
    MkdirAll(dir.File("a/b"));  // already there
    dir.Write("f", "x");
    try {
        MkdirAll(dir.File("f/g"));
        FAIL() << "no error";
    } catch (const Error& e) {
        // rfind from position 0 tests for a prefix only, so whatever follows the path in the
        // message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("mkdir " + dir.File("f"), 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace zucommon::util
