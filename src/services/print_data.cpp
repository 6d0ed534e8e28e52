/*
 * Prepares the data of a printed bill and runs the template that shows it. FillPrintData4 opens a
 * transaction in which FillPrintDataSizeGroups loads the bill's lines into a work table, splits
 * them by size group and writes groups and counts into the caller's JSON object. CommonPrintData
 * adds title, tail lines and print time to such an object, picks a template from the setting and
 * the request, and runs it, so the object must be filled first. The two CommonPrintDataGet
 * functions shape plain rows instead, flat or grouped by id.
 */
#include "services/print_data.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "dbmodel/settings.h"
#include "httpsrv/srvbase/tpl_file.h"
#include "services/local_time.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/uuid.h"

namespace services {

namespace dbutil = common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

namespace {

// An empty or unknown command ends as "-esc", so the name gets a printer part whatever the setting
// holds.
std::string_view PrinterSuffix(std::string_view cmd) {
    if (cmd == "tsc") return "-tsc";
    if (cmd == "html") return "-html";
    if (cmd == "xprinter") return "-xprinter";
    if (cmd == "xprinter-label") return "-xprinter-label";
    return "-esc";
}

// Gives one entry more than there are line breaks: "a\nb\n" becomes "a", "b" and "", and an empty
// text becomes one empty line. The result is therefore never empty.
JsonArray SplitLines(std::string_view text) {
    JsonArray out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Table and column names of FillPrintData4 come from code, never from a request; the check keeps a
// mistyped name from turning into broken SQL.
void CheckName(std::string_view name, std::string_view what) {
    if (!dbutil::IsSafeObjectName(name))
        throw zucommon::util::Error("打印明细的" + std::string(what) + "名称无效: " + std::string(name));
}

std::string Text(std::string_view s) {
    return std::string(s);
}

}  // namespace

std::string PrintTemplate::FileName() const {
    switch (render) {
        case PrintRender::kHtml:
            return name + ".html";
        case PrintRender::kXprinter:
            return name + ".txt";
        case PrintRender::kJson:
            break;
    }
    return name + ".json";
}

// The request wins over the stored setting. PrintType is tested for presence, not for value, so a
// 0 that was sent replaces the stored type, while an empty PrinterCmd keeps the stored command.
void ApplyPrintRequest(dbmodel::PrintSetting& setting, const zucommon::model::PrintData& req) {
    if (req.PrintType) setting.print_type = *req.PrintType;
    if (!req.PrinterCmd.empty()) setting.printer_cmd = req.PrinterCmd;
}

// Builds the name in a fixed order that the template files must follow. Setting "x" in mode 1 with
// printer "tsc", page size 80 and print type 2 gives "x.print_data-tsc-80-2". Printer and print
// type are read from `setting` alone, so ApplyPrintRequest has to run before this.
PrintTemplate ChoosePrintTemplate(std::string_view setting_id, const dbmodel::PrintSetting& setting,
                                  const zucommon::model::PrintData& req) {
    PrintTemplate tpl;
    tpl.name = Text(setting_id) + ".print_data";
    if (zucommon::model::ExtraFlag(req.Extra, "useUnitPrice")) tpl.name += "-UseUnitPrice";
    if (zucommon::model::ExtraFlag(req.Extra, "isCompany")) tpl.name += "-IsCompany";
    if (req.Mode == 1) {
        tpl.name += PrinterSuffix(setting.printer_cmd);
        // A 0 in the request means the stored page size. A negative one is kept, but adds nothing
        // to the name.
        const int64_t page_size = req.PageSize != 0 ? req.PageSize : setting.page_size;
        if (page_size > 0) tpl.name += "-" + std::to_string(page_size);
        if (setting.printer_cmd == "html") {
            tpl.render = PrintRender::kHtml;
        } else if (setting.printer_cmd == "xprinter" || setting.printer_cmd == "xprinter-label") {
            tpl.render = PrintRender::kXprinter;
        }
    }
    // Types outside 1 to 4 use the template without a type number.
    if (setting.print_type >= 1 && setting.print_type <= 4) tpl.name += "-" + std::to_string(setting.print_type);
    return tpl;
}

void PutPrintOptions(JsonObject& data, const dbmodel::PrintSetting& setting,
                     const zucommon::model::PrintData& req, std::string_view print_time) {
    // An empty text in the request cannot blank a stored one; it means the stored one is used.
    const auto pick = [](const std::string& asked, const std::string& stored) -> const std::string& {
        return asked.empty() ? stored : asked;
    };
    data["print_time"] = print_time;
    data["__title"] = pick(req.Title, setting.title);
    data["__qrcode"] = pick(req.Qrcode, setting.qrcode);
    data["__qrcode_bottom"] = pick(req.QrcodeBottom, setting.qrcode_bottom);
    JsonArray tails = SplitLines(pick(req.Tail, setting.tail));
    // Counters the server writes are unsigned: the templates' emptyZero blanks only those.
    data["__tails_length"] = static_cast<uint64_t>(tails.size());
    // Moved last, because the count above has to be read while the list still holds its lines.
    data["__tails"] = std::move(tails);
}

std::string PrintTimeNow() {
    return LocalDateTimeText(std::chrono::system_clock::now());
}

Json CommonPrintData(dbutil::Session& db, std::string_view setting_id, JsonObject& data,
                     const zucommon::model::PrintData& req) {
    // Taken once, so the time set here and the one PutPrintOptions writes again are the same text.
    const std::string print_time = PrintTimeNow();
    data["print_time"] = print_time;
    dbmodel::PrintSetting setting;
    dbutil::First(db, setting, "id = ?", setting_id);
    ApplyPrintRequest(setting, req);
    PutPrintOptions(data, setting, req, print_time);
    const PrintTemplate tpl = ChoosePrintTemplate(setting_id, setting, req);

    // The data object is lent to the template without a copy and handed back afterwards.
    Json holder(std::move(data));
    // The destructor hands the object back on a return and on a throw from the template alike. It
    // is declared after `holder`, so it runs while `holder` still lives.
    struct GiveBack {
        Json& from;
        JsonObject& to;
        ~GiveBack() { to = std::move(from.as_object()); }
    } give_back{holder, data};
    // An HTML or xprinter template yields one text, returned under the key "html" or "xprinter". A
    // JSON template's result is returned as it is, without a key around it.
    switch (tpl.render) {
        case PrintRender::kHtml: {
            JsonObject out;
            out["html"] = httpsrv::srvbase::ExecuteTplHtml(tpl.FileName(), holder);
            return out;
        }
        case PrintRender::kXprinter: {
            JsonObject out;
            out["xprinter"] = httpsrv::srvbase::ExecuteTplHtml(tpl.FileName(), holder);
            return out;
        }
        case PrintRender::kJson:
            break;
    }
    return httpsrv::srvbase::ExecuteTpl(tpl.FileName(), holder);
}

// Builds one `select … into` whose single parameter is the bill id. Table and column names are
// joined into the text, so the caller must have checked them. An empty bill_price_column takes the
// price from Goods. Sizes of 2 and 3 at price 10 give quantity 5 and amount 50; unit_amount uses
// the goods price column instead.
std::string PrintDetailLoadSql(int64_t size_count, std::string_view table, const BillPrintTables& t) {
    const std::string price =
        t.bill_price_column.empty() ? std::string("g.UnitPrice") : "b." + Text(t.bill_price_column);
    const int n = static_cast<int>(size_count);
    const std::string quantity = dbutil::GetSizeFieldsAddTextWithIsNull(n, "c.", "+");
    const std::string sizes = dbutil::GetSizeFieldsJoinText(n, "c.", false, false, "");
    const std::string gp = Text(t.goods_price_column);
    const std::string key = Text(t.key_column);
    // The size class is trimmed and upper-cased because groups are later matched by exact text.
    // The left joins keep a line whose goods or colour is not on file; the inner join drops goods
    // rows without detail lines.
    return "select upper(rtrim(g.Size_Class)) sizegroup, rtrim(b.goods_no) code,rtrim(g.goods_name) name," +
           price + " price,g." + gp + " unit_price," + "\trtrim(c.ColorID) color_id,isnull(clr.color,'') color_name," +
           sizes + "," + quantity + " quantity," + price + "*(" + quantity + ") amount,g." + gp + " *(" + quantity +
           ") unit_amount" + ",isnull(b.explain,'') remark,isnull(g.helpremember,'') helpremember" + " into " +
           Text(table) + " from " + Text(t.goods_table) + " b with(nolock)" +
           "   left join Goods g with(nolock) on b.goods_no=g.goods_no" + "\tinner join " + Text(t.detail_table) +
           " c with(nolock) on b." + key + "=c." + key +
           "\tleft join vgoodscolor  clr on g.goods_no=clr.goods_no and c.ColorID=clr.ColorID" + " where b." +
           Text(t.bill_id_column) + " = ?";
}

namespace {

// The used sizes of every size group in one statement: per size column the groups that hold a
// quantity in it, named by DictSize.
std::string UsedSizesSql(int64_t size_count, const std::string& table) {
    // Makes one select per size column, joined by union all. A group is listed for a column when
    // at least one of its lines has a quantity other than 0 there, so negative quantities count as
    // used. The order by idx is what FillPrintDataSizeGroups relies on to spot a column named
    // twice.
    std::string sql = "select x.sizegroup, x.idx, d.size from (";
    for (int d = 1; d <= size_count; ++d) {
        const std::string field = dbutil::SizeField(d);
        if (d > 1) sql += " union all ";
        sql += "select sizegroup, '" + field + "' field, " + std::to_string(d) + " idx from " + table +
               " where isnull(" + field + ",0)<>0 group by sizegroup";
    }
    sql += ") x inner join DictSize d on d.Size_Class=x.sizegroup and d.FieldName=x.field order by x.idx";
    return sql;
}

// A row without a code yields a shared null, so two such neighbours compare as the same goods.
const Json& CodeOf(const Json& row) {
    static const Json kNull;
    const Json* code = row.as_object().if_contains("code");
    return code == nullptr ? kNull : *code;
}

// Sizes stand in rising column order with no column twice. A group without sizes receives no rows
// and is left out of the printed detail.
struct PrintSizeGroup {
    std::string name;
    std::vector<std::pair<int64_t, std::string>> sizes;  // column number, size name
    JsonArray rows;
};

}  // namespace

void FillPrintDataSizeGroups(dbutil::Session& tx, int64_t size_count, std::string_view bill_id, JsonObject& data,
                             const BillPrintTables& tables) {
    if (size_count <= 0) throw zucommon::util::Error(std::string(dbutil::kNoSizeClass));
    // These names become part of the SQL text, so they are checked before the first statement
    // runs. An empty bill price column is allowed and skips its check.
    CheckName(tables.goods_price_column, "商品价格字段");
    if (!tables.bill_price_column.empty()) CheckName(tables.bill_price_column, "单据价格字段");
    CheckName(tables.goods_table, "商品表");
    CheckName(tables.detail_table, "明细表");
    CheckName(tables.bill_id_column, "单号字段");
    CheckName(tables.key_column, "关联字段");

    // `##` tables are visible to other connections, so a fresh id keeps two prints at the same
    // time from using one name.
    const std::string table = "##" + zucommon::util::NewUUID(true);
    tx.Exec(PrintDetailLoadSql(size_count, table, tables), bill_id);
    // Set up once the table exists; from here on it is dropped at every exit, a throw included.
    const dbutil::WorkTableGuard drop(tx, table);

    // Counts goods, not lines: a code with three colours counts once, and once more in text2 if
    // any of its lines has a remark.
    const dbutil::Rows counts = tx.Query("select (select count(distinct code) from " + table +
                                         ") text1, (select count(distinct code) from " + table +
                                         " where remark <> '') text2");
    const int64_t goods_count = counts.empty() ? 0 : counts[0].Int("text1");
    const int64_t remark_count = counts.empty() ? 0 : counts[0].Int("text2");

    const dbutil::Rows group_rows = tx.Query("select distinct sizegroup text1 from " + table);
    std::vector<PrintSizeGroup> groups(group_rows.size());
    std::unordered_map<std::string, size_t> group_index;
    for (size_t i = 0; i < group_rows.size(); ++i) {
        groups[i].name = group_rows[i].Text("text1");
        group_index.emplace(groups[i].name, i);
    }

    const dbutil::Rows used = tx.Query(UsedSizesSql(size_count, table));
    for (const auto row : used) {
        const auto it = group_index.find(row.Text("sizegroup"));
        std::string size = row.Text("size");
        if (it == group_index.end() || size.empty()) continue;
        auto& sizes = groups[it->second].sizes;
        const int64_t idx = row.Int("idx");
        // Rows arrive ordered by idx, so a repeated column directly follows its first entry within
        // the group. Looking at the last entry is enough, and the first non-empty name stays.
        if (!sizes.empty() && sizes.back().first == idx) continue;  // a size named twice in DictSize
        sizes.emplace_back(idx, std::move(size));
    }

    dbutil::RowSet rows = dbutil::BaseSQLRows2JsonArray(tx.Query("select * from " + table + " order by code,color_id"));
    // Rows are moved into their groups in query order, so each group stays sorted by code and
    // colour, which the `_islast` marks below need. Lines of a group without used sizes are
    // dropped.
    for (Json& row : rows) {
        const Json* group = row.as_object().if_contains("sizegroup");
        if (group == nullptr || !group->is_string()) continue;
        const auto it = group_index.find(std::string(group->get_string()));
        if (it != group_index.end() && !groups[it->second].sizes.empty())
            groups[it->second].rows.push_back(std::move(row));
    }

    JsonArray detail;
    uint64_t max_size_count = 0, detail_count = 0, row_index = 0;
    bool first = true;
    uint64_t previous_rows = 0;
    for (PrintSizeGroup& group : groups) {
        if (group.sizes.empty()) continue;
        // Marks the last line of each goods within the group: codes A, A, B mark the second and
        // third line. This must happen before the rows are moved into the output.
        for (size_t i = 0; i < group.rows.size(); ++i) {
            if (i + 1 == group.rows.size() || CodeOf(group.rows[i]) != CodeOf(group.rows[i + 1]))
                group.rows[i].as_object()["_islast"] = true;
        }
        // Each group starts after the rows of the one before it plus one extra: groups of 3, 2 and
        // 4 rows get 0, 4 and 7.
        if (!first) row_index += previous_rows + 1;
        first = false;
        previous_rows = group.rows.size();
        detail_count += group.rows.size();
        if (group.sizes.size() > max_size_count) max_size_count = group.sizes.size();

        JsonArray sizes;
        sizes.reserve(group.sizes.size());
        // The field keeps the original column number, so gaps remain: used columns 2 and 5 give
        // "s2" and "s5".
        for (const auto& [idx, size] : group.sizes) {
            JsonObject item;
            item["field"] = "s" + std::to_string(idx);
            item["size"] = size;
            sizes.emplace_back(std::move(item));
        }
        JsonObject item;
        item["sizegroup"] = group.name;
        item["sizes"] = std::move(sizes);
        item["detail"] = std::move(group.rows);
        item["_prnRowIndex"] = row_index;
        detail.emplace_back(std::move(item));
    }
    // Needs its own pass, because the largest size count is known only after all groups are built.
    // With 5 and 3 sizes the paddings are 0 and 2, the second with padding_sizes 0 and 1. The
    // subtraction cannot go below zero, as the maximum covers each group here.
    for (Json& item : detail) {
        JsonObject& group = item.as_object();
        const uint64_t padding = max_size_count - group["sizes"].as_array().size();
        JsonArray padding_sizes;
        padding_sizes.reserve(padding);
        for (uint64_t i = 0; i < padding; ++i)
            padding_sizes.emplace_back(i);
        group["padding_size_count"] = padding;
        group["padding_sizes"] = std::move(padding_sizes);
    }

    // `data` is first touched here, so a throw in any earlier step leaves the caller's object as
    // it was.
    data["detail"] = std::move(detail);
    data["max_size_count"] = max_size_count;
    data["detail_count"] = detail_count;
    // Counts all size groups of the bill, also those left out of `detail` for having no used size,
    // so it can be larger than the length of `detail`.
    data["group_count"] = static_cast<uint64_t>(groups.size());
    data["bill_goods_count"] = static_cast<uint64_t>(goods_count);
    data["goods_remark_count"] = static_cast<uint64_t>(remark_count);
}

void FillPrintData4(dbutil::Session& db, std::string_view bill_id, JsonObject& data,
                    std::string_view goods_price_column, std::string_view bill_price_column,
                    std::string_view goods_table, std::string_view detail_table, std::string_view bill_id_column,
                    std::string_view key_column) {
    // The size count, the work table and all reads share this transaction. The guard inside
    // FillPrintDataSizeGroups has already run when Commit is reached.
    const auto tx = db.Begin();
    const int size_count = dbutil::GetSizeCount(*tx);
    FillPrintDataSizeGroups(*tx, size_count, bill_id, data,
                            {goods_price_column, bill_price_column, goods_table, detail_table, bill_id_column,
                             key_column});
    tx->Commit();
}

// In the flat form `count` is the number of runs of equal ids, not of distinct ids: ids 1, 1, 2, 1
// give 3, so rows should arrive sorted by id. A row without an id counts as having a null one.
PrintDetail CommonPrintDataGetDetail(const JsonArray& rows, bool non_group) {
    if (!non_group) return CommonPrintDataGetGroupDetail(rows);
    PrintDetail out;
    const Json* previous = nullptr;
    static const Json kNull;
    for (const Json& row : rows) {
        const Json* id = row.is_object() ? row.get_object().if_contains("id") : nullptr;
        if (id == nullptr) id = &kNull;
        if (previous == nullptr || *previous != *id) ++out.count;
        previous = id;
    }
    out.value = rows;
    return out;
}

// Collects rows by id wherever they stand, in the order ids first appear: ids 1, 1, 2, 1 give two
// groups, of three rows and one. The key is the id's JSON text, so the number 1 and the string "1"
// stay apart, while a missing id and a null share a group.
PrintDetail CommonPrintDataGetGroupDetail(const JsonArray& rows) {
    JsonArray groups;
    std::unordered_map<std::string, size_t> index;
    for (const Json& row : rows) {
        const Json* id = row.is_object() ? row.get_object().if_contains("id") : nullptr;
        const std::string key = id == nullptr ? std::string("null") : zucommon::util::ToJson(*id);
        // emplace changes nothing for a known key, so groups.size() becomes the position for a new
        // id alone, and the push below keeps it in step.
        const auto [it, added] = index.emplace(key, groups.size());
        if (added) groups.emplace_back(JsonArray());
        groups[it->second].as_array().push_back(row);
    }
    PrintDetail out;
    out.count = static_cast<int64_t>(groups.size());
    out.value = std::move(groups);
    return out;
}

}  // namespace services
