#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/dbutil/record.h"

namespace dbmodel::custom {

using common::dbutil::DateTime;
using common::dbutil::IDBModel;
using common::dbutil::RecordSchema;

/// warehouse: extension of an ERP warehouse; id is the ERP warehouse number (Warehouse_No).
struct Warehouse : IDBModel {
    std::string id;
    std::string mobile;
    std::string avatar_url;
    std::string static_file_id;
    std::string province;
    std::string city;
    std::string district;
    std::string location_code;
    int64_t order_index = 0;
    std::string remark;
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    std::optional<DateTime> updated_at;

    const RecordSchema& Schema() const override;
};

/// Warehouse joined with the ERP warehouse, read from the view v_warehouse.
struct WarehouseEx : Warehouse {
    std::string code;
    std::string name;
    std::string tel;
    std::string contact;
    std::string address;
    int64_t state = 0;
    std::string company_id;
    std::string company_name;

    const RecordSchema& Schema() const override;
};

/// shop: extension of a shop, which the ERP keeps as a customer; id is its ERP customer id.
struct Shop : IDBModel {
    std::string id;
    std::string avatar_url;
    std::string static_file_id;
    std::string district;
    std::string location_code;
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    std::optional<DateTime> updated_at;

    const RecordSchema& Schema() const override;
};

/// shop_user: the staff of a shop; position 1 a manager, 0 a clerk.
struct ShopUser : IDBModel {
    std::string shop_id;
    std::string user_id;  // ERP user number
    int64_t position = 0;

    const RecordSchema& Schema() const override;
};

/// salesman: extension of an ERP wholesale salesman (BuisnessManID).
struct Salesman : IDBModel {
    std::string id;
    std::string avatar_url;
    std::string static_file_id;
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    std::optional<DateTime> updated_at;

    const RecordSchema& Schema() const override;
};

/// category_setting: display colours of the items some report procedures group by.
struct CategorySetting : IDBModel {
    std::string id;
    std::string bk_color;
    std::string text_color;

    const RecordSchema& Schema() const override;
};

}  // namespace dbmodel::custom
