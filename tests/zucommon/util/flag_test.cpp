/*
 * Checks a command-line parser that follows the rules of Go's flag package. Options are registered
 * first, and each registration returns a pointer to its value. Parse then fills those values and
 * reports kOk, kHelp or kError, leaving unparsed words in Args and the message in ErrorText. With
 * kContinue a failure comes back as a result, and messages and usage go to the given stream, here
 * a string the tests can read.
 */
#include "zucommon/util/flag.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zucommon::util {
namespace {

// The order of members matters: they are initialized as declared, so `out` must exist before
// `flags` takes it, and `flags` before the options are registered on it.
struct Options {
    std::ostringstream out;
    FlagSet flags{"prog", FlagSet::OnError::kContinue, out};
    bool* v = flags.Bool("v", false, "version");
    bool* on = flags.Bool("initdb", false, "install");
    std::string* s = flags.String("s", "", "send `signal` to it");
};

struct ParseCase {
    std::vector<std::string> args;
    FlagSet::Outcome outcome;
    bool v;
    bool on;
    std::string s;
    std::vector<std::string> rest;
    std::string error;
};

TEST(FlagSet, ParsesLikeGoFlags) {
    using O = FlagSet::Outcome;
    // Parsing stops at the first word that is no option, a lone "-" included, and leaves it and
    // the words after it in `rest`; "--" stops it too but is itself dropped. One dash or two mean
    // the same, and messages show one. A value is split off at the first "=", so "--s=a=b" gives
    // "a=b".
    const ParseCase cases[] = {
        {{}, O::kOk, false, false, "", {}, ""},
        {{"-v"}, O::kOk, true, false, "", {}, ""},
        {{"--v", "-initdb"}, O::kOk, true, true, "", {}, ""},
        {{"-s", "stop"}, O::kOk, false, false, "stop", {}, ""},
        {{"-s=reload", "x"}, O::kOk, false, false, "reload", {"x"}, ""},
        {{"--s=a=b"}, O::kOk, false, false, "a=b", {}, ""},
        {{"-v=false", "-initdb=1"}, O::kOk, false, true, "", {}, ""},
        {{"-v", "false"}, O::kOk, true, false, "", {"false"}, ""},  // a switch takes no next word
        {{"word", "-v"}, O::kOk, false, false, "", {"word", "-v"}, ""},
        {{"--", "-v"}, O::kOk, false, false, "", {"-v"}, ""},
        {{"-", "-v"}, O::kOk, false, false, "", {"-", "-v"}, ""},
        {{"-x"}, O::kError, false, false, "", {}, "flag provided but not defined: -x"},
        {{"-v", "--nope=1"}, O::kError, true, false, "", {}, "flag provided but not defined: -nope"},
        {{"-s"}, O::kError, false, false, "", {}, "flag needs an argument: -s"},
        {{"-v=yes"}, O::kError, false, false, "", {}, "invalid boolean value \"yes\" for -v: parse error"},
        {{"---v"}, O::kError, false, false, "", {}, "bad flag syntax: ---v"},
        {{"-=v"}, O::kError, false, false, "", {}, "bad flag syntax: -=v"},
        {{"-help"}, O::kHelp, false, false, "", {}, ""},
        {{"-h"}, O::kHelp, false, false, "", {}, ""},
    };
    for (const auto& c : cases) {
        Options o;
        const std::string label = ::testing::PrintToString(c.args);
        EXPECT_EQ(o.flags.Parse(c.args), c.outcome) << label;
        // Values are checked after a failure as well: in "-v --nope=1" the switch before the bad
        // option stays set.
        EXPECT_EQ(*o.v, c.v) << label;
        EXPECT_EQ(*o.on, c.on) << label;
        EXPECT_EQ(*o.s, c.s) << label;
        if (c.outcome == O::kOk) {
            EXPECT_EQ(o.flags.Args(), c.rest) << label;
        }
        EXPECT_EQ(o.flags.ErrorText(), c.error) << label;
        if (c.outcome == O::kError) {
            // The message comes first, then the usage.
            EXPECT_EQ(o.out.str().rfind(c.error + "\nUsage of prog:\n", 0), 0u) << o.out.str();
        }
    }
}

TEST(FlagSet, ListsOptionsSortedWithValueNamesAndDefaults) {
    std::ostringstream out;
    FlagSet flags("p", FlagSet::OnError::kContinue, out);
    // The word in backquotes becomes the value's name in the listing and loses its quotes in the
    // text. Without one, a text option is shown as "string".
    flags.String("s", "", "发送`信号`给主进程。信号:reload,stop");
    flags.Bool("h", false, "帮助信息");
    flags.Bool("clear", false, "清理无效的资源");
    flags.Bool("on", true, "two\nlines");
    flags.String("name", "a\"b", "the name");
    flags.String("z", "", "plain");
    flags.PrintDefaults();
    // Only a one-letter switch has its text on the same line. Defaults are listed unless they are
    // false or empty.
    EXPECT_EQ(out.str(),
              "  -clear\n    \t清理无效的资源\n"
              "  -h\t帮助信息\n"
              "  -name string\n    \tthe name (default \"a\\\"b\")\n"
              "  -on\n    \ttwo\n    \tlines (default true)\n"
              "  -s 信号\n    \t发送信号给主进程。信号:reload,stop\n"
              "  -z string\n    \tplain\n");
}

TEST(FlagSet, HelpUsesTheProgramsUsageWhenSet) {
    std::ostringstream out;
    FlagSet flags("p", FlagSet::OnError::kContinue, out);
    flags.Bool("v", false, "version");
    int calls = 0;
    flags.SetUsage([&] { ++calls; });
    EXPECT_EQ(flags.Parse({"-help"}), FlagSet::Outcome::kHelp);
    EXPECT_EQ(flags.Parse({"-y"}), FlagSet::Outcome::kError);
    EXPECT_EQ(calls, 2);
    // The custom usage replaces the default one, so the stream holds nothing but the error line.
    EXPECT_EQ(out.str(), "flag provided but not defined: -y\n");
    // Registering a name twice throws at once, before any parsing.
    EXPECT_THROW(flags.Bool("v", false, "again"), std::logic_error);
}

TEST(GoQuote, EscapesLikePercentQ) {
    // Valid UTF-8 stays readable, while a byte that is not valid UTF-8, or a control byte without
    // a short escape, is written as \x and two hex digits.
    EXPECT_EQ(GoQuote("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(GoQuote("\n\t\x01\x7f"), R"("\n\t\x01\x7f")");
    EXPECT_EQ(GoQuote("信号\xFF"), "\"信号\\xff\"");
}

}  // namespace
}  // namespace zucommon::util
