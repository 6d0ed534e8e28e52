#pragma once

// UI-configuration files: JSON files and JSON text templates that an
// installation drops into the folder uiconfig beside the program file to change
// report columns, tabs, widgets and chart colours without a new build. The
// callers name the files; a name that leads outside the folder is refused.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/json.h"

namespace httpsrv::srvbase {

/// A report's column definitions (column id -> definition), output columns and
/// sum columns (column id -> text).
struct UIConfig {
    std::map<std::string, zucommon::util::JsonObject> fields;
    std::vector<std::string> outfields;
    std::map<std::string, std::string> sumfields;
};

/// The folder of the files: uiconfig in the folder of the program file.
std::string UIConfigFolder();

/// Makes `folder` the folder of the files (tests; start-up, before serving);
/// an empty text goes back to the folder beside the program file.
void SetUIConfigFolder(std::string folder);

/// `defaults` with each of fields, outfields and sumfields that the file holds
/// replaced by the file's; `defaults` unchanged when there is no such file.
/// Throws zucommon::util::Error when the file cannot be read or decoded.
UIConfig LoadUIConfig(std::string_view file_name, UIConfig defaults);

/// The file's JSON object; an empty object when there is no such file.
zucommon::util::JsonObject LoadUIConfigMap(std::string_view file_name);

/// The file's text; "文件<file_name>不存在" when there is no such file.
std::string GetUIConfigFileContent(std::string_view file_name);

/// The file rendered as a template (the template functions, missing keys as
/// null) with `data`, and decoded as JSON.
zucommon::util::Json GetUIConfigJsonData(std::string_view file_name, const zucommon::util::Json& data);

/// The file rendered as a template with `data`.
std::string GetUIConfigJsonStr(std::string_view file_name, const zucommon::util::Json& data);

/// The colour texts of chart_colors.json, read at every call.
std::vector<std::string> GetUIConfigChartColors();

}  // namespace httpsrv::srvbase
