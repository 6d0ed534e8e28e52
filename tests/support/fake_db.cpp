/*
 * Answers SQL from declarations instead of a server and records what ran. A statement run on the
 * handle or through a transaction object ends in RunAt, which normalises its text, records it,
 * picks the first declaration that fits and returns or throws that declaration's answer.
 * Transactions only record event names and pass their depth along; a rollback undoes nothing.
 * Declarations have to stand before the code that runs their statements, and the destructor of the
 * fake reports those that ran fewer times than Times asked.
 */
#include "support/fake_db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "common/dbutil/background.h"
#include "common/dbutil/dialect.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "common/dbutil/text_util.h"

namespace testsupport {

using common::dbutil::DbError;

namespace {

std::string Describe(const FakeStatement& st) {
    std::string out = "  sql:  " + st.sql + "\n  args: (";
    for (size_t i = 0; i < st.args.size(); ++i) {
        if (i) out += ", ";
        out += st.args[i].ToString();
    }
    out += ")";
    if (st.tx_depth > 0) out += "\n  in a transaction (depth " + std::to_string(st.tx_depth) + ")";
    return out;
}

// Depth 1 is the transaction itself, greater depths are savepoints. The levels share root_active_,
// so once the root has ended each nested object refuses further work, while active_ ends only its
// own level.
class FakeTx final : public common::dbutil::Tx {
public:
    FakeTx(FakeDb& db, int depth, std::shared_ptr<bool> root_active)
        : db_(db), depth_(depth), root_active_(std::move(root_active)) {
        db_.Event(depth_ == 1 ? "begin" : "savepoint");
    }
    // An object dropped without Commit or Rollback rolls back. One whose root has already ended
    // does nothing, because Check would throw out of the destructor.
    ~FakeTx() override {
        if (active_ && *root_active_) Rollback();
    }

    Result Run(const Statement& st) override {
        Check();
        return db_.RunAt(st, depth_);
    }
    std::unique_ptr<common::dbutil::Tx> Begin() override {
        Check();
        return std::make_unique<FakeTx>(db_, depth_ + 1, root_active_);
    }
    const common::dbutil::Dialect& dialect() const override { return db_.dialect(); }
    uint64_t DatabaseId() const override { return db_.DatabaseId(); }

    void Commit() override {
        Check();
        active_ = false;
        // Committing a savepoint only records its release: the root stays open, and a failure set
        // by FailNextCommit waits for the outermost commit.
        if (depth_ > 1) {
            db_.Event("release");
            return;
        }
        *root_active_ = false;
        std::string message;
        // Both flags are already down here, so when this throws, the destructor adds no second
        // rollback event.
        if (db_.TakeCommitFailure(message)) {
            db_.Event("rollback");
            throw DbError(message, "40001", 1205, "injected commit failure");
        }
        db_.Event("commit");
    }
    void Rollback() override {
        Check();
        active_ = false;
        if (depth_ > 1) {
            db_.Event("rollback to savepoint");
            return;
        }
        *root_active_ = false;
        db_.Event("rollback");
    }

private:
    void Check() const {
        if (!active_ || !*root_active_) throw zucommon::util::Error("the transaction has already ended");
    }

    FakeDb& db_;
    int depth_;
    std::shared_ptr<bool> root_active_;
    bool active_ = true;
};

}  // namespace

// White space only sets a flag, and the blank is written when the next other character arrives.
// Trailing space is therefore dropped, and leading space too, as out is still empty then. White
// space inside quoted SQL literals is squeezed as well.
std::string NormalizeSql(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    bool blank = false;
    for (char c : sql) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

FakeDb::Expectation& FakeDb::Expectation::Return(Rows rows) {
    result_.sets.push_back(std::move(rows));
    return *this;
}

FakeDb::Expectation& FakeDb::Expectation::Affected(int64_t n) {
    result_.affected = n;
    return *this;
}

FakeDb::Expectation& FakeDb::Expectation::Output(std::string name, std::optional<std::string> value) {
    // "@total" is kept as "total", the form that RunAt compares with the output names of the
    // statement.
    if (!name.empty() && name.front() == '@') name.erase(0, 1);
    result_.outputs.push_back({std::move(name), std::move(value)});
    return *this;
}

FakeDb::Expectation& FakeDb::Expectation::Fail(std::string message, std::string sqlstate, int native_error) {
    error_.emplace(message, std::move(sqlstate), native_error, "injected by FakeDb for /" + pattern_ + "/");
    return *this;
}

FakeDb::Expectation& FakeDb::Expectation::WithArgs(std::vector<Value> args) {
    args_ = std::move(args);
    return *this;
}

FakeDb::Expectation& FakeDb::Expectation::Times(int n) {
    times_ = n;
    return *this;
}

FakeDb::Expectation& FakeDb::Expectation::Answer(std::function<Result(const FakeStatement&)> fn) {
    answer_ = std::move(fn);
    return *this;
}

FakeDb::FakeDb() : dialect_(&common::dbutil::SqlServerDialect()) {}

FakeDb::~FakeDb() {
    for (const auto& e : expectations_) {
        // A negative times_ means that no limit was set; such a declaration may go unused without
        // a report.
        if (e->times_ >= 0 && e->used_ < e->times_) {
            ADD_FAILURE() << "FakeDb: /" << e->pattern_ << "/ was declared for " << e->times_
                          << " statement(s) but " << e->used_ << " ran";
        }
    }
}

namespace {

// Folds ASCII letters only, so the bytes of UTF-8 text such as Chinese names stay as they are.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool Holds(const std::string& sql, std::string_view text) {
    return Lower(sql).find(Lower(NormalizeSql(text))) != std::string::npos;
}

std::string Listing(const std::vector<FakeStatement>& statements) {
    std::string out;
    for (size_t i = 0; i < statements.size(); ++i)
        out += "\n  [" + std::to_string(i) + "] " + statements[i].sql;
    return out.empty() ? " none" : out;
}

}  // namespace

bool FakeDb::Expectation::Matches(const std::string& sql) const {
    // OnSql has already lower-cased the literal, so only the statement is folded here.
    // Declarations made by On leave literal_ empty and use the regular expression.
    if (literal_) return Lower(sql).find(*literal_) != std::string::npos;
    return std::regex_search(sql, regex_);
}

FakeDb::Expectation& FakeDb::OnSql(std::string_view text) {
    // Held by pointer, so the reference handed back stays valid when later declarations make the
    // vector grow.
    auto e = std::make_unique<Expectation>();
    e->literal_ = Lower(NormalizeSql(text));
    e->pattern_ = "literal: " + NormalizeSql(text);
    std::lock_guard lock(mu_);
    expectations_.push_back(std::move(e));
    return *expectations_.back();
}

std::vector<FakeStatement> FakeDb::All(std::string_view text) const {
    std::vector<FakeStatement> out;
    // Statements() gives a copy, so moving entries out of it leaves the record intact.
    for (auto& st : Statements())
        if (Holds(st.sql, text)) out.push_back(std::move(st));
    return out;
}

FakeStatement FakeDb::Only(std::string_view text) const {
    auto found = All(text);
    if (found.size() != 1) {
        ADD_FAILURE() << "FakeDb: " << found.size() << " statements hold \"" << text
                      << "\", expected exactly one; statements:" << Listing(Statements());
        // ADD_FAILURE marks the test but lets it run on; the throw stops a caller that has no
        // single statement to be given.
        throw std::logic_error("FakeDb::Only: " + std::to_string(found.size()) + " statements hold " +
                               std::string(text));
    }
    return std::move(found.front());
}

// The index counts from 0, and starts again from there after ClearRecords.
FakeStatement FakeDb::At(size_t index) const {
    const auto all = Statements();
    if (index >= all.size()) {
        ADD_FAILURE() << "FakeDb: statement [" << index << "] asked for, " << all.size()
                      << " ran:" << Listing(all);
        throw std::logic_error("FakeDb::At: no statement " + std::to_string(index));
    }
    return all[index];
}

size_t FakeDb::Count() const {
    std::lock_guard lock(mu_);
    return statements_.size();
}

FakeDb::Expectation& FakeDb::On(std::string pattern) {
    auto e = std::make_unique<Expectation>();
    // A malformed pattern throws std::regex_error here, before the declaration is added to the
    // list.
    e->regex_ = std::regex(pattern, std::regex::ECMAScript | std::regex::icase);
    e->pattern_ = std::move(pattern);
    std::lock_guard lock(mu_);
    expectations_.push_back(std::move(e));
    return *expectations_.back();
}

std::vector<FakeStatement> FakeDb::Statements() const {
    std::lock_guard lock(mu_);
    return statements_;
}

std::vector<std::string> FakeDb::Sql() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (const auto& s : statements_)
        out.push_back(s.sql);
    return out;
}

std::vector<std::string> FakeDb::Events() const {
    std::lock_guard lock(mu_);
    return events_;
}

// Only one message is held: a second call before the commit replaces the first.
void FakeDb::FailNextCommit(std::string message) {
    std::lock_guard lock(mu_);
    commit_failure_ = std::move(message);
}

void FakeDb::SetDialect(const common::dbutil::Dialect& dialect) {
    dialect_ = &dialect;
}

// The use counts of declarations stay too, so a Times(1) declaration that has answered remains
// used up.
void FakeDb::ClearRecords() {
    std::lock_guard lock(mu_);
    statements_.clear();
    events_.clear();
}

Result FakeDb::Run(const Statement& statement) {
    return RunAt(statement, 0);
}

std::unique_ptr<common::dbutil::Tx> FakeDb::Begin() {
    // Each call makes its own root flag, so transactions begun on the handle end independently of
    // each other.
    return std::make_unique<FakeTx>(*this, 1, std::make_shared<bool>(true));
}

const common::dbutil::Dialect& FakeDb::dialect() const {
    return *dialect_;
}

Result FakeDb::RunAt(const Statement& statement, int depth) {
    FakeStatement st;
    st.sql = NormalizeSql(statement.sql);
    st.args = statement.args;
    for (const auto& o : statement.outputs)
        st.outputs.push_back(o.name);
    st.timeout_seconds = statement.timeout_seconds;
    st.tx_depth = depth;

    Expectation* hit = nullptr;
    bool used_up = false;
    {
        std::lock_guard lock(mu_);
        // Recorded before matching, so a statement that fails or was never declared still shows in
        // the lists.
        statements_.push_back(st);
        for (auto& e : expectations_) {
            if (!e->Matches(st.sql)) continue;
            // Other bound values pass the statement on to later declarations without counting this
            // one as used up.
            if (e->args_ && *e->args_ != st.args) continue;
            // With two Times(1) declarations of one pattern, the first statement raises used_ of
            // the first to 1; the second statement skips it here and takes the other; a third
            // finds both used up and fails the test.
            if (e->times_ >= 0 && e->used_ >= e->times_) {
                used_up = true;
                continue;
            }
            ++e->used_;
            hit = e.get();
            break;
        }
    }
    if (!hit) {
        std::string patterns;
        {
            std::lock_guard lock(mu_);
            for (const auto& e : expectations_)
                patterns += "\n    /" + e->pattern_ + "/";
        }
        const std::string detail = Describe(st);
        ADD_FAILURE() << "FakeDb: unexpected statement" << (used_up ? " (its declarations are used up)" : "")
                      << "\n"
                      << detail << "\n  declared:" << (patterns.empty() ? " nothing" : patterns);
        throw DbError("FakeDb: unexpected statement: " + st.sql, "HY000", 0, detail);
    }
    // A declared failure wins over Answer, and Answer wins over Return, Affected and Output. The
    // error is thrown as a copy, so the declaration can fail again.
    if (hit->error_) throw *hit->error_;
    // The lock is no longer held, so an Answer function may itself read the fake or run statements
    // on it.
    Result res = hit->answer_ ? hit->answer_(st) : hit->result_;
    // Each output that the statement names comes back, as NULL where the answer gave it no value.
    for (const auto& name : st.outputs) {
        bool found = false;
        for (const auto& o : res.outputs)
            found = found || common::dbutil::EqualsIgnoreCase(o.name, name);
        if (!found) res.outputs.push_back({name, std::nullopt});
    }
    return res;
}

void FakeDb::Event(std::string event) {
    std::lock_guard lock(mu_);
    events_.push_back(std::move(event));
}

// Takes the message out, so one FailNextCommit fails one commit.
bool FakeDb::TakeCommitFailure(std::string& message) {
    std::lock_guard lock(mu_);
    if (!commit_failure_) return false;
    message = std::move(*commit_failure_);
    commit_failure_.reset();
    return true;
}

ScopedProcessDb::ScopedProcessDb(FakeDb& db) {
    common::dbutil::SetDbForTest(&db);
    common::dbutil::SetAppSchemaForTest(std::string());
    // The report runner's bookkeeping runs at once, on the fake the test can still read, instead
    // of on a worker thread that may outlive it.
    common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
}

// Passes empty values instead of the ones found at construction, so an inner scope does not bring
// back the fake of an outer one.
ScopedProcessDb::~ScopedProcessDb() {
    common::dbutil::SetDbBackgroundForTest({});
    common::dbutil::SetDbForTest(nullptr);
    common::dbutil::SetAppSchemaForTest(std::nullopt);
}

void FakeDb::NameDatabase() {
    // Far above the handles a test program opens, so that it never names one of theirs.
    static std::atomic<uint64_t> next{uint64_t{1} << 62};
    // Each call takes a fresh number, so two named fakes never share one; 0 stays the mark of an
    // unnamed handle.
    database_id_ = ++next;
}

}  // namespace testsupport
