// A rename or delete of a master record beside a bill that names it, through the real routes on
// the T-SQL engine with the stand-in ERP: either the bill is written and the rename or delete is
// refused as in use, or the record moves (or goes) and the bill is refused with its not-found text.
// Never both, and afterwards no bill header or stock row names a code that does not exist. Each
// row runs in a forced order both ways (a third session holds the record's key until both
// requests wait on it) and in rounds released together.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/text_util.h"
#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "httpsrv/vantoq/handler/double_send_walks.h"
#include "httpsrv/vantoq/httppost/unaudit_bill.h"
#include "services/bill_attachment.h"
#include "services/bill_kind.h"
#include "services/bill_names.h"
#include "services/references.h"
#include "support/bill_race_kinds.h"
#include "support/bill_tables.h"
#include "support/handler_tsql_fixture.h"
#include "support/race_harness.h"
#include "support/slice_types.h"
#include "support/temp_folder.h"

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
    const char* name = nullptr;
    services::NamedKind kind;
    // Makes the record under `code`.
    std::function<void(common::dbutil::Session& db, const std::string& code)> make;
    const char* table;          // where the record stands ("Supply")
    const char* column;         // its code column
    const char* write;          // "/supplier.set" or "/supplier.del"
    // What the write answers while a bill names the record; a trailing '*': what it starts with.
    std::string write_refused;
    std::string bill;  // "/purchase_inbound.add"
    std::function<std::string(const std::string& code)> bill_body;
    // Header (or stock) columns that name records of the kind: "Pureceipt.Supply_No".
    std::vector<std::pair<std::string, std::string>> naming;
    // Beyond a rename or delete (empty: WriteBody): the write's body, what the bill answers after
    // it, and whether it took effect (empty: the record is gone from `table`).
    std::function<std::string(const std::string& code)> write_body = {};
    std::function<std::string(const std::string& code)> bill_refused = {};
    std::function<bool(const std::string& code)> changed = {};
    std::string label = {};  // the walk's name of the pair; empty: `name`
    // The bill's answer once the record went first is any refusal (its own text), not the
    // record's not-found text.
    bool any_refusal = false;
    // The route changes a bill that already names the record (the audit of a draft naming it):
    // the write is refused as in use in every order, and the route goes through.
    bool named_first = false;
    // The route takes away the rows naming the record (the delete of a draft naming it): it goes
    // through in every order, and the write either goes through or is refused as in use (its early
    // test, before its lock, may still see the draft).
    bool route_removes = false;
    // The session the bill is sent in (empty: the fixture's user's), for a record that is the
    // user sending it.
    std::function<std::string(const std::string& code)> bill_session = {};
    // Checks what stands of the record after a round (its own rows whole or gone with it).
    std::function<void(const std::string& code, const std::string& trace)> after = {};
};

std::function<void(common::dbutil::Session&, const std::string&)> Insert(std::string sql) {
    return [sql](common::dbutil::Session& db, const std::string& code) { db.Exec(sql, code, "名" + code); };
}

// `text` with "%s" standing for the code.
std::string Fill(std::string text, const std::string& code) {
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, code);
    return text;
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

// Beside the records of kMasterData: what the other bill kinds' adds name (testsupport::kRaceKinds),
// a second colour and a second size group for the goods of the walk.
constexpr const char* kWalkData =
    "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod) values('S2',N'二号店','s2',N'自营'),"
    "('K1',N'专柜店','k1',N'专柜'),('L1',N'加盟店','l1',N'加盟');"
    "insert into Warehouse(Warehouse_No,Warehouse_Na,Company_ID) values('W2',N'分仓','CO1');"
    "insert into BuisnessMan(BuisnessManID,Name) values('E1',N'小王');"
    "insert into RetailPayment(PaymentID,PaymentName,SetDefault,ReturnChange) values('01',N'现金',1,1);"
    "insert into DictColor(ColorID,Color) values('C02',N'蓝');"
    "insert into DictSize(Size_Class,[size],FieldName) values('SC2','L','S1');";

// A table of the table of references as SQL names it (the application schema's, or dbo's).
std::string TableSql(const std::string& table) {
    for (const services::Reference& c : services::References())
        if (c.table == table) return services::ReferenceTableName(c);
    return "dbo.[" + table + "]";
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

public:
    // The records every bill kind of the race walks names (kWalkData), and the options under
    // which each add of testsupport::kRaceKinds saves as it is.
    static void UseWalkData() {
        Db().Exec("delete from BuisnessMan");
        Db().Exec("delete from RetailPayment");
        Db().Exec("delete from Company");
        Db().Exec("update " + App("option_setting") +
                  " set content = '0' where id in ('customer_return_notice_check_return_cycle',"
                  "'warehouse_moveout_auto_movein')");
        Db().Exec(kWalkData);
    }

protected:
    static Answer Call(const std::string& path, const std::string& body, const std::string& session = "") {
        return PostRoute(testsupport::AllPostRoutes().at(path), body, session, "/vantoq" + path);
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
            dbutil::HoldKeyLock(*tx, services::NamedScope(kind), {services::NamedHoldKey(kind, code)});
            return [tx] { tx->Commit(); };
        };
    }

    // One round on a new record: `order` 0 lets the write in first, 1 the bill, 2 releases both
    // at one barrier. A request answers its own database failures; a statement of the test's
    // own (the records made, the hold, the counts) whose answer the ODBC driver could not read
    // ("Unknown error", without a message of the engine's) is the engine's failure, not the
    // server's, and the round runs once more on another record.
    static void Round(const NamedRow& row, const std::string& code, int order) {
        try {
            RoundOnce(row, code, order);
        } catch (const std::exception& e) {
            if (std::string_view(e.what()) != "Unknown error") throw;
            const auto* db_error = dynamic_cast<const dbutil::DbError*>(&e);
            std::cout << "walk round run again: " << (row.label.empty() ? std::string(row.name) : row.label)
                      << " order " << order << ": " << (db_error ? db_error->detail() : "not a database error")
                      << "\n";
            RoundOnce(row, code + "R", order);
        }
    }
    static void RoundOnce(const NamedRow& row, const std::string& code, int order) {
        const std::string trace =
            (row.label.empty() ? std::string(row.name) : row.label) + " order " + std::to_string(order);
        row.make(Db(), code);
        const auto write = [&] {
            return Call(row.write, row.write_body ? row.write_body(code) : WriteBody(row, code));
        };
        const auto bill = [&] {
            return Call(row.bill, row.bill_body(code), row.bill_session ? row.bill_session(code) : "");
        };
        const auto answers = testsupport::RunInOrder(order, HoldKey(row.kind, code), Waiting, write, bill);
        const auto& [w, b] = answers;
        if (row.named_first) {
            EXPECT_NE(w.errcode(), 0) << trace << ": the write went through beside a bill naming the record";
            EXPECT_EQ(b.errcode(), 0) << trace << ": " << b.body;
        } else if (row.route_removes) {
            EXPECT_EQ(b.errcode(), 0) << trace << ": " << b.body;
        } else {
            EXPECT_NE(w.errcode() == 0, b.errcode() == 0) << trace << ": " << w.body << " / " << b.body;
        }
        if (w.errcode() == 0 && (row.named_first || row.route_removes)) {
            // failed above, or the bill went first: nothing of the bill's answer to compare
        } else if (w.errcode() == 0 && row.any_refusal) {
            EXPECT_NE(b.errcode(), 0) << trace << ": " << b.body;
        } else if (w.errcode() == 0) {
            EXPECT_EQ(b.errmsg(),
                      row.bill_refused ? row.bill_refused(code) : services::NamedNotFoundText(row.kind, code))
                << trace << ": " << b.body;
        } else if (row.write_refused.ends_with('*')) {
            EXPECT_TRUE(w.errmsg().starts_with(row.write_refused.substr(0, row.write_refused.size() - 1)))
                << trace << ": " << w.body;
        } else if (!row.write_refused.empty()) {
            EXPECT_EQ(w.errmsg(), Fill(row.write_refused, code)) << trace << ": " << w.body;
        }
        if (order == 0 && !row.named_first && !row.route_removes)
            EXPECT_EQ(w.errcode(), 0) << trace << ": " << w.body;
        if (order == 1) EXPECT_EQ(b.errcode(), 0) << trace << ": " << b.body;
        if (row.after) row.after(code, trace);
        // No row names the code once the record is gone from under it (or changed under it).
        if (row.changed ? !row.changed(code)
                        : Count(std::string("select count(*) from dbo.") + row.table + " where " + row.column +
                                    " = ?",
                                code) > 0)
            return;
        for (const auto& [table, column] : row.naming)
            EXPECT_EQ(Count("select count(*) from " + TableSql(table) + " where " + column + " = ?", code), 0)
                << trace << ": " << table << " names the gone " << code;
    }
};

TEST_F(NamedRaceTsql, ARenameOrDeleteBesideABillNamingTheRecordLeavesOneOfThem) {
    int n = 0;
    for (const NamedRow& row : Rows())
        for (int order : {0, 1, 2, 2, 2})
            Round(row, "NR" + std::to_string(++n), order);
}

// The columns of the table of references that name records of `kind`.
std::vector<std::pair<std::string, std::string>> NamingOf(services::NamedKind kind) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const services::Reference& c : services::References())
        if (c.Names(kind) && c.Refuses()) out.emplace_back(std::string(c.table), std::string(c.column));
    return out;
}

// A goods of size group C3 in colours RED and C02.
void MakeGoods(common::dbutil::Session& db, const std::string& code) {
    db.Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values(?,?,'C3',80)", code, "款" + code);
    db.Exec("insert into GoodsColor(Goods_No,ColorID) values(?,'RED'),(?,'C02')", code, code);
}

// Where the records of each kind stand: the table and its code column.
struct Master {
    services::NamedKind kind;
    const char* table;
    const char* column;
};
constexpr Master kMasters[] = {
    {services::NamedKind::kCustomer, "Customer", "Customer_ID"},
    {services::NamedKind::kSupplier, "Supply", "Supply_No"},
    {services::NamedKind::kWarehouse, "Warehouse", "Warehouse_No"},
    {services::NamedKind::kCompany, "Company", "Company_ID"},
    {services::NamedKind::kGoods, "Goods", "Goods_No"},
    {services::NamedKind::kColor, "DictColor", "ColorID"},
    {services::NamedKind::kSizeGroup, "DictSize", "Size_Class"},
    {services::NamedKind::kBrand, "DictBrand", "Brand"},
    {services::NamedKind::kSalesman, "BuisnessMan", "BuisnessManID"},
    {services::NamedKind::kPayWay, "RetailPayment", "PaymentID"},
    {services::NamedKind::kUser, "Right", "UserNo"},
};

// One statement counting, per check, the rows that break it: each column of the table of
// references of a checked kind holding a code that no record of its kinds has (a column two
// kinds share may hold a code of either), and each size row of every goods and stock table of
// the bill-kind table holding a colour its goods lacks or a quantity in a size column its goods'
// size group has no size for. Tables this ERP generation lacks are left out.
std::string IntegrityCountsSql(common::dbutil::Session& db) {
    using K = services::NamedKind;
    std::set<std::string> present;
    for (const auto row :
         db.Query("select lower(table_name) t from information_schema.tables where table_schema = 'dbo'"))
        present.insert(row.Text("t"));
    const auto has = [&](std::string_view table) { return present.contains(dbutil::ToLowerAscii(table)); };
    std::map<std::pair<std::string, std::string>, std::set<K>> columns;
    for (const services::Reference& c : services::References())
        if (!c.NamesBill() && c.Refuses() && !c.held_only && has(c.table))
            columns[{std::string(c.table), std::string(c.column)}].insert(c.kind);
    std::vector<std::string> counts;
    for (const auto& [at, kinds] : columns) {
        const auto& [table, column] = at;
        std::string sql = "select '" + table + "." + column + " names a missing record' w, count(*) n from dbo.[" +
                          table + "] x where rtrim(isnull(x.[" + column + "],'')) <> ''";
        for (const Master& m : kMasters)
            if (kinds.contains(m.kind) || (m.kind == K::kCustomer && kinds.contains(K::kShop)))
                sql += std::string(" and not exists (select 1 from dbo.[") + m.table + "] m where m.[" + m.column +
                       "] = x.[" + column + "])";
        counts.push_back(std::move(sql));
    }
    std::set<std::string> pairs;
    std::vector<std::tuple<std::string, std::string, std::string>> cells{{"Stock", "StockDetail", "StockCode"},
                                                                         {"CStock", "CStockDetail", "StockCode"}};
    for (const services::BillKind& kind : services::BillKinds())
        for (const services::LineTables* l : {&kind.lines, &kind.staging})
            if (!l->empty())
                cells.emplace_back(std::string(l->goods_table), std::string(l->detail_table),
                                   std::string(l->goods_key_column));
    const int n = dbutil::GetSizeCount(db);
    for (const auto& [goods, detail, key] : cells) {
        if (!has(goods) || !has(detail) || !pairs.insert(dbutil::ToLowerAscii(detail)).second) continue;
        const std::string from = " from dbo.[" + detail + "] d inner join dbo.[" + goods + "] g on g.[" + key +
                                 "] = d.[" + key + "] where ";
        counts.push_back("select '" + detail + " holds a colour its goods lacks' w, count(*) n" + from +
                         "not exists (select 1 from dbo.GoodsColor gc where gc.Goods_No = g.Goods_No and "
                         "gc.ColorID = d.ColorID)");
        std::string sizes;
        for (int k = 1; k <= n; ++k) {
            const std::string field = dbutil::SizeField(k);
            sizes += std::string(sizes.empty() ? "" : " or ") + "(isnull(d.[" + field +
                     "],0) <> 0 and not exists (select 1 from dbo.Goods x inner join dbo.DictSize s on "
                     "s.Size_Class = x.Size_Class where x.Goods_No = g.Goods_No and s.FieldName = '" +
                     field + "'))";
        }
        if (!sizes.empty())
            counts.push_back("select '" + detail + " holds a size its goods lacks' w, count(*) n" + from + sizes);
    }
    std::string sql;
    for (const std::string& c : counts)
        sql += (sql.empty() ? "" : " union all ") + c;
    return sql;
}

// The count of each broken check, by what it checks.
std::map<std::string, int64_t> IntegrityCounts(common::dbutil::Session& db, const std::string& sql) {
    std::map<std::string, int64_t> out;
    for (const auto row : db.Query(sql))
        if (row.Int("n") > 0) out[row.Text("w")] = row.Int("n");
    return out;
}

// The engine's session of the fixture (set by NamedRaceTsql::SetUp) for the walk's checks.
common::dbutil::Session* walk_db = nullptr;
// Posts an add and answers the bill's id ("" when refused), for a round's bill to set.
std::function<std::string(const std::string& path, const std::string& body)> walk_add;
// Posts a request and answers its errcode and reply.
std::function<std::pair<int64_t, std::string>(const std::string& path, const std::string& body)> walk_call;
// The body each round of a pair sends, by the round's code.
std::map<std::string, std::string> walk_bodies;

int64_t CountOf(const std::string& sql, const std::string& code) {
    return std::stoll(walk_db->QueryScalar(sql, code).value_or("0"));
}

// The data of a bill with the keys `head` and one line of two pieces of `goods` in `colour`, size M1.
std::string LineBill(const std::string& head, const std::string& goods, const std::string& colour) {
    return R"({"fields":[],"data":{)" + head + R"(,"bill_date":"2030-05-02","detail":[{"goods_id":")" + goods +
           R"(","price":50,"unit_price":50,"detail":[{"color_id":")" + colour +
           R"(","size_id":"M1","quantity":2}]}]}})";
}

// The three changes of a goods that a write naming it in colour C02 and size M1 races: its delete,
// C02 removed from its colours, its size group changed. `bill` and `bill_body` are the write's,
// `make` makes the goods (and what the write needs beside it); `who` names the write.
void AddGoodsRows(std::vector<NamedRow>& rows, const std::string& who, const std::string& bill,
                  const std::function<void(common::dbutil::Session&, const std::string&)>& make,
                  const std::function<std::string(const std::string&)>& bill_body,
                  const std::function<std::string(const std::string&)>& gone_refused = {}) {
    using K = services::NamedKind;
    rows.push_back({.name = nullptr, .kind = K::kGoods, .make = make, .table = "Goods", .column = "Goods_No",
                    .write = "/goods.del", .write_refused = "货品已经被使用，不能被删除", .bill = bill,
                    .bill_body = bill_body, .naming = NamingOf(K::kGoods), .bill_refused = gone_refused});
    rows.back().label = "goods delete beside " + who;
    rows.push_back(
        {.name = nullptr, .kind = K::kGoods, .make = make, .table = "Goods", .column = "Goods_No",
         .write = "/goods.set", .write_refused = "货品颜色[C02]已经被*", .bill = bill, .bill_body = bill_body,
         .naming = NamingOf(K::kGoods),
         .write_body =
             [](const std::string& code) {
                 return R"({"id":")" + code + R"(","fields":["colors"],"data":{"colors":[{"id":"RED"}]}})";
             },
         .bill_refused = [](const std::string&) { return std::string("颜色[C02]不存在"); },
         .changed =
             [](const std::string& code) {
                 return CountOf("select count(*) from GoodsColor where Goods_No = ? and ColorID = 'C02'", code) ==
                        0;
             }});
    rows.back().label = "goods colour removed beside " + who;
    rows.push_back(
        {.name = nullptr, .kind = K::kGoods, .make = make, .table = "Goods", .column = "Goods_No",
         .write = "/goods.set", .write_refused = "货品已经被使用，不能修改尺码组", .bill = bill,
         .bill_body = bill_body, .naming = NamingOf(K::kGoods),
         .write_body =
             [](const std::string& code) {
                 return R"({"id":")" + code + R"(","fields":["size_group_id"],"data":{"size_group_id":"SC2"}})";
             },
         .bill_refused = [](const std::string& code) { return "货品[" + code + "]的尺码组没有尺码[M1]"; },
         .changed =
             [](const std::string& code) {
                 return CountOf("select count(*) from Goods where Goods_No = ? and Size_Class = 'C3'", code) == 0;
             }});
    rows.back().label = "goods size group changed beside " + who;
}

// The write routes of the walk and the bodies they are sent with. A body names its records by
// placeholders, each a kind's record that a round makes afresh ("{W}" a warehouse, "{W2}" a second
// one, "{C}" a wholesale customer, "{S}" "{S2}" self-run shops, "{K}" a counter shop, "{L}" a
// franchise shop, "{V}" a supplier, "{G}" a goods of supplier {V} in colours RED and C02 and size
// group C3, "{CO}" a colour, "{SG}" a size group of size M1, "{X}" the round's own code for a
// record the route makes); "{ID}" is the bill or record that `made_by` made first ("{ID1}" the
// first of several), of the walk data's records or of the round's: the requests of `made_by` name
// records by the same placeholders. Which placeholder a route's own call names, and in which columns
// of the table of references, the walk reads from what the call wrote (RouteProbe), never from this
// list.
struct RouteBody {
    std::string route;
    std::string body;
    std::vector<std::pair<std::string, std::string>> made_by = {};  // route and body, each answer's id the next {ID}
    std::string label = {};  // the walk's name of the route; empty: `route`
    // A body of the bill walk only: it names a bill by its number, and the records it names are
    // the walk data's (the record probe and walks pass over it).
    bool bill_walk_only = false;
};

struct Placeholder {
    const char* mark;
    services::NamedKind kind;
    const char* fallback;  // the walk data's record where the round makes none
};
constexpr Placeholder kPlaceholders[] = {
    {"{W}", services::NamedKind::kWarehouse, "W1"},  {"{W2}", services::NamedKind::kWarehouse, "W2"},
    {"{C}", services::NamedKind::kCustomer, "C1"},   {"{S}", services::NamedKind::kShop, "S1"},
    {"{S2}", services::NamedKind::kShop, "S2"},      {"{K}", services::NamedKind::kShop, "K1"},
    {"{L}", services::NamedKind::kShop, "L1"},       {"{V}", services::NamedKind::kSupplier, "V1"},
    {"{G}", services::NamedKind::kGoods, "A"},       {"{CO}", services::NamedKind::kColor, "C02"},
    {"{SG}", services::NamedKind::kSizeGroup, "C3"}, {"{E}", services::NamedKind::kSalesman, "E1"},
    {"{U}", services::NamedKind::kUser, "U1"},
};

// `text` with every `from` replaced.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A race kind's head with its records as placeholders.
std::string HeadTemplate(std::string head) {
    for (const auto& [code, mark] : {std::pair{"W1", "{W}"},
                                     {"W2", "{W2}"},
                                     {"C1", "{C}"},
                                     {"S1", "{S}"},
                                     {"S2", "{S2}"},
                                     {"K1", "{K}"},
                                     {"L1", "{L}"},
                                     {"V1", "{V}"},
                                     {"E1", "{E}"}})
        head = Replaced(head, std::string("\"") + code + "\"", std::string("\"") + mark + "\"");
    return head;
}

std::string LinesTemplate(const std::string& goods, const std::string& colour) {
    return R"("detail":[{"goods_id":")" + goods + R"(","price":50,"unit_price":50,"detail":[{"color_id":")" +
           colour + R"(","size_id":"M1","quantity":2}]}])";
}

// A draft of kind `k` of the walk data's records, `extra` data keys first.
std::string DraftBody(const testsupport::RaceKind& k, const std::string& extra = {}) {
    return std::string(R"({"fields":[],"data":{)") + extra + k.head + R"(,"bill_date":"2030-05-02",)" +
           (k.money ? std::string(R"("amount":50)") : LinesTemplate("A", "RED")) + "}}";
}

// The route families that run a bill kind's handlers under another name (the company's twins, the
// order module's sale orders): each is walked with the kind's bodies.
constexpr std::pair<std::string_view, std::string_view> kTwinFamilies[] = {
    {"sale_outbound", "company_sale_outbound"},
    {"sale_distribute", "company_sale_distribute"},
    {"sale_inbound_return", "company_sale_inbound_return"},
    {"receipt", "companyreceipt"},
    {"receivable_fee", "companyreceivable_fee"},
    {"order", "saleorder"},
};

// The bill families' writes, from testsupport::kRaceKinds and the route table: each kind's add
// (audited where its add audits), its set of a draft of the walk data's records to the round's,
// its audit and its delete of a draft of the round's records, the un-audit of an audited bill
// through an application where the kind has an un-audit, the same for each twin family; then the
// bills an audited order makes, the return batch and the multi-pay money bills.
void AddBillRouteBodies(std::vector<RouteBody>& out) {
    const httpsrv::RouteMap& routes = testsupport::AllPostRoutes();
    for (const testsupport::RaceKind& k : testsupport::kRaceKinds) {
        const std::string tail = k.money ? std::string(R"("amount":50)") : LinesTemplate("{G}", "C02");
        const std::string data =
            R"({"fields":[],"data":{)" + HeadTemplate(k.head) + R"(,"bill_date":"2030-05-02",)" + tail;
        const std::string add = data + (k.audit_by_set ? "" : R"(,"state":1)") + "}}";
        const std::string round_draft = data + "}}";
        // A draft of the walk data's records, then set to name the round's.
        const std::string draft = DraftBody(k);
        const std::string set = R"({"id":"{ID}","fields":[],"data":{)" + HeadTemplate(k.head) +
                                R"(,"bill_date":"2030-05-02",)" + tail + "}}";
        std::vector<std::string> families{k.family};
        for (const auto& [kind_family, twin] : kTwinFamilies)
            if (kind_family == k.family) families.emplace_back(twin);
        for (const std::string& name : families) {
            const std::string family = "/" + name;
            const std::string label = name == k.family ? std::string(k.kind) : name;
            const auto has = [&](const char* verb) { return routes.count(family + verb) > 0; };
            out.push_back({family + ".add", add, {}, label + ".add"});
            if (has(".set"))
                out.push_back({family + ".set", set, {{family + ".add", draft}}, label + ".set"});
            if (has(".state"))
                out.push_back({family + ".state",
                               R"({"id":"{ID}","state":1})",
                               {{family + ".add", round_draft}},
                               label + ".state"});
            if (has(".del"))
                out.push_back(
                    {family + ".del", R"({"id":"{ID}"})", {{family + ".add", round_draft}}, label + ".del"});
            if (httppost::FindUnauditRoutine(name) == nullptr) continue;
            // An audited bill of the round's records, an application naming it, its un-audit.
            std::vector<std::pair<std::string, std::string>> audited = {{family + ".add", add}};
            if (k.audit_by_set)
                audited.emplace_back(family + ".set",
                                     R"({"id":"{ID}",)" + add.substr(1, add.size() - 3) + R"(,"state":1}})");
            audited.emplace_back("/unaudit_apply.add", R"({"fields":[],"data":{"bill_type_id":")" + name +
                                                           R"(","bill_code":"{ID}","remark":"{X}"}})");
            out.push_back({"/unaudit_apply.state", R"({"id":"{ID}","state":1})", audited,
                           "unaudit_apply.state " + name});
        }
    }
    // The applications' own writes, beside an audited outbound of the round's records.
    const std::string outbound =
        R"({"fields":[],"data":{"warehouse_id":"{W}","customer_id":"{C}","bill_date":"2030-05-02",)" +
        LinesTemplate("{G}", "C02") + R"(,"state":1}})";
    const std::string apply =
        R"({"fields":[],"data":{"bill_type_id":"sale_outbound","bill_code":"{ID}","remark":"{X}"}})";
    out.push_back({"/unaudit_apply.add", apply, {{"/sale_outbound.add", outbound}}});
    out.push_back(
        {"/unaudit_apply.set",
         R"({"id":"{ID}","fields":[],"data":{"bill_type_id":"sale_outbound","bill_code":"{ID1}","remark":"{X}A"}})",
         {{"/sale_outbound.add", outbound}, {"/unaudit_apply.add", apply}}});
    out.push_back({"/unaudit_apply.del",
                   R"({"id":"{ID}"})",
                   {{"/sale_outbound.add", outbound}, {"/unaudit_apply.add", apply}}});
    // The bills an audited order of the round's customer and goods makes: from a warehouse, back
    // into one, from a shop.
    const std::vector<std::pair<std::string, std::string>> audited_order = {
        {"/order.add", R"({"fields":[],"data":{"customer_id":"{C}","bill_date":"2030-05-02",)" +
                           LinesTemplate("{G}", "C02") + "}}"},
        {"/order.state", R"({"id":"{ID}","state":1})"}};
    for (const auto& [mode, party] : {std::pair{"fromWare", "{W}"}, {"backWare", "{W}"}, {"fromShop", "{S}"}})
        out.push_back(
            {"/saleorder.op.add",
             std::string(R"({"order_id":"{ID}","opmode":")") + mode + R"(","io_item_id":")" + party +
                 R"(","detail":[{"goods_id":"{G}","color_id":"C02","size_id":"M1","qty":1,"price":50}]})",
             audited_order, std::string("saleorder.op.add ") + mode});
    out.push_back({"/purchase_return_batch.add",
                   R"({"fields":[],"data":{"warehouse_id":"{W}","bill_date":"2030-05-02",)" +
                       LinesTemplate("{G}", "C02") + "}}"});
    out.push_back(
        {"/receipt_multipay.add",
         R"({"fields":[],"data":{"customer_id":"{C}","bill_date":"2030-05-02","pay_datas":[{"id":"现金","amount":10}]}})"});
    out.push_back(
        {"/payment_multipay.add",
         R"({"fields":[],"data":{"supplier_id":"{V}","bill_date":"2030-05-02","pay_datas":[{"id":"现金","amount":10}]}})"});
    out.push_back({"/shop_daybalance.set", R"({"shop_id":"{S}","balance_date":"2030-05-02"})"});
}

// The data keys of the adds that name a bill of another kind by its number (a source, a money
// bill's link), as the Parts name them: the naming kind, the key, the kind of the bill named.
// Written here apart from the table of references, whose source rows must be these.
struct BillLinkKey {
    const char* naming;
    const char* key;
    const char* source;
};
constexpr BillLinkKey kBillLinkKeys[] = {
    {"sale_outbound", "distribute_id", "sale_distribute"},
    {"warehouse_moveout", "moveout_cmd_id", "warehouse_moveout_cmd"},
    {"sale_distribute", "order_id", "sale_order"},
    {"sale_inbound_return", "return_id", "shop_return"},
    {"purchase_receipt", "purchase_id", "purchase_order"},
    {"warehouse_movein", "moveout_id", "warehouse_moveout"},
    {"shop_receipt", "outbound_id", "sale_outbound"},
    {"shop_receipt", "order_id", "sale_order"},
    {"shop_movein", "moveout_id", "shop_moveout"},
    {"receipt", "sale_outbound_id", "sale_outbound"},
    {"receipt", "sale_distribute_id", "sale_distribute"},
    {"receipt", "sale_inbound_return_id", "sale_inbound_return"},
    {"receivable_fee", "sale_outbound_id", "sale_outbound"},
    {"payment", "purchase_outbound_return_id", "purchase_return"},
    {"payment", "purchase_inbound_id", "purchase_receipt"},
    {"payment", "shop_purchase_outbound_return_id", "shop_purchase_return"},
    {"payment", "shop_purchase_inbound_id", "shop_purchase_receipt"},
};

const testsupport::RaceKind& RaceKindOf(std::string_view kind) {
    for (const testsupport::RaceKind& k : testsupport::kRaceKinds)
        if (k.kind == kind) return k;
    throw std::logic_error("no race kind " + std::string(kind));
}

// The write routes that name a bill by its number outside the double send's verbs: a print
// counts it, an attachment is stored for it.
bool IsBillNumberWrite(std::string_view path) {
    return path.ends_with(".print") || path == "/billattachment.updateimages";
}

// The bill walk's bodies, each naming a draft of a kind of the walk data's records ("{ID}",
// made first): its print, its attachment, an un-audit application of it, and every add that names
// it by a key of kBillLinkKeys.
void AddBillNumberBodies(std::vector<RouteBody>& out) {
    const httpsrv::RouteMap& routes = testsupport::AllPostRoutes();
    for (const testsupport::RaceKind& k : testsupport::kRaceKinds) {
        const services::BillKind& kind = services::GetBillKind(k.kind);
        const std::string family = "/" + std::string(k.family), name(k.kind);
        const std::vector<std::pair<std::string, std::string>> made = {{family + ".add", DraftBody(k)}};
        if (routes.count(family + ".print") > 0)
            out.push_back({family + ".print", R"({"id":"{ID}"})", made, name + ".print", true});
        if (!kind.attachment_type.empty())
            out.push_back({"/billattachment.updateimages",
                           R"({"bill_type":")" + std::string(kind.attachment_type) +
                               R"(","bill_id":"{ID}","attachments":[{"imgurl":"vantoq/files/bill/{X}.png",)"
                               R"("remark":"{X}"}]})",
                           made, "billattachment.updateimages " + name, true});
        if (!kind.unaudit_type.empty())
            out.push_back({"/unaudit_apply.add",
                           R"({"fields":[],"data":{"bill_type_id":")" + std::string(kind.unaudit_type) +
                               R"(","bill_code":"{ID}","remark":"{X}"}})",
                           made, "unaudit_apply.add " + name, true});
    }
    for (const BillLinkKey& l : kBillLinkKeys) {
        const testsupport::RaceKind& naming = RaceKindOf(l.naming);
        const testsupport::RaceKind& source = RaceKindOf(l.source);
        const std::string body = DraftBody(naming, "\"" + std::string(l.key) + R"(":"{ID}",)");
        const std::vector<std::pair<std::string, std::string>> made = {
            {"/" + std::string(source.family) + ".add", DraftBody(source)}};
        out.push_back({"/" + std::string(naming.family) + ".add", body, made,
                       std::string(l.naming) + ".add " + l.key, true});
        // The company's twins of the money families write the same link. (A bill that claims its
        // source, an outbound of a distribution or a return of a shop return, claims it once: its
        // twin is refused on the same source. The multi-way receipt posts its receipts, whose
        // delete is then refused as audited: its link is held by the source race test.)
        for (const auto& [kind_family, twin] : kTwinFamilies)
            if (kind_family == naming.family && naming.money)
                out.push_back({"/" + std::string(twin) + ".add", body, made,
                               std::string(twin) + ".add " + l.key, true});
    }
}

// How the walk writes one family of the master records and the other writes outside the bill
// kinds: the double send's default bodies (testsupport::DefaultWriteBody) with `add_data` beside
// the code and name, and the records of a kind the add names (`names`, placeholders); or a body of
// its own by verb. The verbs other than add first make the round's record (`made`: a request of
// the walk data's records, route and body; empty: the family's default add), unless the family
// keeps one record (a setting).
struct WriteShape {
    std::string add_data = {};
    std::string names = {};
    std::map<std::string, std::string, std::less<>> bodies = {};
    std::pair<std::string, std::string> made = {};
    bool keeps_one = false;
};

const WriteShape& ShapeOf(const std::string& family) {
    static const std::map<std::string, WriteShape, std::less<>> shapes = [] {
        std::map<std::string, WriteShape, std::less<>> out = {
            {"customer", {.add_data = R"(,"tag_ids":["TG1"])", .names = R"(,"shop_id":"{S}")"}},
            {"shop", {.add_data = R"(,"manager_ids":["U1"])"}},
            {"salesman", {.names = R"(,"shop_id":"{S}")"}},
            {"user", {.names = R"(,"default_customer_id":"{C}","default_warehouse_id":"{W}","default_supplier_id":"{V}")"}},
            {"goods",
             {.bodies = {{"del", R"({"id":"{ID}"})"}},
              .made = {"/goods.add", R"({"fields":[],"data":{"code":"D{X}","name":"款","size_group_id":"C3",)"
                                     R"("colors":[{"id":"RED"}]}})"}}},
            {"customer_address",
             {.bodies = {{"add", R"({"fields":[],"data":{"customer_id":"{C}","address_id":"{X}","address":"路{X}"}})"},
                         {"set", R"({"id":"C1:==:{X}","fields":["address"],"data":{"address":"新{X}"}})"},
                         {"del", R"({"customer_id":"C1","address_id":"{X}"})"}},
              .made = {"/customer_address.add",
                       R"({"fields":[],"data":{"customer_id":"C1","address_id":"{X}","address":"路{X}"}})"}}},
            {"goods_images",
             {.bodies = {{"add", R"({"fields":["goods_id","title"],"data":{"goods_id":"{G}","title":"{X}"}})"},
                         {"set", R"({"id":"{ID}","fields":["title"],"data":{"title":"{X}A"}})"}},
              .made = {"/goods_images.add", R"({"fields":["goods_id","title"],"data":{"goods_id":"A","title":"{X}"}})"}}},
            {"goods_base_size_group",
             {.bodies = {{"add", R"({"fields":[],"data":{"name":"{X}","sizes":["S","M","L"]}})"},
                         {"set", R"({"id":"{ID}","fields":[],"data":{"name":"{X}A","sizes":["S","M"]}})"}},
              .made = {"/goods_base_size_group.add", R"({"fields":[],"data":{"name":"{X}","sizes":["S","M","L"]}})"}}},
            {"goods_base_color",
             {.bodies = {{"add", R"({"fields":["code","name"],"data":{"code":"{X}","name":"色{X}"}})"}},
              .made = {"/goods_base_color.add", R"({"fields":["code","name"],"data":{"code":"{X}","name":"色{X}"}})"}}},
            {"custom_dpprice_setting",
             {.bodies = {{"add", R"({"fields":[],"data":{"dptype":"1","series":"{X}","multi":2}})"},
                         {"set", R"({"id":"{ID}","fields":[],"data":{"dptype":"1","series":"{X}","multi":3}})"}},
              .made = {"/custom_dpprice_setting.add", R"({"fields":[],"data":{"dptype":"1","series":"{X}","multi":2}})"}}},
            {"option_setting",
             {.bodies = {{"set", R"({"id":"warehouse_moveout_auto_movein","fields":["content"],"data":{"content":"0"}})"}},
              .keeps_one = true}},
            // The user's home apps set to none.
            {"home_app", {.bodies = {{"set", "[]"}}, .keeps_one = true}},
            {"home_app_card", {.bodies = {{"set", "[]"}}, .keeps_one = true}},
            {"print_setting",
             {.bodies = {{"set", R"({"id":"sale_outbound","fields":["title"],"data":{"title":"{X}"}})"}},
              .keeps_one = true}},
        };
        // The dictionaries keyed by their name.
        const std::string by_name = R"({"fields":[],"data":{"name":"{X}"}})";
        for (const char* f : {"brand", "customer_group", "goods_base_year", "perm_role"})
            out.emplace(f, WriteShape{.bodies = {{"add", by_name}}, .made = {std::string("/") + f + ".add", by_name}});
        return out;
    }();
    static const WriteShape plain;
    const auto it = shapes.find(family);
    return it == shapes.end() ? plain : it->second;
}

// The families of the bill block (their bills and the writes an order or a bill makes), and the
// routes the walk sends nothing, with the reason.
const std::set<std::string, std::less<>> kLeftToTheBillBlock = {
    "company_sale_outbound", "company_sale_distribute", "company_sale_inbound_return", "companyreceipt",
    "companyreceivable_fee",  "saleorder",               "saleorder.op",                "receipt_multipay",
    "payment_multipay",       "unaudit_apply",           "shop_daybalance",             "stock_adjust_goods",
    "purchase_return_batch"};
const std::map<std::string, std::string, std::less<>> kRoutesLeft = {
    {"/goods_picture.set",
     "it copies a picture file or fetches a URL into the picture folder, which the walk has none of; its "
     "rows "
     "name the goods (GoodsPicture.Goods_No, services::References)"},
};

const std::vector<RouteBody>& RouteBodies() {
    static const std::vector<RouteBody> bodies = [] {
        std::vector<RouteBody> out;
        const httpsrv::RouteMap& routes = testsupport::AllPostRoutes();
        AddBillRouteBodies(out);
        AddBillNumberBodies(out);
        out.push_back(
            {"/stock_adjust_goods.save",
             R"({"unit_type":"warehouse","unit_id":"{W}","goods_id":"{G}","stocks":[{"color_id":"C02",)"
             R"("size":"M1","qty":3}]})"});
        out.push_back({"/stock_adjust_goods.save",
                       R"({"unit_type":"shop","unit_id":"{S}","goods_id":"{G}","stocks":[{"color_id":"C02",)"
                       R"("size":"M1","qty":3}]})",
                       {}, "stock_adjust_goods.save shop"});
        out.push_back({"/goods.add",
                       R"({"fields":[],"data":{"code":"G{X}","name":"款","size_group_id":"{SG}","colors":[{"id":"{CO}"}]}})"});
        out.push_back({"/goods.set",
                       R"({"id":"{ID}","fields":["size_group_id","colors"],"data":{"size_group_id":"{SG}",)"
                       R"("colors":[{"id":"{CO}"}]}})",
                       {{"/goods.add", R"({"fields":[],"data":{"code":"H{X}","name":"款","size_group_id":"C3",)"
                                       R"("colors":[{"id":"RED"}]}})"}}});
        out.push_back({"/warehouse.add", R"({"fields":[],"data":{"code":"N{X}","name":"仓{X}","company_id":"CO1"}})"});
        out.push_back({"/warehouse.set", R"({"id":"{ID}","fields":["company_id"],"data":{"company_id":"CO1"}})",
                       {{"/warehouse.add", R"({"fields":[],"data":{"code":"N{X}","name":"仓{X}","company_id":""}})"}}});
        // A goods of a supplier.
        out.push_back({"/goods.add",
                       R"({"fields":[],"data":{"code":"S{X}","name":"款","size_group_id":"C3","colors":[{"id":"RED"}],)"
                       R"("suppliers":[{"id":"{V}"}]}})",
                       {}, "goods.add suppliers"});
        // The master records and the other writes outside the bill kinds: every write route of the
        // master walk's and the route-table walk's families, with the double send's default bodies
        // (a code and a name, a rename, a disabling, a delete of the record the family's add made),
        // or a family's own where it keys or names otherwise. Each names the records of a kind it
        // writes by placeholder; which of them its rows name, the probe reads.
        for (const auto& [path, handler] : routes) {
            const std::string family(testsupport::FamilyOf(path));
            const std::string verb = path.substr(path.rfind('.') + 1);
            if (!testsupport::IsDoubleSendVerb(path) || testsupport::DoubleSendWalkOf(path) == "bill walk" ||
                kLeftToTheBillBlock.contains(family) || kRoutesLeft.contains(path) ||
                std::any_of(out.begin(), out.end(), [&](const RouteBody& b) { return b.route == path; }))
                continue;
            const WriteShape& shape = ShapeOf(family);
            const auto own = shape.bodies.find(verb);
            std::string body = own != shape.bodies.end()
                                   ? own->second
                                   : testsupport::DefaultWriteBody(verb, "{X}", "{ID}", shape.add_data + shape.names);
            std::vector<std::pair<std::string, std::string>> made_by;
            if (!shape.made.first.empty() && verb != "add")
                made_by.push_back(shape.made);
            else if (verb != "add" && !shape.keeps_one && routes.count("/" + family + ".add") > 0)
                made_by.emplace_back("/" + family + ".add",
                                     testsupport::DefaultWriteBody("add", "{X}", "", shape.add_data));
            out.push_back({path, std::move(body), std::move(made_by)});
        }
        return out;
    }();
    return bodies;
}

// Makes the record of placeholder `p` under `code` (a goods of supplier `supplier`).
void MakeRecord(common::dbutil::Session& db, const Placeholder& p, const std::string& code,
                const std::string& supplier) {
    const std::string_view mark = p.mark;
    const auto customer = [&](const char* mode) {
        db.Exec("insert into Customer(Customer_ID,Customer_Na,Mathod) values(?,?,?)", code, "名" + code,
                std::string(mode));
    };
    if (mark == "{W}" || mark == "{W2}")
        db.Exec("insert into Warehouse(Warehouse_No,Warehouse_Na,Company_ID) values(?,?,'CO1')", code, "仓" + code);
    else if (mark == "{C}")
        customer("批发");
    else if (mark == "{S}" || mark == "{S2}")
        customer("自营");
    else if (mark == "{K}")
        customer("专柜");
    else if (mark == "{L}")
        customer("加盟");
    else if (mark == "{V}")
        db.Exec("insert into Supply(Supply_No,Supply_Na) values(?,?)", code, "厂" + code);
    else if (mark == "{G}") {
        db.Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice,Supply_No) values(?,?,'C3',80,?)", code,
                "款" + code, supplier);
        db.Exec("insert into GoodsColor(Goods_No,ColorID) values(?,'RED'),(?,'C02')", code, code);
    } else if (mark == "{CO}")
        db.Exec("insert into DictColor(ColorID,Color) values(?,?)", code, "色" + code);
    else if (mark == "{SG}")
        db.Exec("insert into DictSize(Size_Class,[size],FieldName,DisplayIndex) values(?,'M1','S1',1)", code);
    else if (mark == "{E}")
        db.Exec("insert into BuisnessMan(BuisnessManID,Name) values(?,?)", code, "员" + code);
    else if (mark == "{U}") {
        // A super user that sees every customer, warehouse and supplier, as the walk's own user does.
        db.Exec("insert into [Right](UserNo,UserName,SuperPower) values(?,?,1)", code, "员工" + code);
        db.Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values(?,1)", code);
        db.Exec("insert into RightCust(UserNo,Customer_ID) values(?,N'全部')", code);
        db.Exec("insert into RightWare(UserNo,Warehouse_No) values(?,N'全部')", code);
        db.Exec("insert into RightSupply(UserNo,Supply_No) values(?,N'全部')", code);
    }
}

// The code of placeholder `p` in a round on `code` that races placeholder `raced`: the round's
// code for the raced one, a code of its own for every other the body names.
std::string CodeOf(const Placeholder& p, const std::string& code, std::string_view raced) {
    if (p.mark == raced) return code;
    std::string suffix(p.mark);
    suffix = suffix.substr(1, suffix.size() - 2);
    return code + suffix;
}

// The placeholders a route's body or the requests of its `made_by` name ({V} with every {G}: the
// goods' supplier).
std::vector<const Placeholder*> NamedPlaceholders(const RouteBody& r) {
    std::string text = r.body;
    for (const auto& [route, made] : r.made_by)
        text += made;
    const bool goods = text.find("{G}") != std::string::npos;
    std::vector<const Placeholder*> out;
    for (const Placeholder& p : kPlaceholders)
        if (text.find(p.mark) != std::string::npos || (goods && std::string_view(p.mark) == "{V}"))
            out.push_back(&p);
    return out;
}

// Makes the records of every placeholder the route names (NamedPlaceholders) for a round on
// `code`, then what the route needs first (`made_by`, with the same records); answers the body to
// send, the raced record's code in it as `text_of` writes it. Never makes the raced one: the round
// makes that (NamedRace::Round), and `raced_make` is what it makes.
std::string MakeRound(common::dbutil::Session& db, const RouteBody& r, const std::string& code,
                      std::string_view raced, const std::function<std::string(const std::string&)>& text_of = {}) {
    std::string body = r.body;
    std::vector<std::pair<std::string, std::string>> made_by = r.made_by;
    for (const Placeholder* p : NamedPlaceholders(r)) {
        const std::string c = CodeOf(*p, code, raced);
        if (p->mark != raced) MakeRecord(db, *p, c, CodeOf(kPlaceholders[7], code, raced));
        body = Replaced(body, p->mark, text_of && p->mark == raced ? text_of(c) : c);
        for (auto& [route, made] : made_by)
            made = Replaced(made, p->mark, c);
    }
    body = Replaced(body, "{X}", code);
    // "{ID}" is the last id answered (an answer without one, a state, keeps it), "{ID1}" the first.
    std::string id;
    std::vector<std::string> ids;
    const auto with_ids = [&](std::string text) {
        for (size_t i = 0; i < ids.size(); ++i)
            text = Replaced(text, "{ID" + std::to_string(i + 1) + "}", ids[i]);
        return Replaced(Replaced(text, "{ID}", id), "{X}", code);
    };
    for (const auto& [route, made] : made_by)
        if (std::string next = walk_add(route, with_ids(made)); !next.empty()) {
            id = next;
            ids.push_back(std::move(next));
        }
    return with_ids(body);
}

// What one write route of the walk names: a placeholder of its body and the columns of the table
// of references its rows filled with that record's code.
struct RoutePair {
    const RouteBody* route;
    const Placeholder* named;
    std::vector<std::pair<std::string, std::string>> columns;  // table, column
    // A request of `made_by` named the record before the route's own call (the draft it audits).
    bool named_first = false;
};

// Why a pair the probe finds is not raced here (its own test races it).
std::string NotRacedReason(const RouteBody& r, const Placeholder& p) {
    if (r.route.starts_with("/shop_retailsale.") && (std::string_view(p.mark) == "{K}" || std::string_view(p.mark) == "{L}"))
        return "a retail sale holds its shop without requiring it (it saves into the other family): raced in "
               "TheRetailSaleHoldsItsShopWithoutRequiringIt";
    return {};
}

// The rows of each column of the table of references that name the record of each placeholder of
// a round on `code` (a shop's and a customer's columns together), in one statement: by
// placeholder, table and column.
using NamingCounts = std::map<std::tuple<const Placeholder*, std::string, std::string>, int64_t>;
NamingCounts CountNaming(const std::vector<const Placeholder*>& named, const std::string& code) {
    using K = services::NamedKind;
    std::string sql;
    std::vector<NamingCounts::key_type> keys;
    for (const Placeholder* p : named) {
        const K rows = p->kind == K::kShop ? K::kCustomer : p->kind;
        const std::string quoted = "'" + Replaced(CodeOf(*p, code, ""), "'", "''") + "'";
        for (const services::Reference& c : services::References()) {
            if (!c.Names(rows) || !c.Refuses() || c.mirror) continue;
            sql += (sql.empty() ? "" : " union all ") + std::string("select ") + std::to_string(keys.size()) +
                   " k, count(*) n from " + services::ReferenceTableName(c) + " where [" +
                   std::string(c.column) + "] = " + quoted;
            keys.emplace_back(p, std::string(c.table), std::string(c.column));
        }
    }
    NamingCounts out;
    if (sql.empty()) return out;
    for (const auto row : walk_db->Query(sql))
        out[keys.at(static_cast<size_t>(row.Int("k")))] = row.Int("n");
    return out;
}

// Why a write route of the route table has no body of the walk.
std::string NoBodyReason(const std::string& path) {
    if (const auto left = kRoutesLeft.find(path); left != kRoutesLeft.end()) return left->second;
    return std::string("no body of this walk (its double send: ") +
           std::string(testsupport::DoubleSendWalkOf(path)) + ")";
}

// The walk in slices, each a suite of its own (a shard of the engine run): slice i probes the
// bodies i, i + kWalkSlices, … of RouteBodies() and races the pairs they name.
constexpr int kWalkSlices = 9;

// The slice of the walk that probes and races a body.
int SliceOf(const RouteBody& r) {
    return static_cast<int>(&r - RouteBodies().data()) % kWalkSlices;
}

// Why a route the probe ran on `code` names nothing the walk races: its body names no record of a
// kind, or its rows name them only in columns left unchecked (LeftColumns, an unchecked kind).
std::string NoPairReason(const RouteBody& r, const std::string& code) {
    std::string reason;
    bool named = false;
    for (const Placeholder& p : kPlaceholders) {
        if (r.body.find(p.mark) == std::string::npos) continue;
        named = true;
        const services::NamedKind rows =
            p.kind == services::NamedKind::kShop ? services::NamedKind::kCustomer : p.kind;
        for (const services::Reference& c : services::References()) {
            if (!c.Names(rows) || c.Refuses()) continue;
            // The ERP's table or the application's, whichever has the column: read once a column.
            static std::map<std::pair<std::string_view, std::string_view>, std::string> schemas;
            auto [at, fresh] = schemas.try_emplace({c.table, c.column});
            if (fresh)
                at->second =
                    walk_db
                        ->QueryScalar("select top 1 table_schema from information_schema.columns where table_name = ? "
                                      "and column_name = ? order by case when table_schema = 'dbo' then 1 else 0 end",
                                      std::string(c.table), std::string(c.column))
                        .value_or("dbo");
            const std::string& schema = at->second;
            if (CountOf("select count(*) from [" + schema + "].[" + std::string(c.table) +
                                              "] where " + std::string(c.column) + " = ?",
                                          CodeOf(p, code, "")) > 0)
                reason += std::string(reason.empty() ? "" : "; ") + std::string(c.table) + "." +
                          std::string(c.column) + " names " + p.mark + " in a row its delete " +
                          std::string(services::OnDeleteName(c.on_delete)) + ": " + std::string(c.reason);
        }
    }
    const bool fills = r.route.ends_with(".add") || r.route.ends_with(".set");
    for (const services::Reference& c : services::References())
        if (fills && c.Refuses() && c.held_only &&
            r.route.starts_with("/" + dbutil::ToLowerAscii(c.table) + "."))
            reason = std::string(c.table) + "." + std::string(c.column) +
                     " is unchecked: " + std::string(c.reason);
    if (!reason.empty()) return reason;
    return named ? "its rows name none of the records its body names"
                 : "its body names no record of another kind (it writes the record itself, a dictionary "
                   "entry or "
                   "a setting)";
}

// Runs every write route of the route table that RouteBodies() has a body for once, on records of
// its own, and reads what its own call wrote (the rows naming each record before and after it, past
// what `made_by` made first): a pair for each record whose columns gained rows, with the columns.
// `unpaired` gets each write route with no pair and why: it has no body, it removes rows only, the
// records it names are named first by the bill it changes, its column is unchecked, or its rows
// name none of the records its body names. `probed` gets the number of routes run. With `slice`
// 0 or more, only that slice's bodies are run (SliceOf).
std::vector<RoutePair> RunRouteProbe(int slice, std::vector<std::string>* unpaired, int* probed) {
    std::map<std::string, std::vector<const RouteBody*>> by_route;
    for (const RouteBody& r : RouteBodies())
        by_route[r.route].push_back(&r);
    std::vector<std::string> paths;
    for (const auto& [path, handler] : testsupport::AllPostRoutes())
        if (testsupport::IsDoubleSendVerb(path)) paths.push_back(path);
    std::sort(paths.begin(), paths.end());
    std::vector<RoutePair> pairs;
    int n = 0;
    for (const std::string& path : paths) {
        const auto found = by_route.find(path);
        if (found == by_route.end()) {
            if (unpaired != nullptr) unpaired->push_back(path + ": " + NoBodyReason(path));
            continue;
        }
        if (probed != nullptr) ++*probed;
        for (const RouteBody* r : found->second) {
            if (r->bill_walk_only || (slice >= 0 && SliceOf(*r) != slice)) continue;
            const std::string code = "PB" + std::to_string(++n);
            const std::string label = r->label.empty() ? r->route : r->label;
            const std::string body = MakeRound(*walk_db, *r, code, "");
            const std::vector<const Placeholder*> named = NamedPlaceholders(*r);
            const NamingCounts before = CountNaming(named, code);
            const auto answer = walk_call(r->route, body);
            EXPECT_EQ(answer.first, 0) << label << ": " << answer.second;
            const NamingCounts after = CountNaming(named, code);
            const size_t first = pairs.size();
            bool removed = false, named_before = false;
            for (const Placeholder* p : named) {
                RoutePair pair{r, p, {}};
                for (const auto& [key, count] : after) {
                    const auto& [of, table, column] = key;
                    if (of != p) continue;
                    const int64_t was = before.at(key);
                    if (count > was) pair.columns.emplace_back(table, column);
                    removed = removed || count < was;
                    pair.named_first = pair.named_first || was > 0;
                }
                named_before = named_before || pair.named_first;
                if (!pair.columns.empty()) pairs.push_back(std::move(pair));
            }
            if (pairs.size() != first || unpaired == nullptr) continue;
            const std::string reason = removed        ? std::string("it removes rows only")
                                       : named_before ? std::string("the records it names are named first by the bill it changes")
                                                      : NoPairReason(*r, code);
            unpaired->push_back(label + ": " + reason);
        }
    }
    return pairs;
}

// What the probe saw: of every body, or of one slice's. Each runs once in a process (the slices of
// the walk and the code variants that one shard runs share it): the pairs name routes and
// placeholders, never the records of a round.
struct RouteProbeSeen {
    std::vector<RoutePair> pairs;
    std::vector<std::string> unpaired;
    int probed = 0;
    std::chrono::steady_clock::duration took{};
};
const RouteProbeSeen& RouteProbe(int slice = -1) {
    static std::map<int, RouteProbeSeen> seen;
    if (const auto at = seen.find(slice); at != seen.end()) return at->second;
    RouteProbeSeen s;
    const auto start = std::chrono::steady_clock::now();
    s.pairs = RunRouteProbe(slice, &s.unpaired, &s.probed);
    s.took = std::chrono::steady_clock::now() - start;
    return seen.emplace(slice, std::move(s)).first->second;
}

std::string LabelOf(const RoutePair& p) {
    return (p.route->label.empty() ? p.route->route.substr(1) : p.route->label) + " " + p.named->mark;
}

// The changes raced beside each pair: the named kind's delete and rename, and for goods its colour
// removed and its size group changed; colours their delete, size groups their delete and rename.
std::vector<NamedRow> PairRows(const std::vector<RoutePair>& pairs) {
    using K = services::NamedKind;
    std::vector<NamedRow> rows;
    for (const RoutePair& pair : pairs) {
        if (!NotRacedReason(*pair.route, *pair.named).empty()) continue;
        const RouteBody* route = pair.route;
        const Placeholder* raced = pair.named;
        const size_t first_row = rows.size();
        const std::string who = LabelOf(pair);
        const auto make = [route, raced](common::dbutil::Session& db, const std::string& code) {
            MakeRecord(db, *raced, code, CodeOf(kPlaceholders[7], code, raced->mark));
            walk_bodies[code] = MakeRound(db, *route, code, raced->mark);
        };
        const auto body = [](const std::string& code) { return walk_bodies[code]; };
        const K kind = raced->kind;
        const auto naming = NamingOf(kind == K::kShop ? K::kCustomer : kind);
        struct Master {
            K kind;
            const char* family;
            const char* table;
            const char* column;
            const char* what;  // the in-use texts' record
            const char* renamed;
        };
        static const Master masters[] = {
            {K::kWarehouse, "warehouse", "Warehouse", "Warehouse_No", "仓库", "仓库编号"},
            {K::kCustomer, "customer", "Customer", "Customer_ID", "客户", "客户编号"},
            {K::kShop, "shop", "Customer", "Customer_ID", "客户", "客户编号"},
            {K::kSupplier, "supplier", "Supply", "Supply_No", "供应商", "供应商编号"},
            {K::kSalesman, "salesman", "BuisnessMan", "BuisnessManID", "导购", "导购编号"},
        };
        for (const Master& m : masters) {
            if (m.kind != kind) continue;
            for (const bool del : {true, false}) {
                NamedRow row{.name = nullptr, .kind = kind, .make = make, .table = m.table, .column = m.column,
                             .write = nullptr, .bill = route->route, .bill_body = body, .naming = naming};
                static std::set<std::string> paths;
                row.write = paths.insert(std::string("/") + m.family + (del ? ".del" : ".set")).first->c_str();
                row.write_refused = std::string(m.what) + (del ? "已经被使用，不能被删除" : "已经被使用，不能修改") +
                                    (del ? "" : m.renamed);
                row.any_refusal = true;
                row.label = std::string(m.family) + (del ? " delete" : " rename") + " beside " + who;
                rows.push_back(std::move(row));
            }
        }
        if (kind == K::kGoods) {
            AddGoodsRows(rows, who, route->route, make, body);
            rows.push_back({.name = nullptr, .kind = K::kGoods, .make = make, .table = "Goods", .column = "Goods_No",
                            .write = "/goods.set", .write_refused = "货品已经被使用，不能修改货号", .bill = route->route,
                            .bill_body = body, .naming = naming,
                            .write_body = [](const std::string& code) {
                                return R"({"id":")" + code + R"(","fields":["code"],"data":{"code":")" + code + R"(N"}})";
                            }});
            rows.back().label = "goods rename beside " + who;
        }
        // A dictionary's delete (or rename) by its id, refused while the goods name it.
        const auto dict_row = [&](const char* table, const char* column, const char* write, const char* refused,
                                  std::function<std::string(const std::string&)> write_body, std::string label) {
            rows.push_back({.kind = kind, .make = make, .table = table, .column = column, .write = write,
                            .write_refused = refused, .bill = route->route, .bill_body = body, .naming = naming,
                            .write_body = std::move(write_body)});
            rows.back().label = std::move(label) + " beside " + who;
        };
        const auto by_id = [](const std::string& code) { return R"({"id":")" + code + R"("})"; };
        if (kind == K::kColor)
            dict_row("DictColor", "ColorID", "/goods_base_color.del", "颜色[%s]已被货品使用，不能删除", by_id,
                     "colour delete");
        if (kind == K::kSizeGroup) {
            dict_row("DictSize", "Size_Class", "/goods_base_size_group.del", "尺码组[%s]已被货品使用，不能删除", by_id,
                     "size group delete");
            dict_row("DictSize", "Size_Class", "/goods_base_size_group.set",
                     "尺码组[%s]已被货品使用，只能在末尾追加尺码，不能改名、删除或调整尺码顺序",
                     [](const std::string& code) {
                         return R"({"id":")" + code + R"(","fields":["name","sizes"],"data":{"name":")" + code +
                                R"(R","sizes":["M1"]}})";
                     },
                     "size group rename");
        }
        // A change of a record the bill the route changes names already is refused in every order.
        for (size_t i = first_row; i < rows.size(); ++i)
            rows[i].named_first = pair.named_first;
    }
    // What the route answers once the record is gone is its own text (a not-found text, a goods
    // whose size group lacks the size): a refusal is what counts, and that nothing names a gone code.
    for (NamedRow& r : rows) r.any_refusal = true;
    return rows;
}

template <class SliceIndex>
class NamedWalkTsql : public NamedRaceTsql {};
TYPED_TEST_SUITE(NamedWalkTsql, testsupport::SliceTypes<kWalkSlices>);

// The walk's data on the engine and its hooks (walk_db, walk_add, walk_call).
void StartWalk(common::dbutil::OdbcDb& db, const std::function<std::pair<int64_t, std::string>(
                                                const std::string&, const std::string&)>& call) {
    NamedRaceTsql::UseWalkData();
    db.Exec("insert into Company(Company_ID,Company_Na) values('CO1',N'总公司')");
    db.Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部')");
    db.Exec("insert into RightSupply(UserNo,Supply_No) values('U1',N'全部')");
    walk_db = &db;
    walk_call = call;
    walk_add = [call](const std::string& path, const std::string& body) {
        const auto [errcode, reply] = call(path, body);
        EXPECT_EQ(errcode, 0) << path << ": " << reply;
        const auto at = reply.find(R"("id":")");
        return errcode == 0 && at != std::string::npos
                   ? reply.substr(at + 6, reply.find('"', at + 6) - at - 6)
                   : std::string();
    };
}

// Every pair the write routes are seen to name (RouteProbe): each change of the named kind beside
// the route, in both serial orders and released together at a barrier (NAMED_WALK_ROUNDS rounds,
// 4 unless set: every pair of every slice runs in CI; 10 for the issue's full count). Where the bill
// the route changes names the record already (an audit of a draft), the change is refused as in
// use in every order and the route goes through. A pair whose rounds fail is counted; slice 0
// prints the routes of the route table with no pair and why.
TYPED_TEST(NamedWalkTsql, EveryChangeOfARecordBesideEachWriteRouteNamingIt) {
    using Answer = typename NamedRaceTsql::Answer;
    const int slice = TypeParam::value;
    const auto Db = []() -> common::dbutil::OdbcDb& { return NamedRaceTsql::Db(); };
    StartWalk(Db(), [](const std::string& path, const std::string& body) {
        const Answer a = NamedRaceTsql::Call(path, body);
        return std::pair<int64_t, std::string>(a.errcode(), a.body);
    });
    const std::string integrity = IntegrityCountsSql(Db());
    // Slice 0 probes every body, to print the whole route table's pairs; the others their own.
    const RouteProbeSeen& probe = RouteProbe(slice == 0 ? -1 : slice);
    const std::vector<RoutePair>& pairs = probe.pairs;
    std::vector<RoutePair> own;
    for (const RoutePair& p : pairs)
        if (SliceOf(*p.route) == slice) own.push_back(p);
    const std::vector<NamedRow> rows = PairRows(own);
    std::map<std::string, int64_t> broken = IntegrityCounts(Db(), integrity);
    const char* rounds_env = std::getenv("NAMED_WALK_ROUNDS");
    const int barrier = rounds_env != nullptr ? std::max(1, std::atoi(rounds_env)) : 4;
    int n = 1000 * slice, failing = 0, walked = 0;
    for (const NamedRow& row : rows) {
        ++walked;
        const auto parts = [] {
            return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        };
        const int before = parts();
        std::vector<int> orders{0, 1};
        for (int i = 0; i < barrier; ++i) orders.push_back(2);
        for (int order : orders) NamedRaceTsql::Round(row, "WK" + std::to_string(++n), order);
        // Nothing the pair wrote names a record that is not there or a colour or size its goods lacks.
        std::map<std::string, int64_t> now = IntegrityCounts(Db(), integrity);
        for (const auto& [what, count] : now)
            if (count > broken[what]) ADD_FAILURE() << row.label << ": " << count - broken[what] << " more rows: " << what;
        broken = std::move(now);
        const bool failed = parts() > before;
        failing += failed ? 1 : 0;
        std::cout << "walk pair: " << row.label << " (" << orders.size() << " rounds)" << (failed ? " FAILED" : "")
                  << "\n";
    }
    std::cout << "walk slice " << slice << ": " << walked << " raced changes of " << own.size() << " pairs, "
              << failing << " failing (probe "
              << std::chrono::duration_cast<std::chrono::seconds>(probe.took).count() << " s)\n";
    if (slice != 0) return;
    std::cout << "walk routes probed: " << probe.probed << " (" << RouteBodies().size() << " bodies, "
              << std::chrono::duration_cast<std::chrono::seconds>(probe.took).count()
              << " s), naming pairs: " << pairs.size() << ", raced changes: " << PairRows(pairs).size()
              << "\n";
    for (const RoutePair& p : pairs) {
        std::string columns;
        for (const auto& [table, column] : p.columns) columns += " " + table + "." + column;
        const std::string reason = NotRacedReason(*p.route, *p.named);
        std::cout << "walk route pair: " << LabelOf(p) << " ->" << columns
                  << (p.named_first ? " (named first)" : "")
                  << (reason.empty() ? "" : " (not raced here: " + reason + ")") << "\n";
    }
    for (const std::string& u : probe.unpaired)
        std::cout << "walk route with no pair: " << u << "\n";
    std::set<services::NamedKind> unchecked;
    for (const services::Reference& c : services::References())
        if (!c.NamesBill() && !services::IsCheckedKind(c.kind) && unchecked.insert(c.kind).second)
            std::cout << "walk kind not raced: " << static_cast<int>(c.kind) << ": " << c.reason << "\n";
}

// The code stored is the code found: every pair of the walk sent again with the raced record's
// code as " X", "X " and in lower case. The route either refuses it (a code the lookup does not
// find: a leading blank) or stores, in every column of the table of references it fills, the
// record's own code, never the text around it. A suite of its own, and so a shard of the engine
// run of its own: it sends every pair three times.
class NamedCodeWalkTsql : public NamedRaceTsql {};
TEST_F(NamedCodeWalkTsql, EveryWriteRouteStoresTheCodeItFound) {
    StartWalk(Db(), [](const std::string& path, const std::string& body) {
        const Answer a = Call(path, body);
        return std::pair<int64_t, std::string>(a.errcode(), a.body);
    });
    const std::vector<RoutePair>& pairs = RouteProbe().pairs;
    std::set<std::pair<std::string, std::string>> varchar;  // lower-cased table, column
    for (const auto row : Db().Query("select lower(table_name) t, lower(column_name) c from information_schema.columns "
                                     "where table_schema = 'dbo' and data_type in ('varchar','nvarchar')"))
        varchar.emplace(row.Text("t"), row.Text("c"));
    const std::pair<const char*, std::function<std::string(const std::string&)>> variants[] = {
        {"leading blank", [](const std::string& c) { return " " + c; }},
        {"trailing blank", [](const std::string& c) { return c + " "; }},
        {"lower case", [](const std::string& c) { return dbutil::ToLowerAscii(c); }},
    };
    int n = 0, checked = 0, failing = 0;
    for (const RoutePair& p : pairs) {
        if (!NotRacedReason(*p.route, *p.named).empty()) continue;
        for (const auto& [what, variant] : variants) {
            const std::string code = "VR" + std::to_string(++n);
            MakeRecord(Db(), *p.named, code, CodeOf(kPlaceholders[7], code, p.named->mark));
            const std::string body = MakeRound(Db(), *p.route, code, p.named->mark, variant);
            const Answer a = Call(p.route->route, body);
            const std::string trace = LabelOf(p) + " " + what + ": " + a.body;
            const int parts = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            ++checked;
            if (a.errcode() != 0) {
                EXPECT_EQ(std::string_view(what), "leading blank") << trace;
            } else {
                for (const auto& [table, column] : p.columns) {
                    const std::string from =
                        TableSql(table) + " where upper(ltrim(rtrim([" + column + "]))) = ?";
                    for (const auto row : Db().Query("select rtrim([" + column + "]) v from " + from, code))
                        EXPECT_EQ(row.Text("v"), code) << trace << ": " << table << "." << column;
                    if (varchar.contains({dbutil::ToLowerAscii(table), dbutil::ToLowerAscii(column)}))
                        EXPECT_EQ(Count("select count(*) from " + from + " and [" + column + "] like '% '", code), 0)
                            << trace << ": " << table << "." << column << " keeps the trailing blank";
                }
            }
            if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > parts) {
                ++failing;
                std::cout << "code variant FAILED: " << trace << "\n";
            }
        }
    }
    std::cout << "code variants: " << pairs.size() << " pairs x 3 variants, " << checked << " sent, " << failing
              << " failing\n";
}

// Nothing checks that a warehouse's company exists (the table of references marks the column
// unchecked): an add and a set naming a company that is not there save it as sent. A company that
// a warehouse names keeps its delete's refusal, and a company's code sent in another case is
// stored as the company has it.
TEST_F(NamedRaceTsql, AWarehouseNamesItsCompanyWithoutRequiringIt) {
    Db().Exec("insert into Company(Company_ID,Company_Na) values('CO2',N'分公司'),('CO3',N'三公司')");
    const Answer add = Call("/warehouse.add", R"({"fields":[],"data":{"code":"NW7","name":"新仓","company_id":"NOPE"}})");
    EXPECT_EQ(add.errcode(), 0) << add.body;
    EXPECT_EQ(Db().QueryScalar("select Company_ID from Warehouse where Warehouse_No = 'NW7'").value_or(""), "NOPE");
    const Answer set = Call("/warehouse.set", R"({"id":"NW7","fields":["company_id"],"data":{"company_id":"co2"}})");
    EXPECT_EQ(set.errcode(), 0) << set.body;
    EXPECT_EQ(Db().QueryScalar("select Company_ID from Warehouse where Warehouse_No = 'NW7'").value_or(""), "CO2");
    EXPECT_EQ(Call("/company.del", R"({"id":"CO2"})").errmsg(), "公司已经被仓库使用，不能被删除");
    EXPECT_EQ(Call("/company.del", R"({"id":"CO3"})").errcode(), 0);
}

// A line in a colour of the dictionary that its goods does not have is refused by the add of every
// bill kind with lines, and by the set of a stored bill, with the colour's not-found text; nothing
// of the bill is written.
TEST_F(NamedRaceTsql, EveryLineKindRefusesAColourItsGoodsLacks) {
    UseWalkData();
    const httpsrv::RouteMap& routes = testsupport::AllPostRoutes();
    for (const testsupport::RaceKind& k : testsupport::kRaceKinds) {
        if (k.money) continue;
        const services::BillKind& kind = services::GetBillKind(k.kind);
        const std::string family = "/" + std::string(k.family);
        const auto lines = [&] {
            return Count("select count(*) from dbo.[" + std::string(kind.lines.goods_table) + "] where Goods_No = ?",
                         "A");
        };
        const int64_t before = lines();
        const Answer add = Call(family + ".add", LineBill(k.head, "A", "C02"));
        EXPECT_EQ(add.errmsg(), "颜色[C02]不存在") << k.kind << ": " << add.body;
        EXPECT_EQ(lines(), before) << k.kind;
        if (routes.count(family + ".set") == 0) continue;
        const Answer made = Call(family + ".add", LineBill(k.head, "A", "RED"));
        ASSERT_EQ(made.errcode(), 0) << k.kind << ": " << made.body;
        const std::string id(made.data().at("id").as_string());
        const Answer set = Call(family + ".set", R"({"id":")" + id + R"(",)" + LineBill(k.head, "A", "C02").substr(1));
        EXPECT_EQ(set.errmsg(), "颜色[C02]不存在") << k.kind << ": " << set.body;
        EXPECT_EQ(Count("select count(*) from dbo.[" + std::string(kind.lines.detail_table) + "] d inner join dbo.[" +
                            std::string(kind.lines.goods_table) + "] g on g.[" +
                            std::string(kind.lines.goods_key_column) + "] = d.[" +
                            std::string(kind.lines.goods_key_column) + "] where g.[" +
                            std::string(kind.bill_id_column) + "] = ? and d.ColorID = 'RED'",
                        id),
                  1)
            << k.kind << ": the stored line stays";
    }
}

// The writer's lock order seen from outside: a third session holds one lock the writer needs and,
// while the writer waits on it, another session asks for a lock that comes later in the order. It
// is free: the writer takes the records a bill names, then its sources, then numbers, and never a
// later one before an earlier. A source held after the number (or a name after the source) makes
// the writer hold the later lock while it waits, and this fails.
// An upload names its user as the uploader of what it attaches (a record's attachments on its add
// or set, or the attachment route of a bill or record): it waits while a change of that user holds
// the user's key, as a bill write waits, so that the user's delete finds the attachment naming it.
TEST_F(NamedRaceTsql, AnAttachmentWriteWaitsOnItsUploader) {
    const std::pair<std::string, std::string> writes[] = {
        {"/supplier.add", R"({"fields":[],"data":{"code":"VU1","name":"厂U","attachments":[]}})"},
        {"/supplier.set", R"({"id":"VU1","fields":[],"data":{"remark":"x","attachments":[]}})"},
        {"/billattachment.updateimages",
         R"({"bill_type":")" + std::string(services::kSupplierAttachmentType) + R"(","bill_id":"VU1","attachments":[]})"},
    };
    for (const auto& [path, body] : writes) {
        SCOPED_TRACE(path);
        const auto release = HoldKey(services::NamedKind::kUser, "U1")();
        auto write = std::async(std::launch::async, [&] { return Call(path, body); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Waiting() < 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(Waiting(), 1) << "the write did not wait on its uploader's key";
        release();
        const Answer a = write.get();
        EXPECT_EQ(a.errcode(), 0) << a.body;
    }
}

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
        // The user who sends the bill is held as the records it names are.
        {"the user before the source",
         [](dbutil::Tx& tx, const std::string&) {
             dbutil::HoldKeyLock(tx, services::NamedScope(services::NamedKind::kUser), {"U1"});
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
        for (const services::Reference& c : services::References())
            if (c.Names(row) && c.Refuses() && c.table == table && c.column == column) return true;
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

// A goods that one goods row of any bill kind names, or one stock row, is refused its delete on
// every ERP generation (635 has no procedure to ask, the later ones' procedure reads 8 tables):
// the tables come from the bill-kind table. A goods nothing names is deleted.
TEST_F(NamedRaceTsql, AGoodsThatAnyLineOrStockRowNamesIsNotDeleted) {
    std::vector<std::pair<std::string, std::string>> holders;  // what, and its row naming `?`
    std::set<std::string> tables;
    for (const services::BillKind& kind : services::BillKinds()) {
        const services::LineTables& l = kind.lines;
        if (l.empty() || !tables.insert(dbutil::ToLowerAscii(l.goods_table)).second) continue;
        holders.emplace_back(std::string(kind.name) + " " + std::string(l.goods_table),
                             "insert into dbo.[" + std::string(l.goods_table) + "](" + std::string(l.goods_key_column) +
                                 "," + std::string(kind.bill_id_column) + ",Goods_No) values('L1','B1',?)");
    }
    holders.emplace_back("Stock", "insert into Stock(StockCode,Warehouse_No,Goods_No,Quantity) values('X1','W1',?,1)");
    holders.emplace_back("CStock", "insert into CStock(StockCode,Customer_ID,Goods_No,Quantity) values('X1','S1',?,1)");
    const auto del = [](const std::string& code) { return Call("/goods.del", R"({"id":")" + code + R"("})"); };
    int n = 0;
    for (const char* version : {"mq", "635"}) {
        dbutil::SetErpVersionForTest(version);
        for (const auto& [what, insert] : holders) {
            const std::string code = "UG" + std::to_string(++n);
            MakeGoods(Db(), code);
            Db().Exec(insert, code);
            EXPECT_EQ(del(code).errmsg(), "货品已经被使用，不能被删除") << version << " " << what;
            EXPECT_EQ(Count("select count(*) from Goods where Goods_No = ?", code), 1) << version << " " << what;
            testsupport::EmptyBillTables(Db());
            Db().Exec("delete from Stock; delete from CStock");
        }
        const std::string free = "UG" + std::to_string(++n);
        MakeGoods(Db(), free);
        EXPECT_EQ(del(free).errcode(), 0) << version;
        EXPECT_EQ(Count("select count(*) from Goods where Goods_No = ?", free), 0) << version;
    }
}

// After every write route of the walk (RouteBodies: the bills, the master records, the
// dictionaries and the settings, each on records of its own) and one bill of every kind the walks
// reach (each posted where its add posts), every text column of the tables holding rows whose
// values are all codes of one kind (each value found in that kind's master table, one value at
// least a code of that kind alone) stands in the table of references, among its unchecked kinds,
// among the rows a record owns or names as a text left unchecked, or is the master's own key. A
// column none lists fails with its name. A suite of its own: it runs every body of the walk.
class NamedColumnsTsql : public NamedRaceTsql {};
TEST_F(NamedColumnsTsql, EveryColumnTheWritesFillWithCodesOfAKindIsInTheTableOfReferences) {
    using K = services::NamedKind;
    StartWalk(Db(), [](const std::string& path, const std::string& body) {
        const Answer a = Call(path, body);
        return std::pair<int64_t, std::string>(a.errcode(), a.body);
    });
    // Every write route of the walk once, on records of its own (the bill kinds' adds below too):
    // those whose records a draft of the walk data's goods makes first, before that goods goes.
    int probe = 0;
    for (const RouteBody& r : RouteBodies()) {
        if (r.bill_walk_only) continue;
        const std::string code = "CT" + std::to_string(++probe);
        const std::string body = MakeRound(Db(), r, code, "");
        const Answer a = Call(r.route, body);
        EXPECT_EQ(a.errcode(), 0) << (r.label.empty() ? r.route : r.label) << ": " << a.body;
    }
    // A goods code that no other text of the bills repeats ("A" is also the retail sales' shift):
    // the rows of the walk data's goods go with it.
    for (const auto row : Db().Query("select c.table_name t from information_schema.columns c join "
                                     "information_schema.tables t on t.table_schema = c.table_schema and "
                                     "t.table_name = c.table_name where t.table_type = 'BASE TABLE' and "
                                     "c.table_schema = 'dbo' and lower(c.column_name) = 'goods_no'"))
        Db().Exec("delete from dbo.[" + row.Text("t") + "] where Goods_No = 'A'");
    Db().Exec("delete from GoodsColor where Goods_No = 'A'; delete from Goods where Goods_No = 'A'");
    MakeGoods(Db(), "GZ01");
    for (const testsupport::RaceKind& k : testsupport::kRaceKinds) {
        std::string data = std::string(R"({"fields":[],"data":{)") + k.head + R"(,"bill_date":"2030-05-02",)";
        data += k.money ? R"("amount":50)" : R"("detail":[{"goods_id":"GZ01","price":50,"unit_price":50,"detail":[{"color_id":"C02","size_id":"M1","quantity":2}]}])";
        if (!k.audit_by_set) data += R"(,"state":1)";
        const Answer a = Call("/" + std::string(k.family) + ".add", data + "}}");
        EXPECT_EQ(a.errcode(), 0) << k.kind << ": " << a.body;
    }
    EXPECT_EQ(Call("/goods.add", R"({"fields":[],"data":{"code":"NG1","name":"款","size_group_id":"SC2","colors":[{"id":"C02"}]}})").errcode(), 0);
    EXPECT_EQ(Call("/warehouse.add", R"({"fields":[],"data":{"code":"NW1","name":"新仓","company_id":"CO1"}})").errcode(), 0);

    // The codes of each kind, as the database compares them.
    std::map<std::string, std::set<K>> kinds_of;
    // A user's code among them: every write stamps its caller's (the walk's own user, U1) in the
    // rows it makes and changes, so each stamp column stands in the table with its rule.
    for (const auto& m : kMasters)
        for (const auto row : Db().Query(std::string("select distinct upper(rtrim(") + m.column +
                                         ")) v from dbo.[" + m.table + "]"))
            kinds_of[row.Text("v")].insert(m.kind);
    const auto listed = [](K kind, const std::string& table, const std::string& column) {
        const K k = kind == K::kShop ? K::kCustomer : kind;
        for (const services::Reference& c : services::References())
            if (c.Names(k) && dbutil::ToLowerAscii(c.table) == table &&
                dbutil::ToLowerAscii(c.column) == column)
                return true;
        return !services::IsCheckedKind(k);
    };
    const auto columns = Db().Query(
        "select c.table_schema s, c.table_name t, c.column_name c from information_schema.columns c "
        "join information_schema.tables t on t.table_schema = c.table_schema and t.table_name = c.table_name "
        "where t.table_type = 'BASE TABLE' and c.data_type in ('varchar','nvarchar','char','nchar') "
        "and c.table_schema in ('dbo', ?) order by 1, 2, 3",
        Database().options().schema);
    std::map<std::string, bool> has_rows;
    int scanned = 0;
    for (const auto col : columns) {
        const std::string qualified = "[" + col.Text("s") + "].[" + col.Text("t") + "]";
        auto [at, fresh] = has_rows.try_emplace(qualified, false);
        if (fresh) at->second = Db().QueryScalar("select top 1 1 n from " + qualified).has_value();
        if (!at->second) continue;
        ++scanned;
        const std::string table = dbutil::ToLowerAscii(col.Text("t")), column = dbutil::ToLowerAscii(col.Text("c"));
        std::set<K> common;  // the kinds every value is a code of
        bool first = true, sole = false;
        for (const auto v : Db().Query("select distinct top 50 upper(rtrim([" + col.Text("c") + "])) v from " +
                                       qualified + " where rtrim(isnull([" + col.Text("c") + "],'')) <> ''")) {
            const auto found = kinds_of.find(v.Text("v"));
            if (found == kinds_of.end()) {
                common.clear();
                first = false;
                break;
            }
            if (first) {
                common = found->second;
                first = false;
            } else {
                std::set<K> both;
                for (K k : common)
                    if (found->second.contains(k)) both.insert(k);
                common = both;
            }
            sole = sole || found->second.size() == 1;
        }
        if (first || !sole) continue;
        for (K k : common) {
            bool own = false;
            for (const auto& m : kMasters)
                own = own || (m.kind == k && dbutil::ToLowerAscii(m.table) == table &&
                              dbutil::ToLowerAscii(m.column) == column);
            EXPECT_TRUE(own || listed(k, table, column))
                << col.Text("s") << "." << col.Text("t") << "." << col.Text("c") << " holds codes of kind "
                << static_cast<int>(k) << " and is not in the table of references";
        }
    }
    std::cout << "columns of tables with rows scanned: " << scanned << "\n";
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

// The tables that keep a deleted number and that no reader shows (searched: every list, get and
// print of the records and bills, the money functions): the ERP's operation logs, which record what
// was done to the number. Written here apart from the table of references, whose "not shown" rows
// must be of these.
bool IsUnreadLog(const std::string& table) {
    const std::string t = dbutil::ToLowerAscii(table);
    return t == "syslog" || t == "logdata";
}

// The columns that stamp who made or last changed a record and that no reader joins to a user
// (searched: the gets and lists of the records and their views, the statements; the custom price
// setting's get and list join its maker, so it is not among them): the application tables' cuserid
// and uuserid, the ERP's Operator and Modi_Operator of its customers and goods. Written here apart
// from the table of references, whose "not shown" rows of users must be of these or the logs.
bool IsUnjoinedUserStamp(const std::string& at) {
    const std::string a = dbutil::ToLowerAscii(at);
    const std::string table = a.substr(0, a.find('.')), column = a.substr(a.find('.') + 1);
    if (table == "custom_dpprice_setting") return false;
    return column == "cuserid" || column == "uuserid" ||
           ((table == "customer" || table == "goods") && (column == "operator" || column == "modi_operator"));
}

// The record kinds of the number walk: the placeholder of the walk's bodies whose record it
// deletes and takes again, the delete, the add that takes the code again ("%s" the code), what
// the delete answers while a row naming the record refuses it (again "%s" the code) and the
// rename that gives the record the code "%sM" and a new name (nullptr: the kind has none, or refuses it while
// anything names the record).
struct NumberKind {
    const char* mark;
    const char* del;
    const char* add;
    const char* add_body;
    const char* in_use;
    const char* rename = nullptr;
};
// A new name too: the names of some kinds are unique, and the next record of the old code takes the
// old name.
constexpr const char* kRenameCode =
    R"({"id":"%s","fields":["code","name"],"data":{"code":"%sM","name":"改%sM"}})";
constexpr NumberKind kNumberKinds[] = {
    {"{W}", "/warehouse.del", "/warehouse.add",
     R"({"fields":[],"data":{"code":"%s","name":"仓%s","company_id":"CO1"}})", "仓库已经被使用，不能被删除",
     kRenameCode},
    {"{C}", "/customer.del", "/customer.add", R"({"fields":[],"data":{"code":"%s","name":"客%s"}})",
     "客户已经被使用，不能被删除", kRenameCode},
    {"{S}", "/shop.del", "/shop.add", R"({"fields":[],"data":{"code":"%s","name":"店%s"}})",
     "客户已经被使用，不能被删除", kRenameCode},
    {"{V}", "/supplier.del", "/supplier.add", R"({"fields":[],"data":{"code":"%s","name":"厂%s"}})",
     "供应商已经被使用，不能被删除", kRenameCode},
    {"{G}", "/goods.del", "/goods.add",
     R"({"fields":[],"data":{"code":"%s","name":"款%s","size_group_id":"C3","colors":[{"id":"RED"}]}})",
     "货品已经被使用，不能被删除", kRenameCode},
    {"{CO}", "/goods_base_color.del", "/goods_base_color.add",
     R"({"fields":["code","name"],"data":{"code":"%s","name":"色%s"}})", nullptr},
    {"{E}", "/salesman.del", "/salesman.add", R"({"fields":[],"data":{"code":"%s","name":"员%s"}})",
     "导购已经被使用，不能被删除", kRenameCode},
    {"{SG}", "/goods_base_size_group.del", "/goods_base_size_group.add",
     R"({"fields":[],"data":{"name":"%s","sizes":["S","M","L"]}})", "尺码组[%s]已被货品使用，不能删除"},
    {"{U}", "/user.del", "/user.add", R"({"fields":[],"data":{"code":"%s","name":"员工%s","state":1}})",
     "员工已经被使用，不能被删除", kRenameCode},
};

std::string FillAll(std::string text, const std::string& code) {
    return Replaced(std::move(text), "%s", code);
}

const Placeholder& PlaceholderOf(std::string_view mark) {
    for (const Placeholder& p : kPlaceholders)
        if (p.mark == mark) return p;
    throw std::logic_error("no placeholder " + std::string(mark));
}

// The refusing columns of the table of references of `kind` that hold `code`, with their rows, in
// one statement.
std::map<std::string, int64_t> RefusingRows(services::NamedKind kind, const std::string& code) {
    std::string sql;
    std::vector<std::string> columns;
    for (const services::Reference& c : services::References()) {
        if (!c.Names(kind) || !c.Refuses() || c.mirror) continue;
        sql += (sql.empty() ? "" : " union all ") + std::string("select ") + std::to_string(columns.size()) +
               " k, count(*) n from " + services::ReferenceTableName(c) + " where [" + std::string(c.column) +
               "] = '" + code + "'";
        columns.push_back(std::string(c.table) + "." + std::string(c.column));
    }
    std::map<std::string, int64_t> out;
    if (sql.empty()) return out;
    for (const auto row : walk_db->Query(sql))
        if (row.Int("n") > 0) out[columns.at(static_cast<size_t>(row.Int("k")))] = row.Int("n");
    return out;
}

// Every text column of every table of the ERP and the application schema holding `code`, with its
// rows: "table.column" → count. The columns are read once a process; the scan is a few statements
// of one count a column each, as a scan a table a statement would take minutes on the engine.
std::map<std::string, int64_t> ScanCode(const std::string& code, const std::string& schema) {
    static std::map<std::string, std::vector<std::tuple<std::string, std::string, std::string>>> columns_of;
    auto& columns = columns_of[schema];
    if (columns.empty())
        for (const auto col : walk_db->Query(
                 "select c.table_schema s, c.table_name t, c.column_name c from information_schema.columns c "
                 "join information_schema.tables t on t.table_schema = c.table_schema and t.table_name = "
                 "c.table_name "
                 "where t.table_type = 'BASE TABLE' and c.data_type in ('varchar','nvarchar','char','nchar') "
                 "and c.table_schema in ('dbo', ?) order by 1, 2, 3",
                 schema))
            columns.emplace_back(col.Text("s"), col.Text("t"), col.Text("c"));
    const std::string quoted = "'" + Replaced(code, "'", "''") + "'";
    std::map<std::string, int64_t> found;
    constexpr size_t kChunk = 400;
    for (size_t from = 0; from < columns.size(); from += kChunk) {
        std::string sql;
        for (size_t i = from; i < std::min(columns.size(), from + kChunk); ++i) {
            const auto& [s, t, c] = columns[i];
            sql += (sql.empty() ? "" : " union all ") + std::string("select ") + std::to_string(i) +
                   " k, count(*) n from [" + s + "].[" + t + "] where [" + c + "] = " + quoted;
        }
        for (const auto row : walk_db->Query(sql))
            if (const int64_t n = row.Int("n"); n > 0) {
                const auto& [s, t, c] = columns.at(static_cast<size_t>(row.Int("k")));
                found[t + "." + c] += n;
            }
    }
    return found;
}

// The row of the table of references of `kind` at "table.column", as the scan names it.
const services::Reference* ReferenceAt(services::NamedKind kind, const std::string& at) {
    for (const services::Reference& c : services::References())
        if (c.Names(kind) && dbutil::ToLowerAscii(std::string(c.table) + "." + std::string(c.column)) ==
                                 dbutil::ToLowerAscii(at))
            return &c;
    return nullptr;
}

bool IsMasterKey(services::NamedKind kind, const std::string& at) {
    const services::NamedKind rows =
        kind == services::NamedKind::kShop ? services::NamedKind::kCustomer : kind;
    for (const Master& m : kMasters)
        if (m.kind == rows &&
            dbutil::ToLowerAscii(std::string(m.table) + "." + m.column) == dbutil::ToLowerAscii(at))
            return true;
    return false;
}

// The rows naming the record of `p` under `code` that no route of the walk writes so: the ERP's own
// screens' (rights, barcodes, pictures), a user's list columns, a customer shared with a user.
void ErpRowsNaming(common::dbutil::Session& db, const Placeholder& p, const std::string& code) {
    const std::string_view mark = p.mark;
    if (mark == "{C}" || mark == "{S}")
        db.Exec("insert into RightCust(UserNo,Customer_ID) values('U2',?)", code);
    if (mark == "{W}") db.Exec("insert into RightWare(UserNo,Warehouse_No) values('U2',?)", code);
    if (mark == "{V}") db.Exec("insert into RightSupply(UserNo,Supply_No) values('U2',?)", code);
    if (mark == "{U}") {
        for (const char* right : {"RightCust(UserNo,Customer_ID) values(?,'C1')",
                                  "RightCustEdit(UserNo,Customer_ID) values(?,'C1')",
                                  "RightBrand(UserNo,Brand) values(?,N'全部')",
                                  "RightChannelGroup(UserNo,GroupID) values(?,'G1')"})
            db.Exec(std::string("insert into ") + right, code);
        db.Exec("insert into " + dbutil::FullTableName("shop_user") +
                    "(shop_id,user_id,position) values('S1',?,1)",
                code);
        db.Exec("insert into " + dbutil::FullTableName("home_app") + "(app_id,user_id) values('a1',?)", code);
        db.Exec("update " + dbutil::FullTableName("ztuser") + " set superior_id = ? where id = 'U1'", code);
        db.Exec("insert into " + dbutil::FullTableName("user_output_field") +
                    "(app_id,field,user_id,state) values('customer','name',?,1)",
                code);
        db.Exec("insert into " + dbutil::FullTableName("customer") + "(id,share_user_id) values(?,?)",
                code + "C", code);
    }
    if (mark == "{G}") {
        db.Exec("insert into Barcode(Barcode,Goods_No,ColorID,Size) values(?,?,'RED','M1')", code + "01",
                code);
        db.Exec("insert into GoodsPicture(Goods_No,ColorID,filepath) values(?,'',?)", code,
                "goods/" + code + ".jpg");
    }
}

// The writes beside the bill adds that stamp their caller in a column outside the bill headers,
// run as the user by the user's number walk: an un-audit application's applicant (its add and
// set) and processor (its processing), a custom price setting's maker (its add and set).
const std::set<std::string, std::less<>> kCallerStampRoutes = {
    "/unaudit_apply.add", "/unaudit_apply.set", "/unaudit_apply.state", "/custom_dpprice_setting.add",
    "/custom_dpprice_setting.set"};

// Whether any text of `reply` is `text`.
bool HoldsText(const zucommon::util::Json& reply, const std::string& text) {
    if (reply.is_string()) return reply.as_string() == text;
    if (reply.is_array())
        return std::any_of(reply.as_array().begin(), reply.as_array().end(),
                           [&](const zucommon::util::Json& v) { return HoldsText(v, text); });
    if (reply.is_object())
        return std::any_of(reply.as_object().begin(), reply.as_object().end(),
                           [&](const auto& member) { return HoldsText(member.value(), text); });
    return false;
}

// Whether the get of the family of `route` shows `name` for the record or bill the route wrote
// (the id its answer `made` gives, else the id of the body `sent`).
bool ShownByItsGet(const std::string& route, const std::string& made, const std::string& sent,
                   const std::string& name) {
    const std::string get = route.substr(0, route.rfind('.')) + ".get";
    if (testsupport::AllPostRoutes().count(get) == 0) return false;
    const auto id_of = [](const zucommon::util::Json& at) {
        const zucommon::util::Json* of = at.is_object() ? at.as_object().if_contains("id") : &at;
        if (of != nullptr && of->is_string()) return std::string(of->as_string());
        if (of != nullptr && of->is_int64()) return std::to_string(of->as_int64());
        return std::string();
    };
    const zucommon::util::Json answer = boost::json::parse(made);
    const auto* data = answer.as_object().if_contains("data");
    std::string id = data == nullptr ? std::string() : id_of(*data);
    if (id.empty()) id = id_of(boost::json::parse(sent));
    if (id.empty()) return false;
    const auto [errcode, reply] = walk_call(get, R"({"id":")" + id + R"("})");
    return errcode == 0 && HoldsText(boost::json::parse(reply), name);
}

// "table.column (rule)" of each column of `seen` that a row of the table of references of `kind`
// stands at ("no row" where none does).
std::string RulesAt(services::NamedKind kind, const std::map<std::string, int64_t>& seen) {
    std::string out;
    for (const auto& [at, count] : seen) {
        if (IsMasterKey(kind, at)) continue;
        const services::Reference* c = ReferenceAt(kind, at);
        out += (out.empty() ? "" : ", ") + at + " (" +
               (c == nullptr ? std::string("no row") : std::string(services::OnDeleteName(c->on_delete))) +
               ")";
    }
    return out;
}

// The number walk, from data, one record kind a test (a shard of the engine run each): a record of
// the kind; every write route of the walk's bodies that names it, each first on a record of its
// own to see whether its rows refuse the kind's delete (then that record's delete is refused with
// the kind's in-use text and the route is counted as holding it); the others all on one record,
// which is then deleted and its code scanned for in every text column of every table. What is
// left must be rows the table of references leaves because no reader shows them; the code taken
// again by the kind's add is answered as a new record, and what it finds under its code is its own
// write or those rows. A kind with a rename then does the same with a rename in place of the
// delete, on a record the leaving routes name. Prints the table of references of the kind with
// what the walk saw.
// One suite a kind, as the engine shards divide whole suites: each kind's walk takes minutes.
class NumberWalkTsql : public NamedRaceTsql {
protected:
    void Walk(int kind);
};
template <class Kind>
class NumberWalkOfKind : public NumberWalkTsql {};
TYPED_TEST_SUITE(NumberWalkOfKind, testsupport::SliceTypes<std::size(kNumberKinds)>);
TYPED_TEST(NumberWalkOfKind, ADeleteLeavesNothingTheNextRecordOfItsCodeTakes) {
    this->Walk(static_cast<int>(TypeParam::value));
}

void NumberWalkTsql::Walk(int kind) {
    const NumberKind& k = kNumberKinds[kind];
    const Placeholder& p = PlaceholderOf(k.mark);
    StartWalk(Db(), [](const std::string& path, const std::string& body) {
        const Answer a = Call(path, body);
        return std::pair<int64_t, std::string>(a.errcode(), a.body);
    });
    const std::string schema = Database().options().schema;
    const std::string code = "ZN" + std::to_string(kind) + "Q";
    const std::string supplier = "ZNV" + std::to_string(kind);
    MakeRecord(Db(), PlaceholderOf("{V}"), supplier, "");
    std::vector<const RouteBody*> naming;
    // A user is named by what it writes: every add (the bill kinds', their twins', the master
    // records' and the dictionaries'), and the other writes that stamp their caller outside the bill
    // headers, each sent as the user.
    const bool by_caller = p.kind == services::NamedKind::kUser;
    for (const RouteBody& r : RouteBodies()) {
        if (by_caller && !r.bill_walk_only &&
            ((r.made_by.empty() && r.route.ends_with(".add")) || kCallerStampRoutes.contains(r.route)))
            naming.push_back(&r);
        for (const Placeholder* n : NamedPlaceholders(r))
            if (n == &p && r.route != k.del && !r.bill_walk_only) naming.push_back(&r);
    }
    // Each route on a record of its own first: whether its rows refuse the delete.
    int n = 0, holding = 0, leaving = 0, answered = 0;
    std::map<std::string, std::set<std::string>> holds;  // "table.column" → the routes
    std::vector<const RouteBody*> leaves;
    std::string sent;  // the body of the last route run
    const auto run = [&](const RouteBody& r, const std::string& walked) {
        const std::string round = walked + "R" + std::to_string(++n);
        MakeRecord(Db(), p, round, supplier);
        sent = MakeRound(Db(), r, round, p.mark, [&](const std::string&) { return walked; });
        if (by_caller) LogIn(walked);
        const Answer a = Call(r.route, sent);
        if (by_caller) LogIn("U1");
        answered += a.errcode() == 0 ? 1 : 0;
        return a;
    };
    for (const RouteBody* r : naming) {
        const std::string own = "ZH" + std::to_string(kind) + "N" + std::to_string(n);
        MakeRecord(Db(), p, own, supplier);
        const Answer made = run(*r, own);
        const std::map<std::string, int64_t> refusing = RefusingRows(p.kind, own);
        // What the route wrote as the user, read back by its family's get: where the get shows the
        // user's name, a row the route wrote must hold the user, whatever the table says.
        if (by_caller && made.errcode() == 0 && ShownByItsGet(r->route, made.body, sent, "员工" + own))
            EXPECT_FALSE(refusing.empty())
                << k.mark << " " << (r->label.empty() ? r->route : r->label)
                << ": its get shows the user's name, and no row it wrote refuses the user's delete; the "
                   "user's columns it wrote: "
                << RulesAt(p.kind, ScanCode(own, schema));
        if (refusing.empty()) {
            leaves.push_back(r);
            ++leaving;
            continue;
        }
        ++holding;
        for (const auto& [at, count] : refusing)
            holds[at].insert(r->label.empty() ? r->route : r->label);
        const Answer refused = Call(k.del, R"({"id":")" + own + R"("})");
        if (k.in_use != nullptr)
            EXPECT_EQ(refused.errmsg(), FillAll(k.in_use, own))
                << (r->label.empty() ? r->route : r->label) << ": " << refused.body;
        else
            EXPECT_NE(refused.errcode(), 0)
                << (r->label.empty() ? r->route : r->label) << ": " << refused.body;
    }
    // Every other route on one record, which its delete then removes with what is its own; and
    // the rows the ERP itself writes naming it (a user's rights, a goods' barcode and picture).
    MakeRecord(Db(), p, code, supplier);
    for (const RouteBody* r : leaves)
        run(*r, code);
    ErpRowsNaming(Db(), p, code);
    std::map<std::string, int64_t> written = ScanCode(code, schema);
    // After the delete or the rename of the record of `old_code`: what still names the code is
    // only what no reader shows, and the code taken again by the kind's add is a new record that
    // finds under it only its own rows and those (its add's own log rows among them). Answers the
    // columns left naming the code.
    const auto only_unshown_left = [&](const std::string& old_code, std::string_view what) {
        const std::map<std::string, int64_t> left = ScanCode(old_code, schema);
        for (const auto& [at, count] : left) {
            if (IsMasterKey(p.kind, at)) continue;
            const services::Reference* c = ReferenceAt(p.kind, at);
            EXPECT_TRUE(c != nullptr && c->on_delete == services::OnDelete::kNotShown)
                << k.mark << " " << old_code << ": " << count << " rows of " << at << " name the " << what
                << " record"
                << (c == nullptr ? std::string(" and it is in no row of the table of references")
                                 : ", and its rule is " + std::string(services::OnDeleteName(c->on_delete)));
            // "Not shown" only where the readers were searched and none reads the table, or none
            // joins a user's stamp to the user.
            EXPECT_TRUE(IsUnreadLog(at.substr(0, at.find('.'))) || (by_caller && IsUnjoinedUserStamp(at)))
                << k.mark << " " << old_code << ": " << at << " is left, and readers show it";
        }
        const Answer again = Call(k.add, FillAll(k.add_body, old_code));
        EXPECT_EQ(again.errcode(), 0) << again.body;
        for (const auto& [at, count] : ScanCode(old_code, schema)) {
            if (left.contains(at) || IsMasterKey(p.kind, at)) continue;
            const services::Reference* c = ReferenceAt(p.kind, at);
            EXPECT_TRUE(c != nullptr && (c->on_delete == services::OnDelete::kRemoved ||
                                         (c->on_delete == services::OnDelete::kNotShown &&
                                          (IsUnreadLog(at.substr(0, at.find('.'))) ||
                                           (by_caller && IsUnjoinedUserStamp(at))))))
                << k.mark << " " << old_code << ": the new record finds " << at << " under its code";
        }
        return left;
    };
    const Answer deleted = Call(k.del, R"({"id":")" + code + R"("})");
    ASSERT_EQ(deleted.errcode(), 0) << deleted.body;
    const std::map<std::string, int64_t> left = only_unshown_left(code, "deleted");
    // The rename: a record of its own that the same routes name is given the code "<old>M", and
    // the old code is checked as after the delete. A warehouse's rename is refused while a user's
    // right names it (its in-use test counts them), so its rights rows are left out here.
    if (k.rename != nullptr) {
        const std::string old_code = code + "N";
        MakeRecord(Db(), p, old_code, supplier);
        for (const RouteBody* r : leaves)
            run(*r, old_code);
        if (p.kind != services::NamedKind::kWarehouse) ErpRowsNaming(Db(), p, old_code);
        const std::map<std::string, int64_t> naming_old = ScanCode(old_code, schema);
        std::string set_path(k.del);
        set_path.replace(set_path.rfind(".del"), 4, ".set");
        const Answer renamed = Call(set_path, FillAll(k.rename, old_code));
        ASSERT_EQ(renamed.errcode(), 0) << set_path << ": " << renamed.body;
        const std::map<std::string, int64_t> kept = only_unshown_left(old_code, "renamed");
        const std::map<std::string, int64_t> moved = ScanCode(old_code + "M", schema);
        std::cout << "number walk " << k.mark << " rename " << set_path << ": " << naming_old.size()
                  << " columns named " << old_code << ", " << kept.size()
                  << " still name it after the rename, " << moved.size() << " name " << old_code << "M\n";
    }
    // The table of the kind, with what the walk saw of each row.
    std::map<services::OnDelete, int> rules;
    for (const services::Reference& c : services::References()) {
        if (!c.Names(p.kind)) continue;
        ++rules[c.on_delete];
        const std::string at = std::string(c.table) + "." + std::string(c.column);
        const auto lower = [](const std::map<std::string, int64_t>& seen, const std::string& what) {
            for (const auto& [key, count] : seen)
                if (dbutil::ToLowerAscii(key) == dbutil::ToLowerAscii(what)) return count;
            return int64_t{0};
        };
        int64_t held = 0;
        for (const auto& [key, routes] : holds)
            if (dbutil::ToLowerAscii(key) == dbutil::ToLowerAscii(at))
                held = static_cast<int64_t>(routes.size());
        std::cout << "number walk table: " << k.mark << " | " << at << " | "
                  << services::OnDeleteName(c.on_delete) << " | " << c.reason << " | written "
                  << lower(written, at) << ", left " << lower(left, at) << ", routes holding " << held
                  << "\n";
    }
    std::cout << "number walk " << k.mark << ": " << naming.size() << " routes naming it (" << answered
              << " answered ok), " << holding << " holding it, " << leaving << " leaving rows to its delete; "
              << written.size() << " columns written, " << left.size()
              << " left after the delete; rows: " << rules[services::OnDelete::kRefuses] << " refuses, "
              << rules[services::OnDelete::kRemoved] << " removed, " << rules[services::OnDelete::kEmptied]
              << " emptied, " << rules[services::OnDelete::kNotShown] << " not shown\n";
}

// What a bill's delete does to a row of another table that names the bill by its number, as the
// Parts and the readers of each table read it (searched: every list, get and print of the bill
// kinds, the un-audit application's list and get, the money functions), written here apart from
// the table of references, whose rules must be these. `rows` narrows the table's rows (fixed SQL;
// "" every row). A header of another bill kind naming it (a source, a money bill's link) refuses.
struct BillNumberRule {
    const char* table;
    const char* rows;
    const char* rule;
};
constexpr BillNumberRule kBillNumberRules[] = {
    // processed later against whatever bill then has the number
    {"UnPostApply", "UnPostedDate is null", "refuses"},
    // an un-audit done: its list and get show the number as text and join no bill
    {"UnPostApply", "UnPostedDate is not null", "not shown"},
    {"BillPrint", "", "removed"},       // the print count: the kind's list shows it as the bill's
    {"BillAttachment", "", "removed"},  // the bill's pictures: its get lists them
};

// The rows of the table of references that name bills of `kind` at `table`.`column` (a source of
// a kind sharing the header table counts: their numbers are one key), each condition once.
std::vector<const services::Reference*> BillRowsAt(const services::BillKind& kind, const std::string& table,
                                                   const std::string& column) {
    std::vector<const services::Reference*> out;
    std::set<std::string> conditions;
    for (const services::Reference& c : services::References()) {
        if (!c.NamesBill() || dbutil::ToLowerAscii(std::string(c.table)) != dbutil::ToLowerAscii(table) ||
            dbutil::ToLowerAscii(std::string(c.column)) != dbutil::ToLowerAscii(column))
            continue;
        if (c.source_kind != kind.name &&
            !(c.IsSource() && services::GetBillKind(c.source_kind).header_table == kind.header_table))
            continue;
        if (conditions.insert(services::ReferenceCondition(c)).second) out.push_back(&c);
    }
    return out;
}

class BillNumberWalkTsql : public NamedRaceTsql {
protected:
    void WalkSlice(size_t slice, size_t slices);
    void Walk(const testsupport::RaceKind& k, std::map<std::string, int>& counts);

    testsupport::TempFolder work_;
};

// The bill walk, from the route probe's bodies: for every bill kind, a draft of the walk data's
// records; every write route of the probe that names a bill of the kind by its number (each body
// made by the kind's add, its own family's routes apart: applications, prints, attachments, and
// the adds that name it by a key of kBillLinkKeys); every text column of every table scanned for
// the number, where each row outside the bill's own tables must be a row of the table of
// references with the rule kBillNumberRules gives it; the delete, refused while a row holds the
// bill (each holder then deleted, as its refusal names it) and refused only then; the scan again,
// where what is left must be rows no reader shows; the number taken again by the kind's next
// bill. Every row of the table naming the kind that a delete removes or that refuses it is
// written by some route, so a body dropped from the probe fails here. Prints the table of the
// walk: kind | column | rule | reason | written, left.
void BillNumberWalkTsql::Walk(const testsupport::RaceKind& k, std::map<std::string, int>& counts) {
    const services::BillKind& kind = services::GetBillKind(k.kind);
    const std::string family = "/" + std::string(k.family);
    const httpsrv::RouteMap& routes = testsupport::AllPostRoutes();
    if (kind.letter.empty() || routes.count(family + ".del") == 0) {
        std::cout << "bill walk: " << k.kind << " | - | - | no number of its own or no delete\n";
        return;
    }
    const std::string schema = Database().options().schema;
    const std::string n = walk_add(family + ".add", DraftBody(k));
    ASSERT_FALSE(n.empty()) << k.kind;
    const auto lower = [](std::string_view t) { return dbutil::ToLowerAscii(std::string(t)); };
    // The bill's own tables, and the number columns of the other kinds' own bills (numbers are
    // given by table: another kind's bill may have the same text).
    std::set<std::string> own;
    for (std::string_view t : {kind.header_table, kind.lines.goods_table, kind.lines.detail_table,
                               kind.staging.goods_table, kind.staging.detail_table, kind.own_table})
        if (!t.empty()) own.insert(lower(t));
    // The accounting rows its save writes go with its delete: their own, like its lines.
    if (!kind.accounting_module.empty()) own.insert({"accounting", "accountinglist"});
    const auto others_number = [&](const std::string& table, const std::string& column) {
        // An un-audit application is numbered as bills are.
        for (const services::Reference& c : services::References())
            if (!c.naming_key.empty() && lower(c.table) == lower(table) && lower(c.naming_key) == lower(column))
                return true;
        for (const services::BillKind& other : services::BillKinds()) {
            if (other.header_table == kind.header_table || lower(other.bill_id_column) != lower(column))
                continue;
            for (std::string_view t :
                 {other.header_table, other.lines.goods_table, other.staging.goods_table})
                if (!t.empty() && lower(t) == lower(table)) return true;
        }
        return false;
    };
    const auto headers = [&](const std::string& table) {
        for (const services::BillKind& other : services::BillKinds())
            if (lower(other.header_table) == lower(table)) return true;
        return false;
    };
    const auto split = [](const std::string& at) {
        return std::pair(at.substr(0, at.find('.')), at.substr(at.find('.') + 1));
    };
    const auto count = [&](const std::string& table_sql, const std::string& column, const std::string& more) {
        return CountOf("select count(*) from " + table_sql + " where [" + column + "] = ?" + more, n);
    };

    // Every body of the probe naming a bill of the kind, on this one.
    int run = 0, answered = 0;
    for (const RouteBody& r : RouteBodies()) {
        if (r.made_by.empty() || r.made_by[0].first != family + ".add" ||
            (r.route.starts_with(family + ".") && !IsBillNumberWrite(r.route)))
            continue;
        const std::string label = r.label.empty() ? r.route : r.label;
        if (std::any_of(r.made_by.begin() + 1, r.made_by.end(),
                        [&](const auto& m) { return m.first.starts_with(family + "."); })) {
            std::cout << "bill walk route not walked: " << k.kind << " | " << label
                      << " | it audits the bill first, whose delete is then refused as audited\n";
            continue;
        }
        const std::string x = "BW" + std::to_string(++run) + std::string(k.kind).substr(0, 3);
        work_.Write("vantoq/files/bill/" + x + ".png", "picture");
        std::vector<std::string> ids{n};
        const auto fill = [&](std::string text) {
            for (const Placeholder& p : kPlaceholders)
                text = Replaced(text, p.mark, p.fallback);
            for (size_t i = 0; i < ids.size(); ++i)
                text = Replaced(text, "{ID" + std::to_string(i + 1) + "}", ids[i]);
            return Replaced(Replaced(text, "{ID}", ids.back()), "{X}", x);
        };
        for (auto m = r.made_by.begin() + 1; m != r.made_by.end(); ++m)
            if (std::string next = walk_add(m->first, fill(m->second)); !next.empty()) ids.push_back(next);
        const auto [errcode, reply] = walk_call(r.route, fill(r.body));
        if (r.bill_walk_only) EXPECT_EQ(errcode, 0) << k.kind << " | " << label << ": " << reply;
        answered += errcode == 0 ? 1 : 0;
        std::cout << "bill walk route: " << k.kind << " | " << label << " | errcode " << errcode << "\n";
    }

    // What the routes wrote naming the bill: rows of the table, with the rules given above.
    const auto rule_of = [&](const std::string& table, const std::string& column,
                             const services::Reference& c) -> std::string {
        if (headers(table)) return "refuses";
        if (IsUnreadLog(table)) return "not shown";
        std::string rule;
        for (const BillNumberRule& b : kBillNumberRules) {
            if (lower(b.table) != lower(table)) continue;
            const std::string rows = *b.rows ? std::string(" and (") + b.rows + ")" : "";
            if (count(services::ReferenceTableName(c), column, services::ReferenceCondition(c) + rows) > 0)
                rule = b.rule;
        }
        return rule;
    };
    bool holds = false;
    const std::map<std::string, int64_t> written = ScanCode(n, schema);
    for (const auto& [at, found] : written) {
        const auto [table, column] = split(at);
        if (own.contains(lower(table)) || others_number(table, column)) continue;
        int64_t listed = 0;
        for (const services::Reference* c : BillRowsAt(kind, table, column)) {
            const int64_t rows =
                count(services::ReferenceTableName(*c), column, services::ReferenceCondition(*c));
            if (rows == 0) continue;
            listed += rows;
            const std::string rule = rule_of(table, column, *c);
            EXPECT_EQ(services::OnDeleteName(c->on_delete), rule)
                << k.kind << ": " << at << services::ReferenceCondition(*c) << " has the wrong rule";
            holds = holds || rule == "refuses";
        }
        EXPECT_EQ(listed, found) << k.kind << ": " << found - listed << " rows of " << at
                                 << " name the bill in no row of the table of references ("
                                 << BillRowsAt(kind, table, column).size() << " rows there)";
    }
    // Every row of the table naming the kind that removes or refuses is written by a route: a
    // source only where a request fills it, and then by a key the Parts name.
    for (const services::Reference& c : services::References()) {
        if (!c.NamesBill() || c.source_kind != kind.name || c.on_delete == services::OnDelete::kNotShown)
            continue;
        if (c.IsSource() && c.request_key.empty()) continue;
        const std::string at =
            std::string(c.table) + "." + std::string(c.column) + services::ReferenceCondition(c);
        if (c.IsSource())
            EXPECT_TRUE(std::any_of(
                std::begin(kBillLinkKeys), std::end(kBillLinkKeys),
                [&](const BillLinkKey& l) { return l.naming == c.naming_kind && l.key == c.request_key; }))
                << at << ": " << c.request_key << " is no key the adds name a bill by";
        const int64_t rows =
            count(services::ReferenceTableName(c), std::string(c.column), services::ReferenceCondition(c));
        EXPECT_GT(rows, 0) << k.kind << ": no route of the walk writes " << at;
        std::cout << "bill walk table: " << k.kind << " | " << at << " | "
                  << services::OnDeleteName(c.on_delete) << " | " << c.reason << " | written " << rows
                  << "\n";
        ++counts[std::string(services::OnDeleteName(c.on_delete))];
    }

    // The delete, refused while a row holds the bill: each holder the refusal names is deleted.
    const std::string prefix = "此" + std::string(kind.title) + "已经被", suffix = "]引用，不能删除";
    int refusals = 0;
    Answer deleted = Call(family + ".del", R"({"id":")" + n + R"("})");
    for (int i = 0; i < 40 && deleted.errcode() != 0; ++i) {
        const std::string text = deleted.errmsg();
        ASSERT_TRUE(text.starts_with(prefix) && text.ends_with(suffix)) << k.kind << ": " << deleted.body;
        const std::string holder = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
        const std::string title = holder.substr(0, holder.find('[')),
                          id = holder.substr(holder.find('[') + 1);
        std::string del = title == "反审核申请单" ? "/unaudit_apply.del" : "";
        for (const testsupport::RaceKind& other : testsupport::kRaceKinds)
            if (del.empty() && services::GetBillKind(other.kind).title == title)
                del = "/" + std::string(other.family) + ".del";
        ASSERT_FALSE(del.empty()) << k.kind << ": no delete of the holder " << holder;
        ++refusals;
        const Answer gone = Call(del, R"({"id":")" + id + R"("})");
        ASSERT_EQ(gone.errcode(), 0) << k.kind << " holder " << holder << ": " << gone.body;
        std::cout << "bill walk holder: " << k.kind << " | " << title << " | deleted before the bill\n";
        deleted = Call(family + ".del", R"({"id":")" + n + R"("})");
    }
    ASSERT_EQ(deleted.errcode(), 0) << k.kind << ": " << deleted.body;
    EXPECT_EQ(refusals > 0, holds) << k.kind << ": the delete was refused " << refusals
                                   << " times, where the rows written hold it: " << holds;
    counts["holders"] += refusals;

    // What is left names no bill a reader shows.
    const std::map<std::string, int64_t> left = ScanCode(n, schema);
    for (const auto& [at, found] : left) {
        const auto [table, column] = split(at);
        if (others_number(table, column)) continue;
        int64_t not_shown = 0;
        for (const services::Reference* c : BillRowsAt(kind, table, column)) {
            const int64_t rows =
                count(services::ReferenceTableName(*c), column, services::ReferenceCondition(*c));
            if (rows == 0) continue;
            const std::string rule = rule_of(table, column, *c);
            EXPECT_TRUE(rule == "not shown" && c->on_delete == services::OnDelete::kNotShown)
                << k.kind << ": " << rows << " rows of " << at << services::ReferenceCondition(*c)
                << " name the deleted " << n << " (rule " << services::OnDeleteName(c->on_delete) << ", here "
                << (rule.empty() ? "none" : rule) << ")";
            not_shown += rows;
            std::cout << "bill walk left: " << k.kind << " | " << at << services::ReferenceCondition(*c)
                      << " | " << rows << " | " << c->reason << "\n";
        }
        EXPECT_EQ(not_shown, found) << k.kind << ": " << at << " still names the deleted " << n
                                    << " in rows no row of the table of references lists";
        counts["left"] += static_cast<int>(not_shown);
    }
    EXPECT_EQ(walk_add(family + ".add", DraftBody(k)), n)
        << k.kind << ": the next bill does not take the number again";
    counts["kinds"] += 1;
    counts["routes"] += run;
    counts["answered"] += answered;
}

void BillNumberWalkTsql::WalkSlice(size_t slice, size_t slices) {
    StartWalk(Db(), [](const std::string& path, const std::string& body) {
        const Answer a = Call(path, body);
        return std::pair<int64_t, std::string>(a.errcode(), a.body);
    });
    Configure([](auto& c) {
        c.custom.bill_attachment_web_base_url = "/att/";
        c.custom.bill_attachment_dir = "att";
    });
    const testsupport::ScopedWorkingFolder in(work_.path());
    std::map<std::string, int> counts;
    for (size_t i = slice; i < std::size(testsupport::kRaceKinds); i += slices)
        Walk(testsupport::kRaceKinds[i], counts);
    common::config::ResetConfigForTest();
    std::cout << "bill walk slice " << slice << ": " << counts["kinds"] << " kinds, " << counts["routes"]
              << " routes run (" << counts["answered"] << " answered ok); table rows: " << counts["refuses"]
              << " refuses, " << counts["removed"] << " removed; " << counts["holders"]
              << " holders deleted first, " << counts["left"] << " rows left that no reader shows\n";
}

constexpr size_t kBillWalkSlices = 5;
template <class Slice>
class BillNumberWalk : public BillNumberWalkTsql {};
TYPED_TEST_SUITE(BillNumberWalk, testsupport::SliceTypes<kBillWalkSlices>);
TYPED_TEST(BillNumberWalk, ADeletedNumberLeavesNothingForTheNextBill) {
    this->WalkSlice(TypeParam::value, kBillWalkSlices);
}

// Every write route of the route table has a body of the walk or its reason in kRoutesLeft: a
// body dropped from the walk fails here with its route, where before only the probe's printed
// counts changed.
TEST(NamedWalkBodies, EveryWriteRouteHasABodyOrAStatedReason) {
    std::set<std::string> bodied;
    for (const RouteBody& r : RouteBodies())
        bodied.insert(r.route);
    int routes = 0, left = 0;
    for (const auto& [path, handler] : testsupport::AllPostRoutes()) {
        if (!testsupport::IsDoubleSendVerb(path) && !IsBillNumberWrite(path)) continue;
        ++routes;
        if (bodied.contains(path)) continue;
        ++left;
        EXPECT_TRUE(kRoutesLeft.contains(path))
            << path << ": a write route with no body of the walk and no reason";
    }
    std::cout << "walk bodies: " << RouteBodies().size() << " bodies of " << routes << " write routes, "
              << left << " routes left with a reason\n";
}

// The cases of a number given out again, each as the record of the code made, named, deleted and
// its code taken again: what the next record of the code finds is nothing of the old one, or the
// delete is refused while the row naming it stands. Printed as the lines of the case table.
TEST_F(NamedRaceTsql, TheNextRecordOfADeletedCodeInheritsNothing) {
    UseWalkData();
    Db().Exec("insert into Company(Company_ID,Company_Na) values('CO1',N'总公司')");
    const auto option = [](const std::string& id, const std::string& content) {
        Db().Exec("delete from " + App("option_setting") + " where id = ?", id);
        Db().Exec(
            "insert into " + App("option_setting") + " (id, title, sub_title, content) values (?, ?, '', ?)",
            id, id, content);
    };
    for (const char* kind : {"supplier", "customer"})
        option(std::string(kind) + "_auto_create_code", "1");
    option("supplier_auto_create_code_prefix", "GY7");
    option("supplier_auto_create_code_snlen", "4");
    option("customer_auto_create_code_prefix", "KQ");
    option("customer_auto_create_code_snlen", "4");
    const auto id_of = [](const Answer& a) {
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : a.errmsg();
    };
    const auto cell = [](const std::string& sql, const std::string& code) {
        return Db().QueryScalar(sql, code).value_or("<null>");
    };
    const auto line = [](const std::string& what, const std::string& after) {
        std::cout << "number case: " << what << " | " << after << "\n";
    };

    // A supplier that only goods name, and a user's right to it.
    const std::string supplier = id_of(Call("/supplier.add", R"({"fields":[],"data":{"name":"甲厂"}})"));
    EXPECT_EQ(supplier, "GY70001");
    ASSERT_EQ(Call("/goods.add", R"({"fields":[],"data":{"code":"GS1","name":"款","size_group_id":"C3",)"
                                 R"("colors":[{"id":"RED"}],"suppliers":[{"id":"GY70001"}]}})")
                  .errcode(),
              0);
    const Answer named_del = Call("/supplier.del", R"({"id":"GY70001"})");
    EXPECT_EQ(named_del.errmsg(), "供应商已经被使用，不能被删除");
    line("supplier.del GY70001 named only by goods GS1", named_del.errmsg());
    const std::string free = id_of(Call("/supplier.add", R"({"fields":[],"data":{"name":"乙厂"}})"));
    Db().Exec("insert into RightSupply(UserNo,Supply_No) values('U2',?)", free);
    EXPECT_EQ(Call("/supplier.del", R"({"id":")" + free + R"("})").errcode(), 0);
    const std::string again = id_of(Call("/supplier.add", R"({"fields":[],"data":{"name":"丙厂"}})"));
    EXPECT_EQ(again, free);
    EXPECT_EQ(cell("select count(*) from RightSupply where Supply_No = ?", again), "0");
    line("RightSupply of deleted " + free + ", next supplier.add " + again,
         "RightSupply rows naming " + again + ": " +
             cell("select count(*) from RightSupply where Supply_No = ?", again));

    // A customer with an address, a user's default and a user's right.
    const std::string customer = id_of(Call("/customer.add", R"({"fields":[],"data":{"name":"甲客"}})"));
    EXPECT_EQ(customer, "KQ0001");
    EXPECT_EQ(
        Call("/customer_address.add",
             R"({"fields":[],"data":{"customer_id":"KQ0001","address_id":"1","address":"旧客户的地址"}})")
            .errcode(),
        0);
    EXPECT_EQ(
        Call("/user.add", R"({"fields":[],"data":{"code":"U7","name":"七","default_customer_id":"KQ0001",)"
                          R"("default_warehouse_id":"W1","default_supplier_id":")" +
                              again + R"("}})")
            .errcode(),
        0);
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U2','KQ0001')");
    EXPECT_EQ(Call("/customer.del", R"({"id":"KQ0001"})").errcode(), 0);
    EXPECT_EQ(id_of(Call("/customer.add", R"({"fields":[],"data":{"name":"乙客"}})")), "KQ0001");
    const std::string addresses =
        cell("select count(*) from CustomerAddress where customer_id = ?", "KQ0001");
    const std::string user_default =
        cell("select isnull(default_customer_id,'<null>') from " + App("ztuser") + " where id = ?", "U7");
    EXPECT_EQ(addresses, "0");
    EXPECT_EQ(user_default, "<null>");
    EXPECT_EQ(cell("select count(*) from RightCust where Customer_ID = ?", "KQ0001"), "0");
    line("customer.del KQ0001, next customer.add KQ0001",
         "addresses " + addresses + ", U7's default customer " + user_default + ", RightCust rows " +
             cell("select count(*) from RightCust where Customer_ID = ?", "KQ0001"));
    EXPECT_EQ(Call("/supplier.del", R"({"id":")" + again + R"("})").errcode(), 0);
    EXPECT_EQ(
        cell("select isnull(default_supplier_id,'<null>') from " + App("ztuser") + " where id = ?", "U7"),
        "<null>");

    // A customer renamed: its addresses, rights and the user default naming it move to the new
    // code, so the next customer given the old code starts without them.
    const std::string old_code = id_of(Call("/customer.add", R"({"fields":[],"data":{"name":"丙客"}})"));
    EXPECT_EQ(old_code, "KQ0002");
    EXPECT_EQ(Call("/customer_address.add", R"({"fields":[],"data":{"customer_id":")" + old_code +
                                                R"(","address_id":"1","address":"改名前的地址"}})")
                  .errcode(),
              0);
    EXPECT_EQ(
        Call("/user.set", R"({"id":"U7","fields":["default_customer_id"],"data":{"default_customer_id":")" +
                              old_code + R"("}})")
            .errcode(),
        0);
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U2',?)", old_code);
    const Answer renamed =
        Call("/customer.set", R"({"id":")" + old_code + R"(","fields":["code"],"data":{"code":"KR2"}})");
    ASSERT_EQ(renamed.errcode(), 0) << renamed.body;
    EXPECT_EQ(id_of(Call("/customer.add", R"({"fields":[],"data":{"name":"丁客"}})")), old_code);
    const auto naming = [&](const std::string& code) {
        return "addresses " + cell("select count(*) from CustomerAddress where customer_id = ?", code) +
               ", RightCust rows " + cell("select count(*) from RightCust where Customer_ID = ?", code) +
               ", users defaulting to it " +
               cell("select count(*) from " + App("ztuser") + " where default_customer_id = ?", code);
    };
    EXPECT_EQ(naming(old_code), "addresses 0, RightCust rows 0, users defaulting to it 0");
    EXPECT_EQ(naming("KR2"), "addresses 1, RightCust rows 1, users defaulting to it 1");
    line("customer.set " + old_code + " code KR2, next customer.add " + old_code,
         old_code + ": " + naming(old_code) + "; KR2: " + naming("KR2"));

    // A shop bill's salesman: one that is not there is refused, one named is stored as found, and
    // it stays, under its code, while the bill names it.
    const auto movein = [](const std::string& salesman) {
        return R"({"fields":[],"data":{"out_shop_id":"S1","in_shop_id":"S2","salesman_id":")" + salesman +
               R"(","bill_date":"2030-05-02",)" + LinesTemplate("A", "RED") + "}}";
    };
    const Answer missing = Call("/shop_movein.add", movein("E404"));
    EXPECT_EQ(missing.errmsg(), "导购[E404]不存在");
    line("shop_movein.add salesman_id E404 (no such salesman)", missing.errmsg());
    const Answer movein_named = Call("/shop_movein.add", movein("e1 "));
    ASSERT_EQ(movein_named.errcode(), 0) << movein_named.body;
    const std::string salesman =
        cell("select rtrim(BuisnessManID) from ShopTin where ShopTinID = ?", id_of(movein_named));
    EXPECT_EQ(salesman, "E1");
    const Answer salesman_del = Call("/salesman.del", R"({"id":"E1"})");
    EXPECT_EQ(salesman_del.errmsg(), "导购已经被使用，不能被删除");
    const Answer salesman_renamed =
        Call("/salesman.set", R"({"id":"E1","fields":["code"],"data":{"code":"E7"}})");
    EXPECT_EQ(salesman_renamed.errmsg(), "导购已经被使用，不能修改导购编号");
    line("shop_movein.add salesman_id \"e1 \", then salesman.del E1 and salesman.set E1 code E7",
         "ShopTin.BuisnessManID '" + salesman + "'; " + salesman_del.errmsg() + "; " +
             salesman_renamed.errmsg());

    // A goods with a picture and a barcode.
    const std::string goods =
        R"({"fields":[],"data":{"code":"A24012","name":"款","size_group_id":"C3","colors":[{"id":"RED"}]}})";
    ASSERT_EQ(Call("/goods.add", goods).errcode(), 0);
    Db().Exec("insert into GoodsPicture(Goods_No,ColorID,filepath) values('A24012','','goods/A24012.jpg')");
    Db().Exec("insert into Barcode(Barcode,Goods_No,ColorID,Size) values('6900001','A24012','RED','M1')");
    EXPECT_EQ(Call("/goods.del", R"({"id":"A24012"})").errcode(), 0);
    ASSERT_EQ(Call("/goods.add", goods).errcode(), 0);
    const std::string pictures = cell("select count(*) from GoodsPicture where Goods_No = ?", "A24012");
    const std::string barcodes = cell("select count(*) from Barcode where Goods_No = ?", "A24012");
    EXPECT_EQ(pictures, "0");
    EXPECT_EQ(barcodes, "0");
    line("goods.del A24012 with a picture and a barcode, next goods.add A24012",
         "pictures " + pictures + ", barcodes " + barcodes);

    // A receipt of a company sent as " co1".
    const Answer receipt = Call("/receipt.add", R"({"fields":[],"data":{"customer_id":"C1","amount":99,)"
                                                R"("bill_date":"2030-05-02","company_id":"co1 "}})");
    ASSERT_EQ(receipt.errcode(), 0) << receipt.body;
    const std::string stored = cell("select company_id from Payment where Payment_No = ?", id_of(receipt));
    EXPECT_EQ(stored, "CO1");
    const Answer company_del = Call("/company.del", R"({"id":"CO1"})");
    EXPECT_EQ(company_del.errmsg(), "公司已经被仓库使用，不能被删除");
    line("receipt.add company_id \"co1 \"",
         "Payment.company_id '" + stored + "', company.del CO1: " + company_del.errmsg());

    // A purchase return batch of goods whose supplier is stored as 's01 '.
    Db().Exec("insert into Supply(Supply_No,Supply_Na) values('S01',N'一厂')");
    Db().Exec("update Goods set Supply_No = 's01 ' where Goods_No = 'A'");
    const Answer batch = Call("/purchase_return_batch.add",
                              R"({"fields":[],"data":{"warehouse_id":"W1","bill_date":"2030-05-02",)" +
                                  LinesTemplate("A", "RED") + "}}");
    ASSERT_EQ(batch.errcode(), 0) << batch.body;
    const std::string returned =
        cell("select top 1 Supply_No from PuReturn where Supply_No = ? order by PuReturnID desc", "S01");
    EXPECT_EQ(returned, "S01");
    line("purchase_return_batch.add of goods A (Supply_No 's01 ')", "PuReturn.Supply_No '" + returned + "'");
}

// The user walk: every bill write of the bill families (AddBillRouteBodies) sent by a user of its
// own, raced against that user's delete and change of code. A bill names its user as its maker,
// changer or poster, and the bill writer holds the user as it holds every record the bill names:
// either the bill is written and the change is refused as in use, or the user goes first and the
// bill is refused. Afterwards no row names a user who is gone, and a user whose change was refused
// keeps every row of its own.
constexpr int kUserWalkSlices = 8;

const std::vector<RouteBody>& UserWalkBodies() {
    static const std::vector<RouteBody> bodies = [] {
        std::vector<RouteBody> out;
        AddBillRouteBodies(out);
        return out;
    }();
    return bodies;
}

// The rows a user of the walk has of its own (MakeRecord of {U}) beside its operator row: a
// delete takes them with it, a change of code moves them, a refused one leaves them all.
constexpr const char* kUserOwnRows[] = {"RightCust", "RightWare", "RightSupply", "ztuser"};

int64_t UserOwnRows(const char* table, const std::string& code) {
    const std::string_view t = table;
    return CountOf(t == "ztuser" ? "select count(*) from " + dbutil::FullTableName("ztuser") + " where id = ?"
                                 : "select count(*) from dbo." + std::string(t) + " where UserNo = ?",
                   code);
}

template <class SliceIndex>
class UserWalkTsql : public NamedRaceTsql {};
TYPED_TEST_SUITE(UserWalkTsql, testsupport::SliceTypes<kUserWalkSlices>);

// Each bill write of the slice is first sent once by a user of its own, to see what it does to the
// rows naming its user (the table of references' refusing columns of users): it writes some (an
// add), the user's draft it changes names the user already (a set, an audit, a delete that leaves
// other rows naming it), or it takes every one away (a delete of the user's draft). Then the user's
// delete and its change of code beside it, in both serial orders and at a barrier
// (NAMED_WALK_ROUNDS rounds, 4 unless set).
TYPED_TEST(UserWalkTsql, EveryChangeOfAUserBesideEachBillWriteOfThatUser) {
    using K = services::NamedKind;
    const int slice = TypeParam::value;
    const auto Db = []() -> common::dbutil::OdbcDb& { return NamedRaceTsql::Db(); };
    StartWalk(Db(), [](const std::string& path, const std::string& body) {
        const typename NamedRaceTsql::Answer a = NamedRaceTsql::Call(path, body);
        return std::pair<int64_t, std::string>(a.errcode(), a.body);
    });
    const std::string integrity = IntegrityCountsSql(Db());
    const Placeholder& user = PlaceholderOf("{U}");
    const auto total = [](const std::map<std::string, int64_t>& rows) {
        int64_t n = 0;
        for (const auto& [at, count] : rows)
            n += count;
        return n;
    };
    static std::map<std::string, std::string> sessions;  // the round's user → its session
    std::vector<NamedRow> rows;
    std::vector<std::string> unpaired;
    int n = 100 * slice, fills = 0, named_first = 0, removes = 0;
    const auto& bodies = UserWalkBodies();
    for (size_t i = static_cast<size_t>(slice); i < bodies.size(); i += kUserWalkSlices) {
        const RouteBody* route = &bodies[i];
        const std::string label = route->label.empty() ? route->route.substr(1) : route->label;
        const std::string probe = "UP" + std::to_string(++n);
        MakeRecord(Db(), user, probe, "");
        NamedRaceTsql::LogIn(probe);
        const std::string body = MakeRound(Db(), *route, probe, user.mark);
        const std::map<std::string, int64_t> before = RefusingRows(K::kUser, probe);
        const typename NamedRaceTsql::Answer a = NamedRaceTsql::Call(route->route, body);
        const std::map<std::string, int64_t> after = RefusingRows(K::kUser, probe);
        NamedRaceTsql::LogIn("U1");
        EXPECT_EQ(a.errcode(), 0) << label << ": " << a.body;
        // A delete of the user's draft that leaves something else naming the user is refused in
        // every order, as a route changing the user's draft is.
        const bool removing = total(before) > 0 && total(after) == 0;
        const bool first = !removing && total(before) > 0;
        if (!removing && !first && total(after) == 0) {
            unpaired.push_back(label + ": its rows name none of its user's columns");
            continue;
        }
        (removing ? removes : first ? named_first : fills) += 1;
        if (first && total(after) < total(before)) {
            std::string columns;
            for (const auto& [at, count] : after)
                columns += " " + at;
            std::cout << "user walk route leaving its user named: " << label << ":" << columns << "\n";
        }
        for (const bool del : {true, false}) {
            NamedRow row{
                .name = nullptr,
                .kind = K::kUser,
                .make = nullptr,
                .table = "[Right]",
                .column = "UserNo",
                .write = del ? "/user.del" : "/user.set",
                .write_refused = del ? "员工已经被使用，不能被删除" : "员工已经被使用，不能修改员工编号",
                .bill = route->route,
                .bill_body = [](const std::string& code) { return walk_bodies[code]; },
                .naming = NamingOf(K::kUser)};
            row.make = [route, &user](common::dbutil::Session& db, const std::string& code) {
                MakeRecord(db, user, code, "");
                const std::string session = NamedRaceTsql::LogIn(code);
                walk_bodies[code] = MakeRound(db, *route, code, user.mark);
                sessions[code] = session;
                NamedRaceTsql::LogIn("U1");
            };
            row.bill_session = [](const std::string& code) { return sessions.at(code); };
            row.after = [del](const std::string& code, const std::string& trace) {
                const bool there = CountOf("select count(*) from dbo.[Right] where UserNo = ?", code) > 0;
                for (const char* own : kUserOwnRows) {
                    EXPECT_EQ(UserOwnRows(own, code), there ? 1 : 0)
                        << trace << ": " << own << " of " << code << (there ? " lost" : " left behind");
                    if (!there && !del)
                        EXPECT_EQ(UserOwnRows(own, code + "A"), 1) << trace << ": " << own << " not moved";
                }
            };
            row.any_refusal = true;
            row.named_first = first;
            row.route_removes = removing;
            row.label = std::string(del ? "user delete" : "user code change") + " beside " + label;
            rows.push_back(std::move(row));
        }
    }
    std::map<std::string, int64_t> broken = IntegrityCounts(Db(), integrity);
    const char* rounds_env = std::getenv("NAMED_WALK_ROUNDS");
    const int barrier = rounds_env != nullptr ? std::max(1, std::atoi(rounds_env)) : 4;
    int failing = 0, rounds = 0;
    for (const NamedRow& row : rows) {
        const auto parts = [] {
            return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        };
        const int was = parts();
        std::vector<int> orders{0, 1};
        for (int r = 0; r < barrier; ++r)
            orders.push_back(2);
        for (int order : orders)
            NamedRaceTsql::Round(row, "UW" + std::to_string(++n), order);
        rounds += static_cast<int>(orders.size());
        std::map<std::string, int64_t> now = IntegrityCounts(Db(), integrity);
        for (const auto& [what, count] : now)
            if (count > broken[what])
                ADD_FAILURE() << row.label << ": " << count - broken[what] << " more rows: " << what;
        broken = std::move(now);
        const bool failed = parts() > was;
        failing += failed ? 1 : 0;
        std::cout << "user walk pair: " << row.label << " (" << orders.size() << " rounds)"
                  << (row.named_first     ? " (named first)"
                      : row.route_removes ? " (removes)"
                                          : "")
                  << (failed ? " FAILED" : "") << "\n";
    }
    for (const std::string& u : unpaired)
        std::cout << "user walk route with no pair: " << u << "\n";
    std::cout << "user walk slice " << slice << ": " << rows.size() << " raced changes of " << rows.size() / 2
              << " bill writes (" << fills << " writing the user, " << named_first << " naming it first, "
              << removes << " removing it), " << rounds << " rounds, " << failing << " failing\n";
}

}  // namespace
}  // namespace httpsrv::vantoq::named_race
