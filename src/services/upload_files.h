#pragma once

// Uploaded files that a save takes over: the upload a client names must lie inside the upload
// folder, and the files move into their own folder only once the transaction that recorded them
// has committed, so that a rolled-back save leaves its uploads where they were.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services {

/// The folder uploads are written to, relative to the working folder.
inline constexpr std::string_view kUploadRoot = "vantoq/files";

/// The upload `path` names: a relative path without a ".." element that resolves, links followed,
/// to a file inside kUploadRoot. Throws zucommon::util::Error `bad_text` + ": " + path for any
/// other path and `missing_text` + ": " + path when there is no such file. With `absolute_too` an
/// absolute path is taken as it is, under the same rule (it must still lie inside kUploadRoot).
std::string ResolveUploadedFile(std::string_view path, std::string_view bad_text, std::string_view missing_text,
                                bool absolute_too = false);

/// `name` inside `folder`, the folder written with its links resolved when it exists (else only
/// cleaned), so that it compares with a resolved upload: a folder given relative or through a
/// link that is the upload's own place then yields the upload's own path.
std::string FileInFolder(std::string_view folder, std::string_view name);

/// True when the two texts differ at most in ASCII letter case.
bool SamePathIgnoringCase(std::string_view a, std::string_view b);

/// Files to move once the transaction that recorded them has committed.
class [[nodiscard]] PendingFileMoves {
public:
    /// `failure_text` begins the error of a move that fails.
    explicit PendingFileMoves(std::string_view failure_text) : failure_text_(failure_text) {}
    void Add(std::string source, std::string target);
    bool empty() const { return moves_.empty(); }
    const std::vector<std::pair<std::string, std::string>>& moves() const { return moves_; }
    /// Moves each file (copy, then remove the source), creating the target folder when missing.
    /// Throws zucommon::util::Error failure_text + ": …" at the first that fails; the files before
    /// it stay moved.
    void Apply() const;

private:
    std::string failure_text_;
    std::vector<std::pair<std::string, std::string>> moves_;
};

}  // namespace services
