// The reply writer against Boost.JSON's own serializer on a list page of 10,000 rows
// of 20 mixed columns (texts with and without escapes, Chinese, integers, amounts,
// booleans, nulls), as a large report reply carries them.
#include <benchmark/benchmark.h>

#include <boost/json/serialize.hpp>
#include <string>

#include "zucommon/util/json_writer.h"

namespace {

using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Every value depends only on the row index, so each run, and both serializers, work on identical
// data. Row 0 gets BillID XS20240000 and the escaped remark is null, because 0 is a multiple of 5.
JsonArray MakeRows() {
    JsonArray rows;
    rows.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        JsonObject row;
        row.emplace("BillID", "XS" + std::to_string(20240000 + i));
        row.emplace("BillDate", "2024-03-15 10:22:33");
        row.emplace("CustomerID", "C" + std::to_string(i % 300));
        row.emplace("CustomerName", "杭州某某服饰有限公司");
        row.emplace("GoodsID", "G" + std::to_string(100000 + i));
        row.emplace("GoodsName", i % 7 == 0 ? "T恤 <特价> & 新款" : "女士羊毛大衣");
        row.emplace("ColorName", "藏青");
        row.emplace("SizeName", "XL");
        row.emplace("Quantity", static_cast<int64_t>(i % 50));
        row.emplace("Price", 199.5 + i % 13);
        row.emplace("Discount", 0.85);
        row.emplace("Amount", 12.34 * (i % 97) + 0.01);
        row.emplace("Cost", 88.0 + i);
        row.emplace("Posted", i % 2 == 0);
        // Both arms are wrapped in Json because the conditional operator needs one common type;
        // the text arm holds quotes and a line feed, which JSON must escape.
        row.emplace("Remark", i % 5 == 0 ? Json(nullptr) : Json("请于\"周五\"前发货\n谢谢"));
        row.emplace("WarehouseID", static_cast<int64_t>(1000 + i % 9));
        row.emplace("Rate", 1e-7 * i);
        // Row 0 holds 2^53 + 1, which a double can't represent, so the value has to stay a 64-bit
        // integer all the way to the output.
        row.emplace("Serial", static_cast<int64_t>(9007199254740993LL - i));
        row.emplace("Operator", "admin");
        row.emplace("Updated", nullptr);
        rows.emplace_back(std::move(row));
    }
    return rows;
}

const Json& Rows() {
    // Built once, on the first call. Both benchmarks call this before their loop, so building the
    // rows is never timed.
    static const Json rows = MakeRows();
    return rows;
}

void BM_ToJson(benchmark::State& state) {
    const Json& rows = Rows();
    size_t bytes = 0;
    // The size is summed over all iterations, as SetBytesProcessed expects the total and not the
    // size of one reply.
    for (auto _ : state) {
        std::string out = zucommon::util::ToJson(rows);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ToJson)->Unit(benchmark::kMillisecond);

void BM_BoostSerialize(benchmark::State& state) {
    const Json& rows = Rows();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = boost::json::serialize(rows);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_BoostSerialize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
