// Execution of a parsed template, following Go's text/template rules for
// fields, missing keys, variables, range, with, template calls and errors.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "httpsrv/srvbase/template.h"
#include "httpsrv/srvbase/template_impl.h"
#include "zucommon/util/error.h"

namespace httpsrv::srvbase {
namespace detail {
namespace {

using zucommon::util::Error;

// Template calls nest at most this deep (a template that calls itself for
// ever must end with an error, not with the thread's stack).
constexpr int kMaxExecDepth = 256;

// Carries the finished message from any depth of the walk to Template::Execute, which turns it
// into an Error. It does not derive from std::exception, so a handler for std::exception lets it
// pass.
struct ExecFailure {
    std::string message;
};

// Walks one parsed tree, appending to out_, with vars_, tree_, depth_ and the current source
// position as the state of the run. Expect one instance per execution: a throw leaves vars_, tree_
// and depth_ as they were at the failure, with nothing put back.
class Executor {
public:
    Executor(const Template::Impl& impl, std::string& out) : impl_(impl), out_(out) {}

    // Puts "$" at the bottom of the variable stack, so it stays bound to the starting data while
    // dot changes inside range and with.
    void Run(const Tree& tree, const Value& dot) {
        tree_ = &tree;
        vars_.emplace_back("$", dot);
        Walk(dot, *tree.root);
    }

private:
    // Break and continue travel as return values: Walk stops at the first one, an if or with hands
    // it on, and Iterate consumes it.
    enum class Flow { kNormal, kBreak, kContinue };

    // Reports the position last set by At, so callers must call At for the node at fault before
    // failing. Being noreturn, it also lets switch cases and value-returning functions end in it
    // without a return.
    [[noreturn]] void Errorf(const std::string& message) const {
        std::string text = "template: ";
        // An end of zero means At has not been called yet, so there is no source position to quote
        // and only the tree name is given.
        if (node_end_ == 0) {
            text += tree_->name + ": " + message;
            throw ExecFailure{std::move(text)};
        }
        const std::string_view src = impl_.text;
        const std::size_t pos = std::min<std::size_t>(node_pos_, src.size());
        const auto before = src.substr(0, pos);
        const auto nl = before.rfind('\n');
        const std::size_t col = nl == std::string_view::npos ? pos : pos - nl - 1;
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        const auto context = src.substr(pos, std::min<std::size_t>(node_end_, src.size()) - pos);
        text += impl_.name + ":" + std::to_string(line) + ":" + std::to_string(col) + ": executing " +
                QuoteGo(tree_->name) + " at <" + std::string(context) + ">: " + message;
        throw ExecFailure{std::move(text)};
    }

    // The position stays in force until the next call, so evaluating a nested operand moves it.
    // Code that may still fail after such an evaluation has to set it again.
    void At(std::uint32_t pos, std::uint32_t end) {
        node_pos_ = pos;
        node_end_ = end;
    }
    void At(const Operand& op) { At(op.pos, op.end); }

    Flow Walk(const Value& dot, const ListNode& list) {
        for (const auto& node : list.nodes) {
            const Flow flow = WalkNode(dot, *node);
            if (flow != Flow::kNormal) return flow;
        }
        return Flow::kNormal;
    }

    Flow WalkNode(const Value& dot, const Node& node) {
        switch (node.kind) {
            case Node::Kind::kText:
                out_ += static_cast<const TextNode&>(node).text;
                return Flow::kNormal;
            case Node::Kind::kAction: {
                const auto& action = static_cast<const ActionNode&>(node);
                const Value v = EvalPipeline(dot, action.pipe);
                // An action that declares or assigns a variable prints nothing. A variable it
                // declares stays on the stack until the enclosing branch, loop pass or template
                // call cuts the stack back.
                if (action.pipe.decl.empty()) PrintValue(v);
                return Flow::kNormal;
            }
            case Node::Kind::kIf:
            case Node::Kind::kWith:
                return WalkIfOrWith(dot, static_cast<const BranchNode&>(node));
            case Node::Kind::kRange:
                WalkRange(dot, static_cast<const BranchNode&>(node));
                return Flow::kNormal;
            case Node::Kind::kTemplate:
                WalkTemplate(dot, static_cast<const TemplateNode&>(node));
                return Flow::kNormal;
            case Node::Kind::kBreak:
                return Flow::kBreak;
            case Node::Kind::kContinue:
                return Flow::kContinue;
        }
        return Flow::kNormal;
    }

    void PrintValue(const Value& v) {
        switch (v.kind()) {
            case Value::Kind::kMissing:
            case Value::Kind::kNull:
                out_ += "<no value>";
                return;
            case Value::Kind::kString:
                out_ += v.GetString();
                return;
            // Strings are appended as they are above; the remaining kinds take their text form
            // from AppendValue.
            default:
                AppendValue(out_, v);
                return;
        }
    }

    Flow WalkIfOrWith(const Value& dot, const BranchNode& node) {
        // Taken before the pipeline runs, so a variable declared in the if or with itself is
        // visible in both branches and dropped afterwards.
        const std::size_t mark = vars_.size();
        const Value v = EvalPipeline(dot, node.pipe);
        Flow flow = Flow::kNormal;
        if (IsTrue(v)) {
            // Only with rebinds dot, and only in its main branch; the else branch keeps the outer
            // dot.
            flow = Walk(node.kind == Node::Kind::kWith ? v : dot, *node.list);
        } else if (node.else_list) {
            flow = Walk(dot, *node.else_list);
        }
        vars_.resize(mark);
        return flow;
    }

    // One pass of a range body; returns false when the body broke out of the loop.
    bool Iterate(const BranchNode& node, std::size_t mark, const Value& index, const Value& elem) {
        const auto& decl = node.pipe.decl;
        if (!decl.empty()) {
            // With "=" the loop writes to existing variables by name, wherever they sit on the
            // stack, so their last values remain after the loop.
            if (node.pipe.is_assign) {
                SetVar(decl[0], decl.size() > 1 ? index : elem);
                if (decl.size() > 1) SetVar(decl[1], elem);
            } else {
                // With ":=" EvalPipeline has already pushed one slot per name just below mark, and
                // each pass overwrites them. For "$i, $e" the slots are mark - 2 for the index and
                // mark - 1 for the element; a single name takes the element.
                vars_[mark - 1].second = elem;
                if (decl.size() > 1) vars_[mark - 2].second = index;
            }
        }
        const Flow flow = Walk(elem, *node.list);
        // Drops variables declared in the body, so each pass starts with the same stack and the
        // slots below mark stay where the next pass expects them.
        vars_.resize(mark);
        return flow != Flow::kBreak;
    }

    void WalkRange(const Value& dot, const BranchNode& node) {
        // Two marks are needed: outer lies below the loop variables and is restored at the end,
        // while mark lies above them and is restored after each pass.
        const std::size_t outer = vars_.size();
        const Value v = EvalPipeline(dot, node.pipe);
        const std::size_t mark = vars_.size();
        // Records whether there was anything to iterate, not whether the body finished: a break in
        // the first pass still keeps the else branch from running.
        bool ran = false;
        switch (v.kind()) {
            case Value::Kind::kArray: {
                const std::size_t n = v.GetArray().size();
                for (std::size_t i = 0; i < n; ++i) {
                    if (!Iterate(node, mark, Value::Int(static_cast<std::int64_t>(i)), v.Element(i))) break;
                }
                ran = n > 0;
                break;
            }
            case Value::Kind::kObject: {
                const auto& obj = v.GetObject();
                std::vector<std::string_view> keys;
                keys.reserve(obj.size());
                for (const auto& kv : obj)
                    keys.push_back(kv.key());
                // Keys are visited in byte order, so the output does not depend on the order in
                // which the object stores them.
                std::sort(keys.begin(), keys.end());
                for (const auto key : keys) {
                    if (!Iterate(node, mark, Value::String(std::string(key)), v.Member(key))) break;
                }
                ran = !keys.empty();
                break;
            }
            // An integer n runs the body for 0 to n - 1, with dot set to the number; range over 3
            // gives 0, 1, 2. Zero or a negative number runs no pass and falls to the else branch.
            case Value::Kind::kInt: {
                if (node.pipe.decl.size() > 1) {
                    At(node.pipe.pos, node.pipe.end);
                    Errorf("can't use " + std::to_string(v.GetInt()) +
                           " to iterate over more than one variable");
                }
                for (std::int64_t i = 0; i < v.GetInt(); ++i) {
                    if (!Iterate(node, mark, Value::Int(i), Value::Int(i))) break;
                }
                ran = v.GetInt() > 0;
                break;
            }
            // A missing or null value counts as empty rather than as an error, so the else branch
            // runs.
            case Value::Kind::kMissing:
            case Value::Kind::kNull:
                break;
            default: {
                At(node.pipe.pos, node.pipe.end);
                std::string text;
                AppendValue(text, v);
                Errorf("range can't iterate over " + text);
            }
        }
        if (!ran && node.else_list) Walk(dot, *node.else_list);
        vars_.resize(outer);
    }

    void WalkTemplate(const Value& dot, const TemplateNode& node) {
        // The quoted span is the name's length plus two, so a five-letter name gives a span of
        // seven bytes.
        At(node.pos, node.pos + static_cast<std::uint32_t>(node.name.size()) + 2);
        // An unresolved name fails only when the call is reached; in a branch that is not taken it
        // does no harm.
        if (node.target == nullptr) Errorf("template " + QuoteGo(node.name) + " not defined");
        if (depth_ >= kMaxExecDepth)
            Errorf("exceeded maximum template depth (" + std::to_string(kMaxExecDepth) + ")");
        // Must be evaluated before the variables are swapped out, because the argument may use the
        // caller's variables. Without a pipeline the callee gets an empty value as dot, not the
        // caller's dot.
        const Value new_dot = node.pipe ? EvalPipeline(dot, *node.pipe) : Value();
        // A called template sees no variables of its caller.
        std::vector<std::pair<std::string_view, Value>> saved_vars;
        saved_vars.swap(vars_);
        vars_.emplace_back("$", new_dot);
        // Errorf names the tree being executed, so tree_ has to follow the call and be put back
        // for errors raised later in the caller.
        const Tree* saved_tree = std::exchange(tree_, node.target);
        ++depth_;
        Walk(new_dot, *node.target->root);
        --depth_;
        tree_ = saved_tree;
        vars_.swap(saved_vars);
    }

    // Runs the commands from left to right, passing each result to the next as its final argument,
    // then binds the result to the declared names. In a range with two names both first receive
    // the whole collection, until Iterate overwrites them.
    Value EvalPipeline(const Value& dot, const PipeNode& pipe) {
        Value value;
        bool has_value = false;
        for (const auto& cmd : pipe.cmds) {
            Value next = EvalCommand(dot, cmd, has_value ? &value : nullptr);
            value = std::move(next);
            has_value = true;
            // A nil interface reads as no value once it leaves a command.
            if (value.kind() == Value::Kind::kNull) value = Value();
        }
        for (const auto& name : pipe.decl) {
            if (pipe.is_assign) {
                SetVar(name, value);
            } else {
                // The stack stores the name as a view, so the parsed tree must outlive the run.
                vars_.emplace_back(name, value);
            }
        }
        return value;
    }

    void SetVar(std::string_view name, const Value& v) {
        // Searching from the top finds the innermost variable of that name, so an inner
        // declaration shadows an outer one, and assigning inside a branch changes the outer
        // variable if no inner one exists.
        for (auto it = vars_.rbegin(); it != vars_.rend(); ++it) {
            if (it->first == name) {
                it->second = v;
                return;
            }
        }
        Errorf("undefined variable: " + std::string(name));
    }

    // The reference points into vars_ and is invalid once a variable is pushed or the stack is cut
    // back; copy the value before evaluating anything else.
    const Value& VarValue(std::string_view name) {
        for (auto it = vars_.rbegin(); it != vars_.rend(); ++it) {
            if (it->first == name) return it->second;
        }
        Errorf("undefined variable: " + std::string(name));
    }

    // Rejects arguments, written or piped in, for a command whose first operand is not callable.
    // The caller must have called At first.
    void NotAFunction(const Command& cmd, const Value* final) {
        if (cmd.args.size() > 1 || final != nullptr) {
            const auto& first = cmd.args[0];
            Errorf("can't give argument to non-function " +
                   impl_.text.substr(first.pos, first.end - first.pos));
        }
    }

    // The first operand decides what the command does. final is the previous command's result, or
    // null for the first command in a pipeline, and counts as an argument even when none is
    // written.
    Value EvalCommand(const Value& dot, const Command& cmd, const Value* final) {
        const Operand& first = cmd.args[0];
        const bool has_args = cmd.args.size() > 1 || final != nullptr;
        switch (first.kind) {
            case Operand::Kind::kField:
                return EvalFieldChain(dot, first, first.fields, has_args);
            case Operand::Kind::kChain:
                return EvalChain(dot, first, has_args);
            case Operand::Kind::kIdentifier:
                return EvalFunction(dot, first, &cmd, final);
            case Operand::Kind::kPipe:
                At(first);
                NotAFunction(cmd, final);
                return EvalPipeline(dot, *first.pipe);
            case Operand::Kind::kVariable:
                return EvalVariable(dot, first, has_args);
            default:
                break;
        }
        At(first);
        NotAFunction(cmd, final);
        switch (first.kind) {
            case Operand::Kind::kConstant:
                return Constant(first);
            case Operand::Kind::kDot:
                return dot;
            case Operand::Kind::kNil:
                // A bare nil is accepted as an argument by EvalArg, but cannot stand as a command
                // of its own.
                Errorf("nil is not a command");
            default:
                return Value();
        }
    }

    Value Constant(const Operand& op) {
        // An integer literal that is too large is reported when it is evaluated, so one in a
        // branch that is not taken raises no error.
        if (!op.overflow.empty()) {
            At(op);
            Errorf(op.overflow + " overflows int");
        }
        return op.constant;
    }

    Value EvalArg(const Value& dot, const Operand& op) {
        At(op);
        switch (op.kind) {
            case Operand::Kind::kDot:
                return dot;
            case Operand::Kind::kNil:
                // A literal nil reaches the function as null, whereas a parenthesised pipeline
                // that yields null arrives as a missing value, because EvalPipeline converts it.
                return Value::Null();
            case Operand::Kind::kConstant:
                return Constant(op);
            case Operand::Kind::kField:
                return EvalFieldChain(dot, op, op.fields, false);
            case Operand::Kind::kVariable:
                return EvalVariable(dot, op, false);
            case Operand::Kind::kPipe:
                return EvalPipeline(dot, *op.pipe);
            case Operand::Kind::kIdentifier:
                return EvalFunction(dot, op, nullptr, nullptr);
            case Operand::Kind::kChain:
                return EvalChain(dot, op, false);
        }
        return Value();
    }

    Value EvalVariable(const Value& dot, const Operand& op, bool has_args) {
        At(op);
        const Value& v = VarValue(op.name);
        if (op.fields.empty()) {
            if (has_args) Errorf("can't give argument to non-function " + op.name);
            return v;
        }
        Value receiver = v;
        return FieldChain(std::move(receiver), op, op.fields, has_args);
    }

    Value EvalChain(const Value& dot, const Operand& op, bool has_args) {
        At(op);
        if (op.base->kind == Operand::Kind::kNil) {
            Errorf("indirection through explicit nil in " + impl_.text.substr(op.pos, op.end - op.pos));
        }
        Value receiver = EvalArg(dot, *op.base);
        // Evaluating the base moved the position, so it is set back for field errors to quote the
        // whole chain.
        At(op);
        return FieldChain(std::move(receiver), op, op.fields, has_args);
    }

    Value EvalFieldChain(const Value& dot, const Operand& op, const std::vector<std::string>& fields,
                         bool has_args) {
        At(op);
        return FieldChain(dot, op, fields, has_args);
    }

    // Needs at least one field, since it reads fields.back(). Only the last field is told about
    // arguments: for .a.b with an argument, a is looked up normally and b raises the error.
    Value FieldChain(Value receiver, const Operand& op, const std::vector<std::string>& fields,
                     bool has_args) {
        for (std::size_t i = 0; i + 1 < fields.size(); ++i)
            receiver = EvalField(fields[i], receiver, false);
        return EvalField(fields.back(), receiver, has_args);
    }

    Value EvalField(const std::string& name, const Value& receiver, bool has_args) {
        switch (receiver.kind()) {
            case Value::Kind::kMissing:
                // A field of a missing value is again missing, so a long chain over absent data
                // ends quietly unless missing keys are errors.
                if (impl_.missing_key == MissingKey::kError)
                    Errorf("nil data; no entry for key " + QuoteGo(name));
                return Value();
            case Value::Kind::kNull:
                Errorf("nil pointer evaluating interface {}." + name);
            case Value::Kind::kObject: {
                if (has_args) Errorf(name + " is not a method but has arguments");
                Value member = receiver.Member(name);
                if (!member.IsMissing()) return member;
                // For .a.b with a absent, kDefault yields a missing value and the lookup of b
                // continues from it; kZero yields null, so the lookup of b fails with the nil
                // pointer error; kError fails at a.
                switch (impl_.missing_key) {
                    case MissingKey::kDefault:
                        return Value();
                    case MissingKey::kZero:
                        return Value::Null();
                    case MissingKey::kError:
                        Errorf("map has no entry for key " + QuoteGo(name));
                }
                return Value();
            }
            default:
                Errorf("can't evaluate field " + name + " in type " + std::string(receiver.TypeName()));
        }
    }

    // Calls a function or evaluates the built-in and/or. cmd is null when the name appears as a
    // plain argument, and the function then gets no arguments.
    Value EvalFunction(const Value& dot, const Operand& fn, const Command* cmd, const Value* final) {
        const std::size_t first_arg = 1;
        const std::size_t n_args = cmd ? cmd->args.size() - first_arg : 0;
        const auto at_call = [&] {
            if (cmd) {
                At(cmd->pos, cmd->end);
            } else {
                At(fn);
            }
        };
        at_call();
        if (fn.builtin != Builtin::kNone) {
            const bool is_or = fn.builtin == Builtin::kOr;
            if (n_args + (final ? 1 : 0) < 1) {
                Errorf("wrong number of args for " + fn.name + ": want at least 1 got 0");
            }
            Value v;
            for (std::size_t i = 0; i < n_args; ++i) {
                v = EvalArg(dot, cmd->args[first_arg + i]);
                // Stops at the first operand that settles the result and returns that operand
                // itself, leaving later ones unevaluated. With or, "" then "x" gives "x"; with
                // and, 0 then "x" gives 0. If none settles it, the last operand is returned.
                if (IsTrue(v) == is_or) return v;
            }
            // The piped value comes last and was computed before this command began, so
            // short-circuiting cannot skip its evaluation.
            if (final) v = *final;
            return v;
        }
        std::vector<Value> args;
        args.reserve(n_args + 1);
        for (std::size_t i = 0; i < n_args; ++i)
            args.push_back(EvalArg(dot, cmd->args[first_arg + i]));
        if (final) args.push_back(*final);
        // Evaluating the arguments moved the position; without this, a failing call would be
        // reported at its last argument.
        at_call();
        // Only the call itself is guarded, so an error in an argument keeps its own message and is
        // not reported as an error calling this function.
        try {
            return (*fn.func)(args);
        } catch (const std::exception& e) {
            Errorf("error calling " + fn.name + ": " + e.what());
        }
    }

    const Template::Impl& impl_;
    std::string& out_;
    const Tree* tree_ = nullptr;
    // Used as a stack: scopes end by resizing to an earlier size, and lookups run from the back.
    std::vector<std::pair<std::string_view, Value>> vars_;
    std::uint32_t node_pos_ = 0;
    std::uint32_t node_end_ = 0;
    int depth_ = 0;
};

}  // namespace
}  // namespace detail

Template::Template(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
Template::~Template() = default;

std::shared_ptr<const Template> Template::Parse(std::string_view name, std::string_view text,
                                                const FuncMap* funcs, MissingKey missing_key) {
    std::shared_ptr<const FuncMap> table;
    // The table is copied, so later changes to the caller's map do not affect the template. A null
    // pointer passes on a null table.
    if (funcs != nullptr) table = std::make_shared<const FuncMap>(*funcs);
    return std::make_shared<const Template>(detail::ParseTemplate(name, text, std::move(table), missing_key));
}

std::string Template::Execute(const Json& data) const {
    std::string out;
    Execute(out, data);
    return out;
}

void Template::Execute(std::string& out, const Json& data, std::string_view name) const {
    // An empty name selects the template's own main tree.
    if (name.empty()) name = impl_->name;
    const auto it = impl_->trees.find(name);
    if (it == impl_->trees.end()) {
        throw zucommon::util::Error("template: no template " + detail::QuoteGo(name) +
                                    " associated with template " + detail::QuoteGo(impl_->name));
    }
    const std::size_t mark = out.size();
    // Nothing of a failed execution reaches the caller's text.
    struct Rollback {
        std::string& out;
        std::size_t mark;
        bool done = false;
        // Runs on every exit by exception, including types not caught below. Text that was in out
        // before the call is kept, since only the part after mark is cut.
        ~Rollback() {
            if (!done) out.resize(mark);
        }
    } rollback{out, mark};
    try {
        // The state of a run lives in this local object, so executions of the same template do not
        // share variables or positions.
        detail::Executor exec(*impl_, out);
        // JSON null as the whole data becomes an empty Value rather than a null one, matching what
        // EvalPipeline does with null results.
        exec.Run(*it->second, data.is_null() ? Value() : Value::Ref(data));
    } catch (const detail::ExecFailure& f) {
        throw zucommon::util::Error(f.message);
    }
    rollback.done = true;
}

const std::string& Template::Name() const {
    return impl_->name;
}

// Looks the name up exactly as given; unlike Execute, it does not turn an empty name into the main
// template's name.
bool Template::Has(std::string_view name) const {
    return impl_->trees.find(name) != impl_->trees.end();
}

MissingKey Template::missing_key() const {
    return impl_->missing_key;
}

}  // namespace httpsrv::srvbase
