/*
 * Parses command-line words into typed options and prints their listing. Options are defined
 * first, and the caller keeps pointers to the values stored inside the set; parsing then writes
 * through to those values, so they are read afterwards. Words left after the options are kept
 * apart. Errors go through one path that prints the message and the usage, records the text, and
 * ends the program or returns according to the mode chosen at construction.
 */
#include "zucommon/util/flag.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace zucommon::util {

// Holds both value kinds; is_bool tells which one is in use. The caller's pointers refer to these
// fields, so an object must not be replaced once defined.
struct FlagSet::Flag {
    std::string name;
    std::string usage;
    std::string def;  // the default as text, for the listing
    bool is_bool = false;
    bool bool_value = false;
    std::string string_value;
};

namespace {

// Only these spellings count: "yes" or "tRUE" gives nullopt, which the parser reports as an error.
std::optional<bool> ParseBool(const std::string& s) {
    if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
    if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
    return std::nullopt;
}

// The value name of the listing: the back-quoted word of the usage (which
// loses its quotes), else "string" for text options and none for switches.
std::pair<std::string, std::string> UnquoteUsage(const std::string& usage, bool is_bool) {
    // A usage of "read `file` first" gives the name "file" and the text "read file first". A
    // single back quote without a partner is left as it is.
    const size_t open = usage.find('`');
    if (open != std::string::npos) {
        const size_t close = usage.find('`', open + 1);
        if (close != std::string::npos) {
            std::string name = usage.substr(open + 1, close - open - 1);
            return {name, usage.substr(0, open) + name + usage.substr(close + 1)};
        }
    }
    return {is_bool ? "" : "string", usage};
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // Stepping over the inserted text matters, since the replacement may contain the searched
    // text: a newline is replaced by a newline with indentation, and searching it again would
    // never end. An empty `from` must not be passed.
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// Length of a valid UTF-8 sequence starting at s[i] (2..4), or 0.
size_t MultiByteLen(const std::string& s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    // The length check comes first, so the continuation bytes read below lie within the string.
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    }
    const auto c1 = static_cast<unsigned char>(s[i + 1]);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
        (c == 0xF4 && c1 > 0x8F)) {
        return 0;
    }
    return n;
}

}  // namespace

std::string GoQuote(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t n = MultiByteLen(text, i);
            if (n > 0) {
                out.append(text, i, n);
                i += n;
                continue;
            }
        }
        // From here the byte is dealt with alone. The continue statements in the switch go on with
        // the outer loop, so the index has to move before them.
        ++i;
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\a':
                out += "\\a";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\v':
                out += "\\v";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c >= 0x7F) {
            // Room for a backslash, "x", two hex digits and the closing zero; byte 01 becomes
            // \x01.
            char buf[5];
            std::snprintf(buf, sizeof(buf), "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

FlagSet::FlagSet(std::string name, OnError on_error, std::ostream& out)
    : name_(std::move(name)), on_error_(on_error), out_(out) {}

// Defined here because destroying the map's unique_ptrs needs the complete Flag type, which the
// header only declares.
FlagSet::~FlagSet() = default;

FlagSet::Flag& FlagSet::Define(const std::string& name, const std::string& usage, bool is_bool,
                               std::string def) {
    // operator[] makes an empty slot for a new name, so a filled one means the name was already
    // defined.
    auto& slot = flags_[name];
    if (slot) throw std::logic_error("flag redefined: " + name);
    slot = std::make_unique<Flag>();
    slot->name = name;
    slot->usage = usage;
    slot->is_bool = is_bool;
    slot->def = std::move(def);
    return *slot;
}

bool* FlagSet::Bool(const std::string& name, bool value, const std::string& usage) {
    // The default is kept as text besides the value, so the listing still shows it after parsing
    // has changed the value.
    Flag& f = Define(name, usage, true, value ? "true" : "false");
    f.bool_value = value;
    return &f.bool_value;
}

std::string* FlagSet::String(const std::string& name, const std::string& value, const std::string& usage) {
    Flag& f = Define(name, usage, false, value);
    f.string_value = value;
    return &f.string_value;
}

void FlagSet::SetUsage(std::function<void()> usage) {
    usage_ = std::move(usage);
}

void FlagSet::Usage() const {
    if (usage_) {
        usage_();
        return;
    }
    out_ << (name_.empty() ? std::string("Usage:\n") : "Usage of " + name_ + ":\n");
    PrintDefaults();
}

void FlagSet::PrintDefaults() const {
    // The map is ordered by name, which gives the listing its order.
    for (const auto& [name, f] : flags_) {
        auto [value_name, usage] = UnquoteUsage(f->usage, f->is_bool);
        std::string line = "  -" + name;
        if (!value_name.empty()) line += " " + value_name;
        // One-letter switches keep their help on the same line.
        line += line.size() <= 4 ? "\t" : "\n    \t";
        line += ReplaceAll(usage, "\n", "\n    \t");
        // Defaults of false and empty text are not shown; a text default is quoted, a switch's is
        // not.
        const bool zero = f->is_bool ? f->def == "false" : f->def.empty();
        if (!zero) line += " (default " + (f->is_bool ? f->def : GoQuote(f->def)) + ")";
        out_ << line << "\n";
    }
    out_.flush();
}

FlagSet::Outcome FlagSet::Fail(std::string text) {
    // Printing comes before the move, which leaves `text` unspecified, and the error is stored
    // before a possible exit or return.
    out_ << text << "\n";
    Usage();
    error_ = std::move(text);
    if (on_error_ == OnError::kExit) std::exit(2);
    return Outcome::kError;
}

FlagSet::Outcome FlagSet::Parse(const std::vector<std::string>& args) {
    // Only the error and the leftover words are reset. Option values from an earlier call stay
    // unless they are given again.
    error_.clear();
    rest_.clear();
    size_t i = 0;
    while (i < args.size()) {
        const std::string& s = args[i];
        // A lone "-" is an ordinary word and ends the options, as does a word without a leading
        // minus; both stay among the leftover words.
        if (s.size() < 2 || s[0] != '-') break;
        size_t minuses = 1;
        if (s[1] == '-') {
            minuses = 2;
            if (s.size() == 2) {
                // The "--" itself is skipped, so it does not appear among the leftover words.
                ++i;
                break;
            }
        }
        std::string name = s.substr(minuses);
        if (name.empty() || name[0] == '-' || name[0] == '=') return Fail("bad flag syntax: " + s);
        ++i;
        bool has_value = false;
        std::string value;
        // Only the first "=" splits: "-a=b=c" sets a to "b=c". "-a=" counts as a given, empty
        // value, which a text option accepts and a switch rejects.
        if (const size_t eq = name.find('=', 1); eq != std::string::npos) {
            value = name.substr(eq + 1);
            has_value = true;
            name.resize(eq);
        }
        const auto it = flags_.find(name);
        if (it == flags_.end()) {
            // Checked only after the lookup failed, so a program's own "h" or "help" option takes
            // precedence.
            if (name == "help" || name == "h") {
                Usage();
                if (on_error_ == OnError::kExit) std::exit(0);
                return Outcome::kHelp;
            }
            return Fail("flag provided but not defined: -" + name);
        }
        Flag& f = *it->second;
        if (f.is_bool) {
            // A switch never takes the next word: in "-v false" the switch becomes true and
            // "false" ends the options.
            if (!has_value) {
                f.bool_value = true;
                continue;
            }
            const std::optional<bool> b = ParseBool(value);
            if (!b)
                return Fail("invalid boolean value " + GoQuote(value) + " for -" + name + ": parse error");
            f.bool_value = *b;
            continue;
        }
        // The next word is taken whatever it looks like, so "-o -v" sets o to "-v".
        if (!has_value && i < args.size()) {
            value = args[i++];
            has_value = true;
        }
        if (!has_value) return Fail("flag needs an argument: -" + name);
        f.string_value = value;
    }
    rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return Outcome::kOk;
}

}  // namespace zucommon::util
