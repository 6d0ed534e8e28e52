#pragma once

// The bill kinds that the engine's race walks reach through their routes: for each kind of the
// bill-kind table, its route family and the keys of an add that name its records, and the master
// records those keys name.

namespace testsupport {

// How the race reaches one kind of the bill-kind table.
struct RaceKind {
    const char* kind;    // the bill-kind table's name
    const char* family;  // route family: "/<family>.add" …
    const char* head;    // the data keys of an add besides the day and the lines
    bool audit_by_set;   // no "state" route: the audit is a set with "state":1
    bool money;          // no lines: an amount
    bool pays;           // pay lines that the audit posts as Payment rows
    // What one audit of a bill of two pieces leaves in stock, signed by place (StockText): known
    // here, not measured, so that a movement the wrong way round fails even when every audit
    // makes it.
    const char* posted_stock;
};

inline constexpr RaceKind kRaceKinds[] = {
    {"sale_outbound", "sale_outbound", R"("warehouse_id":"W1","customer_id":"C1")", false, false, true,
     "W1 -2"},
    {"sale_distribute", "sale_distribute", R"("warehouse_id":"W1","customer_id":"C1")", false, false, true,
     "none"},
    {"sale_inbound_return", "sale_inbound_return", R"("warehouse_id":"W1","customer_id":"C1")", false, false,
     true, "W1 2, shop C1 -2"},
    {"customer_return_notice", "customer_return_notice", R"("warehouse_id":"W1","customer_id":"C1")", false,
     false, false, "none"},
    {"sale_order", "order", R"("customer_id":"C1")", false, false, false, "none"},
    {"purchase_receipt", "purchase_inbound", R"("warehouse_id":"W1","supplier_id":"V1")", false, false, false,
     "W1 2"},
    {"purchase_return", "purchase_outbound_return", R"("warehouse_id":"W1","supplier_id":"V1")", true, false,
     false, "W1 -2"},
    {"purchase_order", "purchase", R"("supplier_id":"V1")", false, false, false, "none"},
    {"warehouse_moveout", "warehouse_moveout", R"("out_warehouse_id":"W1","in_warehouse_id":"W2")", false,
     false, false, "W1 -2"},
    {"warehouse_movein", "warehouse_movein", R"("out_warehouse_id":"W1","in_warehouse_id":"W2")", false,
     false, false, "W2 2"},
    {"warehouse_moveout_cmd", "warehouse_moveout_cmd", R"("out_warehouse_id":"W1","in_warehouse_id":"W2")",
     false, false, false, "none"},
    {"shop_pdstock", "shop_pdstock", R"("shop_id":"S1")", false, false, false, "none"},
    {"warehouse_pdstock", "warehouse_pdstock", R"("warehouse_id":"W1")", false, false, false, "none"},
    {"warehouse_balance", "warehouse_balance", R"("warehouse_id":"W1")", false, false, false, "W1 -2"},
    {"shop_balance", "shop_balance", R"("shop_id":"S1")", false, false, false, "shop S1 -2"},
    {"shop_receipt", "shop_receive", R"("warehouse_id":"W1","shop_id":"S2","salesman_id":"E1")", false, false,
     false, "shop S2 2"},
    {"shop_movein", "shop_movein", R"("out_shop_id":"S1","in_shop_id":"S2","salesman_id":"E1")", false, false,
     false, "shop S2 2"},
    {"shop_moveout", "shop_moveout", R"("out_shop_id":"S1","in_shop_id":"S2","salesman_id":"E1")", false,
     false, false, "shop S1 -2"},
    {"shop_purchase_receipt", "shop_purchase_inbound", R"("shop_id":"S1","supplier_id":"V1")", true, false,
     false, "shop S1 2"},
    {"shop_return", "shop_return", R"("warehouse_id":"W1","shop_id":"S1")", false, false, false,
     "shop S1 -2"},
    {"shop_purchase_return", "shop_purchase_outbound_return", R"("shop_id":"S1","supplier_id":"V1")", true,
     false, false, "shop S1 -2"},
    {"shop_retail", "shop_retailsale", R"("shop_id":"K1","salesman_id":"E1")", false, false, false,
     "shop K1 -2"},
    {"shop_retail_l", "shop_retailsale", R"("shop_id":"L1","salesman_id":"E1")", false, false, false,
     "shop L1 -2"},
    {"shop_fee", "shop_fee", R"("shop_id":"K1")", false, true, false, "none"},
    {"receipt", "receipt", R"("customer_id":"C1")", true, true, false, "none"},
    {"payment", "payment", R"("supplier_id":"V1")", true, true, false, "none"},
    {"receivable_fee", "receivable_fee", R"("customer_id":"C1")", true, true, false, "none"},
    {"payable_fee", "payable_fee", R"("supplier_id":"V1")", true, true, false, "none"},
};

// Beside the goods of the lines (testsupport::kBillGoodsData): a wholesale customer, two own
// shops, a counter and a franchise shop; two warehouses, a supplier, a salesman, a retail pay way and a super
// user.
inline constexpr const char* kRaceMasterData =
    "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod) values('C1',N'一号客户','one',N'批发'),"
    "('S1',N'一号店','s1',N'自营'),('S2',N'二号店','s2',N'自营'),('K1',N'专柜店','k1',N'专柜'),"
    "('L1',N'加盟店','l1',N'加盟');"
    "insert into Warehouse(Warehouse_No,Warehouse_Na,Company_ID) "
    "values('W1',N'总仓','CO1'),('W2',N'分仓','CO1');"
    "insert into Supply(Supply_No,Supply_Na) values('V1',N'一号厂');"
    "insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1);"
    "insert into RightCust(UserNo,Customer_ID) values('U1',N'全部');"
    "insert into BuisnessMan(BuisnessManID,Name) values('E1',N'小王');"
    "insert into RetailPayment(PaymentID,PaymentName,SetDefault,ReturnChange) values('01',N'现金',1,1);";

}  // namespace testsupport
