#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/dbutil/record.h"

namespace dbmodel::custom {

using common::dbutil::DateTime;
using common::dbutil::IDBModel;
using common::dbutil::RecordSchema;

/// goods: extension of an ERP goods row; id is the ERP goods number (Goods_No).
struct Goods : IDBModel {
    std::string id;
    std::string barcode;
    std::string avatar_url;
    std::string static_file_id;
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    std::optional<DateTime> updated_at;

    const RecordSchema& Schema() const override;
};

/// goods_color_image: the picture of one colour of a goods.
struct GoodsColorImage : IDBModel {
    std::string goods_id;
    std::string color_id;  // ERP colour id
    std::string avatar_url;
    std::string static_file_id;
    int64_t order_index = 0;

    const RecordSchema& Schema() const override;
};

/// goods_size: the sizes of a goods with their order.
struct GoodsSize : IDBModel {
    std::string goods_id;
    std::string size;
    std::string group_id;  // size group
    int64_t order_index = 0;

    const RecordSchema& Schema() const override;
};

/// goods_supplier: the suppliers of a goods, in order.
struct GoodsSupplier : IDBModel {
    std::string goods_id;
    std::string supplier_id;
    int64_t order_index = 0;

    const RecordSchema& Schema() const override;
};

/// custom_dpprice_setting: a rule the goods services derive tag prices from; one rule per
/// (dptype, brand, category, series, item), held by the unique index uidx_custom_dpprice_setting.
struct CustomDppriceSetting : IDBModel {
    uint64_t id = 0;  // identity
    std::string dptype;
    std::string brand;
    std::string category;
    std::string series;
    std::string item;
    double multi = 0;
    double add = 0;
    bool round = false;
    std::string tail_num;
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    std::optional<DateTime> updated_at;

    const RecordSchema& Schema() const override;
};

}  // namespace dbmodel::custom
