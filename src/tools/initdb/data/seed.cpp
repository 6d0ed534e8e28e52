/*
 * Turns the built-in seed lists into SQL that can be run on a new or an already filled database.
 * The batch builders describe each row as an operation: insert if missing, insert or update,
 * rename, delete, or plain insert. SeedBatches collects the batches once, and RenderSeedBatch
 * writes one batch as a single SQL text using the Append helpers. The choice of operation decides
 * which values already in the database survive a run.
 */
#include "tools/initdb/data/seed.h"

#include <string_view>

#include "tools/initdb/data/seed_data.h"
#include "zucommon/util/json_writer.h"

namespace tools::initdb::data {

namespace {

// Each pair holds the old id and then the new one.
constexpr std::string_view kRowColorRenames[][2] = {
    {"row_color-bg_invalid", "row_color-bg_canceled"},
    {"row_color-text_invalid", "row_color-text_canceled"},
};

// Deleted before its insert so that it comes back with its defaults on every run.
constexpr std::string_view kRecreatedSetting = "customer_select_return_datas";

// The conversion is spelled out because std::string is not built implicitly from a string_view.
SeedValue Text(std::string_view text) {
    return std::string(text);
}

std::string ChoicesJson(const std::vector<Choice>& choices) {
    std::string json = "[";
    for (const Choice& c : choices) {
        // The text already holds the opening bracket, so a length above 1 means an earlier entry
        // was written and a comma is due. An empty list gives "[]".
        if (json.size() > 1) json += ',';
        json += "{\"id\":";
        zucommon::util::AppendJsonString(json, c.id);
        json += ",\"name\":";
        zucommon::util::AppendJsonString(json, c.name);
        json += '}';
    }
    return json + "]";
}

// Rows that exist are left as they are, so a changed name or order in the seeds reaches only
// databases that lack the rule. The id must be the first cell, because the existence test uses the
// first cell as the key.
SeedBatch PermRuleBatch() {
    SeedBatch batch{"perm_rule", {}};
    for (const auto& r : PermRuleSeeds()) {
        batch.ops.push_back({SeedOpKind::kInsertIfMissing,
                             "perm_rule",
                             {{"id", Text(r.id)}, {"name", Text(r.name)}, {"order_index", r.order_index}},
                             {},
                             {}});
    }
    return batch;
}

SeedBatch OptionSettingBatch() {
    SeedBatch batch{"option_setting_group, option_setting", {}};
    for (const auto& g : OptionGroupSeeds()) {
        // For an existing group only order_index is brought up to date; its title and sub-title
        // stay as stored.
        batch.ops.push_back({SeedOpKind::kInsertElseUpdate,
                             "option_setting_group",
                             {{"id", Text(g.id)},
                              {"title", Text(g.title)},
                              {"sub_title", Text(g.sub_title)},
                              {"order_index", g.order_index}},
                             {"order_index"},
                             {}});
    }
    const auto& choices = SettingChoices();
    for (const auto& s : OptionSettingSeeds()) {
        // The rename has to be queued before the setting's own insert. An old row then takes the
        // new id and keeps its content, and the insert finds it present. In the other order the
        // new row would exist first and the rename would be skipped.
        for (const auto& rename : kRowColorRenames) {
            if (s.id == rename[1]) {
                batch.ops.push_back({SeedOpKind::kRenameIfAbsent,
                                     "option_setting",
                                     {{"id", Text(rename[1])}},
                                     {},
                                     std::string(rename[0])});
            }
        }
        // The sub-title starts as the title, is emptied for ids in SettingsWithoutSubTitle, and is
        // finally replaced by an entry in SettingSubTitles. An id in both collections gets the
        // explicit text, since that check comes last.
        std::string_view sub_title = s.title;
        if (SettingsWithoutSubTitle().contains(s.id)) sub_title = "";
        if (const auto it = SettingSubTitles().find(s.id); it != SettingSubTitles().end())
            sub_title = it->second;

        SeedRow row = {{"id", Text(s.id)},
                       {"group_id", Text(s.group_id)},
                       {"title", Text(s.title)},
                       {"sub_title", Text(sub_title)},
                       {"order_index", s.order_index},
                       {"content", Text(s.content)},
                       {"content_type", s.content_type}};
        // Settings without choices get no json_items cell at all, so their insert does not name
        // the column.
        const auto choice = choices.find(s.id);
        if (choice != choices.end()) row.push_back({"json_items", ChoicesJson(choice->second)});

        // Delete followed by a plain insert discards the stored content of this one setting on
        // each run.
        if (s.id == kRecreatedSetting) {
            batch.ops.push_back({SeedOpKind::kDelete, "option_setting", {{"id", Text(s.id)}}, {}, {}});
            batch.ops.push_back({SeedOpKind::kInsert, "option_setting", std::move(row), {}, {}});
        } else if (SettingsWithRefreshedChoices().contains(s.id)) {
            // Refreshes only the offered choices and keeps the stored content. An id listed here
            // also needs an entry in SettingChoices: without a json_items cell, AppendUpdate would
            // have nothing to write after "set".
            batch.ops.push_back(
                {SeedOpKind::kInsertElseUpdate, "option_setting", std::move(row), {"json_items"}, {}});
        } else {
            batch.ops.push_back({SeedOpKind::kInsertIfMissing, "option_setting", std::move(row), {}, {}});
        }
    }
    return batch;
}

// Uses the same rule as the permission rules: a stored row is kept whole, including its name and
// order.
SeedBatch PrintSettingBatch() {
    SeedBatch batch{"print_setting", {}};
    for (const auto& p : PrintSettingSeeds()) {
        batch.ops.push_back({SeedOpKind::kInsertIfMissing,
                             "print_setting",
                             {{"id", Text(p.id)},
                              {"name", Text(p.name)},
                              {"include_goods", p.include_goods},
                              {"order_index", p.order_index}},
                             {},
                             {}});
    }
    return batch;
}

SeedBatch SystemUserBatch() {
    // The user id SYSTEM is an administrator, so it passes every permission check.
    return {"ztuser",
            {{SeedOpKind::kInsertIfMissing, "ztuser", {{"id", Text("SYSTEM")}, {"isadmin", 1}}, {}, {}}}};
}

SeedBatch UnauditBillTypeBatch() {
    // The table is emptied first, so it ends up matching the seeds exactly: removed types
    // disappear and changed ones come back with their new text. The plain inserts rely on this
    // delete running before them.
    SeedBatch batch{"unaudit_bill_type", {{SeedOpKind::kDeleteAll, "unaudit_bill_type", {}, {}, {}}}};
    for (const auto& u : UnauditBillTypeSeeds()) {
        batch.ops.push_back({SeedOpKind::kInsert,
                             "unaudit_bill_type",
                             {{"id", Text(u.id)},
                              {"name", Text(u.name)},
                              {"remark", Text(u.remark)},
                              {"order_index", u.order_index},
                              {"route_page_name", Text(u.route_page_name)}},
                             {},
                             {}});
    }
    return batch;
}

SeedBatch OutputFieldBatch() {
    // Plain inserts are needed here because every row starts with the same app_id. An
    // insert-if-missing would test app_id = 'customer' only, so after the first field the others
    // would be skipped. The delete clears the rows of every app_id, not just this one.
    SeedBatch batch{"output_field", {{SeedOpKind::kDeleteAll, "output_field", {}, {}, {}}}};
    for (const auto& f : CustomerOutputFieldSeeds()) {
        batch.ops.push_back({SeedOpKind::kInsert,
                             "output_field",
                             {{"app_id", Text("customer")}, {"field", Text(f.field)}, {"name", Text(f.name)}},
                             {},
                             {}});
    }
    return batch;
}

// Writes a number bare and a text as a Unicode literal, with inner quotes doubled so that they do
// not end it: it's becomes N'it''s'. The N prefix keeps characters outside the database's code
// page.
void AppendValue(std::string& sql, const SeedValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        sql += std::to_string(*number);
        return;
    }
    sql += "N'";
    for (const char ch : std::get<std::string>(value)) {
        if (ch == '\'') sql += '\'';
        sql += ch;
    }
    sql += '\'';
}

// The schema stays a placeholder here, because the rendered text goes to ExecTplSql, which runs it
// as a template.
void AppendTable(std::string& sql, const SeedOp& op) {
    sql += "{{.AppSchemaName}}.";
    sql += op.table;
}

void AppendKeyTest(std::string& sql, const SeedCell& key) {
    sql += key.column;
    sql += " = ";
    AppendValue(sql, key.value);
}

void AppendNotExists(std::string& sql, const SeedOp& op) {
    sql += "if not exists (select 1 from ";
    AppendTable(sql, op);
    sql += " where ";
    // The first cell of a row is its key by convention. Moving another column to the front would
    // change which rows count as present.
    AppendKeyTest(sql, op.row.front());
    sql += ")";
}

// Both loops walk the row in the same order, which keeps each value under its own column.
void AppendInsert(std::string& sql, const SeedOp& op) {
    sql += "insert into ";
    AppendTable(sql, op);
    sql += " (";
    for (std::size_t i = 0; i < op.row.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += op.row[i].column;
    }
    sql += ") values (";
    for (std::size_t i = 0; i < op.row.size(); ++i) {
        if (i > 0) sql += ", ";
        AppendValue(sql, op.row[i].value);
    }
    sql += ")";
}

void AppendUpdate(std::string& sql, const SeedOp& op) {
    sql += "update ";
    AppendTable(sql, op);
    sql += " set ";
    bool first = true;
    // The names in update_columns are looked up among the row's cells, and a name without a cell
    // is passed over. The flag first tracks written assignments, so a skipped name leaves no stray
    // comma. At least one name must match for the statement to be valid.
    for (const std::string& column : op.update_columns) {
        for (const SeedCell& cell : op.row) {
            if (cell.column != column) continue;
            if (!first) sql += ", ";
            first = false;
            sql += column + " = ";
            AppendValue(sql, cell.value);
        }
    }
    sql += " where ";
    AppendKeyTest(sql, op.row.front());
}

}  // namespace

const std::vector<SeedBatch>& SeedBatches() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order of this list is the order in which InitData runs the batches.
    static const std::vector<SeedBatch> batches = {PermRuleBatch(),        OptionSettingBatch(),
                                                   PrintSettingBatch(),    SystemUserBatch(),
                                                   UnauditBillTypeBatch(), OutputFieldBatch()};
    return batches;
}

// Joins all operations of a batch into one text, each ending in a line break. A batch without
// operations gives just the opening line.
std::string RenderSeedBatch(const SeedBatch& batch) {
    // Without row counts the driver sees the batch as one result, not one per statement.
    std::string sql = "set nocount on\n";
    for (const SeedOp& op : batch.ops) {
        switch (op.kind) {
            case SeedOpKind::kInsertIfMissing:
                AppendNotExists(sql, op);
                sql += "\n    ";
                // Without a begin/end block the "if" covers exactly one statement, which is the
                // insert; the next operation runs regardless.
                AppendInsert(sql, op);
                break;
            case SeedOpKind::kInsertElseUpdate:
                AppendNotExists(sql, op);
                sql += "\n    ";
                AppendInsert(sql, op);
                // The else belongs to the existence test above, so a run does either the insert or
                // the update, not both.
                sql += "\nelse\n    ";
                AppendUpdate(sql, op);
                break;
            case SeedOpKind::kRenameIfAbsent:
                AppendNotExists(sql, op);
                sql += "\n    update ";
                AppendTable(sql, op);
                sql += " set ";
                // The text "column = value" is reused here as an assignment. For the first rename
                // the result sets id = N'row_color-bg_canceled' where id =
                // N'row_color-bg_invalid'. If no row has the old id, the update changes nothing.
                AppendKeyTest(sql, op.row.front());
                sql += " where " + op.row.front().column + " = ";
                AppendValue(sql, op.old_key);
                break;
            case SeedOpKind::kDelete:
                sql += "delete from ";
                AppendTable(sql, op);
                sql += " where ";
                AppendKeyTest(sql, op.row.front());
                break;
            // This kind reads no row, so its operation may carry empty cells; the other kinds need
            // at least a key cell or columns to insert.
            case SeedOpKind::kDeleteAll:
                sql += "delete from ";
                AppendTable(sql, op);
                break;
            case SeedOpKind::kInsert:
                AppendInsert(sql, op);
                break;
        }
        sql += "\n";
    }
    return sql;
}

}  // namespace tools::initdb::data
