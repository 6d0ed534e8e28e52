/*
 * Checks the seed data in two ways: by applying its operations to tables held in memory, and by
 * comparing the T-SQL text rendered from them. The in-memory tests run the batches over empty,
 * edited or old rows and look at what was kept, rewritten or removed. The rendering tests then
 * check that the statements carry the same conditions and order. One further test measures the
 * texts against the widths of their columns.
 */
#include "tools/initdb/data/seed.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tools/initdb/data/seed_data.h"

namespace tools::initdb::data {
namespace {

// A model of the application tables that applies the seed operations the way
// their T-SQL does, so that the rules of repeated runs can be checked here.
class TablesModel {
public:
    using Row = std::map<std::string, std::string>;

    // Batches and their operations run strictly in list order. The result depends on it: a rename
    // has to precede the insert of the new id, and a delete the insert that follows it.
    void Run() {
        for (const SeedBatch& batch : SeedBatches()) {
            for (const SeedOp& op : batch.ops)
                Apply(op);
        }
    }

    // Looks up without operator[], so asking about an unknown table gives 0 and does not create
    // it.
    size_t Count(const std::string& table) const {
        const auto it = tables_.find(table);
        return it == tables_.end() ? 0 : it->second.size();
    }
    // The pointer leads into the table's vector, so a later insert or Run may invalidate it; look
    // the row up again afterwards. A null pointer means no row has that id. The empty id is an
    // ordinary key here, used by one of the setting groups.
    Row* Find(const std::string& table, const std::string& id) {
        for (Row& row : tables_[table]) {
            if (row["id"] == id) return &row;
        }
        return nullptr;
    }
    void Insert(const std::string& table, Row row) { tables_[table].push_back(std::move(row)); }

private:
    // Cells are kept as text, so a number is compared in its decimal form: 502 becomes "502".
    static std::string Text(const SeedValue& v) {
        if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
        return std::get<std::string>(v);
    }
    // The first cell of an operation is its key, whatever the column is called. The row must
    // therefore hold at least one cell, and moving another cell to the front changes which row is
    // matched.
    Row* FindKey(const SeedOp& op) {
        for (Row& row : tables_[op.table]) {
            if (row[op.row.front().column] == Text(op.row.front().value)) return &row;
        }
        return nullptr;
    }
    void InsertRow(const SeedOp& op) {
        Row row;
        for (const auto& cell : op.row)
            row[cell.column] = Text(cell.value);
        // Appends without looking for an equal key; the callers decide whether a row may be added.
        tables_[op.table].push_back(std::move(row));
    }
    void Apply(const SeedOp& op) {
        // This creates the table if needed. The reference stays valid when InsertRow looks up the
        // same table again, because map elements do not move.
        auto& rows = tables_[op.table];
        switch (op.kind) {
            case SeedOpKind::kInsertIfMissing:
                // A row that is already there is left wholly alone, which is how values set by an
                // administrator survive another run.
                if (!FindKey(op)) InsertRow(op);
                break;
            case SeedOpKind::kInsertElseUpdate:
                if (Row* row = FindKey(op)) {
                    // Only the columns listed in update_columns are overwritten. For
                    // receivable_fee an order_index of 7 goes back to 502, while a changed title
                    // stays.
                    for (const auto& column : op.update_columns) {
                        for (const auto& cell : op.row) {
                            if (cell.column == column) (*row)[column] = Text(cell.value);
                        }
                    }
                } else {
                    InsertRow(op);
                }
                break;
            case SeedOpKind::kRenameIfAbsent:
                // If the new key is already taken nothing happens and the old row remains, so two
                // rows never end up merged or sharing the key through a rename.
                if (!FindKey(op)) {
                    for (Row& row : rows) {
                        if (row[op.row.front().column] == op.old_key)
                            row[op.row.front().column] = Text(op.row.front().value);
                    }
                }
                break;
            case SeedOpKind::kDelete:
                // Removes every row with the key; if there is none, this does nothing.
                std::erase_if(
                    rows, [&](Row& row) { return row[op.row.front().column] == Text(op.row.front().value); });
                break;
            case SeedOpKind::kDeleteAll:
                rows.clear();
                break;
            case SeedOpKind::kInsert:
                // Unconditional, so a batch using it has to delete first, or each run would add
                // the row once more.
                InsertRow(op);
                break;
        }
    }

    // Rows sit in a plain list, not keyed by id, so that a duplicate insert shows up in Count
    // instead of replacing the earlier row.
    std::map<std::string, std::vector<Row>> tables_;
};

TEST(Seed, FillsAnEmptySchemaWithTheExpectedRows) {
    TablesModel db;
    db.Run();
    EXPECT_EQ(db.Count("perm_rule"), 51u);
    EXPECT_EQ(db.Count("option_setting_group"), 23u);
    EXPECT_EQ(db.Count("option_setting"), 152u);
    EXPECT_EQ(db.Count("print_setting"), 20u);
    EXPECT_EQ(db.Count("ztuser"), 1u);
    EXPECT_EQ(db.Count("unaudit_bill_type"), 10u);
    EXPECT_EQ(db.Count("output_field"), 14u);

    EXPECT_EQ((*db.Find("ztuser", "SYSTEM"))["isadmin"], "1");
    EXPECT_EQ((*db.Find("option_setting_group", ""))["order_index"], "1");
    EXPECT_EQ((*db.Find("option_setting_group", "receivable_fee"))["order_index"], "502");
    const auto& scan = *db.Find("option_setting", "input_continue_scan");
    // The empty group_id refers to the group whose id is the empty text, checked above.
    EXPECT_EQ(scan.at("group_id"), "");
    EXPECT_EQ(scan.at("sub_title"), "连续扫码录入货品");
    EXPECT_EQ(scan.at("content"), "1");
    EXPECT_EQ((*db.Find("option_setting", "auto_submit_milliseconds"))["sub_title"],
              "自动提交毫秒数，默认500毫秒，最小50毫秒。");
    EXPECT_EQ((*db.Find("option_setting", "goods_auto_compress"))["sub_title"], "");
    EXPECT_EQ((*db.Find("option_setting", "keywords_mobile_rule"))["json_items"],
              R"([{"id":"","name":"精确查询"},{"id":"like","name":"模糊查询"},)"
              R"({"id":"beginlike","name":"匹配前几位"},{"id":"endlike","name":"匹配后几位"}])");
    EXPECT_EQ((*db.Find("option_setting", "order_default_order_type"))["json_items"],
              R"([{"id":"期货","name":"期货"},{"id":"补货","name":"补货"},{"id":"铺货","name":"铺货"},)"
              R"({"id":"买断","name":"买断"}])");
    // count tells a cell that was never written from one holding an empty text; operator[] would
    // return "" for both.
    EXPECT_EQ(db.Find("option_setting", "goods_list_manual_load")->count("json_items"), 0u);
}

TEST(Seed, SecondRunKeepsAdministratorValuesAndRebuildsWhatItOwns) {
    TablesModel db;
    db.Run();
    (*db.Find("option_setting", "sale_outbound_use_last_outprice"))["content"] = "0";
    (*db.Find("option_setting", "customer_select_return_datas"))["content"] = "code_name";
    (*db.Find("option_setting", "goods_code_rule"))["json_items"] = "[]";
    (*db.Find("option_setting", "sale_outbound_input_stock_type"))["json_items"] = "[]";
    (*db.Find("option_setting_group", "receivable_fee"))["order_index"] = "7";
    (*db.Find("option_setting_group", "receivable_fee"))["title"] = "费用单";
    (*db.Find("perm_rule", "get"))["name"] = "看";
    // Rows added by hand to these two tables must vanish, since their batches clear the whole
    // table before filling it.
    db.Insert("unaudit_bill_type", {{"id", "by_hand"}});
    db.Insert("output_field", {{"app_id", "customer"}, {"field", "by_hand"}});

    db.Run();

    EXPECT_EQ((*db.Find("option_setting", "sale_outbound_use_last_outprice"))["content"], "0");
    // This option is deleted and inserted anew on each run, so its edited content goes back to the
    // seeded empty text.
    EXPECT_EQ((*db.Find("option_setting", "customer_select_return_datas"))["content"], "");
    // The two json_items checks differ because goods_code_rule has that column rewritten on a
    // repeated run, while the option below keeps what it had.
    EXPECT_NE((*db.Find("option_setting", "goods_code_rule"))["json_items"], "[]");
    EXPECT_EQ((*db.Find("option_setting", "sale_outbound_input_stock_type"))["json_items"], "[]");
    EXPECT_EQ((*db.Find("option_setting_group", "receivable_fee"))["order_index"], "502");
    EXPECT_EQ((*db.Find("option_setting_group", "receivable_fee"))["title"], "费用单");
    EXPECT_EQ((*db.Find("perm_rule", "get"))["name"], "看");
    // The same count as after one run shows that no option was inserted twice.
    EXPECT_EQ(db.Count("option_setting"), 152u);
    EXPECT_EQ(db.Count("unaudit_bill_type"), 10u);
    EXPECT_EQ(db.Count("output_field"), 14u);
    EXPECT_EQ(db.Find("unaudit_bill_type", "by_hand"), nullptr);
}

TEST(Seed, RenamesTheOldCancelledRowColours) {
    TablesModel db;
    // Two cases are prepared: the background colour exists only under its old id, the text colour
    // under both ids. The first must be renamed with its content, the second left as two rows.
    db.Insert("option_setting",
              {{"id", "row_color-bg_invalid"}, {"group_id", "row_color"}, {"content", "#f00"}});
    db.Insert("option_setting", {{"id", "row_color-text_invalid"}, {"content", "#0f0"}});
    db.Insert("option_setting", {{"id", "row_color-text_canceled"}, {"content", "#00f"}});
    db.Run();
    EXPECT_EQ(db.Find("option_setting", "row_color-bg_invalid"), nullptr);
    EXPECT_EQ((*db.Find("option_setting", "row_color-bg_canceled"))["content"], "#f00");
    // The new id existed already: the old row stays as it is.
    EXPECT_EQ((*db.Find("option_setting", "row_color-text_canceled"))["content"], "#00f");
    EXPECT_NE(db.Find("option_setting", "row_color-text_invalid"), nullptr);
    // The 152 seeded options include both new ids, so the one surplus row is the old text colour
    // that could not be renamed.
    EXPECT_EQ(db.Count("option_setting"), 153u);
}

// Bytes of the text in the database's GBK code page: every non-ASCII character takes two.
size_t GbkLength(std::string_view utf8) {
    size_t n = 0;
    for (const unsigned char c : utf8) {
        if (c < 0x80)
            ++n;
        else if ((c & 0xC0) != 0x80)
            n += 2;
    }
    return n;
}

TEST(Seed, ValuesFitTheirVarcharColumns) {
    for (const SeedBatch& batch : SeedBatches()) {
        for (const SeedOp& op : batch.ops) {
            if (op.table != "option_setting") continue;
            for (const auto& cell : op.row) {
                const auto* text = std::get_if<std::string>(&cell.value);
                if (!text) continue;
                // The limit is in bytes, not characters: 500 for json_items, which leaves room for
                // at most 250 Chinese characters, and 300 for the other two columns checked below.
                const size_t limit = cell.column == "json_items" ? 500 : 300;
                if (cell.column == "json_items" || cell.column == "sub_title" || cell.column == "content") {
                    EXPECT_LE(GbkLength(*text), limit)
                        << std::get<std::string>(op.row.front().value) << "." << cell.column;
                }
            }
        }
    }
}

TEST(Seed, RendersEachBatchAsTemplatedTSqlWithUnicodeLiterals) {
    const auto& batches = SeedBatches();
    // The batches are picked by position below, so their number is asserted before any index is
    // used. Adding or moving a batch means adjusting these indexes.
    ASSERT_EQ(batches.size(), 6u);
    const std::string perm = RenderSeedBatch(batches[0]);
    EXPECT_TRUE(perm.starts_with("set nocount on\n"));
    EXPECT_NE(
        perm.find("if not exists (select 1 from {{.AppSchemaName}}.perm_rule where id = N'get')\n"
                  "    insert into {{.AppSchemaName}}.perm_rule (id, name, order_index) values (N'get', "
                  "N'查看', 1)\n"),
        std::string::npos);

    const std::string options = RenderSeedBatch(batches[1]);
    // The else branch sets order_index alone, which is what keeps a changed title.
    EXPECT_NE(options.find("else\n    update {{.AppSchemaName}}.option_setting_group set order_index = 502 "
                           "where id = N'receivable_fee'\n"),
              std::string::npos);
    const size_t rename = options.find(
        "if not exists (select 1 from {{.AppSchemaName}}.option_setting where id "
        "= N'row_color-bg_canceled')\n    update {{.AppSchemaName}}.option_setting "
        "set id = N'row_color-bg_canceled' where id = N'row_color-bg_invalid'\n");
    ASSERT_NE(rename, std::string::npos);
    // Were the insert first, the new id would exist by the time of the rename, the condition would
    // fail and the user's old colour would stay behind under the old id.
    EXPECT_LT(rename,
              options.find("insert into {{.AppSchemaName}}.option_setting (id, group_id, title, sub_title, "
                           "order_index, content, content_type) values (N'row_color-bg_canceled'"));
    // The delete has to stand directly before the insert, so the row is replaced on each run.
    const size_t del = options.find(
        "delete from {{.AppSchemaName}}.option_setting where id = N'customer_select_return_datas'\n"
        "insert into {{.AppSchemaName}}.option_setting");
    EXPECT_NE(del, std::string::npos);

    EXPECT_TRUE(RenderSeedBatch(batches[4])
                    .starts_with("set nocount on\ndelete from {{.AppSchemaName}}.unaudit_bill_type\n"));
    EXPECT_TRUE(RenderSeedBatch(batches[5])
                    .starts_with("set nocount on\ndelete from {{.AppSchemaName}}.output_field\n"));

    // No text of the data may open a template action of its own.
    for (const SeedBatch& batch : batches) {
        std::string text = RenderSeedBatch(batch);
        // Takes out each schema placeholder, 18 characters long, so that any braces still found
        // must come from the data.
        for (size_t at; (at = text.find("{{.AppSchemaName}}")) != std::string::npos;)
            text.erase(at, 18);
        EXPECT_EQ(text.find("{{"), std::string::npos) << batch.name;
        EXPECT_EQ(text.find("}}"), std::string::npos) << batch.name;
    }
}

TEST(Seed, DoublesQuotesInsideLiterals) {
    // Covers both kinds of literal: the quote in O'Brien must be doubled or the text would end
    // after the O, and the number is written bare, with its minus sign and no quotes.
    SeedBatch batch{
        "t", {{SeedOpKind::kInsert, "t", {{"id", std::string("O'Brien")}, {"n", std::int64_t{-3}}}, {}, {}}}};
    EXPECT_EQ(RenderSeedBatch(batch),
              "set nocount on\ninsert into {{.AppSchemaName}}.t (id, n) values (N'O''Brien', -3)\n");
}

}  // namespace
}  // namespace tools::initdb::data
