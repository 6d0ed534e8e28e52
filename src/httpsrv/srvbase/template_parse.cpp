// Lexer and parser. They follow Go's text/template/parse closely, token for
// token, because installed templates rely on its trimming, spacing and error
// rules; the messages are Go's too.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "httpsrv/srvbase/template_impl.h"
#include "zucommon/util/error.h"

namespace httpsrv::srvbase::detail {
namespace {

using zucommon::util::Error;

// Deeper nesting of parentheses and blocks than this is refused: no real
// template comes close, and it keeps a hostile text from exhausting the stack.
constexpr int kMaxNesting = 200;

// Order carries meaning: everything after kKeyword counts as a keyword, which TokenString tests
// with a plain comparison to print it as <end> rather than quoted. The lexer emits no kKeyword
// token; it is only the divider. A new keyword has to go below it and into the table in
// LexIdentifier. kNil sits above it, so nil is quoted in messages.
enum class Tok : std::uint8_t {
    kError,
    kEOF,
    kText,
    kComment,
    kLeftDelim,
    kRightDelim,
    kSpace,
    kAssign,
    kDeclare,
    kPipe,
    kLeftParen,
    kRightParen,
    kChar,
    kCharConstant,
    kBool,
    kNumber,
    kComplex,
    kString,
    kRawString,
    kField,
    kDot,
    kVariable,
    kIdentifier,
    kNil,
    kKeyword,  // keywords follow
    kBlock,
    kBreak,
    kContinue,
    kDefine,
    kElse,
    kEnd,
    kIf,
    kRange,
    kTemplate,
    kWith,
};

// val is a view into the template text, so tokens must not outlive that text. An error token
// leaves val empty and carries its message in error. pos is a byte offset and line counts from 1.
struct Token {
    Tok type = Tok::kEOF;
    std::uint32_t pos = 0;
    int line = 1;
    std::string_view val;
    std::string error;  // kError
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Letters and digits outside ASCII: everything but the common blocks of
// punctuation, symbols and spaces counts, as identifiers in templates are
// field names from data (Chinese keys included).
bool IsUnicodeAlnum(char32_t r) {
    if (r < 0x80) return false;
    // Of the Latin-1 symbols up to U+00BF only these three are letters. The letters above them are
    // interrupted by the multiplication and division signs, which the next test takes out.
    if (r <= 0xBF) return r == 0xAA || r == 0xB5 || r == 0xBA;
    if (r == 0xD7 || r == 0xF7) return false;
    if (r >= 0x2000 && r <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
    if (r >= 0x3000 && r <= 0x303F) return r >= 0x3005 && r <= 0x3007;
    if (r >= 0xFE30 && r <= 0xFE4F) return false;
    if (r >= 0xFF00 && r <= 0xFF0F) return false;
    // These three tests cut the punctuation out of the fullwidth forms and leave the gaps U+FF10
    // to U+FF19, U+FF21 to U+FF3A and U+FF41 to U+FF5A, which are the fullwidth digits and
    // letters.
    if (r >= 0xFF1A && r <= 0xFF20) return false;
    if (r >= 0xFF3B && r <= 0xFF40) return false;
    if (r >= 0xFF5B && r <= 0xFF65) return false;
    if (r == 0xFEFF || r == 0xFFFD || (r >= 0xFFF0 && r <= 0xFFFF)) return false;
    if (r >= 0xE000 && r <= 0xF8FF) return false;  // private use
    return true;
}

bool IsAlnum(char32_t r) {
    return r == '_' || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9') ||
           IsUnicodeAlnum(r);
}

// Go's %#U: U+0041 'A'.
std::string FormatRuneU(char32_t r) {
    char buf[16];
    // Four hex digits are the minimum, not the limit: 'A' gives U+0041 and larger values take
    // more. Even eight digits need 11 bytes with the terminator, so the buffer is large enough.
    std::snprintf(buf, sizeof(buf), "U+%04X", static_cast<unsigned>(r));
    std::string out = buf;
    if (IsPrintRune(r)) {
        out += " '";
        AppendRune(out, r);
        out += "'";
    }
    return out;
}

// Cuts the text into tokens in one forward pass. The bytes from start_ to pos_ are the token being
// built: scanning moves pos_, Emit turns the span into a token and Ignore drops it, and both then
// set start_ to pos_.
class Lexer {
public:
    explicit Lexer(std::string_view in) : in_(in) {}

    // Runs the states until done_ is set. For "a {{.X}}" it yields text "a ", a left delimiter,
    // field ".X", a right delimiter and EOF. done_ is set only along with a kEOF or kError token,
    // so the list is never empty and ends with one of these, which Parser::Next relies on. The
    // list is moved out, so a lexer serves for one run.
    std::vector<Token> Run() {
        enum class State { kText, kLeftDelim, kInsideAction, kDone } state = State::kText;
        while (state != State::kDone) {
            switch (state) {
                case State::kText:
                    state = LexText() ? State::kLeftDelim : State::kDone;
                    break;
                case State::kLeftDelim:
                    state = LexLeftDelim() ? State::kInsideAction : State::kText;
                    break;
                case State::kInsideAction:
                    state = LexInsideAction() ? State::kInsideAction : State::kText;
                    break;
                case State::kDone:
                    break;
            }
            // Fail returns false, which the switch above reads as "go back to text". This check
            // overrides that, so nothing is lexed after an error.
            if (done_) state = State::kDone;
        }
        return std::move(items_);
    }

private:
    std::string_view Rest() const { return in_.substr(pos_); }
    bool At(std::string_view s) const { return Rest().starts_with(s); }

    // Counts newlines onward from the last position asked for, so asking in ascending order costs
    // one pass over the text in total. An earlier position restarts the count. A newline at pos
    // itself is not counted: it belongs to the line it ends.
    int LineAt(std::size_t pos) {
        if (pos < line_pos_) {
            line_pos_ = 0;
            line_ = 1;
        }
        for (; line_pos_ < pos && line_pos_ < in_.size(); ++line_pos_) {
            if (in_[line_pos_] == '\n') ++line_;
        }
        return line_;
    }

    // The token gets the line of its first byte, also when it spans several lines. The span may be
    // empty, as it is for EOF.
    void Emit(Tok type) {
        Token t;
        t.type = type;
        t.pos = static_cast<std::uint32_t>(start_);
        t.line = LineAt(start_);
        t.val = in_.substr(start_, pos_ - start_);
        items_.push_back(std::move(t));
        start_ = pos_;
    }

    void Ignore() { start_ = pos_; }

    // Reports at start_, the beginning of the unfinished token, so an unterminated raw string is
    // blamed on the line where it opens. It returns false so that callers can write "return
    // Fail(...)".
    bool Fail(std::string message) {
        Token t;
        t.type = Tok::kError;
        t.pos = static_cast<std::uint32_t>(start_);
        t.line = LineAt(start_);
        t.error = std::move(message);
        items_.push_back(std::move(t));
        done_ = true;
        return false;
    }

    // Takes the text right after "{{". The space is part of the marker: "{{- 3}}" trims, while
    // "{{-3}}" is the number -3.
    static bool HasLeftTrimMarker(std::string_view s) {
        return s.size() >= 2 && s[0] == '-' && IsSpace(s[1]);
    }
    static bool HasRightTrimMarker(std::string_view s) {
        return s.size() >= 2 && IsSpace(s[0]) && s[1] == '-';
    }

    // (at the right delimiter, with a trim marker before it)
    std::pair<bool, bool> AtRightDelim() const {
        // Only looks ahead and consumes nothing. " -}}" gives {true, true}, "}}" gives {true,
        // false}, and "-}}" without the space before it gives {false, false}.
        const auto rest = Rest();
        if (HasRightTrimMarker(rest) && rest.substr(2).starts_with("}}")) return {true, true};
        if (rest.starts_with("}}")) return {true, false};
        return {false, false};
    }

    // At the end of input it sets *len to 0 and returns a value that IsAlnum would accept, so
    // callers must test the length or the position before they look at the rune.
    char32_t PeekRune(std::size_t* len) const {
        if (pos_ >= in_.size()) {
            *len = 0;
            return 0xFFFFFFFF;
        }
        return DecodeRune(in_, pos_, len);
    }

    // Tells whether a word may end here; the end of input counts as well. The dot is in the list
    // so that "$x.Name" splits into a variable and a field. A single "}" does not end a word, only
    // "}}" does.
    bool AtTerminator() const {
        if (pos_ >= in_.size()) return true;
        const char c = in_[pos_];
        if (IsSpace(c)) return true;
        switch (c) {
            case '.':
            case ',':
            case '|':
            case ':':
            case ')':
            case '(':
                return true;
            default:
                break;
        }
        return At("}}");
    }

    // Returns true when a left delimiter follows.
    bool LexText() {
        const auto x = in_.find("{{", pos_);
        if (x == std::string_view::npos) {
            pos_ = in_.size();
            if (pos_ > start_) Emit(Tok::kText);
            // Emitted even for empty input, with an empty value, so the parser has a last token to
            // stop at.
            Emit(Tok::kEOF);
            done_ = true;
            return false;
        }
        if (x > pos_) {
            pos_ = x;
            std::size_t trim = 0;
            if (HasLeftTrimMarker(in_.substr(pos_ + 2))) {
                // The bound keeps trimming inside the pending text. For "a  {{- .X}}" trim becomes
                // 2 and the text token is "a"; if the text is all space, no text token is emitted.
                // pos_ is moved back for the emit and then forward again to the delimiter.
                while (trim < pos_ - start_ && IsSpace(in_[pos_ - trim - 1]))
                    ++trim;
            }
            pos_ -= trim;
            if (pos_ > start_) Emit(Tok::kText);
            pos_ += trim;
            Ignore();
        }
        return true;
    }

    // Returns true when inside an action afterwards, false after a comment.
    bool LexLeftDelim() {
        pos_ += 2;
        const bool trim = HasLeftTrimMarker(Rest());
        const std::size_t after = trim ? 2 : 0;
        if (in_.substr(pos_ + after).starts_with("/*")) {
            pos_ += after;
            Ignore();
            return LexComment();
        }
        // Emitted before the trim marker is skipped, so the token is just "{{". Spaces beyond the
        // one in the marker are left for LexSpace.
        Emit(Tok::kLeftDelim);
        pos_ += after;
        Ignore();
        paren_depth_ = 0;
        return true;
    }

    bool LexComment() {
        pos_ += 2;
        const auto x = in_.find("*/", pos_);
        if (x == std::string_view::npos) return Fail("unclosed comment");
        pos_ = x + 2;
        const auto [delim, trim] = AtRightDelim();
        if (!delim) return Fail("comment ends before closing delimiter");
        Emit(Tok::kComment);
        if (trim) pos_ += 2;
        pos_ += 2;
        if (trim) SkipLeadingSpace();
        Ignore();
        return false;
    }

    void SkipLeadingSpace() {
        while (pos_ < in_.size() && IsSpace(in_[pos_]))
            ++pos_;
    }

    // Expects to stand at a right delimiter, with or without its trim marker. The marker is
    // dropped first so that the token is only "}}", and with a marker the white space after the
    // delimiter is dropped too, so the next text begins at its first other character.
    bool LexRightDelim() {
        const bool trim = AtRightDelim().second;
        if (trim) {
            pos_ += 2;
            Ignore();
        }
        pos_ += 2;
        Emit(Tok::kRightDelim);
        if (trim) {
            SkipLeadingSpace();
            Ignore();
        }
        return false;
    }

    // Lexes one item inside an action; returns false when the action ended.
    bool LexInsideAction() {
        // Has to come before the test for spaces, because a trimming delimiter begins with a space
        // and would otherwise be taken as one.
        const auto [delim, trim] = AtRightDelim();
        if (delim) {
            if (paren_depth_ == 0) return LexRightDelim();
            return Fail("unclosed left paren");
        }
        if (pos_ >= in_.size()) return Fail("unclosed action");
        const char c = in_[pos_];
        if (IsSpace(c)) return LexSpace();
        switch (c) {
            case '=':
                ++pos_;
                Emit(Tok::kAssign);
                return true;
            case ':':
                ++pos_;
                // A colon has no meaning of its own here; it is accepted only as the first half of
                // ":=".
                if (pos_ >= in_.size() || in_[pos_] != '=') return Fail("expected :=");
                ++pos_;
                Emit(Tok::kDeclare);
                return true;
            case '|':
                ++pos_;
                Emit(Tok::kPipe);
                return true;
            case '"':
                return LexQuoted('"', Tok::kString, "unterminated quoted string");
            case '`':
                return LexRawQuote();
            case '$':
                ++pos_;
                // "$" alone is a variable too, and so is the "$" of "$.Name", where the dot ends
                // it.
                if (AtTerminator()) {
                    Emit(Tok::kVariable);
                    return true;
                }
                return LexFieldOrVariable(Tok::kVariable);
            case '\'':
                return LexQuoted('\'', Tok::kCharConstant, "unterminated character constant");
            case '(':
                ++pos_;
                Emit(Tok::kLeftParen);
                ++paren_depth_;
                return true;
            case ')':
                ++pos_;
                // Counted down before the check, so a ")" with nothing open takes the depth to -1
                // and fails before a token is emitted.
                if (--paren_depth_ < 0) return Fail("unexpected right paren");
                Emit(Tok::kRightParen);
                return true;
            case '.':
                // A dot before a digit starts a number such as .5. Before another character it
                // starts a field such as .Name, or is the plain dot if a terminator follows.
                if (pos_ + 1 < in_.size() && (in_[pos_ + 1] < '0' || in_[pos_ + 1] > '9')) {
                    ++pos_;
                    return LexFieldOrVariable(Tok::kField);
                }
                return LexNumber();
            default:
                break;
        }
        // A sign begins a number here; there is no token for an arithmetic operator.
        if (c == '+' || c == '-' || (c >= '0' && c <= '9')) return LexNumber();
        std::size_t len = 0;
        const char32_t r = PeekRune(&len);
        if (IsAlnum(r)) return LexIdentifier();
        // Other printable ASCII characters pass through as kChar and are judged by the parser,
        // which accepts only the comma between the variables of a range.
        if (r < 0x80 && r >= 0x20 && r < 0x7F) {
            ++pos_;
            Emit(Tok::kChar);
            return true;
        }
        return Fail("unrecognized character in action: " + FormatRuneU(r));
    }

    // With "{{.X  -}}" the run is two spaces and pos_ ends at "-". The last space belongs to the
    // delimiter, so pos_ steps back one, a one-space token is emitted, and the next call finds "
    // -}}". In the test, HasRightTrimMarker must stay first: it proves that pos_ is inside the
    // text, without which substr(pos_ + 1) could throw.
    bool LexSpace() {
        int spaces = 0;
        while (pos_ < in_.size() && IsSpace(in_[pos_])) {
            ++pos_;
            ++spaces;
        }
        // A trim-marked right delimiter starts with a space: leave it to the delimiter.
        if (HasRightTrimMarker(in_.substr(pos_ - 1)) && in_.substr(pos_ + 1).starts_with("}}")) {
            --pos_;
            if (spaces == 1) return LexRightDelim();
        }
        Emit(Tok::kSpace);
        return true;
    }

    // A "..." string or '...' character: escapes skip the next byte, a line end ends it badly.
    bool LexQuoted(char quote, Tok type, const char* unterminated) {
        // Only the end of the literal is found here. The token keeps its quotes and its raw
        // escapes, which are checked and decoded when the parser calls Unquote or UnquoteChar.
        ++pos_;
        while (true) {
            if (pos_ >= in_.size() || in_[pos_] == '\n') return Fail(unterminated);
            const char c = in_[pos_++];
            if (c == '\\') {
                if (pos_ >= in_.size() || in_[pos_] == '\n') return Fail(unterminated);
                ++pos_;
            } else if (c == quote) {
                break;
            }
        }
        Emit(type);
        return true;
    }

    bool LexRawQuote() {
        // Raw strings have no escapes and may run over several lines, so the next backquote ends
        // the token whatever stands before it.
        const auto x = in_.find('`', pos_ + 1);
        if (x == std::string_view::npos) return Fail("unterminated raw quoted string");
        pos_ = x + 1;
        Emit(Tok::kRawString);
        return true;
    }

    // Consumes letters and digits; fails unless a terminator follows them.
    bool ScanWord() {
        std::size_t len = 0;
        char32_t r = 0;
        while (true) {
            r = PeekRune(&len);
            // The length is tested first, because the value PeekRune returns at the end of input
            // would count as a letter and the loop would not end.
            if (len == 0 || !IsAlnum(r)) break;
            pos_ += len;
        }
        // Fail returns false, so the expression is also the result. "a+b" stops at "+", which is
        // no terminator, and fails with U+002B.
        return AtTerminator() || Fail("bad character " + FormatRuneU(r));
    }

    // Called with the "." or "$" already consumed, and the token includes it: the parser strips
    // the dot from a field but keeps the "$" in a variable's name.
    bool LexFieldOrVariable(Tok type) {
        if (AtTerminator()) {
            Emit(type == Tok::kVariable ? Tok::kVariable : Tok::kDot);
            return true;
        }
        if (!ScanWord()) return false;
        Emit(type);
        return true;
    }

    bool LexIdentifier() {
        if (!ScanWord()) return false;
        static constexpr std::pair<std::string_view, Tok> kKeywords[] = {
            {"block", Tok::kBlock},
            {"break", Tok::kBreak},
            {"continue", Tok::kContinue},
            {"define", Tok::kDefine},
            {"else", Tok::kElse},
            {"end", Tok::kEnd},
            {"if", Tok::kIf},
            {"range", Tok::kRange},
            {"nil", Tok::kNil},
            {"template", Tok::kTemplate},
            {"with", Tok::kWith},
        };
        // Compared as a whole word after the scan, so "iffy" is an identifier and not the keyword
        // if.
        const auto word = in_.substr(start_, pos_ - start_);
        for (const auto& [k, t] : kKeywords) {
            if (word == k) {
                Emit(t);
                return true;
            }
        }
        Emit(word == "true" || word == "false" ? Tok::kBool : Tok::kIdentifier);
        return true;
    }

    bool Accept(std::string_view valid) {
        if (pos_ < in_.size() && valid.find(in_[pos_]) != std::string_view::npos) {
            ++pos_;
            return true;
        }
        return false;
    }

    void AcceptRun(std::string_view valid) {
        while (Accept(valid)) {
        }
    }

    // Consumes a number as far as its form allows and returns false if a letter or digit follows
    // directly. That character is consumed too so that the error can show it: "12ab" is reported
    // as "12a". Whether the value is valid and fits is decided later in NumberConstant.
    bool ScanNumber() {
        Accept("+-");
        std::string_view digits = "0123456789_";
        if (Accept("0")) {
            if (Accept("xX")) {
                digits = "0123456789abcdefABCDEF_";
            } else if (Accept("oO")) {
                digits = "01234567_";
            } else if (Accept("bB")) {
                digits = "01_";
            }
        }
        AcceptRun(digits);
        if (Accept(".")) AcceptRun(digits);
        // The length of the digit set stands for the base: 11 characters is the decimal set, 23
        // the hexadecimal one. Decimal numbers take an e exponent, hexadecimal ones a p exponent.
        // Changing either set means changing these sizes.
        if (digits.size() == 11 && Accept("eE")) {
            Accept("+-");
            AcceptRun("0123456789_");
        }
        if (digits.size() == 23 && Accept("pP")) {
            Accept("+-");
            AcceptRun("0123456789_");
        }
        Accept("i");
        std::size_t len = 0;
        const char32_t r = PeekRune(&len);
        if (len != 0 && IsAlnum(r)) {
            pos_ += len;
            return false;
        }
        return true;
    }

    bool LexNumber() {
        if (!ScanNumber()) return Fail("bad number syntax: " + QuoteGo(in_.substr(start_, pos_ - start_)));
        if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) {
            // A sign straight after a number makes it a complex constant, whose second part must
            // end in "i": "1+2i" is one token, "1+2" is bad syntax. "1 -2" does not come here, as
            // the space separates two numbers.
            if (!ScanNumber() || in_[pos_ - 1] != 'i') {
                return Fail("bad number syntax: " + QuoteGo(in_.substr(start_, pos_ - start_)));
            }
            Emit(Tok::kComplex);
            return true;
        }
        Emit(Tok::kNumber);
        return true;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::size_t start_ = 0;
    // Position up to which newlines have been counted, with line_ as the line reached there; only
    // LineAt moves the two.
    std::size_t line_pos_ = 0;
    int line_ = 1;
    int paren_depth_ = 0;
    bool done_ = false;
    std::vector<Token> items_;
};

// ---- literals ----

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Go's strconv.UnquoteChar: decodes one character or escape of a literal quoted
// by `quote` at s[*i]. Returns false on a syntax error.
bool UnquoteChar(std::string_view s, std::size_t* i, char quote, std::string& out) {
    const char c = s[*i];
    // A bare quote cannot stand inside its own literal; it has to be escaped.
    if (c == quote && (quote == '\'' || quote == '"')) return false;
    if (static_cast<unsigned char>(c) >= 0x80) {
        std::size_t len = 0;
        DecodeRune(s, *i, &len);
        // Copies the source bytes as they are instead of encoding the decoded character again.
        out.append(s.substr(*i, len));
        *i += len;
        return true;
    }
    if (c != '\\') {
        out.push_back(c);
        ++*i;
        return true;
    }
    if (*i + 1 >= s.size()) return false;
    const char e = s[*i + 1];
    *i += 2;
    // The one-letter escapes and what they stand for, in pairs.
    static constexpr std::string_view kSimple = "a\ab\bf\fn\nr\rt\tv\v\\\\";
    // Steps by two through letter and result: for "\n" the letter n is found at k = 6 and the
    // newline byte at 7 is appended.
    for (std::size_t k = 0; k < kSimple.size(); k += 2) {
        if (kSimple[k] == e) {
            out.push_back(kSimple[k + 1]);
            return true;
        }
    }
    switch (e) {
        case '\'':
        case '"':
            // A quote may be escaped only in a literal delimited by that same quote, so \' is an
            // error inside "...".
            if (e != quote) return false;
            out.push_back(e);
            return true;
        case 'x':
        case 'u':
        case 'U': {
            const std::size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
            if (*i + n > s.size()) return false;
            std::uint32_t v = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const int h = HexValue(s[*i + k]);
                if (h < 0) return false;
                v = v * 16 + static_cast<std::uint32_t>(h);
            }
            *i += n;
            if (e == 'x') {
                out.push_back(static_cast<char>(v));
                return true;
            }
            // Values above the last Unicode code point and the surrogate range name no character.
            if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
            AppendRune(out, static_cast<char32_t>(v));
            return true;
        }
        default:
            // Octal escapes have exactly three digits, and e is the first. For \101 v runs 1, 8,
            // 65, which is 'A'. The largest accepted value is \377, since the result is one byte
            // and \400 would be 256.
            if (e >= '0' && e <= '7') {
                if (*i + 2 > s.size()) return false;
                std::uint32_t v = static_cast<std::uint32_t>(e - '0');
                for (std::size_t k = 0; k < 2; ++k) {
                    const char d = s[*i + k];
                    if (d < '0' || d > '7') return false;
                    v = v * 8 + static_cast<std::uint32_t>(d - '0');
                }
                if (v > 255) return false;
                *i += 2;
                out.push_back(static_cast<char>(v));
                return true;
            }
            return false;
    }
}

// Go's strconv.Unquote for "..." and `...` literals.
bool Unquote(std::string_view lit, std::string& out) {
    if (lit.size() < 2) return false;
    const char q = lit.front();
    if (q != lit.back()) return false;
    const auto body = lit.substr(1, lit.size() - 2);
    if (q == '`') {
        for (char c : body) {
            if (c != '\r') out.push_back(c);
        }
        return true;
    }
    for (std::size_t i = 0; i < body.size();) {
        if (!UnquoteChar(body, &i, '"', out)) return false;
    }
    return true;
}

// Parses an integer the way strconv.ParseInt/ParseUint with base 0 do:
// optional sign (signed only), 0x 0o 0b prefixes, a leading 0 for octal,
// underscores between digits.
bool ParseInteger(std::string_view s, bool allow_sign, bool* negative, std::uint64_t* magnitude) {
    *negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        if (!allow_sign) return false;
        *negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() >= 2 && s[0] == '0') {
        // Setting bit 0x20 turns an upper-case ASCII letter into lower case, so 0X, 0O and 0B work
        // as well.
        const char p = static_cast<char>(s[1] | 0x20);
        if (p == 'x')
            base = 16;
        else if (p == 'o')
            base = 8;
        else if (p == 'b')
            base = 2;
        if (base != 10) {
            s.remove_prefix(2);
        } else {
            // A leading 0 without a prefix letter means octal: "017" becomes "17" and gives 1 * 8
            // + 7 = 15, while "08" fails on the digit 8.
            base = 8;
            s.remove_prefix(1);
        }
    }
    std::uint64_t v = 0;
    bool any = false;
    for (char c : s) {
        if (c == '_') continue;
        const int d = HexValue(c);
        if (d < 0 || d >= base) return false;
        // Tested before the multiplication, as unsigned arithmetic would wrap unnoticed. v * base
        // + d fits exactly when v is at most (UINT64_MAX - d) / base.
        if (v > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) return false;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        any = true;
    }
    if (!any && base != 8) return false;  // "0" alone is octal zero
    *magnitude = v;
    return true;
}

// std::from_chars accepts neither a leading plus nor a 0x prefix, so underscores, sign and prefix
// are removed first and the sign is put back at the end. Hexadecimal text must have a p exponent:
// "0x1p4" is passed on as "1p4" and gives 16.
bool ParseFloatText(std::string_view s, double* out) {
    std::string clean;
    for (char c : s) {
        if (c != '_') clean.push_back(c);
    }
    std::string_view t = clean;
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    std::from_chars_result res{};
    double v = 0;
    if (t.size() > 2 && t[0] == '0' && (t[1] | 0x20) == 'x') {
        t.remove_prefix(2);
        if (t.find_first_of("pP") == std::string_view::npos) return false;
        res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::hex);
    } else {
        res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    }
    // The whole text has to be used up, and a value outside the range of double, such as 1e400,
    // fails as well.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
    *out = negative ? -v : v;
    return true;
}

// ---- parser ----

struct ParseFailure {
    std::string message;
};

enum class Marker : std::uint8_t { kNone, kEnd, kElse };

// What TextOrAction read. A marker travels up to the innermost open ItemList, which stops there
// and hands it to its caller to judge.
struct Item {
    std::unique_ptr<Node> node;  // null for comments and markers
    Marker marker = Marker::kNone;
};

// Recursive descent over the token list: Run reads the top level, TextOrAction and Action choose
// the construct, and Pipeline, ParseCommand, ParseOperand and Term take expressions apart. It
// keeps views and references to the name, text, function map and impl, which must outlive it.
// After a failure its state is not restored, so a parser is used for one run.
class Parser {
public:
    Parser(std::string_view name, std::string_view text, const FuncMap* funcs, Template::Impl& impl)
        : parse_name_(name), funcs_(funcs), impl_(impl) {
        // The whole text is lexed up front. A lexical error is therefore just a token that is
        // reported when the parser reaches it, and a parse error earlier in the text comes first.
        toks_ = Lexer(text).Run();
    }

    void Run() {
        TreeState main;
        main.name = parse_name_;
        state_ = &main;
        auto root = std::make_unique<ListNode>();
        while (Peek().type != Tok::kEOF) {
            if (Peek().type == Tok::kLeftDelim) {
                const std::size_t mark = idx_;
                Next();
                // Only the top level looks for define, so definitions cannot be nested. Up to
                // several tokens were read to find out, more than Backup can undo, hence the saved
                // index.
                if (NextNonSpace().type == Tok::kDefine) {
                    ParseDefinition();
                    continue;
                }
                idx_ = mark;
            }
            Item item = TextOrAction();
            if (item.marker != Marker::kNone) Errorf(std::string("unexpected ") + MarkerName(item.marker));
            if (item.node) root->nodes.push_back(std::move(item.node));
        }
        // The main body goes in after the definitions and under the same rule as they do: if a
        // define has the same name, an empty main text leaves it in place, and a non-empty main
        // text next to a non-empty define is an error.
        AddTree(std::string(parse_name_), std::move(root));
        // Targets are looked up only now, so a template can call one defined further down, and no
        // pointer is taken to a tree that AddTree still replaces. A name that is not defined keeps
        // a null target and does not fail the parse.
        for (TemplateNode* t : template_nodes_) {
            const auto it = impl_.trees.find(t->name);
            t->target = it == impl_.trees.end() ? nullptr : it->second.get();
        }
    }

private:
    // Per-body state. Each define or block body starts afresh with only "$" and range depth 0, so
    // it neither sees the variables around it nor can break out of a range that encloses it.
    struct TreeState {
        std::string name;
        std::vector<std::string> vars{"$"};
        int range_depth = 0;
    };

    static const char* MarkerName(Marker m) { return m == Marker::kEnd ? "{{end}}" : "{{else}}"; }

    // The last token is never stepped over: once reached, it is returned again on every call, and
    // advanced_ tells Backup that the index did not move. The reference stays valid because toks_
    // does not change after construction.
    const Token& Next() {
        advanced_ = idx_ + 1 < toks_.size();
        const Token& t = toks_[idx_];
        if (idx_ > furthest_) furthest_ = idx_;
        if (advanced_) ++idx_;
        return t;
    }
    const Token& Peek() {
        const Token& t = Next();
        Backup();
        return t;
    }
    // Un-reads the token the last Next returned.
    void Backup() {
        if (advanced_) --idx_;
        advanced_ = false;
    }
    const Token& NextNonSpace() {
        while (true) {
            const Token& t = Next();
            if (t.type != Tok::kSpace) return t;
        }
    }
    // Only the returned token is put back. Spaces before it are gone for good, so a following Next
    // or Peek yields that same token.
    const Token& PeekNonSpace() {
        const Token& t = NextNonSpace();
        Backup();
        return t;
    }

    // Uses the line of the furthest token read so far, looked-ahead tokens included, which can be
    // a later line than that of the construct at fault.
    [[noreturn]] void Errorf(const std::string& message) {
        throw ParseFailure{"template: " + std::string(parse_name_) + ":" +
                           std::to_string(toks_[furthest_].line) + ": " + message};
    }

    static std::string TokenString(const Token& t) {
        if (t.type == Tok::kEOF) return "EOF";
        if (t.type == Tok::kError) return t.error;
        if (t.type > Tok::kKeyword) return "<" + std::string(t.val) + ">";
        // Long tokens are cut to ten characters, counted as runes so that the cut does not fall
        // inside a multi-byte character.
        if (RuneCount(t.val) > 10) {
            std::size_t i = 0;
            for (int n = 0; n < 10; ++n) {
                std::size_t len = 0;
                DecodeRune(t.val, i, &len);
                i += len;
            }
            return QuoteGo(t.val.substr(0, i)) + "...";
        }
        return QuoteGo(t.val);
    }

    [[noreturn]] void Unexpected(const Token& t, std::string_view context) {
        if (t.type == Tok::kError) {
            std::string extra;
            // If the lexical error lies on another line than the start of its action, that start
            // is added. "unclosed action" already ends in the word, so the addition loses its " in
            // action" and the result reads "unclosed action started at name:1".
            if (action_line_ != 0 && action_line_ != t.line) {
                extra =
                    " in action started at " + std::string(parse_name_) + ":" + std::to_string(action_line_);
                if (t.error.ends_with(" action")) extra = extra.substr(std::strlen(" in action"));
            }
            Errorf(t.error + extra);
        }
        Errorf("unexpected " + TokenString(t) + " in " + std::string(context));
    }

    const Token& Expect(Tok type, std::string_view context) {
        const Token& t = NextNonSpace();
        if (t.type != type) Unexpected(t, context);
        return t;
    }

    // Counts open parentheses, blocks and control structures; each caller lowers the count itself
    // when its construct ends. An "else if" parses as a nested Control, so a chain adds up: at top
    // level an if with 199 of them is accepted and one more is refused.
    void Nest() {
        if (++nesting_ > kMaxNesting) Errorf("max nesting depth exceeded");
    }

    // Empty means nothing but white-space text. Such a list holds no template call, which matters
    // to AddTree: a list that it replaces or drops cannot contain a node that template_nodes_
    // points to.
    static bool IsEmptyList(const ListNode& list) {
        for (const auto& n : list.nodes) {
            if (n->kind != Node::Kind::kText) return false;
            for (char c : static_cast<const TextNode&>(*n).text) {
                if (!IsSpace(c) && c != '\v' && c != '\f') return false;
            }
        }
        return true;
    }

    // Registers a parsed tree: an empty body never replaces a template, and
    // two non-empty bodies of one name are an error.
    void AddTree(const std::string& name, std::unique_ptr<ListNode> root) {
        auto it = impl_.trees.find(name);
        if (it == impl_.trees.end() || IsEmptyList(*it->second->root)) {
            auto tree = std::make_unique<Tree>();
            tree->name = name;
            tree->root = std::move(root);
            impl_.trees[name] = std::move(tree);
            return;
        }
        // Reached when a non-empty tree of that name exists. A new empty body is dropped silently,
        // so {{define "a"}}x{{end}} followed by {{define "a"}} {{end}} keeps "x".
        if (!IsEmptyList(*root)) Errorf("template: multiple definition of template " + QuoteGo(name));
    }

    std::string TemplateName(const Token& t, std::string_view context) {
        if (t.type != Tok::kString && t.type != Tok::kRawString) Unexpected(t, context);
        std::string name;
        if (!Unquote(t.val, name)) Errorf("invalid syntax");
        return name;
    }

    void ParseDefinition() {
        TreeState def;
        // state_ points to a local from here on, so it must be set back before the function
        // returns. BlockControl does the same.
        TreeState* saved = std::exchange(state_, &def);
        const Token& name_tok = NextNonSpace();
        if (name_tok.type != Tok::kString && name_tok.type != Tok::kRawString) {
            Unexpected(name_tok, "define clause");
        }
        if (!Unquote(name_tok.val, def.name)) Errorf("invalid syntax");
        Expect(Tok::kRightDelim, "define clause");
        auto [list, end] = ItemList();
        if (end != Marker::kEnd) Errorf(std::string("unexpected ") + MarkerName(end) + " in define clause");
        AddTree(def.name, std::move(list));
        state_ = saved;
    }

    // Reads items up to and including the next end or else of this level and reports which one it
    // was; the caller decides whether that marker is allowed. The end of the text is an error,
    // because this is called only while something is still open.
    std::pair<std::unique_ptr<ListNode>, Marker> ItemList() {
        auto list = std::make_unique<ListNode>();
        while (PeekNonSpace().type != Tok::kEOF) {
            Item item = TextOrAction();
            if (item.marker != Marker::kNone) return {std::move(list), item.marker};
            if (item.node) list->nodes.push_back(std::move(item.node));
        }
        Errorf("unexpected EOF");
    }

    Item TextOrAction() {
        const Token& t = NextNonSpace();
        switch (t.type) {
            case Tok::kText: {
                auto node = std::make_unique<TextNode>();
                node->pos = t.pos;
                node->text = std::string(t.val);
                return {std::move(node), Marker::kNone};
            }
            case Tok::kLeftDelim: {
                // For a control structure Action reads the entire body, and the actions inside it
                // set their own line. The outer line is put back for errors that come later.
                const int saved = std::exchange(action_line_, t.line);
                Item item = Action();
                action_line_ = saved;
                return item;
            }
            case Tok::kComment:
                return {};
            default:
                Unexpected(t, "input");
        }
    }

    Item Action() {
        const Token& t = NextNonSpace();
        switch (t.type) {
            case Tok::kBlock:
                return {BlockControl(), Marker::kNone};
            case Tok::kBreak:
            case Tok::kContinue:
                return {LoopControl(t), Marker::kNone};
            case Tok::kElse:
                return ElseControl();
            case Tok::kEnd:
                Expect(Tok::kRightDelim, "end");
                return {nullptr, Marker::kEnd};
            case Tok::kIf:
                return {Control(Node::Kind::kIf), Marker::kNone};
            case Tok::kRange:
                return {Control(Node::Kind::kRange), Marker::kNone};
            case Tok::kTemplate:
                return {TemplateControl(), Marker::kNone};
            case Tok::kWith:
                return {Control(Node::Kind::kWith), Marker::kNone};
            // Anything that is no control keyword is read as a pipeline. A define below the top
            // level ends up here as well and fails as "unexpected <define> in command".
            default:
                break;
        }
        Backup();
        auto node = std::make_unique<ActionNode>();
        node->pos = Peek().pos;
        // Variables declared here live until the enclosing end.
        Pipeline(node->pipe, "command", Tok::kRightDelim);
        return {std::move(node), Marker::kNone};
    }

    std::unique_ptr<Node> LoopControl(const Token& keyword) {
        const bool is_break = keyword.type == Tok::kBreak;
        const std::uint32_t pos = keyword.pos;
        const Token& t = NextNonSpace();
        if (t.type != Tok::kRightDelim) Unexpected(t, is_break ? "{{break}}" : "{{continue}}");
        // The depth belongs to the current body, so a break inside a block or define is refused
        // even when the block itself stands in a range.
        if (state_->range_depth == 0)
            Errorf(is_break ? "{{break}} outside {{range}}" : "{{continue}} outside {{range}}");
        auto node = std::make_unique<Node>(is_break ? Node::Kind::kBreak : Node::Kind::kContinue);
        node->pos = pos;
        return node;
    }

    Item ElseControl() {
        const Token& peek = PeekNonSpace();
        // "else if" and "else with" are read as else followed by a nested if / with.
        if (peek.type == Tok::kIf || peek.type == Tok::kWith) return {nullptr, Marker::kElse};
        Expect(Tok::kRightDelim, "else");
        return {nullptr, Marker::kElse};
    }

    // Handles if, range and with from after the keyword through the matching end. Variables
    // declared in the pipeline are visible in the body and in the else part and are cut off again
    // at the end by restoring the size of vars.
    std::unique_ptr<Node> Control(Node::Kind kind) {
        Nest();
        const char* context = kind == Node::Kind::kIf ? "if" : kind == Node::Kind::kRange ? "range" : "with";
        const std::size_t vars_mark = state_->vars.size();
        auto node = std::make_unique<BranchNode>(kind);
        Pipeline(node->pipe, context, Tok::kRightDelim);
        node->pos = node->pipe.pos;
        if (kind == Node::Kind::kRange) ++state_->range_depth;
        auto [list, next] = ItemList();
        // Lowered before the else part is parsed: that part is not in the loop, so a break there
        // needs another enclosing range.
        if (kind == Node::Kind::kRange) --state_->range_depth;
        node->list = std::move(list);
        if (next == Marker::kElse) {
            // After a plain {{else}} the next token is text or a delimiter, so a keyword here can
            // only come from "else if" or "else with". A mismatched pair such as "else with"
            // inside an if falls through to ItemList and is refused there.
            const Tok follow = Peek().type;
            if ((kind == Node::Kind::kIf && follow == Tok::kIf) ||
                (kind == Node::Kind::kWith && follow == Tok::kWith)) {
                Next();
                node->else_list = std::make_unique<ListNode>();
                // "{{if a}}1{{else if b}}2{{end}}" has one end for two ifs. The nested Control
                // consumes it, so the outer one must not look for its own.
                node->else_list->nodes.push_back(Control(kind));
            } else {
                auto [else_list, end] = ItemList();
                if (end != Marker::kEnd) Errorf(std::string("expected end; found ") + MarkerName(end));
                node->else_list = std::move(else_list);
            }
        }
        state_->vars.resize(vars_mark);
        --nesting_;
        return node;
    }

    std::unique_ptr<Node> TemplateControl() {
        const Token& name_tok = NextNonSpace();
        auto node = std::make_unique<TemplateNode>();
        node->pos = name_tok.pos;
        node->name = TemplateName(name_tok, "template clause");
        const Token& t = NextNonSpace();
        if (t.type != Tok::kRightDelim) {
            // The pipeline is optional: without one pipe stays null. Otherwise the token just read
            // is its first and has to be given back.
            Backup();
            node->pipe = std::make_unique<PipeNode>();
            Pipeline(*node->pipe, "template clause", Tok::kRightDelim);
        }
        template_nodes_.push_back(node.get());
        return node;
    }

    // {{block "name" pipeline}} body {{end}}: defines "name" and calls it.
    std::unique_ptr<Node> BlockControl() {
        Nest();
        const Token& name_tok = NextNonSpace();
        auto node = std::make_unique<TemplateNode>();
        node->pos = name_tok.pos;
        node->name = TemplateName(name_tok, "block clause");
        node->pipe = std::make_unique<PipeNode>();
        // Parsed before the state is switched, so the argument of the block can use the
        // surrounding variables, which its body cannot.
        Pipeline(*node->pipe, "block clause", Tok::kRightDelim);
        TreeState block;
        block.name = node->name;
        TreeState* saved = std::exchange(state_, &block);
        auto [list, end] = ItemList();
        if (end != Marker::kEnd) Errorf(std::string("unexpected ") + MarkerName(end) + " in block clause");
        AddTree(block.name, std::move(list));
        state_ = saved;
        template_nodes_.push_back(node.get());
        --nesting_;
        return node;
    }

    // Reads optional declarations, then commands, through the closing token given by end: a right
    // delimiter for an action, a right parenthesis for a nested pipeline.
    void Pipeline(PipeNode& pipe, std::string_view context, Tok end) {
        pipe.pos = PeekNonSpace().pos;
        while (true) {  // declarations
            if (PeekNonSpace().type != Tok::kVariable) break;
            // Looking past the variable also drops the space after it. In "$x .Y" that space
            // separates two arguments, so the index is set back to the variable itself and
            // ParseCommand reads both again.
            const std::size_t mark = idx_;
            const Token& v = Next();
            const Token& next = PeekNonSpace();
            if (next.type == Tok::kAssign || next.type == Tok::kDeclare) {
                pipe.is_assign = next.type == Tok::kAssign;
                NextNonSpace();
                pipe.decl.emplace_back(v.val);
                // From here on the name is known to Term, even while the value of this same
                // pipeline is being parsed.
                state_->vars.emplace_back(v.val);
                break;
            }
            if (next.type == Tok::kChar && next.val == ",") {
                NextNonSpace();
                pipe.decl.emplace_back(v.val);
                state_->vars.emplace_back(v.val);
                // Only range may declare two variables. In "range $i, $v := .L" the comma finds
                // one declaration and the loop goes on; a second comma finds two and ends in the
                // error below.
                if (context == "range" && pipe.decl.size() < 2) {
                    const Tok t = PeekNonSpace().type;
                    if (t == Tok::kVariable || t == Tok::kRightDelim || t == Tok::kRightParen) continue;
                    Errorf("range can only initialize variables");
                }
                Errorf("too many declarations in " + std::string(context));
            }
            idx_ = mark;  // a plain variable operand
            break;
        }
        while (true) {
            const Token& t = NextNonSpace();
            if (t.type == end) {
                pipe.end = t.pos + static_cast<std::uint32_t>(t.val.size());
                CheckPipeline(pipe, context);
                return;
            }
            switch (t.type) {
                case Tok::kBool:
                case Tok::kCharConstant:
                case Tok::kComplex:
                case Tok::kDot:
                case Tok::kField:
                case Tok::kIdentifier:
                case Tok::kNumber:
                case Tok::kNil:
                case Tok::kRawString:
                case Tok::kString:
                case Tok::kVariable:
                case Tok::kLeftParen:
                    // The operand is given back so that ParseCommand sees it. ParseCommand
                    // consumes a pipe sign itself, so each round of this loop starts at a new
                    // command or at the end token.
                    Backup();
                    pipe.cmds.push_back(ParseCommand());
                    break;
                default:
                    Unexpected(t, context);
            }
        }
    }

    // From the second stage on a command receives the result of the one before, which a constant,
    // dot or nil cannot take: "{{1 | 2}}" fails at stage 2. args[0] exists because ParseCommand
    // refuses an empty command.
    void CheckPipeline(const PipeNode& pipe, std::string_view context) {
        if (pipe.cmds.empty()) Errorf("missing value for " + std::string(context));
        for (std::size_t i = 1; i < pipe.cmds.size(); ++i) {
            const Operand& first = pipe.cmds[i].args[0];
            if (first.kind == Operand::Kind::kConstant || first.kind == Operand::Kind::kDot ||
                first.kind == Operand::Kind::kNil) {
                Errorf("non executable command in pipeline stage " + std::to_string(i + 1));
            }
        }
    }

    Command ParseCommand() {
        Command cmd;
        cmd.pos = PeekNonSpace().pos;
        while (true) {
            PeekNonSpace();
            // No operand is normal after a trailing space, as in "{{.X }}"; the closing token is
            // then still unread and handled below.
            if (auto operand = ParseOperand()) cmd.args.push_back(std::move(*operand));
            // This token decides how to go on: a space means another argument may follow, a
            // closing token is left for Pipeline, and a pipe sign is consumed. Anything else, such
            // as the string in .X"a", means that two operands stand together without a space.
            const Token& t = Next();
            if (t.type == Tok::kSpace) continue;
            if (t.type == Tok::kRightDelim || t.type == Tok::kRightParen) {
                Backup();
            } else if (t.type != Tok::kPipe) {
                Unexpected(t, "operand");
            }
            break;
        }
        if (cmd.args.empty()) Errorf("empty command");
        cmd.end = cmd.args.back().end;
        return cmd;
    }

    std::unique_ptr<Operand> ParseOperand() {
        auto node = Term();
        if (!node) return nullptr;
        // Peek and not PeekNonSpace, because the space matters: ".A.B" is one operand with two
        // fields, ".A .B" is two arguments.
        if (Peek().type != Tok::kField) return node;
        std::vector<std::string> fields;
        std::uint32_t end = node->end;
        while (Peek().type == Tok::kField) {
            const Token& f = Next();
            fields.emplace_back(f.val.substr(1));
            end = f.pos + static_cast<std::uint32_t>(f.val.size());
        }
        switch (node->kind) {
            case Operand::Kind::kField:
            case Operand::Kind::kVariable:
                for (auto& f : fields)
                    node->fields.push_back(std::move(f));
                node->end = end;
                return node;
            case Operand::Kind::kConstant:
            case Operand::Kind::kNil:
            case Operand::Kind::kDot:
                Errorf("unexpected . after term " + QuoteGo(term_text_));
            // A call result or a parenthesized pipeline, as in "(f .X).Name", has no field list to
            // extend, so it becomes the base of a chain node that holds the fields.
            default: {
                auto chain = std::make_unique<Operand>();
                chain->kind = Operand::Kind::kChain;
                chain->pos = node->pos;
                chain->end = end;
                chain->fields = std::move(fields);
                chain->base = std::move(node);
                return chain;
            }
        }
    }

    std::unique_ptr<Operand> Term() {
        const Token& t = NextNonSpace();
        auto op = std::make_unique<Operand>();
        op->pos = t.pos;
        op->end = t.pos + static_cast<std::uint32_t>(t.val.size());
        // Kept for the message in ParseOperand. Parentheses overwrite it with their inner terms,
        // but the message is used only for constants, nil and dot, which have none.
        term_text_ = t.val;
        switch (t.type) {
            case Tok::kIdentifier:
                op->kind = Operand::Kind::kIdentifier;
                op->name = std::string(t.val);
                // The caller's functions are looked up first, so they can replace the built-in
                // ones, including "and" and "or". The node stores a pointer into that map, which
                // therefore has to live as long as the tree.
                if (funcs_ && funcs_->find(t.val) != funcs_->end()) {
                    op->func = &funcs_->find(t.val)->second;
                } else if (t.val == "and") {
                    op->builtin = Builtin::kAnd;
                } else if (t.val == "or") {
                    op->builtin = Builtin::kOr;
                } else {
                    const auto& builtins = BuiltinFuncs();
                    const auto it = builtins.find(t.val);
                    if (it == builtins.end()) Errorf("function " + QuoteGo(t.val) + " not defined");
                    op->func = &it->second;
                }
                return op;
            case Tok::kDot:
                op->kind = Operand::Kind::kDot;
                return op;
            case Tok::kNil:
                op->kind = Operand::Kind::kNil;
                return op;
            case Tok::kVariable: {
                bool known = false;
                for (const auto& v : state_->vars)
                    known = known || v == t.val;
                if (!known) Errorf("undefined variable " + QuoteGo(t.val));
                op->kind = Operand::Kind::kVariable;
                op->name = std::string(t.val);
                return op;
            }
            case Tok::kField:
                op->kind = Operand::Kind::kField;
                op->fields.emplace_back(t.val.substr(1));
                return op;
            case Tok::kBool:
                op->kind = Operand::Kind::kConstant;
                op->constant = Value::Bool(t.val == "true");
                return op;
            case Tok::kCharConstant:
            case Tok::kNumber:
            case Tok::kComplex:
                op->kind = Operand::Kind::kConstant;
                NumberConstant(t, *op);
                return op;
            case Tok::kLeftParen: {
                Nest();
                op->kind = Operand::Kind::kPipe;
                op->pipe = std::make_unique<PipeNode>();
                Pipeline(*op->pipe, "parenthesized pipeline", Tok::kRightParen);
                // Replaces the end set above, which covered only the opening parenthesis.
                op->end = op->pipe->end;
                --nesting_;
                return op;
            }
            case Tok::kString:
            case Tok::kRawString: {
                std::string s;
                if (!Unquote(t.val, s)) Errorf("invalid syntax");
                op->kind = Operand::Kind::kConstant;
                op->constant = Value::String(std::move(s));
                return op;
            }
            default:
                // Not the start of an operand: the token is put back and null returned, so
                // ParseCommand decides whether it is a valid end.
                Backup();
                return nullptr;
        }
    }

    // The value Go gives an untyped constant passed as an interface: a float
    // when written with a point or an exponent, else an int.
    void NumberConstant(const Token& t, Operand& op) {
        const std::string_view text = t.val;
        if (t.type == Tok::kComplex || (t.type == Tok::kNumber && text.back() == 'i')) {
            Errorf("complex constants are not supported: " + QuoteGo(text));
        }
        if (t.type == Tok::kCharConstant) {
            std::string decoded;
            std::size_t i = 1;
            if (text.size() < 3 || !UnquoteChar(text, &i, '\'', decoded)) Errorf("invalid syntax");
            // After one character only the closing quote may be left, so 'ab' is refused.
            if (text.substr(i) != "'") Errorf("malformed character constant: " + std::string(text));
            std::size_t len = 0;
            // A single byte is taken by its value, so '\xff' is 255; decoding it as text would not
            // work, as it is no complete character. Longer results are decoded, and 'a' gives 97.
            const char32_t r =
                decoded.size() == 1 ? static_cast<unsigned char>(decoded[0]) : DecodeRune(decoded, 0, &len);
            op.constant = Value::Int(static_cast<std::int64_t>(r));
            return;
        }
        bool neg = false;
        std::uint64_t mag = 0;
        bool is_uint = ParseInteger(text, false, &neg, &mag);
        // Saved here because the signed attempt below writes to the same variable.
        const std::uint64_t uint_value = mag;
        bool is_int = false;
        std::int64_t int_value = 0;
        if (ParseInteger(text, true, &neg, &mag)) {
            if (!neg && mag <= static_cast<std::uint64_t>(INT64_MAX)) {
                is_int = true;
                int_value = static_cast<std::int64_t>(mag);
            } else if (neg && mag <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
                is_int = true;
                // The negative range reaches one further than the positive one. For
                // -9223372036854775808 the magnitude is INT64_MAX + 1, and subtracting it from 0
                // as unsigned avoids overflowing a signed negation.
                int_value = static_cast<std::int64_t>(0 - mag);
            }
        }
        const bool has_float_mark = text.find_first_of(".eEpP") != std::string_view::npos;
        // In a hexadecimal integer e is a digit and not an exponent: 0x1e has the float mark but
        // remains the int 30.
        const bool hex_int = text.size() > 2 && text[0] == '0' && (text[1] | 0x20) == 'x' &&
                             text.find_first_of("pP") == std::string_view::npos;
        if (!is_int && !is_uint) {
            double f = 0;
            if (!ParseFloatText(text, &f)) Errorf("illegal number syntax: " + QuoteGo(text));
            // Text that reads as a float but has no point or exponent is an integer too large for
            // 64 bits, such as 99999999999999999999. It is refused rather than rounded.
            if (!has_float_mark) Errorf("integer overflow: " + QuoteGo(text));
            op.constant = Value::Float(f);
            return;
        }
        if (has_float_mark && !hex_int) {
            double f = 0;
            ParseFloatText(text, &f);
            op.constant = Value::Float(f);
            return;
        }
        if (is_int) {
            op.constant = Value::Int(int_value);
            return;
        }
        // Fits only unsigned, for example 9223372036854775808. The literal's own text is kept in
        // overflow along with the value.
        op.constant = Value::Uint(uint_value);
        op.overflow = std::string(text);
    }

    std::vector<Token> toks_;
    std::size_t idx_ = 0;
    // Highest token index read so far; it does not go back with Backup or a restored idx_, and
    // Errorf takes its line from it.
    std::size_t furthest_ = 0;
    bool advanced_ = false;
    std::string_view parse_name_;
    const FuncMap* funcs_;
    Template::Impl& impl_;
    TreeState* state_ = nullptr;
    // Line of the action being parsed, or 0 outside of one.
    int action_line_ = 0;
    int nesting_ = 0;
    std::string_view term_text_;
    // Template calls in the order they were parsed, waiting for Run to set their targets. The
    // trees own the nodes; these pointers remain valid when the owning unique_ptr is moved into a
    // list.
    std::vector<TemplateNode*> template_nodes_;
};

}  // namespace

std::shared_ptr<Template::Impl> ParseTemplate(std::string_view name, std::string_view text,
                                              std::shared_ptr<const FuncMap> funcs, MissingKey missing_key) {
    // Positions in tokens and nodes are 32-bit offsets, so a longer text could not be addressed.
    if (text.size() > UINT32_MAX) throw Error("template: " + std::string(name) + ": text too large");
    auto impl = std::make_shared<Template::Impl>();
    impl->name = std::string(name);
    impl->text = std::string(text);
    impl->missing_key = missing_key;
    impl->funcs = std::move(funcs);
    try {
        // The parser gets the copies held by impl and not the arguments, because its tokens are
        // views of the text and its nodes point into the function map. funcs may be null; then
        // only the built-in functions are known.
        Parser parser(impl->name, impl->text, impl->funcs.get(), *impl);
        parser.Run();
    } catch (const ParseFailure& f) {
        throw Error(f.message);
    }
    return impl;
}

}  // namespace httpsrv::srvbase::detail
