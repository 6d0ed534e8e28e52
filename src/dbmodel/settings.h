#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/dbutil/record.h"

namespace dbmodel {

using common::dbutil::IDBModel;
using common::dbutil::RecordSchema;

/// option_setting: one option setting; `content` is its value as text.
struct OptionSetting : IDBModel {
    std::string id;
    std::string group_id;
    std::string title;
    std::string sub_title;
    int64_t order_index = 0;
    std::string content;
    int64_t content_type = 0;
    std::string json_items;  // a JSON list

    const RecordSchema& Schema() const override;
};

/// option_setting_group: a group of option settings; `children` (no column) holds its settings
/// for the JSON reply.
struct OptionSettingGroup : IDBModel {
    std::string id;
    std::string title;
    std::string sub_title;
    int64_t order_index = 0;
    std::vector<OptionSetting> children;

    const RecordSchema& Schema() const override;
    /// The columns, then "children": the settings' JSON forms, null when there are none.
    zucommon::util::JsonObject ToJson() const override;
};

/// print_setting: the print layout of one bill kind (id such as "sale_outbound").
struct PrintSetting : IDBModel {
    std::string id;
    std::string name;
    std::string exec_after_saved;
    int64_t print_times = 0;
    int64_t page_size = 0;
    int64_t print_type = 0;
    std::string printer_cmd;
    bool include_goods = false;
    int64_t order_index = 0;
    std::string title;
    std::string tail;
    std::string qrcode;
    std::string qrcode_bottom;
    int64_t printer_type = 0;
    std::string printer_server_ip;
    int64_t printer_server_port = 0;
    std::string printer_device_id;
    int64_t copies = 0;
    int64_t paper_width = 0;
    int64_t paper_height = 0;
    int64_t paper_type = 0;
    int64_t walk_paper = 0;

    const RecordSchema& Schema() const override;
};

/// unaudit_bill_type: the bill kinds an un-audit can be applied for.
struct UnauditBillType : IDBModel {
    std::string id;
    std::string name;
    std::string route_page_name;
    std::string remark;
    int64_t order_index = 0;

    const RecordSchema& Schema() const override;
};

/// output_field: the columns that can be chosen for a list (app_id names the list).
struct OutputField : IDBModel {
    std::string app_id;
    std::string field;
    std::string name;

    const RecordSchema& Schema() const override;
};

/// global_output_field: the column choice for all users.
struct GlobalOutputField : IDBModel {
    std::string app_id;
    std::string field;
    int64_t state = 0;
    int64_t order_index = 0;

    const RecordSchema& Schema() const override;
};

/// user_output_field: one user's column choice.
struct UserOutputField : IDBModel {
    std::string app_id;
    std::string field;
    std::string user_id;
    int64_t state = 0;
    int64_t order_index = 0;

    const RecordSchema& Schema() const override;
};

}  // namespace dbmodel
