/*
 * Checks where a client-named upload really lies and carries out the file moves a save has put
 * off. ResolveUploadedFile judges the text first and only then asks the file system, while
 * FileInFolder spells a target folder in the same resolved form so that the two paths can be
 * compared. PendingFileMoves gathers source and target pairs and touches no file until Apply runs
 * them in the order they were added.
 */
#include "services/upload_files.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "zucommon/util/error.h"
#include "zucommon/util/files.h"

namespace services {

namespace {

using zucommon::util::Error;

std::string WorkingFolder() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) throw Error("getcwd: " + std::string(std::strerror(errno)));
    return buf;
}

// The real path of an existing file, links followed; empty when it cannot be resolved.
std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) == nullptr) return {};
    return buf;
}

}  // namespace

std::string ResolveUploadedFile(std::string_view path, std::string_view bad_text, std::string_view missing_text,
                                bool absolute_too) {
    const std::string shown(path);
    const Error bad(std::string(bad_text) + ": " + shown);
    // realpath reads a C string that ends at the first NUL, so a text with one inside would be
    // checked in one form and resolved in another.
    if (path.empty() || path.find('\0') != std::string_view::npos) throw bad;
    const bool absolute = path.front() == '/';
    if (absolute && !absolute_too) throw bad;
    for (size_t pos = 0; pos <= path.size();) {
        const size_t end = std::min(path.find_first_of("/\\", pos), path.size());
        // Only a whole element counts: a/../b is refused at its second element, while a..b passes.
        if (path.substr(pos, end - pos) == "..") throw bad;
        pos = end + 1;
    }
    const std::string cwd = WorkingFolder();
    const std::string root = RealPath(cwd + "/" + std::string(kUploadRoot));
    const std::string file = RealPath(absolute ? shown : cwd + "/" + shown);
    if (file.empty() || root.empty()) {
        // An absolute path outside the folder is refused as such, whether or not a file is there.
        const std::string lexical_root = cwd + "/" + std::string(kUploadRoot) + "/";
        if (absolute && !shown.starts_with(lexical_root) && (root.empty() || !shown.starts_with(root + "/")))
            throw bad;
        throw Error(std::string(missing_text) + ": " + shown);
    }
    // The slash is part of the comparison: with root /srv/files, the file /srv/files2/a.png shares
    // the letters but not the folder.
    if (file.compare(0, root.size() + 1, root + "/") != 0) throw bad;
    return file;
}

std::string FileInFolder(std::string_view folder, std::string_view name) {
    const std::string dir = zucommon::util::CleanPath(folder);
    const std::string real = RealPath(dir);
    // The name is joined unresolved, since the target file need not exist yet.
    return (real.empty() ? dir : real) + "/" + std::string(name);
}

bool SamePathIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void PendingFileMoves::Add(std::string source, std::string target) {
    moves_.emplace_back(std::move(source), std::move(target));
}

// The pairs stay in the list, so a second call would start again with sources already moved.
void PendingFileMoves::Apply() const {
    for (const auto& [source, target] : moves_) {
        try {
            const size_t slash = target.rfind('/');
            if (slash != std::string::npos && slash > 0) zucommon::util::MkdirAll(target.substr(0, slash));
            zucommon::util::MoveFile(source, target);
        } catch (const Error& e) {
            throw Error(failure_text_ + ": " + e.what());
        }
    }
}

}  // namespace services
