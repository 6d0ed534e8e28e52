#include "services/bill_sources.h"

#include "common/dbutil/db.h"
#include "services/bill_kind.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

// The order's other followers (shop transfer notices, ShopApplyout.OrderID) are no bill kind of
// the server and are made only from an audited order, which no delete reaches.
constexpr SourceColumn kSourceColumns[] = {
    {"sale_outbound", "SortingID", "sale_distribute"},
    {"sale_outbound", "OrderID", "sale_order"},
    {"warehouse_moveout", "ApplyOutId", "warehouse_moveout_cmd"},
    {"sale_distribute", "OrderID", "sale_order"},
    {"customer_return_notice", "OrderID", "sale_order"},
    {"sale_inbound_return", "RenoticeID", "customer_return_notice"},
    {"sale_inbound_return", "DealereturnID", "shop_return"},
    {"purchase_receipt", "Purchase_ID", "purchase_order"},
    {"purchase_return", "Purchase_ID", "purchase_order"},
    {"warehouse_movein", "DeliveryID", "warehouse_moveout"},
    {"shop_receipt", "DeliveryID", "sale_outbound"},
    {"shop_receipt", "OrderID", "sale_order"},
    {"shop_movein", "ShopToutID", "shop_moveout"},
    {"shop_purchase_receipt", "Purchase_ID", "purchase_order"},
    {"shop_purchase_return", "Purchase_ID", "purchase_order"},
};

bool NamesTable(const SourceColumn& c, const BillKind& kind) {
    return GetBillKind(c.source_kind).header_table == kind.header_table;
}

bool IsSource(const BillKind& kind) {
    for (const SourceColumn& c : kSourceColumns)
        if (NamesTable(c, kind)) return true;
    return false;
}

}  // namespace

std::span<const SourceColumn> SourceColumns() {
    return kSourceColumns;
}

std::optional<NamingBill> BillNamingAsSource(common::dbutil::Session& db, const BillKind& kind,
                                             std::string_view id) {
    for (const SourceColumn& c : kSourceColumns) {
        if (!NamesTable(c, kind)) continue;
        if (auto other = BillNamingSource(db, GetBillKind(c.naming_kind), c.column, id))
            return NamingBill{&c, std::move(*other)};
    }
    return std::nullopt;
}

std::string SourceNamedDeleteText(const BillKind& kind, const NamingBill& naming) {
    return "此" + std::string(kind.title) + "已经被" +
           std::string(GetBillKind(naming.column->naming_kind).title) + "[" + naming.id + "]引用，不能删除";
}

void HoldAsSource(common::dbutil::Session& tx, const BillKind& kind, std::string_view id) {
    if (IsSource(kind)) HoldSourceBill(tx, kind.header_table, {std::string(id)});
}

void RequireSourceUnnamed(common::dbutil::Session& tx, const BillKind& kind, std::string_view id) {
    if (!IsSource(kind)) return;
    HoldSourceBill(tx, kind.header_table, {std::string(id)});
    if (const auto naming = BillNamingAsSource(tx, kind, id))
        throw zucommon::util::Error(SourceNamedDeleteText(kind, *naming));
}

}  // namespace services
