#pragma once

#include <string>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

/// Body of /option_setting.get: one id, or several.
struct OptionSettingGetRequest {
    std::string ID;
    std::vector<std::string> IDs;
};
void BindRecord(const zucommon::util::Json& value, OptionSettingGetRequest& out);

/// /vantoq/option_setting.list: the groups with their settings (rule get on option_setting).
Reply OptionSettingList(Request& r);
/// /vantoq/option_setting.get: {id, content} of one setting or the list of several (session only).
Reply OptionSettingGet(Request& r);
/// /vantoq/option_setting.set: changes a setting's content (rule set on option_setting).
Reply OptionSettingSet(Request& r);

}  // namespace httpsrv::vantoq::httppost
