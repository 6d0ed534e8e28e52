/*
 * Reads print settings in two shapes, raw table rows for the list and a typed record for a single
 * id, and holds the list of columns that a client may write.
 */
#include "services/print_setting.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "common/dbutil/rowset.h"
#include "dbmodel/settings.h"

namespace services {

namespace dbutil = common::dbutil;

// Rows sharing an order_index come back in no fixed order, since nothing breaks the tie.
zucommon::util::JsonArray PrintSettingRows(dbutil::Session& db) {
    return dbutil::BaseSQLRows2JsonArray(
        db.Query("select * from " + dbutil::FullTableName("print_setting") + " order by order_index"));
}

zucommon::util::JsonObject PrintSettingObject(dbutil::Session& db, std::string_view id) {
    dbmodel::PrintSetting setting;
    // The id is bound to the placeholder, so it never becomes part of the SQL text.
    dbutil::First(db, setting, "id = ?", id);
    return setting.ToJson();
}

// id and order_index are absent, so this list does not offer them for change.
const std::vector<SettableColumn>& PrintSettingSettable() {
    using K = SettableColumn::Kind;
    // The columns that hold a value always (not null in the table) refuse a member sent as none.
    static const std::vector<SettableColumn> columns = {
        {"exec_after_saved", K::kText, false},
        {"print_times", K::kInteger, false},
        {"page_size", K::kInteger, false},
        {"print_type", K::kInteger, false},
        {"printer_cmd", K::kText, false},
        {"title", K::kText},
        {"tail", K::kText},
        {"qrcode", K::kText},
        {"qrcode_bottom", K::kText},
        {"printer_type", K::kInteger, false},
        {"printer_server_ip", K::kText},
        {"printer_server_port", K::kInteger, false},
        {"printer_device_id", K::kText},
        {"copies", K::kInteger},
        {"paper_width", K::kInteger},
        {"paper_height", K::kInteger},
        {"paper_type", K::kInteger},
        {"walk_paper", K::kInteger},
    };
    // Built once on the first call; the reference stays valid until program exit.
    return columns;
}

}  // namespace services
