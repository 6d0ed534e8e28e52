// A rename or delete of a master record beside a bill that names it, through the real routes on
// the T-SQL engine with the stand-in ERP: either the bill is written and the rename or delete is
// refused as in use, or the record moves (or goes) and the bill is refused with its not-found text.
// Never both, and afterwards no bill header or stock row names a code that does not exist. Each
// row runs in a forced order both ways (a third session holds the record's key until both
// requests wait on it) and in rounds released together.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "services/bill_kind.h"
#include "services/bill_names.h"
#include "support/bill_tables.h"
#include "support/handler_tsql_fixture.h"
#include "support/race_harness.h"

namespace httpsrv::vantoq::named_race {
namespace {

namespace dbutil = common::dbutil;

// Beside the goods of the lines (testsupport::kBillGoodsData) and the raced records: a warehouse,
// a shop, a customer, a supplier and a super user.
constexpr const char* kMasterData =
    "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod) values('C1',N'一号客户','one',N'批发'),"
    "('S1',N'一号店','s1',N'自营');"
    "insert into Warehouse(Warehouse_No,Warehouse_Na,Company_ID) values('W1',N'总仓','CO1');"
    "insert into Supply(Supply_No,Supply_Na) values('V1',N'一号厂');"
    "insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1);"
    "insert into RightCust(UserNo,Customer_ID) values('U1',N'全部');";

constexpr const char* kLines =
    R"("detail":[{"goods_id":"A","price":50,"unit_price":50,"detail":[{"color_id":"RED","size_id":"M1",)"
    R"("quantity":2}]}])";

// The data of a bill add with `head` (its keys naming records) and one line of two pieces.
std::string BillData(const std::string& head) {
    return std::string(R"({"fields":[],"data":{)") + head + R"(,"bill_date":"2030-05-02",)" + kLines + "}}";
}

// A master record raced with a bill that names it.
struct NamedRow {
    const char* name;
    services::NamedKind kind;
    // Makes the record under `code`.
    std::function<void(common::dbutil::Session& db, const std::string& code)> make;
    const char* table;          // where the record stands ("Supply")
    const char* column;         // its code column
    const char* write;          // "/supplier.set" or "/supplier.del"
    const char* write_refused;  // what the write answers while a bill names the record
    const char* bill;           // "/purchase_inbound.add"
    std::function<std::string(const std::string& code)> bill_body;
    // Header (or stock) columns that name records of the kind: "Pureceipt.Supply_No".
    std::vector<std::pair<const char*, const char*>> naming;
};

std::function<void(common::dbutil::Session&, const std::string&)> Insert(std::string sql) {
    return [sql](common::dbutil::Session& db, const std::string& code) { db.Exec(sql, code, "名" + code); };
}

bool IsDelete(const NamedRow& row) {
    return std::string_view(row.write).ends_with(".del");
}

std::string WriteBody(const NamedRow& row, const std::string& code) {
    if (IsDelete(row)) return R"({"id":")" + code + R"("})";
    const char* field = row.kind == services::NamedKind::kBrand ? "name" : "code";
    return R"({"id":")" + code + R"(","fields":[")" + field + R"("],"data":{")" + field + R"(":")" + code +
           R"(A"}})";
}

const std::vector<NamedRow>& Rows() {
    const auto supplier = Insert("insert into Supply(Supply_No,Supply_Na) values(?,?)");
    const auto warehouse =
        Insert("insert into Warehouse(Warehouse_No,Warehouse_Na,Company_ID) values(?,?,'CO1')");
    const auto shop = Insert("insert into Customer(Customer_ID,Customer_Na,Mathod) values(?,?,N'自营')");
    const auto customer = Insert("insert into Customer(Customer_ID,Customer_Na,Mathod) values(?,?,N'批发')");
    const auto receipt = [](const std::string& code) {
        return BillData(R"("warehouse_id":"W1","supplier_id":")" + code + R"(")");
    };
    const auto receipt_into = [](const std::string& code) {
        return BillData(R"("warehouse_id":")" + code + R"(","supplier_id":"V1")");
    };
    const auto receive = [](const std::string& code) {
        return BillData(R"("warehouse_id":"W1","shop_id":")" + code + R"(")");
    };
    // Posted at save: its stock row names the warehouse too.
    const auto posted_outbound = [](const std::string& code) {
        return BillData(R"("warehouse_id":")" + code + R"(","customer_id":"C1","state":1)");
    };
    const auto outbound = [](const std::string& code) {
        return BillData(R"("warehouse_id":"W1","customer_id":")" + code + R"(")");
    };
    using K = services::NamedKind;
    static const std::vector<NamedRow> rows = {
        {"supplier rename",
         K::kSupplier,
         supplier,
         "Supply",
         "Supply_No",
         "/supplier.set",
         "供应商已经被使用，不能修改供应商编号",
         "/purchase_inbound.add",
         receipt,
         {{"PuReceipt", "Supply_No"}}},
        {"supplier delete",
         K::kSupplier,
         supplier,
         "Supply",
         "Supply_No",
         "/supplier.del",
         "供应商已经被使用，不能被删除",
         "/purchase_inbound.add",
         receipt,
         {{"PuReceipt", "Supply_No"}}},
        {"warehouse rename",
         K::kWarehouse,
         warehouse,
         "Warehouse",
         "Warehouse_No",
         "/warehouse.set",
         "仓库已经被使用，不能修改仓库编号",
         "/sale_outbound.add",
         posted_outbound,
         {{"Delivery", "Warehouse_No"}, {"Stock", "Warehouse_No"}}},
        {"warehouse delete",
         K::kWarehouse,
         warehouse,
         "Warehouse",
         "Warehouse_No",
         "/warehouse.del",
         "仓库已经被使用，不能被删除",
         "/purchase_inbound.add",
         receipt_into,
         {{"PuReceipt", "Warehouse_No"}}},
        {"shop rename",
         K::kShop,
         shop,
         "Customer",
         "Customer_ID",
         "/shop.set",
         "客户已经被使用，不能修改客户编号",
         "/shop_receive.add",
         receive,
         {{"ShopTin", "TinShop"}}},
        {"shop delete",
         K::kShop,
         shop,
         "Customer",
         "Customer_ID",
         "/shop.del",
         "客户已经被使用，不能被删除",
         "/shop_receive.add",
         receive,
         {{"ShopTin", "TinShop"}}},
        {"customer rename",
         K::kCustomer,
         customer,
         "Customer",
         "Customer_ID",
         "/customer.set",
         "客户已经被使用，不能修改客户编号",
         "/sale_outbound.add",
         outbound,
         {{"Delivery", "Customer_ID"}}},
        // A money bill names its customer as a goods bill does.
        {"customer rename beside a receipt",
         K::kCustomer,
         customer,
         "Customer",
         "Customer_ID",
         "/customer.set",
         "客户已经被使用，不能修改客户编号",
         "/receipt.add",
         [](const std::string& code) {
             return R"({"fields":[],"data":{"customer_id":")" + code +
                    R"(","bill_date":"2030-05-02","amount":50}})";
         },
         {{"Payment", "Customer_ID"}}},
        {"brand rename",
         K::kBrand,
         [](common::dbutil::Session& db, const std::string& code) {
             db.Exec("insert into DictBrand(Brand) values(?)", code);
         },
         "DictBrand",
         "Brand",
         "/brand.set",
         "",
         "/goods.add",
         [](const std::string& code) {
             return R"({"fields":[],"data":{"code":"G)" + code +
                    R"(","name":"款","size_group_id":"C3",)"
                    R"("brand_id":")" +
                    code + R"("}})";
         },
         {{"Goods", "Brand"}}},
    };
    return rows;
}

class NamedRaceTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("mq");
        EmptyTables({"DictSize", "DictColor",    "GoodsColor",  "Goods",         "Customer",    "Warehouse",
                     "Supply",   "DictBrand",    "[Right]",     "RightCust",     "RightSupply", "RightWare",
                     "HStock",   "HCStock",      "HReceivable", "HPayable",      "Stock",       "StockDetail",
                     "CStock",   "CStockDetail", "Accounting",  "AccountingList"},
                    {"ztuser", "supplier", "warehouse", "shop", "customer", "brand"});
        testsupport::EmptyBillTables(Db());
        Db().Exec(testsupport::kBillGoodsData);
        Db().Exec(kMasterData);
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1)");
        LogIn("U1");
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    static Answer Call(const std::string& path, const std::string& body) {
        return PostRoute(testsupport::AllPostRoutes().at(path), body, "", "/vantoq" + path);
    }
    static int64_t Count(const std::string& sql, const std::string& code) {
        return std::stoll(Db().QueryScalar(sql, code).value_or("0"));
    }
    // The requests of the engine's sessions that wait on a lock: a test's view of the
    // interleaving only.
    static int Waiting() {
        return std::stoi(
            Db().QueryScalar(
                    "select count(*) from pg_catalog.pg_stat_activity where wait_event_type = 'Lock'")
                .value_or("0"));
    }

    // The hold of a forced order: both requests wait on the record's key, held by a third session,
    // the first in line first; the callable returned lets it go.
    static auto HoldKey(services::NamedKind kind, const std::string& code) {
        return [kind, code] {
            std::shared_ptr<dbutil::Tx> tx = Db().Begin();
            dbutil::HoldKeyLock(*tx, services::NamedScope(kind), {code});
            return [tx] { tx->Commit(); };
        };
    }

    // One round on a new record: `order` 0 lets the write in first, 1 the bill, 2 releases both
    // at one barrier.
    static void Round(const NamedRow& row, const std::string& code, int order) {
        const std::string trace = std::string(row.name) + " order " + std::to_string(order);
        row.make(Db(), code);
        const auto write = [&] { return Call(row.write, WriteBody(row, code)); };
        const auto bill = [&] { return Call(row.bill, row.bill_body(code)); };
        const auto answers = testsupport::RunInOrder(order, HoldKey(row.kind, code), Waiting, write, bill);
        const auto& [w, b] = answers;
        EXPECT_NE(w.errcode() == 0, b.errcode() == 0) << trace << ": " << w.body << " / " << b.body;
        if (w.errcode() == 0) {
            EXPECT_EQ(b.errmsg(), services::NamedNotFoundText(row.kind, code)) << trace << ": " << b.body;
        } else if (*row.write_refused != '\0') {
            EXPECT_EQ(w.errmsg(), row.write_refused) << trace << ": " << w.body;
        }
        if (order == 0) EXPECT_EQ(w.errcode(), 0) << trace << ": " << w.body;
        if (order == 1) EXPECT_EQ(b.errcode(), 0) << trace << ": " << b.body;
        // No row names the code once the record is gone from under it.
        if (Count(std::string("select count(*) from dbo.") + row.table + " where " + row.column + " = ?",
                  code) > 0)
            return;
        for (const auto& [table, column] : row.naming)
            EXPECT_EQ(
                Count(std::string("select count(*) from dbo.") + table + " where " + column + " = ?", code),
                0)
                << trace << ": " << table << " names the gone " << code;
    }
};

TEST_F(NamedRaceTsql, ARenameOrDeleteBesideABillNamingTheRecordLeavesOneOfThem) {
    int n = 0;
    for (const NamedRow& row : Rows())
        for (int order : {0, 1, 2, 2, 2})
            Round(row, "NR" + std::to_string(++n), order);
}

// The writer's lock order seen from outside: a third session holds one lock the writer needs and,
// while the writer waits on it, another session asks for a lock that comes later in the order. It
// is free: the writer takes the records a bill names, then its sources, then numbers, and never a
// later one before an earlier. A source held after the number (or a name after the source) makes
// the writer hold the later lock while it waits, and this fails.
TEST_F(NamedRaceTsql, TheWriterTakesNamesThenSourcesThenNumbers) {
    Db().Exec("insert into Customer(Customer_ID,Customer_Na,Mathod) values('S2',N'二号店',N'自营')");
    const auto moveout = [] {
        const Answer a = Call("/shop_moveout.add", BillData(R"("out_shop_id":"S1","in_shop_id":"S2")"));
        EXPECT_EQ(a.errcode(), 0) << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    };
    // Whether another session gets `resource` at once.
    const auto free_now = [](const std::string& resource) {
        auto other = Db().Begin();
        const auto r = other->QueryScalar(
            "declare @r int; exec @r = sp_getapplock @Resource = ?, @LockMode = 'Exclusive', "
            "@LockOwner = 'Transaction', @LockTimeout = 0; select @r r",
            resource);
        other->Commit();
        return r == "0" || r == "1";
    };
    struct Step {
        const char* what;
        std::function<void(dbutil::Tx& tx, const std::string& source)> hold;
        std::function<std::string(const std::string& source)> later;
    };
    const std::string number = "vantoq:billid:ShopTin:" + dbutil::GetBillPre(Db(), "J");
    const Step steps[] = {
        {"the source before the number",
         [](dbutil::Tx& tx, const std::string& source) {
             services::HoldSourceBill(tx, "ShopTout", {source});
         },
         [&](const std::string&) { return number; }},
        {"the named shop before the source",
         [](dbutil::Tx& tx, const std::string&) {
             dbutil::HoldKeyLock(tx, services::NamedScope(services::NamedKind::kShop), {"S2"});
         },
         [](const std::string& source) { return "vantoq:key:source:ShopTout:" + source; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string source = moveout();
        ASSERT_FALSE(source.empty());
        auto held = Db().Begin();
        step.hold(*held, source);
        auto add = std::async(std::launch::async, [&] {
            return Call("/shop_movein.add",
                        BillData(R"("out_shop_id":"S1","in_shop_id":"S2","moveout_id":")" + source + R"(")"));
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Waiting() < 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(Waiting(), 1) << "the writer did not wait on the held lock";
        EXPECT_TRUE(free_now(step.later(source))) << "the writer holds a later lock while it waits";
        held->Commit();
        const Answer a = add.get();
        EXPECT_EQ(a.errcode(), 0) << a.body;
    }
}

// The in-use test is one table of naming columns: every header column that the bill-kind table
// guards or moves stock by is in it, and every statement it makes runs (on 635, where no ERP
// procedure answers first) and counts a bill that names the code.
TEST_F(NamedRaceTsql, EveryColumnABillKindNamesARecordByCountsInItsInUseTest) {
    using K = services::NamedKind;
    const auto listed = [](K kind, std::string_view table, std::string_view column) {
        const K row = kind == K::kShop ? K::kCustomer : kind;
        for (const services::NamingColumn& c : services::NamingColumns())
            if (c.kind == row && c.table == table && c.column == column) return true;
        return false;
    };
    for (const services::BillKind& kind : services::BillKinds()) {
        const std::pair<std::string_view, K> named[] = {
            {kind.warehouse_column, K::kWarehouse},   {kind.customer_column, K::kCustomer},
            {kind.supplier_column, K::kSupplier},     {kind.shop_column, K::kShop},
            {kind.counter_shop_column, K::kShop},
            {kind.place_column, kind.shop_stock ? K::kShop : K::kWarehouse},
        };
        for (const auto& [column, k] : named)
            if (!column.empty())
                EXPECT_TRUE(listed(k, kind.header_table, column)) << kind.name << ": " << kind.header_table << "."
                                                                  << column;
    }
    dbutil::SetErpVersionForTest("635");
    for (const K k : {K::kCustomer, K::kShop, K::kSupplier, K::kWarehouse})
        EXPECT_FALSE(services::NamedByBills(Db(), k, "NOSUCH"));
    EXPECT_FALSE(services::NamedByBills(Db(), K::kBrand, "NOSUCH"));
    // One row of each record kind in a table the ERP's procedures do not read.
    Db().Exec("insert into PdStock(PdStockID,Warehouse_No,Customer_ID,[Type]) values('P1','NW1','NS1',1)");
    Db().Exec("insert into PayCharge(PayCharge_No,Supply_No) values('F1','NV1')");
    EXPECT_TRUE(services::NamedByBills(Db(), K::kWarehouse, "NW1"));
    EXPECT_TRUE(services::NamedByBills(Db(), K::kShop, "NS1"));
    EXPECT_TRUE(services::NamedByBills(Db(), K::kCustomer, "NS1"));
    EXPECT_TRUE(services::NamedByBills(Db(), K::kSupplier, "NV1"));
}

// A retail sale saves for a shop that is not there, into the other family ("CheckL"), so it never
// requires its shop; it still holds it. Beside a rename or delete of its shop, forced both ways and
// released together: the write first moves the sale into the other family, as a sale after the
// write goes; the sale first leaves the write refused as in use. A sale of the self-run family
// ("Check") never names a shop that is gone.
TEST_F(NamedRaceTsql, TheRetailSaleHoldsItsShopWithoutRequiringIt) {
    Db().Exec("delete from BuisnessMan");
    Db().Exec("insert into BuisnessMan(BuisnessManID,Name) values('E1',N'小王')");
    const struct {
        const char* mode;
        const char* write;
        const char* refused;
    } rows[] = {
        {"自营", "/shop.set", "客户已经被使用，不能修改客户编号"},
        {"自营", "/shop.del", "客户已经被使用，不能被删除"},
        {"加盟", "/shop.set", "客户已经被使用，不能修改客户编号"},
    };
    int n = 0;
    for (const auto& row : rows) {
        for (int order : {0, 1, 2}) {
            const std::string code = "RS" + std::to_string(++n);
            const std::string trace = std::string(row.mode) + " " + row.write + " order " + std::to_string(order);
            Db().Exec("insert into Customer(Customer_ID,Customer_Na,Mathod) values(?,?,?)", code, "名" + code,
                      std::string(row.mode));
            const NamedRow shop{.kind = services::NamedKind::kShop, .write = row.write};
            const auto write = [&] { return Call(row.write, WriteBody(shop, code)); };
            const auto sale = [&] {
                return Call("/shop_retailsale.add", BillData(R"("shop_id":")" + code + R"(","salesman_id":"E1")"));
            };
            const auto [w, b] =
                testsupport::RunInOrder(order, HoldKey(services::NamedKind::kShop, code), Waiting, write, sale);
            // The sale is saved in every order; the write goes through only before it.
            EXPECT_EQ(b.errcode(), 0) << trace << ": " << b.body;
            if (order == 0) EXPECT_EQ(w.errcode(), 0) << trace << ": " << w.body;
            if (order == 1) EXPECT_EQ(w.errmsg(), row.refused) << trace << ": " << w.body;
            if (w.errcode() != 0) EXPECT_EQ(w.errmsg(), row.refused) << trace << ": " << w.body;
            const bool gone = Count("select count(*) from dbo.Customer where Customer_ID = ?", code) == 0;
            EXPECT_EQ(gone, w.errcode() == 0) << trace;
            const int64_t self_run = Count("select count(*) from dbo.[Check] where Customer_ID = ?", code),
                          other = Count("select count(*) from dbo.CheckL where Customer_ID = ?", code);
            // Where a sale after the write would lie: a franchise shop's always in the other family.
            const bool in_self_run = !gone && std::string_view(row.mode) == "自营";
            EXPECT_EQ(self_run, in_self_run ? 1 : 0) << trace;
            EXPECT_EQ(other, in_self_run ? 0 : 1) << trace;
        }
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::named_race
