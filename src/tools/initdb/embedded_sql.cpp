/*
 * Builds string_view records over the raw SQL bytes once, on first use, then lists them or finds
 * one by name. The SQL text is not copied; the records point at the embedded data.
 */
#include "tools/initdb/embedded_sql.h"

#include <algorithm>
#include <vector>

namespace tools::initdb {

namespace {

std::vector<EmbeddedSqlFile> MakeFiles() {
    std::vector<EmbeddedSqlFile> files;
    for (std::size_t i = 0; i < detail::kEmbeddedSqlCount; ++i) {
        const auto& raw = detail::kEmbeddedSqlRaw[i];
        // The length comes from raw.size, so the data needs no terminating zero.
        files.push_back(
            {raw.name, raw.path, std::string_view(reinterpret_cast<const char*>(raw.data), raw.size)});
    }
    return files;
}

}  // namespace

std::span<const EmbeddedSqlFile> EmbeddedSqlFiles() {
    static const std::vector<EmbeddedSqlFile> files = MakeFiles();
    return files;
}

std::optional<std::string_view> FindEmbeddedSql(std::string_view name) {
    const auto files = EmbeddedSqlFiles();
    const auto it =
        std::find_if(files.begin(), files.end(), [&](const EmbeddedSqlFile& f) { return f.name == name; });
    if (it == files.end()) return std::nullopt;
    return it->text;
}

}  // namespace tools::initdb
