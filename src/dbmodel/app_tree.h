#pragma once

#include <cstdint>
#include <string>

#include "common/dbutil/record.h"

namespace dbmodel {

using common::dbutil::IDBModel;
using common::dbutil::RecordSchema;

/// app_tree: the apps, pages and menu nodes clients show; perm_id names the module whose rights
/// guard a node. Read only by the server.
struct AppTree : IDBModel {
    std::string id;
    std::string name;
    std::string abbrev;
    std::string icon_name;
    std::string icon_color;
    std::string icon_bk_color;
    double icon_size = 0;
    double icon_radius = 0;
    std::string icon_img_url;
    std::string text_color;
    std::string perm_id;
    std::string app_page_name;
    std::string app_page_arguments;
    int64_t app_type = 0;
    int64_t app_sub_type = 0;
    int64_t node_type = 0;
    std::string app_url;
    bool web_app = false;
    std::string web_widget;
    std::string web_widget_props;
    std::string web_print_props;
    std::string web_print2_props;
    std::string lib_name;
    std::string widget_name;
    std::string widget_icon_name;
    int64_t order_index = 0;
    std::string parent_path;
    std::string add_bill_page_id;

    const RecordSchema& Schema() const override;
};

/// app_tree_suit: the app nodes of a suit.
struct AppTreeSuit : IDBModel {
    std::string suit_id;
    std::string app_id;
    std::string parent_name;
    int64_t order_index = 0;

    const RecordSchema& Schema() const override;
};

/// app_perm_rule: created by the installer; the server neither reads nor writes its rows.
struct AppPermRule : IDBModel {
    std::string app_id;
    std::string rule_id;
    std::string remark;

    const RecordSchema& Schema() const override;
};

/// home_app: the apps a user placed on the home page.
struct HomeApp : IDBModel {
    std::string app_id;
    std::string user_id;
    int64_t order_index = 0;

    const RecordSchema& Schema() const override;
};

}  // namespace dbmodel
