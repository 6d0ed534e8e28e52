#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tools::initdb {
struct Installer;
}

namespace tools::initdb::data {

using SeedValue = std::variant<std::string, std::int64_t>;

struct SeedCell {
    std::string column;
    SeedValue value;
};

/// The cells of one row; the first cell is the row's key.
using SeedRow = std::vector<SeedCell>;

enum class SeedOpKind {
    kInsertIfMissing,   // insert `row` when no row has its key
    kInsertElseUpdate,  // the same, and on an existing row rewrite `update_columns`
    kRenameIfAbsent,    // give the row keyed `old_key` the key of `row` when that key is free
    kDelete,            // delete the row with the key of `row`
    kDeleteAll,
    kInsert,
};

struct SeedOp {
    SeedOpKind kind = SeedOpKind::kInsertIfMissing;
    std::string table;  // application table, without schema
    SeedRow row;
    std::vector<std::string> update_columns;
    std::string old_key;
};

/// One templated batch of the seed step.
struct SeedBatch {
    std::string name;  // the tables it fills, for messages
    std::vector<SeedOp> ops;
};

/// The six seed batches in the order they run: permission rules, option settings,
/// print settings, the system user, un-audit bill kinds, output fields.
const std::vector<SeedBatch>& SeedBatches();

/// The batch as one T-SQL text with {{.AppSchemaName}} placeholders and N'…' literals.
std::string RenderSeedBatch(const SeedBatch& batch);

/// The seed step: every batch through ExecTplSql, stopping at the first failure.
void InitData(Installer& installer);

}  // namespace tools::initdb::data
