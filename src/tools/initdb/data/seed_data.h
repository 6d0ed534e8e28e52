#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace tools::initdb::data {

// The rows the seed step writes, as the server expects to find them.

struct PermRuleSeed {
    std::string_view id, name;
    std::int64_t order_index;
};

struct OptionGroupSeed {
    std::string_view id, title, sub_title;
    std::int64_t order_index;
};

struct OptionSettingSeed {
    std::string_view group_id, id, title;
    std::int64_t order_index, content_type;
    std::string_view content;
};

/// One choice of a choice setting (content type 2): the stored value and its label.
struct Choice {
    std::string_view id, name;
};

struct PrintSettingSeed {
    std::string_view id, name;
    std::int64_t include_goods, order_index;
};

struct UnauditBillTypeSeed {
    std::string_view id, name, remark;
    std::int64_t order_index;
    std::string_view route_page_name;
};

struct OutputFieldSeed {
    std::string_view field, name;
};

const std::vector<PermRuleSeed>& PermRuleSeeds();
const std::vector<OptionGroupSeed>& OptionGroupSeeds();
const std::vector<OptionSettingSeed>& OptionSettingSeeds();
/// Settings whose sub_title is empty; every other setting repeats its title,
/// unless SettingSubTitles names one of its own.
const std::set<std::string_view>& SettingsWithoutSubTitle();
const std::map<std::string_view, std::string_view>& SettingSubTitles();
const std::map<std::string_view, std::vector<Choice>>& SettingChoices();
/// Choice settings whose stored json_items follow the server's choices on every run.
const std::set<std::string_view>& SettingsWithRefreshedChoices();
const std::vector<PrintSettingSeed>& PrintSettingSeeds();
const std::vector<UnauditBillTypeSeed>& UnauditBillTypeSeeds();
const std::vector<OutputFieldSeed>& CustomerOutputFieldSeeds();

}  // namespace tools::initdb::data
