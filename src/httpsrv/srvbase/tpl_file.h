#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "httpsrv/srvbase/template.h"

namespace httpsrv::srvbase {

/// The folder of page templates, relative to the working folder.
inline constexpr std::string_view kTemplateFolder = "templates/vantoq";

/// The template in the file at `path`, named after the file's base name, with a
/// missing key yielding null (printed <no value>) and the functions `funcs`
/// (GetTplFuncMap's when null). A file is parsed once per version: its identity,
/// size and modification time are checked at every call, so an edited file
/// takes effect at its next use (one changed in the last two seconds is parsed
/// at every use). Only templates with the default functions are kept. Throws zucommon::util::Error with the
/// read error ("open <path>: no such file or directory") or the parse error.
std::shared_ptr<const Template> LoadTemplateFile(const std::string& path, const FuncMap* funcs = nullptr);

/// Renders the template file at `path` with `data`; throws zucommon::util::Error.
std::string ExecuteTplBase(std::string_view path, const Json& data, const FuncMap* funcs = nullptr);

/// Renders templates/vantoq/<file_name>. A name that leads outside that folder
/// is refused before any file is read. Throws zucommon::util::Error.
std::string ExecuteTplHtml(std::string_view file_name, const Json& data, const FuncMap* funcs = nullptr);

/// Renders like ExecuteTplHtml and decodes the output as JSON (object keys in
/// sorted order, as the reply writer expects of decoded maps).
Json ExecuteTpl(std::string_view file_name, const Json& data, const FuncMap* funcs = nullptr);

/// Decodes the JSON output of a template; the error names `name`. Objects get
/// their keys sorted at every level.
Json DecodeTemplateJson(std::string_view text, std::string_view name);

/// The whole content of the file at `path`; throws zucommon::util::Error
/// "open <path>: no such file or directory" and the like.
std::string ReadWholeFile(const std::string& path);

/// Writes a warning to the main log that names the whole path (made absolute from the working
/// folder) of a deployment file that is not there: the client is told the file's name only, and
/// whoever installs the file must know which folder was looked in.
void LogMissingDeploymentFile(const std::string& path);

/// Go's path.Clean: "." and ".." resolved, duplicate slashes removed.
std::string CleanPath(std::string_view path);

/// `folder`/`name` cleaned, or nothing when it does not lie inside `folder`
/// (or `name` holds a NUL byte).
std::optional<std::string> PathInside(std::string_view folder, std::string_view name);

}  // namespace httpsrv::srvbase
