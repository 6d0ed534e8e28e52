#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace tools::initdb {

/// One T-SQL text compiled into the binary from a .sql file under src/tools/initdb.
struct EmbeddedSqlFile {
    std::string_view name;  // file name without ".sql": the object it creates
    std::string_view path;  // source path below src/, for messages
    std::string_view text;
};

/// Every embedded text, sorted by path.
std::span<const EmbeddedSqlFile> EmbeddedSqlFiles();

/// The text of the file with that name, if one was embedded.
std::optional<std::string_view> FindEmbeddedSql(std::string_view name);

namespace detail {
struct EmbeddedSqlRaw {
    const char* name;
    const char* path;
    const unsigned char* data;
    std::size_t size;
};
extern const EmbeddedSqlRaw kEmbeddedSqlRaw[];
extern const std::size_t kEmbeddedSqlCount;
}  // namespace detail

}  // namespace tools::initdb
