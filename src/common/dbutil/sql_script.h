#pragma once

// T-SQL script files as SQL Server's own tools read them: batches separated by lines that hold
// only the word GO. The separator is a client convention, never sent to the server.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace common::dbutil {

class Session;

/// The batches of `script`, in order: cut at every line that holds GO alone (any letter case,
/// blanks around it and a trailing "--" comment allowed); a leading UTF-8 byte-order mark is
/// dropped, and batches holding only blanks are left out. Line ends inside a batch are kept.
std::vector<std::string> SplitSqlBatches(std::string_view script);

/// Runs every batch of `script` on `db`, each as one statement with no parameters. Stops at the
/// first failure and throws its DbError with the batch's number (counted from 1) in front.
void RunSqlScript(Session& db, std::string_view script);

/// Reads the file (UTF-8) and runs it as RunSqlScript does; a failure names the file.
/// Throws zucommon::util::Error when the file cannot be read.
void RunSqlFile(Session& db, const std::filesystem::path& file);

}  // namespace common::dbutil
