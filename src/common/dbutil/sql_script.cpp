/*
 * Cuts a T-SQL script into batches at its GO lines and runs them in turn on one session.
 * RunSqlFile reads the whole file and passes it to RunSqlScript, which splits all of it before
 * sending the first batch. On a DbError each of the two puts its own place in front of the
 * message, giving "x.sql, batch 3: ...", and keeps the state, number and detail. Batches ahead of
 * the failing one have already run.
 */
#include "common/dbutil/sql_script.h"

#include <fstream>
#include <sstream>

#include "common/dbutil/db.h"
#include "zucommon/util/error.h"

namespace common::dbutil {

namespace {

// The carriage return counts as blank, so "GO" is also recognised in files with CRLF line ends.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool IsSeparator(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    if (line.size() - i < 2) return false;
    if ((line[i] != 'g' && line[i] != 'G') || (line[i + 1] != 'o' && line[i + 1] != 'O')) return false;
    i += 2;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    // "GO -- next" separates, while "GOTO" and "GO 5" stay part of the batch.
    return i == line.size() || line.substr(i, 2) == "--";
}

bool HoldsOnlyBlanks(std::string_view text) {
    for (const char c : text)
        if (!IsBlank(c) && c != '\n') return false;
    return true;
}

}  // namespace

std::vector<std::string> SplitSqlBatches(std::string_view script) {
    if (script.substr(0, 3) == "\xEF\xBB\xBF") script.remove_prefix(3);
    std::vector<std::string> batches;
    std::string batch;
    auto flush = [&] {
        if (!HoldsOnlyBlanks(batch)) batches.push_back(std::move(batch));
        // A moved-from string has no guaranteed content, so it is emptied before the next batch.
        batch.clear();
    };
    while (!script.empty()) {
        const size_t end = script.find('\n');
        const std::string_view line = script.substr(0, end);
        if (IsSeparator(line)) {
            flush();
        } else {
            batch.append(line);
            if (end != std::string_view::npos) batch += '\n';
        }
        if (end == std::string_view::npos) break;
        script.remove_prefix(end + 1);
    }
    // The last batch needs no GO after it.
    flush();
    return batches;
}

void RunSqlScript(Session& db, std::string_view script) {
    const std::vector<std::string> batches = SplitSqlBatches(script);
    for (size_t i = 0; i < batches.size(); ++i) {
        try {
            db.Exec(batches[i]);
        } catch (const DbError& e) {
            // The number counts the batches kept, so blank ones between two GO lines are not
            // included.
            throw DbError("batch " + std::to_string(i + 1) + ": " + e.what(), e.sqlstate(), e.native_error(),
                          e.detail());
        }
    }
}

void RunSqlFile(Session& db, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        throw zucommon::util::Error("cannot read " + file.string());
    }
    try {
        RunSqlScript(db, text.str());
    } catch (const DbError& e) {
        throw DbError(file.filename().string() + ", " + e.what(), e.sqlstate(), e.native_error(), e.detail());
    }
}

}  // namespace common::dbutil
