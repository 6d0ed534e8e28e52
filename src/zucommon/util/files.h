#pragma once

#include <string>
#include <string_view>

namespace zucommon::util {

/// The system's text for the error number `err`, begun with a lower-case letter as
/// clients know these texts ("no such file or directory").
std::string ErrnoText(int err);

/// "op path: reason" for the system error `err`, the form file and process
/// helpers put into their errors.
std::string OsErrorText(std::string_view op, std::string_view path, int err);

/// The folder of the path the program was started by (the first word of its
/// command line), made absolute against the working folder.
std::string GetCurrentDirectory();

/// `path` unchanged when it begins with '/', else joined to
/// GetCurrentDirectory() and cleaned.
std::string GetExeAbsolutePath(std::string_view path);

/// True when the file system can report on `path`.
bool ExistFile(const std::string& path);

/// Copies the whole content of `source` into `target` (created 0666 or
/// truncated). Throws Error with the failing step's text.
void CopyFile(const std::string& source, const std::string& target);

/// CopyFile, then removes `source` (a failure to remove it is ignored).
void MoveFile(const std::string& source, const std::string& target);

/// Creates `path` and its missing parents with mode 0777 before the umask.
/// Throws Error ("mkdir <path>: reason") when a part cannot be made.
void MkdirAll(const std::string& path);

/// `path` lexically cleaned: duplicate slashes, "." and ".." resolved, no
/// trailing slash; "" becomes ".".
std::string CleanPath(std::string_view path);

/// `base` and `path` joined with exactly one slash; a path that is itself an
/// http:// or https:// address is returned unchanged.
std::string HttpFullUrl(std::string_view base, std::string_view path);

/// The position, in characters (UTF-8 code points, each invalid byte one), of
/// the first `part` in `text`; -1 when absent.
long UnicodeIndex(std::string_view text, std::string_view part);

/// The number of characters of `text` counted as UnicodeIndex counts them.
long RuneCount(std::string_view text);

}  // namespace zucommon::util
