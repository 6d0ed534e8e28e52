// Rendering of a receipt-style print template: 200 template lines (a header of
// bill fields, a detail block per goods row using the padding and number
// functions, a footer) over a bill of 500 detail rows.

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "httpsrv/srvbase/template.h"
#include "httpsrv/srvbase/tpl_file.h"
#include "httpsrv/srvbase/tpl_funcs.h"

namespace {

using namespace httpsrv::srvbase;

// Joins texts (operator+ on a literal and a temporary trips a false warning of g++ 12).
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts)
        out += p;
    return out;
}

// Short name for the index-to-text step, so that the keys and values below can be put together
// inside Cat, which takes text views.
std::string Num(int i) {
    return std::to_string(i);
}

// Builds the template text in one string. The names it reads (h0 to h69, and s1 to s10 and x0 to
// x5 in a detail row) must match the keys BillData sets, or the benchmark would measure lookups
// that find nothing.
std::string PrintTemplate() {
    // The %q verb writes its own quotes around the title, so the template puts none there, unlike
    // the print_time line.
    std::string t = "{\n  \"title\": {{printf \"%q\" .__title}},\n  \"print_time\": \"{{.print_time}}\",\n";
    // Header: bill fields, some through functions (70 lines).
    for (int i = 0; i < 70; ++i) {
        const std::string k = Cat({"h", Num(i)});
        // i % 4 picks the form of the line while BillData picks the value's type by i % 3, so any
        // 12 keys in a row pair each form with each type. For i = 5 the line is "h5":
        // "{{gbkPadRight2 16 .h5}}" and the value is 6.25.
        switch (i % 4) {
            case 0:
                t += Cat({"  \"", k, "\": \"{{.", k, "}}\",\n"});
                break;
            case 1:
                t += Cat({"  \"", k, "\": \"{{gbkPadRight2 16 .", k, "}}\",\n"});
                break;
            case 2:
                t += Cat({"  \"", k, "\": \"{{emptyZero .", k, "}}\",\n"});
                break;
            default:
                t += Cat({"  \"", k, "\": {{if .", k, "}}\"{{.", k, "}}\"{{else}}\"\"{{end}},\n"});
                break;
        }
    }
    t += "  \"lines\": [\n";
    t += "  {{- range $i, $r := .detail}}\n";
    // The comma is written before a row, not after it: index 0 tests as false, so the first row
    // gets none and the array ends without a trailing comma.
    t += "    {{- if $i}},{{end}}\n";
    t += "    {\n";
    // Detail block: about 100 lines per row.
    t += "      \"no\": {{addInt $i 1}},\n";
    t += "      \"code\": \"{{gbkPadRight2 12 $r.code}}\",\n";
    t += "      \"name\": \"{{left $r.name 8}}\",\n";
    t += "      \"name_pad\": \"{{gbkPadCenter2 20 $r.name}}\",\n";
    t += "      \"color\": \"{{$r.color_name}}\",\n";
    t += "      \"price\": \"{{fixed2 $r.price}}\",\n";
    t += "      \"amount\": \"{{fixed2 $r.amount}}\",\n";
    t += "      \"quantity\": {{$r.quantity}},\n";
    t += "      \"remark\": \"{{trim $r.remark}}\",\n";
    for (int s = 1; s <= 10; ++s) {
        const std::string f = Cat({"s", Num(s)});
        t += Cat({"      \"", f, "\": \"{{emptyZero $r.", f, "}}\",\n"});
        t += Cat({"      \"", f, "_pad\": \"{{padLeft $r.", f, " 4}}\",\n"});
    }
    // Sixty lines share six fields, so c7 reads x1 and c59 reads x5. This adds lookups per row
    // without making the rows of the bill larger.
    for (int k = 0; k < 60; ++k) {
        t += Cat({"      \"c", Num(k), "\": \"{{$r.x", Num(k % 6), "}}\",\n"});
    }
    // The verbs need values of fitting types: BillData gives price as a double for %6.2f and
    // quantity as an integer for %5d.
    t += "      \"line\": \"{{printf \"%-10s%6.2f%5d\" $r.code $r.price $r.quantity}}\",\n";
    t += "      \"last\": {{if $r._islast}}true{{else}}false{{end}}\n";
    t += "    }\n";
    t += "  {{- end}}\n";
    t += "  ],\n";
    // Footer (about 20 lines).
    t += "  \"total\": \"{{fixed2 .total}}\",\n";
    t += "  \"total_cny\": \"{{num2Cny .total}}\",\n";
    t += "  \"tails\": [{{range $i, $t := .__tails}}{{if $i}},{{end}}{{printf \"%q\" $t}}{{end}}],\n";
    for (int i = 0; i < 16; ++i)
        t += Cat({"  \"f", Num(i), "\": \"{{.h", Num(i), "}}\",\n"});
    t += "  \"count\": {{len .detail}}\n}\n";
    return t;
}

// Values depend on the indexes alone, so runs with the same row count render the same bill.
Json BillData(int rows) {
    JsonObject bill;
    bill["__title"] = "销售出库单";
    bill["print_time"] = "2024-03-05 14:07:09";
    for (int i = 0; i < 70; ++i) {
        const std::string k = Cat({"h", Num(i)});
        // Text, integer and fraction take turns: h3 is a text, h4 is 40 and h5 is 6.25.
        if (i % 3 == 0) {
            bill[k] = Cat({"客户名称", Num(i)});
        } else if (i % 3 == 1) {
            bill[k] = i * 10;
        } else {
            bill[k] = i * 1.25;
        }
    }
    JsonArray detail;
    double total = 0;
    for (int r = 0; r < rows; ++r) {
        JsonObject row;
        row["code"] = Cat({"GD", Num(100000 + r)});
        row["name"] = Cat({"女士羊毛针织开衫", Num(r % 7)});
        row["color_name"] = "藏青";
        row["price"] = 199.5 + r % 10;
        row["quantity"] = r % 12 + 1;
        // Must repeat the price and quantity formulas above, as the total does below. Row 13 has
        // price 202.5 and quantity 2, hence amount 405.
        row["amount"] = (199.5 + r % 10) * (r % 12 + 1);
        row["remark"] = "  ";
        // True on rows 4, 9, 14 and so on, not just on the final one, so both branches of the
        // template's test are rendered.
        row["_islast"] = r % 5 == 4;
        for (int s = 1; s <= 10; ++s)
            row[Cat({"s", Num(s)})] = (r + s) % 3;
        for (int k = 0; k < 6; ++k)
            row[Cat({"x", Num(k)})] = Cat({"值", Num(k)});
        total += (199.5 + r % 10) * (r % 12 + 1);
        detail.push_back(std::move(row));
    }
    bill["detail"] = std::move(detail);
    bill["total"] = total;
    bill["__tails"] = JsonArray{"谢谢惠顾", "地址：某某路1号"};
    return bill;
}

void BM_ParsePrintTemplate(benchmark::State& state) {
    // The text is built once outside the loop, which leaves parsing as the timed work.
    const std::string text = PrintTemplate();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Template::Parse("sale_outbound.print_data.json", text, &DefaultTplFuncMap(), MissingKey::kZero));
    }
}
BENCHMARK(BM_ParsePrintTemplate)->Unit(benchmark::kMicrosecond);

void BM_RenderPrintTemplate(benchmark::State& state) {
    const auto tpl = Template::Parse("sale_outbound.print_data.json", PrintTemplate(), &DefaultTplFuncMap(),
                                     MissingKey::kZero);
    const Json data = BillData(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Parsing and building the bill are done before the loop, so an iteration times one
        // Execute call and the handling of its output string.
        std::string out = tpl->Execute(data);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderPrintTemplate)->Arg(500)->Unit(benchmark::kMillisecond);

// What the print endpoint does per request: render, then decode the JSON output.
void BM_RenderAndDecodePrintTemplate(benchmark::State& state) {
    // Same template and row count as BM_RenderPrintTemplate, so the difference between the two
    // results is about the cost of decoding.
    const auto tpl = Template::Parse("sale_outbound.print_data.json", PrintTemplate(), &DefaultTplFuncMap(),
                                     MissingKey::kZero);
    const Json data = BillData(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeTemplateJson(tpl->Execute(data), "bench"));
}
BENCHMARK(BM_RenderAndDecodePrintTemplate)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
