#include "common/dbutil/sql_text.h"

#include <map>
#include <mutex>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/dbutil/names.h"

namespace common::dbutil {
namespace {

struct FilledText {
    std::string schema;
    std::unique_ptr<const std::string> text;  // stable while the process runs
};

std::shared_mutex g_mu;
std::map<const char*, FilledText> g_filled;
// Texts of an earlier schema stay alive: a caller may still hold a view of them.
std::vector<std::unique_ptr<const std::string>> g_retired;

}  // namespace

std::string_view SqlText::Filled() const {
    if (raw.find("{{") == std::string_view::npos) return raw;
    const std::string schema = AppSchemaName();
    {
        std::shared_lock lock(g_mu);
        const auto it = g_filled.find(raw.data());
        if (it != g_filled.end() && it->second.schema == schema) return *it->second.text;
    }
    auto text = std::make_unique<const std::string>(ParseTplSql(raw));
    std::unique_lock lock(g_mu);
    FilledText& slot = g_filled[raw.data()];
    if (slot.text && slot.schema == schema) return *slot.text;
    if (slot.text) g_retired.push_back(std::move(slot.text));
    slot.schema = schema;
    slot.text = std::move(text);
    return *slot.text;
}

}  // namespace common::dbutil
