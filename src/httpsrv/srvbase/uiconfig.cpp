/*
 * Finds, reads and decodes the JSON files and JSON templates of the uiconfig folder. A file name
 * first goes through ResolvePath, which refuses names outside the folder. After that there are two
 * ways: the Load functions treat a missing file as normal and return the defaults or an empty
 * object, while the Get functions go through RequiredPath, which logs and throws. Nothing read is
 * cached here; the only shared state is the folder override, guarded by folder_mu.
 */
#include "httpsrv/srvbase/uiconfig.h"

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <sstream>

#include "httpsrv/srvbase/template.h"
#include "httpsrv/srvbase/tpl_file.h"
#include "httpsrv/srvbase/tpl_funcs.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::srvbase {
namespace {

using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonObject;

constexpr std::string_view kChartColorsFile = "chart_colors.json";

// Guards folder_override, which request threads may read while SetUIConfigFolder changes it.
std::mutex folder_mu;
std::optional<std::string> folder_override;

std::string ResolvePath(std::string_view file_name) {
    const auto path = PathInside(UIConfigFolder(), file_name);
    if (!path) throw Error("文件名" + std::string(file_name) + "无效");
    return *path;
}

// Any failure of stat counts as missing, including a folder on the way that may not be searched. A
// directory of that name counts as present.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The path of a file that must be there; a missing one is logged with its whole path.
std::string RequiredPath(std::string_view file_name) {
    std::string path = ResolvePath(file_name);
    if (!Exists(path)) {
        LogMissingDeploymentFile(path);
        throw Error("文件" + std::string(file_name) + "不存在");
    }
    return path;
}

JsonObject DecodeObject(const std::string& text, std::string_view file_name) {
    Json value = DecodeTemplateJson(text, file_name);
    if (!value.is_object()) throw Error(std::string(file_name) + ": 内容不是JSON对象");
    return std::move(value.get_object());
}

// Null, arrays and objects are handled first because TplValueText would turn all of them into an
// empty text. An array thus becomes its JSON text, and the number 2 becomes "2".
std::string ScalarText(const Json& v) {
    if (v.is_null()) return "";
    if (v.is_array() || v.is_object()) return zucommon::util::ToJson(v);
    return TplValueText(Value::Ref(v));
}

}  // namespace

// Returns a copy, so the caller's text stays valid when the override is changed after the lock is
// released.
std::string UIConfigFolder() {
    {
        std::lock_guard lock(folder_mu);
        if (folder_override) return *folder_override;
    }
    // Worked out once, at the first call that finds no override, and independent of any override
    // set later.
    static const std::string kFolder = zucommon::util::GetExeAbsolutePath("uiconfig");
    return kFolder;
}

void SetUIConfigFolder(std::string folder) {
    std::lock_guard lock(folder_mu);
    if (folder.empty()) {
        folder_override.reset();
    } else {
        folder_override = std::move(folder);
    }
}

// Works on its own copy of the defaults, so an error halfway through the file throws and never
// yields a half-replaced configuration.
UIConfig LoadUIConfig(std::string_view file_name, UIConfig defaults) {
    const std::string path = ResolvePath(file_name);
    if (!Exists(path)) return defaults;
    const JsonObject obj = DecodeObject(ReadWholeFile(path), file_name);
    const std::string what(file_name);
    if (const auto* fields = obj.if_contains("fields")) {
        if (!fields->is_object()) throw Error(what + ": fields不是JSON对象");
        // The section is replaced, not merged: a default column that the file does not list is
        // gone, and an empty object in the file leaves no columns.
        defaults.fields.clear();
        for (const auto& kv : fields->get_object()) {
            // A definition that is not an object keeps its column id, with an empty definition.
            defaults.fields[std::string(kv.key())] =
                kv.value().is_object() ? kv.value().get_object() : JsonObject();
        }
    }
    if (const auto* outfields = obj.if_contains("outfields")) {
        std::vector<std::string> columns;
        if (outfields->is_string()) {
            // The text form is split at any white space, so "id name  qty" gives three columns,
            // and an empty text gives none.
            std::istringstream words{std::string(outfields->get_string())};
            for (std::string w; words >> w;)
                columns.push_back(w);
        } else if (outfields->is_array()) {
            for (const auto& item : outfields->get_array()) {
                // Texts and numbers are taken as column ids; other items are passed over without
                // an error.
                if (item.is_string() || item.is_number()) columns.push_back(ScalarText(item));
            }
        } else {
            throw Error(what + ": outfields不是列表");
        }
        defaults.outfields = std::move(columns);
    }
    if (const auto* sumfields = obj.if_contains("sumfields")) {
        if (!sumfields->is_object()) throw Error(what + ": sumfields不是JSON对象");
        defaults.sumfields.clear();
        for (const auto& kv : sumfields->get_object()) {
            defaults.sumfields[std::string(kv.key())] = ScalarText(kv.value());
        }
    }
    return defaults;
}

JsonObject LoadUIConfigMap(std::string_view file_name) {
    const std::string path = ResolvePath(file_name);
    if (!Exists(path)) return {};
    return DecodeObject(ReadWholeFile(path), file_name);
}

std::string GetUIConfigFileContent(std::string_view file_name) {
    return ReadWholeFile(RequiredPath(file_name));
}

std::string GetUIConfigJsonStr(std::string_view file_name, const Json& data) {
    return LoadTemplateFile(RequiredPath(file_name))->Execute(data);
}

// Decoding happens after rendering, so the template itself need not be valid JSON; only its output
// for this data must be.
Json GetUIConfigJsonData(std::string_view file_name, const Json& data) {
    return DecodeTemplateJson(GetUIConfigJsonStr(file_name, data), file_name);
}

// One entry that is not a text fails the whole list, so positions in the result match those in the
// file.
std::vector<std::string> GetUIConfigChartColors() {
    const Json value = DecodeTemplateJson(GetUIConfigFileContent(kChartColorsFile), kChartColorsFile);
    if (!value.is_array()) throw Error(std::string(kChartColorsFile) + ": 内容不是列表");
    std::vector<std::string> colors;
    for (const auto& item : value.get_array()) {
        if (!item.is_string()) throw Error(std::string(kChartColorsFile) + ": 颜色应为文本");
        colors.emplace_back(item.get_string());
    }
    return colors;
}

}  // namespace httpsrv::srvbase
