#pragma once

#include <string>

#include "common/dbutil/record.h"

namespace dbmodel::custom {

using common::dbutil::DateTime;
using common::dbutil::IDBModel;
using common::dbutil::RecordSchema;

/// The extension row of a sale bill; id is the ERP bill number. pay_datas holds the payments
/// typed on the bill as a JSON list.
struct SaleBillExt : IDBModel {
    std::string id;
    std::string salesman_id;
    std::string balance_account_id;
    std::string balance_account_name;
    DateTime created_at;
    std::string pay_datas;
};

/// The extension row of a purchase bill; id is the ERP bill number.
struct PurchaseBillExt : IDBModel {
    std::string id;
    std::string balance_account_id;
    std::string balance_account_name;
    DateTime created_at;
};

struct SaleOutbound : SaleBillExt {
    const RecordSchema& Schema() const override;
};
struct SaleDistribute : SaleBillExt {
    const RecordSchema& Schema() const override;
};
struct SaleInboundReturn : SaleBillExt {
    const RecordSchema& Schema() const override;
};
struct PurchaseInbound : PurchaseBillExt {
    const RecordSchema& Schema() const override;
};
struct PurchaseOutboundReturn : PurchaseBillExt {
    const RecordSchema& Schema() const override;
};
struct ShopPurchaseInbound : PurchaseBillExt {
    const RecordSchema& Schema() const override;
};
struct ShopPurchaseOutboundReturn : PurchaseBillExt {
    const RecordSchema& Schema() const override;
};

}  // namespace dbmodel::custom
