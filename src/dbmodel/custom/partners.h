#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/dbutil/record.h"
#include "zucommon/util/json.h"

namespace dbmodel::custom {

using common::dbutil::DateTime;
using common::dbutil::IDBModel;
using common::dbutil::RecordSchema;

/// brand: extension of an ERP brand; id is the ERP brand (Brand).
struct Brand : IDBModel {
    std::string id;
    std::string avatar_url;
    std::string static_file_id;
    std::string website;
    int64_t order_index = 0;
    std::string remark;
    int64_t state = 0;
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    std::optional<DateTime> updated_at;

    const RecordSchema& Schema() const override;
};

/// Brand joined with the ERP brand, read from the view v_brand.
struct BrandEx : Brand {
    std::string code;
    std::string name;

    const RecordSchema& Schema() const override;
};

/// customer: extension of an ERP customer; id is the ERP customer id (Customer_ID). Unlike the
/// other tables, updated_at is not null with the database time as default.
struct Customer : IDBModel {
    std::string id;
    std::string salesman_id;
    std::string shop_id;
    std::string share_user_id;
    std::string category_id;  // a customer_base_category.id
    std::string avatar_url;
    std::string static_file_id;
    std::string district;
    std::string location_code;
    std::string bank_name;
    std::string bank_account_no;
    std::string bank_account;
    bool is_default = false;
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    DateTime updated_at;

    const RecordSchema& Schema() const override;
};

/// Customer joined with the ERP customer, read from the view v_customer; `tags` (no column) is
/// the customer's tags as a row set, filled by the caller.
struct CustomerEx : Customer {
    std::string code;
    std::string name;
    std::string email;
    std::string mobile;
    std::string tel;
    std::string contact;
    std::string province;
    std::string city;
    std::string address;
    int64_t state = 0;
    double discount = 0;
    std::string remark;
    zucommon::util::Json tags;

    const RecordSchema& Schema() const override;
};

/// The columns of the customer category and tag dictionaries.
struct CustomerBaseDict : IDBModel {
    std::string id;
    std::string name;
    std::string background_color;
    std::string foreground_color;
    bool filled = false;
    int64_t state = 0;
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    std::optional<DateTime> updated_at;
};

/// customer_base_category: customer categories; filled defaults to 1.
struct CustomerBaseCategory : CustomerBaseDict {
    const RecordSchema& Schema() const override;
};

/// customer_base_tag: customer tags; filled defaults to 0.
struct CustomerBaseTag : CustomerBaseDict {
    const RecordSchema& Schema() const override;
};

/// customer_tag: the tags of a customer.
struct CustomerTag : IDBModel {
    std::string customer_id;
    std::string tag_id;  // a customer_base_tag.id
    std::string cuserid;
    DateTime created_at;

    const RecordSchema& Schema() const override;
};

/// supplier: extension of an ERP supplier; id is the ERP supplier number (Supply_No).
struct Supplier : IDBModel {
    std::string id;
    std::string avatar_url;
    std::string static_file_id;
    std::string district;
    std::string location_code;
    double discount = 0;
    int64_t order_index = 0;
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    std::optional<DateTime> updated_at;

    const RecordSchema& Schema() const override;
};

/// Supplier joined with the ERP supplier, read from the view v_supplier.
struct SupplierEx : Supplier {
    std::string code;
    std::string name;
    std::string website;
    std::string email;
    std::string mobile;
    std::string tel;
    std::string contact;
    std::string province;
    std::string city;
    std::string address;
    int64_t state = 0;
    std::string remark;
    std::string bank_name;
    std::string bank_account_no;
    std::string bank_account;
    double payable_money = 0;

    const RecordSchema& Schema() const override;
};

}  // namespace dbmodel::custom
