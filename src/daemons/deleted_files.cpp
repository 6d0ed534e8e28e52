/*
 * Empties a folder by listing all its entries first and only then deleting them, so that removal
 * never disturbs a running directory iteration.
 */
#include "daemons/deleted_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "zucommon/util/error.h"
#include "zucommon/util/files.h"

namespace daemons {

namespace fs = std::filesystem;

void ClearDeletedFiles(const std::string& folder) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    // One check covers both a failed open and a failed step, since either ends the loop with ec
    // set.
    if (ec) throw zucommon::util::Error("open " + folder + ": " + zucommon::util::ErrnoText(ec.value()));
    std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().native() < b.filename().native();
    });
    for (const auto& entry : entries) {
        fs::remove_all(entry, ec);
        if (ec) throw zucommon::util::Error("remove " + entry.string() + ": " + zucommon::util::ErrnoText(ec.value()));
    }
}

}  // namespace daemons
