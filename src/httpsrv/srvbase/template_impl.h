#pragma once

// The parsed form of a template, shared by the parser and the executor.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/srvbase/template.h"

namespace httpsrv::srvbase::detail {

struct PipeNode;
struct ListNode;
struct Tree;

enum class Builtin : std::uint8_t { kNone, kAnd, kOr };

// One operand of a command: a term and, for fields and variables, the chain
// of field names after it.
struct Operand {
    enum class Kind : std::uint8_t {
        kDot,
        kNil,
        kConstant,    // bool, number, string, character
        kField,       // .a.b
        kVariable,    // $x.a.b ($ alone has no fields)
        kIdentifier,  // a function
        kPipe,        // ( pipeline )
        kChain,       // (pipeline).a.b
    };
    Kind kind = Kind::kDot;
    std::uint32_t pos = 0;             // byte offset in the source
    std::uint32_t end = 0;             // end of the operand in the source
    std::string name;                  // variable or function name
    std::vector<std::string> fields;   // field chain
    Value constant;                    // kConstant
    std::string overflow;              // a number constant too large for an int
    const Func* func = nullptr;        // kIdentifier
    Builtin builtin = Builtin::kNone;  // kIdentifier: and / or evaluate lazily
    std::unique_ptr<PipeNode> pipe;    // kPipe
    std::unique_ptr<Operand> base;     // kChain
};

struct Command {
    std::uint32_t pos = 0;
    std::uint32_t end = 0;
    std::vector<Operand> args;
};

struct PipeNode {
    std::uint32_t pos = 0;
    std::uint32_t end = 0;
    bool is_assign = false;
    std::vector<std::string> decl;
    std::vector<Command> cmds;
};

struct Node {
    enum class Kind : std::uint8_t { kText, kAction, kIf, kRange, kWith, kTemplate, kBreak, kContinue };
    Kind kind;
    std::uint32_t pos = 0;
    explicit Node(Kind k) : kind(k) {}
    virtual ~Node() = default;
};

struct ListNode {
    std::vector<std::unique_ptr<Node>> nodes;
};

struct TextNode : Node {
    std::string text;
    TextNode() : Node(Kind::kText) {}
};

struct ActionNode : Node {
    PipeNode pipe;
    ActionNode() : Node(Kind::kAction) {}
};

// if, range and with.
struct BranchNode : Node {
    PipeNode pipe;
    std::unique_ptr<ListNode> list;
    std::unique_ptr<ListNode> else_list;
    explicit BranchNode(Kind k) : Node(k) {}
};

struct TemplateNode : Node {
    std::string name;
    std::unique_ptr<PipeNode> pipe;  // may be null
    const Tree* target = nullptr;    // resolved once the whole text is parsed
    TemplateNode() : Node(Kind::kTemplate) {}
};

struct Tree {
    std::string name;
    std::unique_ptr<ListNode> root;
};

}  // namespace httpsrv::srvbase::detail

namespace httpsrv::srvbase {

struct Template::Impl {
    std::string name;
    std::string text;  // the source, for line and column in execution errors
    MissingKey missing_key = MissingKey::kDefault;
    std::shared_ptr<const FuncMap> funcs;
    std::map<std::string, std::unique_ptr<detail::Tree>, std::less<>> trees;
};

namespace detail {

/// The built-in functions except and / or, which the executor evaluates itself.
const FuncMap& BuiltinFuncs();

/// Parses `text` into a template set; throws zucommon::util::Error.
std::shared_ptr<Template::Impl> ParseTemplate(std::string_view name, std::string_view text,
                                              std::shared_ptr<const FuncMap> funcs, MissingKey missing_key);

/// Go's truth of a value: false for missing, null, false, 0, and empty texts, lists and objects.
bool IsTrue(const Value& v);

/// Go strconv.FormatFloat(v, fmt, prec, 64) for fmt in b e E f g G x X.
std::string FormatFloat(double v, char fmt, int prec);

/// Go strconv.Quote (QuoteToASCII when ascii_only), and the same with another quote character.
void AppendQuoted(std::string& out, std::string_view s, bool ascii_only);
void AppendQuotedWith(std::string& out, std::string_view s, char quote, bool ascii_only);

/// strconv.Quote as a new text.
std::string QuoteGo(std::string_view s);

/// For functions: throw the message (the executor adds "error calling <name>: ").
[[noreturn]] void FuncFail(const std::string& message);
/// Throws Go's "wrong number of args" message unless there are exactly / at least n.
void WantExactly(std::span<const Value> args, std::size_t n, const char* name);
void WantAtLeast(std::span<const Value> args, std::size_t n, const char* name);

/// Decodes one UTF-8 sequence at s[i]: the code point, or U+FFFD with length 1 when invalid.
char32_t DecodeRune(std::string_view s, std::size_t i, std::size_t* len);
void AppendRune(std::string& out, char32_t r);
std::size_t RuneCount(std::string_view s);
/// Go's unicode.IsPrint, close enough for the texts templates handle.
bool IsPrintRune(char32_t r);

}  // namespace detail
}  // namespace httpsrv::srvbase
