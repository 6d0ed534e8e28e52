// Print data of a 500-line bill: the size-group layout over the database's answers (FakeDb, so
// the figure is the server's own work) and the rendering of a JSON print template that walks every
// group, size and line. And a 50-page statement PDF written with the Chinese font.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/dbutil/names.h"
#include "services/pdf_table.h"
#include "services/print_data.h"
#include "support/fake_db.h"
#include "support/temp_folder.h"
#include "zucommon/model/request.h"

namespace {

using common::dbutil::Rows;
using zucommon::util::JsonObject;

constexpr int kLines = 500;
// Must agree with the columns s1 to s6 in DetailRows; Declare also returns it as the largest size
// count.
constexpr int kSizes = 6;

Rows DetailRows() {
    Rows rows({{"sizegroup", "varchar"}, {"code", "varchar"}, {"name", "varchar"}, {"price", "decimal"},
               {"unit_price", "decimal"}, {"color_id", "varchar"}, {"color_name", "varchar"}, {"s1", "int"},
               {"s2", "int"}, {"s3", "int"}, {"s4", "int"}, {"s5", "int"}, {"s6", "int"}, {"quantity", "int"},
               {"amount", "decimal"}, {"unit_amount", "decimal"}, {"remark", "varchar"},
               {"helpremember", "varchar"}});
    for (int i = 0; i < kLines; ++i) {
        const std::string code = "G" + std::to_string(10000 + i / 3);
        // Every fourth line is KIDS, so the 500 lines split into 125 KIDS and 375 ADULT,
        // interleaved and not sorted by group.
        rows.Add(i % 4 == 0 ? "KIDS" : "ADULT", code, "女式羊毛大衣" + std::to_string(i), "199.00", "299.00",
                 "0" + std::to_string(i % 3), "颜色" + std::to_string(i % 3), 1, 2, 0, 3, 1, 0, 7, "1393.00",
                 "2093.00", i % 10 == 0 ? "加急" : "", "NYDY");
    }
    return rows;
}

// Prepares one answer for each statement the layout is expected to send, picked by a regular
// expression on its text. If the SQL in the services changes its opening words, the pattern here
// has to change too.
void Declare(testsupport::FakeDb& db) {
    db.On(R"(^select max\(SizeCount\))").Return(Rows({{"count", "int"}}).Add(kSizes));
    db.On(R"(^select upper\(rtrim)").Affected(kLines);
    db.On(R"(^select \(select count\(distinct code\))").Return(Rows({{"text1", "int"}, {"text2", "int"}}).Add(167, 17));
    db.On(R"(^select distinct sizegroup)").Return(Rows({{"text1", "varchar"}}).Add("ADULT").Add("KIDS"));
    Rows used({{"sizegroup", "varchar"}, {"idx", "int"}, {"size", "varchar"}});
    for (int d = 1; d <= kSizes; ++d) {
        // Sizes 3 and 6 are left out, matching s3 and s6, which are zero in every line. ADULT gets
        // A1, A2, A4 and A5; KIDS gets K1, K2 and K4.
        if (d == 3 || d == 6) continue;
        used.Add("ADULT", d, "A" + std::to_string(d));
        if (d < 5) used.Add("KIDS", d, "K" + std::to_string(d));
    }
    db.On(R"(^select x\.sizegroup)").Return(std::move(used));
    db.On(R"(^select \* from ##)").Return(DetailRows());
    db.On(R"(^drop table ##)");
    db.On(R"("print_setting")")
        .Return(Rows({{"id", "varchar"}, {"title", "varchar"}, {"tail", "varchar"}, {"printer_cmd", "varchar"}})
                    .Add("sale_outbound", "销售发货单", "谢谢惠顾\n欢迎再来", "esc"));
}

// The output must be valid JSON, as the benchmark reads it back as an object. The test on the
// index puts a comma before every element but the first, since index 0 counts as false. Titles and
// goods names are quoted by %q; the other texts stand in plain quotes and so must need no
// escaping. The innermost range looks up each size's quantity by the column name in its field.
constexpr const char* kTemplate =
    R"({"title":{{printf "%q" .__title}},"time":"{{.print_time}}","groups":[{{range $gi, $g := .detail}})"
    R"({{if $gi}},{{end}}{"group":"{{$g.sizegroup}}","at":{{$g._prnRowIndex}},"sizes":[{{range $i, $s := $g.sizes}})"
    R"({{if $i}},{{end}}"{{$s.size}}"{{end}}],"lines":[{{range $j, $r := $g.detail}}{{if $j}},{{end}})"
    R"({"code":"{{$r.code}}","name":{{printf "%q" $r.name}},"color":"{{$r.color_name}}","q":{{$r.quantity}},)"
    R"("amount":{{$r.amount}},"last":{{if $r._islast}}true{{else}}false{{end}})"
    R"({{range $g.sizes}},"{{.field}}":{{index $r .field}}{{end}}}{{end}}]}{{end}}],)"
    R"("count":{{.detail_count}},"tails":[{{range $i, $t := .__tails}}{{if $i}},{{end}}"{{$t}}"{{end}}]})";

void BM_PrintData500Lines(benchmark::State& state) {
    testsupport::TempFolder dir;
    // The file name carries the template name passed below, the printer command "esc" from the
    // print_setting answer and the page size 80, so these have to change together.
    dir.Write("templates/vantoq/sale_outbound.print_data-esc-80.json", kTemplate);
    // Declared after dir and therefore destroyed first: the process leaves the temporary folder
    // before that is removed.
    testsupport::ScopedWorkingFolder cwd(dir.path());
    common::dbutil::SetAppSchemaForTest("dbo");
    testsupport::FakeDb db;
    Declare(db);
    zucommon::model::PrintData req;
    req.Mode = 1;
    req.PageSize = 80;
    size_t lines = 0;
    for (auto _ : state) {
        // Starts afresh in each iteration, because FillPrintData4 adds to it and a second pass
        // must not find the first one's entries.
        JsonObject data;
        data["bill_no"] = "D0001";
        services::FillPrintData4(db, "D0001", data, "UnitPrice", "", "DeliveryGoods", "DeliveryDetail",
                                 "DeliveryID", "DeliveryGoodsID");
        const auto out = services::CommonPrintData(db, "sale_outbound", data, req);
        // Counts the lines of the first group as a check on the layout; DetailRows holds 375 ADULT
        // lines. A result of another shape throws here.
        lines = out.at("groups").as_array()[0].at("lines").as_array().size();
        benchmark::DoNotOptimize(out);
        db.ClearRecords();
    }
    state.counters["adult_lines"] = static_cast<double>(lines);
    // The schema name is process-wide, so the override is taken back before another benchmark
    // runs.
    common::dbutil::SetAppSchemaForTest(std::nullopt);
}
BENCHMARK(BM_PrintData500Lines)->Unit(benchmark::kMillisecond);

void BM_StatementPdf50Pages(benchmark::State& state) {
    constexpr const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    if (!std::filesystem::exists(kFont)) {
        state.SkipWithError("fonts-wqy-microhei is not installed");
        return;
    }
    testsupport::TempFolder dir;
    const std::filesystem::path fonts = std::filesystem::path(dir.path()) / "fonts";
    std::filesystem::create_directories(fonts);
    // Only the folder is handed to the PDF code, not a file name, so the font is copied in under
    // this fixed name.
    std::filesystem::copy_file(kFont, fonts / "pdffont.ttf");
    // The widths add up to 277, the same total passed to the row writers; a change to one column
    // has to be balanced by another.
    const std::vector<services::PdfCell> columns = {{"日期", 30, "CM"}, {"单号", 40, "CM"}, {"摘要", 97, "CM"},
                                                    {"发货", 30, "CM"}, {"收款", 30, "CM"}, {"余额", 50, "CM"}};
    const std::vector<std::string> aligns(columns.size(), "CM");
    size_t bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        auto made = services::DefaultNewFPdfBase("L", "mm", "A4", fonts.string(), " 制单人:张三");
        services::PdfDocument& pdf = *made.pdf;
        // Called once by hand for the first page and then passed to every row call. It captures
        // pdf by reference, so it must not be kept beyond this iteration.
        const auto header = [&] {
            services::DefaultPdfWriteTableRow(pdf, {"日期", "单号", "摘要", "发货", "收款", "余额"}, aligns, true, 277,
                                              190, 0.5, 6, columns);
        };
        pdf.CellFormat(0, 10, "客户对账单 2026-01-01 至 2026-12-31", "", 1, "CM");
        header();
        // Rows until the 50th page is nearly full (a row is at most 13 high here).
        for (int i = 0; pdf.PageCount() < 50 || pdf.GetY() < 170; ++i) {
            const std::string memo = i % 4 == 0 ? "销售发货 女式羊毛大衣 三件 含运费及包装费用的说明文字，按合同约定结算"
                                                : "收款 银行转账";
            services::DefaultPdfWriteTableRowBase(
                pdf, {"2026-03-" + std::to_string(1 + i % 28), "D" + std::to_string(100000 + i), memo, "1,393.00",
                      "500.00", std::to_string(10000 + i * 7) + ".00"},
                aligns, true, header, 277, 190, 0.5, 6, columns);
        }
        // Pages and bytes are overwritten by each iteration, so the counters show the last
        // document and not a sum.
        pages = pdf.PageCount();
        const std::string out = pdf.Output();
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["pages"] = pages;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StatementPdf50Pages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
