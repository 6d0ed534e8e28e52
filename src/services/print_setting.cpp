#include "services/print_setting.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "common/dbutil/rowset.h"
#include "dbmodel/settings.h"

namespace services {

namespace dbutil = common::dbutil;

zucommon::util::JsonArray PrintSettingRows(dbutil::Session& db) {
    return dbutil::BaseSQLRows2JsonArray(
        db.Query("select * from " + dbutil::FullTableName("print_setting") + " order by order_index"));
}

zucommon::util::JsonObject PrintSettingObject(dbutil::Session& db, std::string_view id) {
    dbmodel::PrintSetting setting;
    dbutil::First(db, setting, "id = ?", id);
    return setting.ToJson();
}

const std::vector<std::string_view>& PrintSettingSettable() {
    static const std::vector<std::string_view> columns = {
        "exec_after_saved", "print_times",         "page_size",         "print_type",    "printer_cmd",
        "title",            "tail",                "qrcode",            "qrcode_bottom", "printer_type",
        "printer_server_ip", "printer_server_port", "printer_device_id", "copies",        "paper_width",
        "paper_height",     "paper_type",          "walk_paper",
    };
    return columns;
}

}  // namespace services
