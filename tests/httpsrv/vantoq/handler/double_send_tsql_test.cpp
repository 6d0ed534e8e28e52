// The double send over the route table on the T-SQL engine: every write route (.add .set .state
// .save .del) that neither the bill walk nor the master walk sends (double_send_walks.h) is sent
// twice with one body, first one after the other and then twice at once, each round on a key of
// its own. What the two at once leave in the tables (the rows they add and remove, the key and
// the record's id written as K and ID, times and generated ids left out) and what they answer
// must be what the two in a row leave and answer: one write, and the loser's reply the serial
// second's to the letter. The route table is walked in slices, each a suite of its own, so that
// the slices run side by side. A route the walk has no body for, or whose first request is
// refused, is printed with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/dbutil/background.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "httpsrv/vantoq/handler/double_send_walks.h"
#include "support/race_harness.h"
#include "support/scale_data_fixture.h"
#include "support/slice_types.h"
#include "zucommon/util/cast.h"

namespace httpsrv::vantoq {
namespace {

constexpr size_t kSlices = 4;
constexpr int kRacedRounds = 2;

// What a round knows when it writes a body: its key and the id of the record it made first.
struct RoundKeys {
    std::string key;                // "Q101": a code, or a name where the record is keyed by its name
    std::string id;                 // the id its add answered (the key where the add answers none)
    std::vector<std::string> made;  // the ids the two requests answered (two adds: two bills)
};

using BodyOf = std::function<std::string(const RoundKeys&)>;

// How the walk sends one family's writes: the default bodies, with more data in an add, or a body
// of its own by verb (an empty function: the walk has none for that verb). The other verbs than
// add and save first make the round's record through the family's add, or the requests that
// `made_by` names.
struct FamilyShape {
    std::string add_data;  // the data of an add beside the key's code and name: R"(,"x":1)"
    std::map<std::string, BodyOf, std::less<>> bodies;
    // Puts back what a round of a kept record (a setting, a stock) changed.
    std::function<void(common::dbutil::Session&)> before = {};
    // The requests that make the round's record, each answer's id the next one's (empty: the
    // family's add, for the verbs other than add and save).
    std::map<std::string, std::vector<std::pair<std::string, BodyOf>>, std::less<>> made_by = {};  // by verb
    std::string left = {};  // why the walk sends none of the family's writes
};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The defaults: an add of a code and a name, a rename of the name, a delete and a disabling by id.
std::string DefaultBody(std::string_view verb, const FamilyShape& shape, const RoundKeys& k) {
    return testsupport::DefaultWriteBody(verb, k.key, k.id, shape.add_data);
}

// A bill of the data set's goods in two pieces, with `head` (the parties) and `more` (pay lines or
// the like), dated in an open period.
BodyOf BillAdd(std::string head) {
    return [head](const RoundKeys& k) {
        return R"({"fields":[],"data":{)" + head + R"(,"bill_date":"2030-05-02","remark":)" + Quoted(k.key) +
               R"(,"detail":[{"goods_id":"ZG0000001","price":50,"unit_price":50,"detail":[{"color_id":)"
               R"("ZC0000001","size_id":"Z1","quantity":2}]}]}})";
    };
}
BodyOf BillSet(std::string head) {
    return [head](const RoundKeys& k) {
        return R"({"id":)" + Quoted(k.id) + R"(,"fields":[],"data":{)" + head +
               R"(,"bill_date":"2030-05-02","remark":)" + Quoted(k.key + "A") +
               R"(,"detail":[{"goods_id":"ZG0000001","price":50,"unit_price":50,"detail":[{"color_id":)"
               R"("ZC0000001","size_id":"Z1","quantity":3}]}]}})";
    };
}
// A money bill of 100 with `head`; audited by its set with "state":1 where `audit`.
BodyOf MoneyBill(std::string head, bool set, bool audit) {
    return [=](const RoundKeys& k) {
        return std::string("{") + (set ? R"("id":)" + Quoted(k.id) + "," : "") + R"("fields":[],"data":{)" +
               head + R"(,"bill_date":"2030-05-02","amount":100,"remark":)" + Quoted(k.key) +
               (audit ? R"(,"state":1)" : "") + "}}";
    };
}
BodyOf Audit() {
    return [](const RoundKeys& k) { return R"({"id":)" + Quoted(k.id) + R"(,"state":1})"; };
}
FamilyShape LinesBill(const std::string& head) {
    return {"", {{"add", BillAdd(head)}, {"set", BillSet(head)}, {"state", Audit()}}};
}
FamilyShape MoneyShape(const std::string& head) {
    return {"", {{"add", MoneyBill(head, false, false)}, {"set", MoneyBill(head, true, true)}}};
}
// A money bill of several pay lines with `party`.
FamilyShape MultiPay(std::string party) {
    return {"", {{"add", [party](const RoundKeys& k) {
                      return R"({"fields":[],"data":{)" + party + R"(,"bill_date":"2030-05-02","remark":)" +
                             Quoted(k.key) + R"(,"pay_datas":[{"id":"现金","amount":10}]}})";
                  }}}};
}

// The user's home apps of one sub-type set to two apps made for the walk, from none.
FamilyShape HomeApps(std::string first, std::string second, int sub_type) {
    FamilyShape shape;
    shape.bodies["set"] = [=](const RoundKeys&) { return "[" + Quoted(first) + "," + Quoted(second) + "]"; };
    shape.before = [=](common::dbutil::Session& db) {
        for (const std::string& id : {first, second})
            db.Exec(
                "if not exists (select 1 from " + common::dbutil::FullTableName("app_tree") +
                    " where id = ?) insert into " + common::dbutil::FullTableName("app_tree") +
                    " (id, name, app_type, app_sub_type, node_type, parent_path) values (?, ?, 1, ?, 0, '')",
                id, id, id, static_cast<int64_t>(sub_type));
        db.Exec("delete from " + common::dbutil::FullTableName("home_app") + " where user_id = ?",
                std::string(erpscale::kScaleUser));
    };
    return shape;
}

const std::map<std::string, FamilyShape, std::less<>>& Shapes() {
    const std::string wholesale = R"("warehouse_id":"ZW0000001","customer_id":"ZT0000004")";
    static const std::map<std::string, FamilyShape, std::less<>> shapes = {
        {"company_sale_outbound", LinesBill(wholesale)},
        {"company_sale_distribute", LinesBill(wholesale)},
        {"company_sale_inbound_return", LinesBill(wholesale)},
        {"saleorder", LinesBill(R"("customer_id":"ZT0000004")")},
        {"companyreceipt", MoneyShape(R"("customer_id":"ZT0000004")")},
        {"companyreceivable_fee", MoneyShape(R"("customer_id":"ZT0000004")")},
        // A delivery made from an audited sale order, of one piece of its goods.
        {"saleorder.op",
         {"",
          {{"add",
            [](const RoundKeys& k) {
                return R"({"order_id":)" + Quoted(k.id) +
                       R"(,"opmode":"fromWare","io_item_id":"ZW0000001","detail":[{"goods_id":"ZG0000001",)"
                       R"("color_id":"ZC0000001","size_id":"Z1","qty":1,"price":50}]})";
            }}},
          {},
          {{"add",
            {{"/saleorder.add", BillAdd(R"("customer_id":"ZT0000004")")}, {"/saleorder.state", Audit()}}}}}},
        {"customer_address",
         {"",
          {{"add",
            [](const RoundKeys& k) {
                return R"({"fields":[],"data":{"customer_id":"ZT0000004","address_id":)" + Quoted(k.key) +
                       R"(,"address":)" + Quoted("路" + k.key) + "}}";
            }},
           {"set",
            [](const RoundKeys& k) {
                return R"({"id":)" + Quoted(k.id) + R"(,"fields":["address"],"data":{"address":)" +
                       Quoted("新" + k.key) + "}}";
            }},
           {"del",
            [](const RoundKeys& k) {
                return R"({"customer_id":"ZT0000004","address_id":)" + Quoted(k.key) + "}";
            }}}}},
        {"goods_base_size_group",
         {"",
          {{"add",
            [](const RoundKeys& k) {
                return R"({"fields":[],"data":{"name":)" + Quoted(k.key) + R"(,"sizes":["S","M","L"]}})";
            }},
           {"set",
            [](const RoundKeys& k) {
                return R"({"id":)" + Quoted(k.id) + R"(,"fields":[],"data":{"name":)" + Quoted(k.key + "A") +
                       R"(,"sizes":["S","M"]}})";
            }}}}},
        {"unaudit_apply",
         {"",
          {{"add",
            [](const RoundKeys& k) {
                return R"({"fields":[],"data":{"bill_type_id":"sale_outbound","bill_code":)" + Quoted(k.key) +
                       R"(,"remark":)" + Quoted(k.key) + "}}";
            }},
           {"set",
            [](const RoundKeys& k) {
                return R"({"id":)" + Quoted(k.id) +
                       R"(,"fields":[],"data":{"bill_type_id":"sale_outbound",)"
                       R"("bill_code":)" +
                       Quoted(k.key) + R"(,"remark":)" + Quoted(k.key + "A") + "}}";
            }},
           {"state", Audit()}},
          {},
          // The un-audit of an audited outbound bill that an application names.
          {{"state",
            {{"/sale_outbound.add", BillAdd(R"("warehouse_id":"ZW0000001","customer_id":"ZT0000004")")},
             {"/sale_outbound.state", Audit()},
             {"/unaudit_apply.add",
              [](const RoundKeys& k) {
                  return R"({"fields":[],"data":{"bill_type_id":"sale_outbound","bill_code":)" +
                         Quoted(k.id) + R"(,"remark":)" + Quoted(k.key) + "}}";
              }}}}}}},
        {"goods_picture",
         {"",
          {},
          {},
          {},
          "it copies a picture file or fetches a URL into the picture folder, which the walk has none of"}},
        {"option_setting",
         {"",
          {{"set",
            [](const RoundKeys& k) {
                return R"({"id":"warehouse_moveout_auto_movein","fields":["content"],"data":{"content":)" +
                       Quoted(k.key) + "}}";
            }}},
          [](common::dbutil::Session& db) {
              db.Exec("update " + common::dbutil::FullTableName("option_setting") +
                      " set content = '0' where id = 'warehouse_moveout_auto_movein'");
          }}},
        // A count of three pieces of one goods in one shop, on a stock put back to none.
        {"stock_adjust_goods",
         {"",
          {{"save",
            [](const RoundKeys&) {
                return std::string(R"({"unit_type":"shop","unit_id":"ZT0000001","goods_id":"ZG0000001",)"
                                   R"("stocks":[{"color_id":"ZC0000001","size":"Z1","qty":3}]})");
            }}},
          [](common::dbutil::Session& db) {
              db.Exec(
                  "delete d from dbo.CStockDetail d join dbo.CStock s on s.StockCode = d.StockCode "
                  "where s.Customer_ID = 'ZT0000001' and s.Goods_No = 'ZG0000001'");
              db.Exec("delete from dbo.CStock where Customer_ID = 'ZT0000001' and Goods_No = 'ZG0000001'");
          }}},
        {"print_setting",
         {"",
          {{"set",
            [](const RoundKeys& k) {
                return R"({"id":"sale_outbound","fields":["title"],"data":{"title":)" + Quoted(k.key) + "}}";
            }}},
          [](common::dbutil::Session& db) {
              db.Exec("update " + common::dbutil::FullTableName("print_setting") +
                      " set title = '' where id = 'sale_outbound'");
          }}},
        {"receipt_multipay", MultiPay(R"("customer_id":"ZT0000004")")},
        {"payment_multipay", MultiPay(R"("supplier_id":"ZV0000001")")},
        {"purchase_return_batch",
         {"",
          {{"add",
            [](const RoundKeys& k) {
                return R"({"fields":[],"data":{"warehouse_id":"ZW0000001","bill_date":"2030-05-02","remark":)" +
                       Quoted(k.key) +
                       R"(,"detail":[{"goods_id":"ZG0000001","supplier_id":"ZV0000001","price":50,"detail":[)"
                       R"({"color_id":"ZC0000001","size_id":"Z1","quantity":1}]}]}})";
            }}},
          // The batch splits its lines by the goods' supplier.
          [](common::dbutil::Session& db) {
              db.Exec("update dbo.Goods set Supply_No = 'ZV0000001' where Goods_No = 'ZG0000001'");
          }}},
        // A rule is keyed by what it applies to: the round's series.
        {"custom_dpprice_setting",
         {"",
          {{"add",
            [](const RoundKeys& k) {
                return R"({"fields":[],"data":{"dptype":"1","series":)" + Quoted(k.key) + R"(,"multi":2}})";
            }},
           {"set",
            [](const RoundKeys& k) {
                return R"({"id":)" + Quoted(k.id) + R"(,"fields":[],"data":{"dptype":"1","series":)" +
                       Quoted(k.key) + R"(,"multi":3}})";
            }}}}},
        {"goods_images",
         {"",
          {{"add",
            [](const RoundKeys& k) {
                return R"({"fields":["goods_id","title"],"data":{"goods_id":"ZG0000001","title":)" +
                       Quoted(k.key) + "}}";
            }},
           {"set",
            [](const RoundKeys& k) {
                return R"({"id":)" + Quoted(k.id) + R"(,"fields":["title"],"data":{"title":)" +
                       Quoted(k.key + "A") + "}}";
            }}}}},
        {"home_app", HomeApps("QAPP1", "QAPP2", 0)},
        {"home_app_card", HomeApps("QAPP3", "QAPP4", 1)},
        {"shop_daybalance",
         {"",
          {{"set",
            [](const RoundKeys& k) {
                return R"({"shop_id":)" + Quoted(k.key) + R"(,"balance_date":"2030-05-02"})";
            }}}}},
    };
    return shapes;
}

// The families whose writes need no record made first: they keep one (a setting) or make it.
bool MakesNoRecord(std::string_view family) {
    return family == "option_setting" || family == "shop_daybalance" || family == "print_setting" ||
           family == "stock_adjust_goods" || family == "home_app" || family == "home_app_card";
}

// One table's rows as texts, each cell as it reads back but for what differs from round to round:
// times, generated ids and identity numbers.
struct TableRows {
    std::string print;  // row count and checksum, to see whether the table changed
    std::multiset<std::string> rows;
};

class DoubleSendWalkTsql : public testsupport::ScaleDataTsqlTest {
protected:
    static void SetUpTestSuite() {
        ScaleDataTsqlTest::SetUpTestSuite();
        filled_ = false;
        cache_.clear();
    }

    void SetUp() override {
        ScaleDataTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // What a route leaves to the background is part of what it writes.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        if (!filled_) {
            filled_ = true;
            FillScaleData();
        }
        LogIn(erpscale::kScaleUser);
    }

    void TearDown() override {
        common::dbutil::SetDbBackgroundForTest({});
        ScaleDataTsqlTest::TearDown();
    }

    static Answer Call(const std::string& path, const std::string& body) {
        return PostRoute(testsupport::AllPostRoutes().at(path), body, "", "/vantoq" + path);
    }

    // Every table of dbo and of the application schema, with its identity columns.
    struct Tables {
        std::string fingerprint_sql;
        std::map<std::string, std::set<std::string>> identity;  // by table, lower-cased columns
    };
    static const Tables& AllTables() {
        static const Tables tables = [] {
            Tables t;
            const std::string app = Database().options().schema;
            for (const auto& row : Db().Query(
                     "select s.name sch, t.name tab from sys.tables t join sys.schemas s on s.schema_id = "
                     "t.schema_id where s.name in ('dbo', ?) order by s.name, t.name",
                     app)) {
                const std::string name = row.Text("sch") + "." + common::dbutil::QuoteIdent(row.Text("tab"));
                t.fingerprint_sql += std::string(t.fingerprint_sql.empty() ? "" : " union all ") +
                                     "select '" + name +
                                     "' as t, cast(count(*) as varchar(20)) + '/' + cast(isnull(sum(cast("
                                     "checksum(*) as bigint)), 0) as varchar(30)) as p from " +
                                     name;
            }
            for (const auto& row : Db().Query(
                     "select s.name sch, t.name tab, c.name col from sys.columns c join sys.tables t on "
                     "t.object_id = c.object_id join sys.schemas s on s.schema_id = t.schema_id where "
                     "c.is_identity = 1"))
                t.identity[row.Text("sch") + "." + common::dbutil::QuoteIdent(row.Text("tab"))].insert(
                    Lower(row.Text("col")));
            return t;
        }();
        return tables;
    }

    static std::string Lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    // A cell as the comparison sees it: times and generated ids as a mark.
    static std::string CellText(const common::dbutil::Column& column, bool identity,
                                const std::string& text) {
        static const std::regex uuid(
            "[0-9a-fA-F]{8}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{12}");
        static const std::regex time(R"(\d{4}-\d\d-\d\d[ T]\d\d:\d\d(:\d\d(\.\d+)?)?)");
        // Serials and numbers handed out in turn: a number alone of four digits or more, or a long
        // run of digits in a text (stock serials, bill numbers).
        static const std::regex number(R"(\d{4,})"), serial(R"(\d{9,})");
        const std::string type = Lower(column.type);
        if (identity || type.find("time") != std::string::npos || type == "uniqueidentifier" ||
            type == "timestamp" || type == "rowversion")
            return "<generated>";
        if (std::regex_match(text, number)) return "<number>";
        std::string out = std::regex_replace(text, uuid, "<uuid>");
        out = std::regex_replace(out, time, "<time>");
        return std::regex_replace(out, serial, "<serial>");
    }

    // The tables as they stand, each read again only when its print changed since the last look.
    static const std::map<std::string, TableRows>& Snapshot() {
        const Tables& tables = AllTables();
        for (const auto& row : Db().Query(tables.fingerprint_sql)) {
            const std::string table = row.Text("t"), print = row.Text("p");
            TableRows& cached = cache_[table];
            if (cached.print == print) continue;
            cached.print = print;
            cached.rows.clear();
            const auto it = tables.identity.find(table);
            const auto rows = Db().Query("select * from " + table);
            for (size_t r = 0; r < rows.size(); ++r) {
                std::string text;
                for (size_t c = 0; c < rows.columns().size(); ++c) {
                    const auto cell = rows[r][c];
                    const bool identity =
                        it != tables.identity.end() && it->second.contains(Lower(rows.columns()[c].name));
                    text +=
                        (c > 0 ? "|" : "") + (cell ? CellText(rows.columns()[c], identity, std::string(*cell))
                                                   : std::string("NULL"));
                }
                cached.rows.insert(std::move(text));
            }
        }
        return cache_;
    }

    // `text` with the round's key as K and its id as ID.
    static std::string Normal(std::string text, const RoundKeys& k) {
        const auto replace = [&](const std::string& from, const std::string& to) {
            if (from.size() < 3) return;
            for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
                text.replace(at, from.size(), to);
        };
        for (const std::string& id : k.made)
            if (id != k.key) replace(id, "ID");
        if (k.id != k.key) replace(k.id, "ID");
        replace(k.key, "K");
        return text;
    }

    // The rows the requests added ("+ table: row") and removed ("- table: row"), normalised.
    static std::multiset<std::string> Changes(const std::map<std::string, TableRows>& before,
                                              const std::map<std::string, TableRows>& after,
                                              const RoundKeys& k) {
        std::multiset<std::string> out;
        for (const auto& [table, now] : after) {
            const auto was = before.find(table);
            if (was != before.end() && was->second.print == now.print) continue;
            const std::multiset<std::string> empty;
            const auto& old_rows = was == before.end() ? empty : was->second.rows;
            std::vector<std::string> added, removed;
            std::set_difference(now.rows.begin(), now.rows.end(), old_rows.begin(), old_rows.end(),
                                std::back_inserter(added));
            std::set_difference(old_rows.begin(), old_rows.end(), now.rows.begin(), now.rows.end(),
                                std::back_inserter(removed));
            for (const std::string& row : added)
                out.insert("+ " + table + ": " + Normal(row, k));
            for (const std::string& row : removed)
                out.insert("- " + table + ": " + Normal(row, k));
        }
        return out;
    }

    // One answer as the comparison sees it.
    static std::string Seen(const Answer& a, const RoundKeys& k) {
        return Normal(std::to_string(a.errcode()) + " " + a.errmsg(), k);
    }

    struct Round {
        bool made = true;  // the record the body needs was made
        std::string why;   // why not
        std::multiset<std::string> answers;
        std::multiset<std::string> changes;
    };

    static std::string NextKey() { return "Q" + std::to_string(++key_); }

    // The body of `verb` of a family for the round, empty where the walk has none.
    static std::string BodyFor(std::string_view family, std::string_view verb, const RoundKeys& k) {
        static const FamilyShape plain;
        const auto it = Shapes().find(family);
        const FamilyShape& shape = it == Shapes().end() ? plain : it->second;
        if (const auto b = shape.bodies.find(verb); b != shape.bodies.end())
            return b->second ? b->second(k) : "";
        return DefaultBody(verb, shape, k);
    }

    // The two requests of `path` on a key of their own, together or one after the other.
    static Round Pair(const std::string& path, bool together) {
        const std::string family(testsupport::FamilyOf(path)), verb = path.substr(path.rfind('.') + 1);
        Round out;
        RoundKeys k{NextKey(), {}};
        k.id = k.key;
        // The record the body needs: the family's own add, or the requests its shape names.
        std::vector<std::pair<std::string, BodyOf>> making;
        const auto shape = Shapes().find(family);
        if (shape != Shapes().end() && shape->second.made_by.contains(verb))
            making = shape->second.made_by.at(verb);
        else if (verb != "add" && verb != "save" && !MakesNoRecord(family))
            making.emplace_back("/" + family + ".add",
                                [family](const RoundKeys& r) { return BodyFor(family, "add", r); });
        for (const auto& [made_path, made_body] : making) {
            if (!testsupport::AllPostRoutes().contains(made_path)) {
                out.made = false;
                out.why = "no " + made_path + " to make the record with";
                return out;
            }
            const Answer made = Call(made_path, made_body(k));
            if (made.errcode() != 0) {
                out.made = false;
                out.why = made_path + " answers " + made.body.substr(0, 160);
                return out;
            }
            if (const auto* data = made.envelope.if_contains("data"); data != nullptr && data->is_object())
                if (const auto* id = data->as_object().if_contains("id"); id != nullptr && !id->is_null())
                    k.id = zucommon::util::CastString(*id);
        }
        const std::string body = BodyFor(family, verb, k);
        if (const auto it = Shapes().find(family); it != Shapes().end() && it->second.before)
            it->second.before(Db());
        const auto before = Snapshot();
        std::pair<Answer, Answer> answers;
        if (together) {
            answers =
                testsupport::RunTogether([&] { return Call(path, body); }, [&] { return Call(path, body); });
        } else {
            answers.first = Call(path, body);
            answers.second = Call(path, body);
        }
        for (const Answer* a : {&answers.first, &answers.second})
            if (const auto* data = a->envelope.if_contains("data"); data != nullptr && data->is_object())
                if (const auto* id = data->as_object().if_contains("id"); id != nullptr && !id->is_null())
                    k.made.push_back(zucommon::util::CastString(*id));
        // The longer first, so that a number inside another is not cut.
        std::sort(k.made.begin(), k.made.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        out.answers = {Seen(answers.first, k), Seen(answers.second, k)};
        out.changes = Changes(before, Snapshot(), k);
        return out;
    }

    static std::string Joined(const std::multiset<std::string>& items) {
        std::string out;
        for (const std::string& item : items)
            out += "\n    " + item;
        return out;
    }

    // The walk of one slice: the route-table walk's routes at every kSlices-th place.
    static void WalkSlice(size_t slice) {
        std::vector<std::string> mine;
        for (const auto& [path, route] : testsupport::AllPostRoutes()) {
            (void)route;
            if (testsupport::IsDoubleSendVerb(path) &&
                testsupport::DoubleSendWalkOf(path) == "route-table walk")
                mine.push_back(path);
        }
        std::sort(mine.begin(), mine.end());
        std::vector<std::string> covered, left;
        for (size_t i = slice; i < mine.size(); i += kSlices) {
            const std::string& path = mine[i];
            if (const auto shape = Shapes().find(testsupport::FamilyOf(path));
                shape != Shapes().end() && !shape->second.left.empty()) {
                left.push_back(path + " (" + shape->second.left + ")");
                continue;
            }
            if (BodyFor(testsupport::FamilyOf(path), path.substr(path.rfind('.') + 1), {"Q0", "Q0"})
                    .empty()) {
                left.push_back(path + " (no body of the walk)");
                continue;
            }
            const Round serial = Pair(path, false);
            if (!serial.made) {
                left.push_back(path + " (" + serial.why + ")");
                continue;
            }
            if (serial.answers.count("0 ") == 0) {
                left.push_back(path + " (the first of two in a row is refused:" + Joined(serial.answers) +
                               ")");
                continue;
            }
            covered.push_back(path);
            for (int r = 0; r < kRacedRounds; ++r) {
                const Round raced = Pair(path, true);
                if (!raced.made) {
                    ADD_FAILURE() << path << ": " << raced.why;
                    continue;
                }
                EXPECT_EQ(raced.answers, serial.answers)
                    << path << " answers at once:" << Joined(raced.answers)
                    << "\n  in a row:" << Joined(serial.answers);
                EXPECT_EQ(raced.changes, serial.changes)
                    << path << " writes at once:" << Joined(raced.changes)
                    << "\n  in a row:" << Joined(serial.changes);
            }
        }
        std::string out = "route-table double send, slice " + std::to_string(slice + 1) + " of " +
                          std::to_string(kSlices) + ": covers " + std::to_string(covered.size()) + " of " +
                          std::to_string((mine.size() + kSlices - 1 - slice) / kSlices) + " write routes:";
        for (const std::string& path : covered)
            out += " " + path;
        out += "\n" + std::to_string(left.size()) + " left:";
        for (const std::string& path : left)
            out += "\n  " + path;
        std::printf("%s\n", out.c_str());
    }

    static inline bool filled_ = false;
    static inline int key_ = 100;
    static inline std::map<std::string, TableRows> cache_;
};

template <class SliceIndex>
class DoubleSendWalk : public DoubleSendWalkTsql {};
using AllSlices = testsupport::SliceTypes<kSlices>;
TYPED_TEST_SUITE(DoubleSendWalk, AllSlices);

TYPED_TEST(DoubleSendWalk, EveryWriteSentTwiceAtOnceLeavesWhatTwoInARowLeave) {
    this->WalkSlice(TypeParam::value);
}

// The write routes of the route table, by the walk that sends them twice at once.
TEST_F(DoubleSendWalkTsql, EveryWriteRouteHasItsWalk) {
    std::map<std::string, int> by_walk;
    for (const auto& [path, route] : testsupport::AllPostRoutes()) {
        (void)route;
        if (testsupport::IsDoubleSendVerb(path)) ++by_walk[std::string(testsupport::DoubleSendWalkOf(path))];
    }
    int all = 0;
    std::string out;
    for (const auto& [walk, n] : by_walk) {
        all += n;
        out += " " + walk + " " + std::to_string(n) + ";";
    }
    std::printf("double send: %d write routes of the route table:%s\n", all, out.c_str());
    EXPECT_GT(by_walk["bill walk"], 0);
    EXPECT_GT(by_walk["master walk"], 0);
}

}  // namespace
}  // namespace httpsrv::vantoq
