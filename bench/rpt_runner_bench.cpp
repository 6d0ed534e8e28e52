// The report runner's own cost for one list page: checking the tag, building the procedure call
// and its bound values, turning the page rows into the row set and writing the reply JSON. The
// database is a fake row source that answers at once with a prepared page of 20 rows x 12
// columns (texts, Chinese, decimals, integers, a date-time, a bit), so that only the runner's
// work is measured. BM_FurtherPage is a page of a running query (owner/count look-up, the
// procedure call); BM_NewQuery also registers the run and fills one id table of 50 ids.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/dialect.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/background.h"
#include "services/rpt_runner.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json_writer.h"

namespace {

using common::dbutil::Result;
using common::dbutil::Rows;
using common::dbutil::Statement;

// Fixed, so every iteration asks for the same run.
constexpr const char* kTag = "0123456789abcdef0123456789abcdef";

// Numbers the rows from 1, so row 1 has code D00A100001 and quantity 121. The values passed to Add
// must keep the order of the columns declared above them.
Rows MakePage(int n) {
    Rows rows({{"rptid", "int"},
               {"ordidx", "int"},
               {"id", "varchar"},
               {"code", "varchar"},
               {"customer_name", "nvarchar"},
               {"warehouse_name", "nvarchar"},
               {"bill_date", "varchar"},
               {"audit_time", "datetime"},
               {"quantity", "int"},
               {"amount", "decimal"},
               {"total_amount", "decimal"},
               {"state", "bit"}});
    for (int i = 1; i <= n; ++i) {
        const std::string code = "D00A" + std::to_string(100000 + i);
        rows.Add(i, i, code, code, "杭州西湖服饰有限公司", "总仓", "2024-05-20", "2024-05-20 14:07:09.123", 120 + i,
                 "12345.60", "12400.00", i % 2 == 0);
    }
    return rows;
}

// Answers every statement at once: the owner/count look-up, the page of the procedure, a count.
class RowSourceDb final : public common::dbutil::Db {
public:
    explicit RowSourceDb(Rows page) : page_(std::move(page)) {}

    // Picks the answer by how the SQL text starts, case included. A statement that matches no
    // prefix gets a result without any sets, so if the runner's wording changes, the look-up
    // silently comes back empty instead of failing.
    Result Run(const Statement& st) override {
        Result r;
        if (st.sql.starts_with("exec ")) {
            // Copied and not moved, because the same page answers every later call.
            r.sets.push_back(page_);
        } else if (st.sql.starts_with("select r.cuserid")) {
            // The owner is the user_id that Setup puts in the call, so the run belongs to the
            // caller, and the count lies well beyond the offset of 40 that BM_FurtherPage asks
            // for.
            r.sets.push_back(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add("U1", 100000));
        } else if (st.sql.starts_with("select count")) {
            r.sets.push_back(Rows({{"", "int"}}).Add(100000));
        }
        return r;
    }
    std::unique_ptr<common::dbutil::Tx> Begin() override { return std::make_unique<NoTx>(*this); }
    const common::dbutil::Dialect& dialect() const override { return common::dbutil::SqlServerDialect(); }

private:
    // A transaction in form only: statements go straight to the owning RowSourceDb, and commit and
    // rollback do nothing. It holds a reference, so the database must outlive it.
    class NoTx final : public common::dbutil::Tx {
    public:
        explicit NoTx(RowSourceDb& db) : db_(db) {}
        Result Run(const Statement& st) override { return db_.Run(st); }
        std::unique_ptr<common::dbutil::Tx> Begin() override { return std::make_unique<NoTx>(db_); }
        const common::dbutil::Dialect& dialect() const override { return db_.dialect(); }
        void Commit() override {}
        void Rollback() override {}

    private:
        RowSourceDb& db_;
    };
    Rows page_;
};

// Holds the process-wide overrides and the call description shared by both benchmarks. The call
// points into the columns member of the same object, so a copied or moved Setup would leave that
// pointer aimed at the old one.
struct Setup {
    Setup() {
        common::config::SetConfigForTest(common::config::Config{});
        common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        common::dbutil::SetAppSchemaForTest(std::string());
        // Background tasks run at once on the calling thread. Their cost therefore counts in the
        // iteration that started them, and none is left running afterwards.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        // Nine of the page's twelve columns get a definition; rptid, ordidx and id don't. Each is
        // shown by default and can be sorted by, with amount mapped to "a." plus its quoted name.
        for (const char* id : {"code", "customer_name", "warehouse_name", "bill_date", "audit_time", "quantity",
                               "amount", "total_amount", "state"}) {
            zucommon::util::JsonObject def;
            def["field"] = id;
            def["title"] = id;
            def["fixedWidth"] = 100;
            columns[id] = def;
            call.default_columns.push_back(def);
            call.orderby_columns[id] = std::string("a.") + common::dbutil::QuoteIdent(id);
        }
        call.user_id = "U1";
        call.api_name = "sale_outbound.list";
        call.procedure = "p_sale_outbound_list";
        call.columns = &columns;
        // Input fills only three of these seven text filters, so the runner also meets defined
        // filters that the request leaves out.
        for (const char* p : {"keywords", "code", "warehouse_id", "customer_id", "salesman_id", "bill_begin",
                              "bill_end"}) {
            zucommon::util::JsonObject def;
            def["param"] = p;
            def["param_type"] = "string";
            call.filter_defs.push_back(def);
        }
        zucommon::util::JsonObject ids;
        ids["param"] = "goods_ids";
        ids["param_type"] = "string_slice";
        call.filter_defs.push_back(ids);
    }
    services::RptFieldMap columns;
    services::RptQueryCall call;
};

// Built on the first call, which RunPages makes before its loop, and handed out by reference so
// that the pointer inside stays valid.
Setup& TheSetup() {
    static Setup s;
    return s;
}

// Builds the request as JSON and binds it as a request body would be. The offset is all that
// separates the two cases: 0 for a new query, 40 for the third page of 20 rows.
zucommon::model::RptQueryInput Input(bool reset) {
    std::string goods = "[";
    // The comma goes before every id but the first, giving ["G0","G1", up to "G49"], the 50 ids of
    // the id table.
    for (int i = 0; i < 50; ++i)
        goods += (i ? ",\"G" : "\"G") + std::to_string(i) + "\"";
    goods += "]";
    const std::string body = std::string(R"({"rpttag":")") + kTag + R"(","offset":)" + (reset ? "0" : "40") +
                             R"(,"limit":20,"filter":{"keywords":"衬衫","warehouse_id":"W01","bill_begin":"2024-05-01",)"
                             R"("goods_ids":)" + goods + R"(},"orderby":[{"field":"amount","order":-1}]})";
    zucommon::model::RptQueryInput in;
    zucommon::model::BindBody(body, in);
    return in;
}

// The database, its page and the bound request are made before the loop, so the timed part is the
// runner plus writing the rows and the extra fields as JSON. The request is const, so every
// iteration starts from the same input.
void RunPages(benchmark::State& state, bool reset) {
    Setup& s = TheSetup();
    RowSourceDb db(MakePage(20));
    const auto in = Input(reset);
    size_t bytes = 0;
    for (auto _ : state) {
        auto res = services::MssqlCommonRptQueryList(db, in, s.call);
        std::string out = zucommon::util::ToJson(res.rows);
        out += zucommon::util::ToJson(res.extra);
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    // One iteration is one page, so items per second reads as pages per second.
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_FurtherPage(benchmark::State& state) {
    RunPages(state, false);
}
void BM_NewQuery(benchmark::State& state) {
    RunPages(state, true);
}

BENCHMARK(BM_FurtherPage);
BENCHMARK(BM_NewQuery);

}  // namespace

BENCHMARK_MAIN();
