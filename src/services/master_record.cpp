#include "services/master_record.h"

#include <cctype>
#include <string>
#include <vector>

#include "common/dbutil/background.h"
#include "common/dbutil/column_widths.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/text_util.h"
#include "services/bill_attachment.h"
#include "services/bill_names.h"
#include "services/dpprice_rules.h"
#include "services/goods_code.h"
#include "services/option_setting.h"
#include "services/price_payway.h"
#include "services/references.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/logger.h"
#include "zucommon/util/text.h"

namespace services {

namespace {

namespace dbutil = common::dbutil;
using dbutil::Value;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

bool OlderErp() {
    return !dbutil::IsVersionMq();
}

const Json& ValueOf(const JsonObject& data, std::string_view field) {
    static const Json kNull;
    const Json* v = data.if_contains(field);
    return v == nullptr ? kNull : *v;
}

std::string Text(const JsonObject& data, std::string_view field) {
    return zucommon::util::ClientText(field, data.if_contains(field));
}

bool Loose(const MasterDef& def) {
    return def.reading == MasterReading::kLoose;
}

// The readers of a record kind: its texts, flags and whole numbers by its reading.
std::string TextOf(bool loose, std::string_view key, const Json* v) {
    return loose ? zucommon::util::ClientLooseText(key, v) : zucommon::util::ClientText(key, v);
}

int64_t IntOf(bool loose, std::string_view key, const Json& v) {
    return loose ? zucommon::util::ClientLooseInt(&v) : zucommon::util::ClientInt(key, &v);
}

// The value of field `f` under `w` as the required-field rules and the fallbacks meet it: under a
// loose reading a list or an object sent for a text has none and counts as the empty text, as it
// is stored. The record's code is read by the code reader alone.
Json HeldValue(const MasterDef& def, const MasterField& f, const MasterWrite& w, const Json& v) {
    const bool text = w.conv == MasterConv::kText || w.conv == MasterConv::kAsSent;
    if (Loose(def) && text && f.kind == MasterFieldKind::kColumn && (v.is_array() || v.is_object()))
        return Json("");
    return v;
}

double Number(const Json& v) {
    return zucommon::util::TryCastFloat64(v).value_or(0);
}

Value NumberValue(double v) {
    return Value(dbutil::Decimal{ShortestDecimal(v)});
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsZeroDecimal(std::string_view text) {
    return text.find_first_of("123456789") == std::string_view::npos;
}

// The stored value of `v` under `w` for the field `key`; `data` gives a fallback field. `loose`:
// the record reads its texts, flags and whole numbers loosely (MasterReading::kLoose).
Value Convert(std::string_view key, const MasterWrite& w, const Json& v, const JsonObject& data, bool loose) {
    switch (w.conv) {
        case MasterConv::kNone:
            break;
        case MasterConv::kText: {
            std::string text = TextOf(loose, key, &v);
            if (text.empty() && !w.fallback_field.empty())
                text = TextOf(loose, w.fallback_field, data.if_contains(w.fallback_field));
            if (text.empty()) text = std::string(w.fallback);
            return Value(std::move(text));
        }
        case MasterConv::kAsSent:
            if (loose && (v.is_array() || v.is_object())) return Convert(key, w, Json(""), data, loose);
            if ((v.is_null() || (v.is_string() && v.as_string().empty())) && !w.fallback.empty())
                return Value(std::string(w.fallback));
            if (v.is_null()) return Value();
            if (v.is_array() || v.is_object()) throw Error(zucommon::util::InvalidParamText(key), 400);
            if (v.is_bool()) return Value(v.as_bool());
            if (v.is_number()) return NumberValue(Number(v));
            return Value(zucommon::util::CastString(v));
        case MasterConv::kNumber: {
            // The money reader's reading: a number, or a text of one; nothing else is stored as 0.
            // A number too wide for it goes on to the column's range check, which names the field.
            const bool none = v.is_null() || (v.is_string() &&
                                              zucommon::util::TrimSpace(std::string(v.get_string())).empty());
            std::optional<std::string> n =
                none ? std::optional<std::string>("0") : zucommon::util::ReadMoneyText(v);
            if (!n) {
                if (!v.is_number() && !(v.is_string() && zucommon::util::TryCastFloat64(v)))
                    throw zucommon::util::Error(zucommon::util::InvalidParamText(key), 400);
                const double wide = Number(v);
                if (wide == 0 && !w.fallback.empty()) return Value(dbutil::Decimal{std::string(w.fallback)});
                return NumberValue(wide);
            }
            if (IsZeroDecimal(*n) && !w.fallback.empty())
                return Value(dbutil::Decimal{std::string(w.fallback)});
            return Value(dbutil::Decimal{*n});
        }
        case MasterConv::kBool:
            return Value(loose ? zucommon::util::ClientLooseFlag(&v) : zucommon::util::ClientFlag(key, &v));
        case MasterConv::kInteger:
            return Value(IntOf(loose, key, v));
        case MasterConv::kOneUnlessOther:
            return Value(v.is_null() || IntOf(loose, key, v) == 1 ? 1 : 0);
        case MasterConv::kOffUnlessNonZero:
            return Value(IntOf(loose, key, v) == 0 ? 1 : 0);
        case MasterConv::kOffUnlessOne:
            return Value(IntOf(loose, key, v) == 1 ? 0 : 1);
        case MasterConv::kOneIfOne:
            return Value(IntOf(loose, key, v) == 1 ? 1 : 0);
        case MasterConv::kNullWhenEmpty: {
            const std::string day = zucommon::util::ClientDay(key, &v);
            return day.empty() ? Value() : Value(day);
        }
    }
    return Value();
}

// How a set reads a field: a value the set would write as sent goes through the reader of the
// add when that reads a kind (a text, a flag, money, a state, a day), and a null or blank value
// stores what the add stores for it, so that the two routes take a member alike and no value of
// another kind reaches a typed column (a boolean sent for a text is the text "true", as the add
// stores it, and a null never meets a column that holds no NULL). A value the set is sent
// otherwise stays its own (a 0 is a 0).
std::optional<MasterWrite> SetAsAdd(const MasterField& f, const Json& v) {
    const bool blank = v.is_null() || (v.is_string() && zucommon::util::IsBlank(std::string(v.get_string())));
    if (f.set.conv == MasterConv::kAsSent) {
        switch (f.add.conv) {
            case MasterConv::kNone:
            case MasterConv::kAsSent:
                return std::nullopt;
            case MasterConv::kText: {
                // The set's own fallback stands in for a blank, as the add's does on the add.
                MasterWrite w = f.add;
                w.fallback = f.set.fallback.empty() ? f.add.fallback : f.set.fallback;
                w.fallback_field = {};
                w.empty_text = {};
                return w;
            }
            default: {
                MasterWrite w = f.add;
                if (!blank) w.fallback = {};
                return w;
            }
        }
    }
    if (blank && f.set.conv == f.add.conv && f.set.fallback.empty() && !f.add.fallback.empty()) return f.add;
    return std::nullopt;
}

// The writable fields `fields` names; all of them when it is empty, or with `only_sent` those
// that `data` holds.
std::vector<const MasterField*> Select(const MasterDef& def, const JsonArray& fields, const JsonObject& data,
                                       bool only_sent) {
    std::vector<const MasterField*> out;
    for (const MasterField& f : def.fields) {
        bool take = false;
        if (fields.empty()) {
            take = !only_sent || data.contains(f.field);
        } else {
            for (const Json& name : fields)
                if (name.is_string() && name.as_string() == f.field) take = true;
        }
        if (take) out.push_back(&f);
    }
    return out;
}

// The required-field rules that apply to the selected fields.
struct Validation {
    std::vector<std::string> columns;
    std::map<std::string, std::string, std::less<>> field_of;
};

void Collect(const MasterDef& def, const MasterField& f, Validation& v) {
    if (def.validate_columns == nullptr) return;
    const auto it = def.validate_columns->find(f.field);
    if (it == def.validate_columns->end()) return;
    v.columns.push_back(it->second);
    v.field_of[it->second] = std::string(f.field);
}

bool Exists(dbutil::Session& db, const std::string& sql, std::vector<Value> args) {
    return db.QueryScalar(sql, std::move(args)).value_or("0") != "0";
}

std::string Own(const MasterDef& def) {
    return dbutil::FullTableName(def.own_table);
}

// The record's main table as statements name it.
std::string Table(const MasterDef& def) {
    return def.app_table ? dbutil::FullTableName(def.erp_table) : std::string(def.erp_table);
}

// The lock scopes of the record's code and name: shared by every kind kept in the same table.
std::string CodeScope(const MasterDef& def) {
    return Table(def) + "." + std::string(def.erp_key);
}
std::string NameScope(const MasterDef& def) {
    return Table(def) + "." + std::string(def.erp_name);
}

// The ERP table of the kind's row as the table of references names it.
std::string_view ReferenceTable(const MasterDef& def) {
    std::string_view table = def.erp_table;
    if (table.starts_with("dbo.")) table.remove_prefix(4);
    return table;
}

// The column of the table of references that the field's column of the kind's row is, when it
// names a record of a kind whose rename and delete it holds.
std::optional<Reference> NamingColumnOf(const MasterDef& def, const MasterField& f) {
    if (def.app_table || f.kind != MasterFieldKind::kColumn) return std::nullopt;
    for (const Reference& c : References())
        if (!c.NamesBill() && c.Refuses() && c.table == ReferenceTable(def) && c.column == f.erp) return c;
    return std::nullopt;
}

// The test that `key = ?` names a record of this kind.
std::string RecordWhere(const MasterDef& def) {
    std::string where = " where " + std::string(def.erp_key) + " = ?";
    if (!def.erp_condition.empty()) where += " and " + std::string(def.erp_condition);
    return where;
}

// The caller's fields among `selected`.
std::vector<std::string_view> ByCaller(const std::vector<const MasterField*>& selected) {
    std::vector<std::string_view> out;
    for (const MasterField* f : selected)
        if (f->kind == MasterFieldKind::kByCaller) out.push_back(f->field);
    return out;
}

// The tag rows of `owner` become `tags`, in one insert.
void ReplaceTags(dbutil::Session& tx, const MasterDef& def, std::string_view owner,
                 const std::vector<std::string>& tags, std::string_view user_id) {
    const std::string table = dbutil::FullTableName(def.tag_table);
    tx.Exec("delete from " + table + " where " + std::string(def.tag_owner) + " = ?", owner);
    if (tags.empty()) return;
    const std::string row = def.tag_rows_audited ? "(?, ?, ?, getdate())" : "(?, ?)";
    std::string sql = "insert into " + table + " (" + std::string(def.tag_owner) + ", " +
                      std::string(def.tag_id_column) + (def.tag_rows_audited ? ", cuserid, created_at" : "") +
                      ") values ";
    std::vector<Value> args;
    for (size_t i = 0; i < tags.size(); ++i) {
        sql += (i > 0 ? ", " : "") + row;
        args.emplace_back(owner);
        args.emplace_back(tags[i]);
        if (def.tag_rows_audited) args.emplace_back(user_id);
    }
    tx.Exec(sql, std::move(args));
}

std::vector<AttachmentItem> Images(const Json& v) {
    return AttachmentItemsOf(&v);
}

// The next serial code: the prefix option and exactly the width option's digits, counted among the
// ERP codes of that form.
std::string SerialOf(dbutil::Session& db, const MasterDef& def) {
    const std::string prefix = zucommon::util::TrimSpace(GetOptionSettingContent(db, def.code_prefix_option));
    const std::string lock = "vantoq:code:" + std::string(def.erp_table) + ":";
    return AutoCodeBySn(
        db, SerialCodeDef{.table = def.erp_table, .column = def.erp_key, .lock = lock, .fixed_width = true},
        prefix, GetOptionSettingContentInt(db, def.code_width_option));
}

// A tag id wider than the tag rows' column is refused naming the field, before any write.
void CheckTagWidths(dbutil::Session& db, const MasterDef& def, const std::vector<std::string>& tags) {
    std::string_view field;
    for (const MasterField& f : def.fields)
        if (f.kind == MasterFieldKind::kTags) field = f.field;
    for (const std::string& tag : tags)
        dbutil::CheckColumnValue(db, dbutil::FullTableName(def.tag_table), def.tag_id_column, Value(tag),
                                 field);
}

// A text longer than a column the field goes to, or a number the column cannot hold, is refused
// naming the field, before any write.
void CheckWidths(dbutil::Session& db, const MasterDef& def, const MasterField& f, const Value& stored) {
    const std::string table = Table(def);
    if (f.kind == MasterFieldKind::kCode) {
        dbutil::CheckColumnValue(db, table, def.erp_key, stored, f.field);
        if (!def.own_table.empty()) dbutil::CheckColumnValue(db, Own(def), "id", stored, f.field);
        return;
    }
    for (std::string_view column : {f.erp, f.erp_copy})
        if (!column.empty()) dbutil::CheckColumnValue(db, table, column, stored, f.field);
    if (!f.own.empty() && !def.own_table.empty())
        dbutil::CheckColumnValue(db, Own(def), f.own, stored, f.field);
}

// A field the write gives its column, with the value it stores.
using WrittenField = std::pair<const MasterField*, Value>;

// First in the write's transaction (after a serial code's lock), once the right is granted: the
// records the row names are held shared and found, once (HoldNamedRecords), so that a delete of
// one beside the write waits and finds it named, or ends first and the write is refused with its
// not-found text. Each field naming one then stores the code found, in place of the client's text
// around it (blanks, letter case), and its width is tested on that code; a text naming no record
// that need not exist stays as sent. A write that attaches files names its user as their uploader
// (`uploader`, empty when it attaches none): held with the rest, as the bills hold their maker.
void HoldNamedFields(dbutil::Session& tx, const MasterDef& def, std::vector<WrittenField>& written,
                     std::string_view uploader) {
    const auto code = [](const Value& stored) { return std::string(zucommon::util::TrimBlanks(stored.text())); };
    std::vector<NamedRecord> records;
    for (const auto& [f, stored] : written)
        if (const auto c = NamingColumnOf(def, *f); c && stored.kind() == Value::Kind::kText)
            records.push_back({c->kind, code(stored), !c->held_only});
    if (!uploader.empty()) records.push_back({NamedKind::kUser, std::string(uploader)});
    const FoundNames found = HoldNamedRecords(tx, records);
    for (auto& [f, stored] : written) {
        const auto c = NamingColumnOf(def, *f);
        if (!c) continue;
        if (stored.kind() == Value::Kind::kText)
            if (const auto& own = found.Of(c->kind, code(stored)).own) stored = Value(*own);
        CheckWidths(tx, def, *f, stored);
    }
}

}  // namespace

void RefuseFirstKeyTest(dbutil::Session& db, const std::vector<KeyTest>& tests) {
    if (tests.empty()) return;
    std::string sql = "select case";
    std::vector<Value> args;
    for (size_t i = 0; i < tests.size(); ++i) {
        sql += " when " + tests[i].condition + " then " + std::to_string(i);
        args.insert(args.end(), tests[i].args.begin(), tests[i].args.end());
    }
    const std::string hit = db.QueryScalar(sql + " else -1 end", std::move(args)).value_or("-1");
    if (hit != "-1") throw Error(std::string(tests.at(std::stoul(hit)).text));
}

std::optional<std::string> MasterAdd(dbutil::Session& db, const MasterDef& def, const JsonArray& fields,
                                     const JsonObject& data, std::string_view user_id,
                                     const std::function<void()>& require_right) {
    const auto selected = Select(def, fields, data, false);
    if (selected.empty()) return std::nullopt;
    for (std::string_view key : def.add_own_days)
        if (const Json* v = data.if_contains(key); v != nullptr && !v->is_null())
            zucommon::util::ClientDay(key, v);

    JsonObject values;
    Validation validation;
    const Json* images = nullptr;
    std::optional<std::vector<std::string>> tags;
    for (const MasterField* f : selected) {
        if (f->kind == MasterFieldKind::kImages) {
            images = &ValueOf(data, f->field);
            continue;
        }
        if (f->kind == MasterFieldKind::kTags)
            tags = zucommon::util::ClientKeys(f->field, &ValueOf(data, f->field));
        values[f->field] = HeldValue(def, *f, f->add, ValueOf(data, f->field));
        if (f->kind != MasterFieldKind::kCode) Collect(def, *f, validation);
    }

    std::string code;
    for (const MasterField* f : selected)
        if (f->kind == MasterFieldKind::kCode)
            code = zucommon::util::ClientCode(f->field, values.if_contains(f->field));
    const bool serial = code.empty() && !def.key_by_database;
    if (serial) {
        if (def.auto_code_option.empty() || !GetOptionSettingContentBool(db, def.auto_code_option))
            throw Error(std::string(def.code_empty_text));
        code = SerialOf(db, def);
    }
    const MasterField* name_field = nullptr;
    for (const MasterField& f : def.fields)
        if (f.erp == def.erp_name) name_field = &f;
    const std::string name = name_field ? Text(values, name_field->field) : std::string();
    if (zucommon::util::IsBlank(name)) throw Error(std::string(def.name_empty_text));
    code = Upper(code);

    require_right();
    if (!def.key_by_database)
        for (const MasterField& f : def.fields)
            if (f.kind == MasterFieldKind::kCode) CheckWidths(db, def, f, Value(code));
    if (tags) CheckTagWidths(db, def, *tags);
    const std::string by_code = "exists (select 1 from " + Table(def) + " with (updlock, holdlock) where " +
                                std::string(def.erp_key) + " = ?)";
    const std::string by_name = "exists (select 1 from " + Table(def) + " with (updlock, holdlock) where " +
                                std::string(def.erp_name) + " = ?)";
    // A serial code is taken again inside the transaction; another add may have stored this one.
    std::vector<KeyTest> taken;
    if (!serial && !def.key_by_database) taken.push_back({by_code, {Value(code)}, def.code_exists_text});
    if (!def.name_exists_text.empty()) taken.push_back({by_name, {Value(name)}, def.name_exists_text});
    RefuseFirstKeyTest(db, taken);

    for (const MasterField& f : def.fields)
        if (values.contains(f.field) && f.add.conv == MasterConv::kText && !f.add.fallback.empty() &&
            Text(values, f.field).empty())
            values[f.field] = f.add.fallback;
    MorvayValidateRequiredFields(db, def.validate_module, validation.columns, validation.field_of, values);

    // Every ERP and own column of the table: a field not selected is written as if it were null.
    // The fields naming a record store the code found, tested under the hold.
    std::vector<WrittenField> written;
    for (const MasterField& f : def.fields) {
        if (f.kind != MasterFieldKind::kColumn || f.add.conv == MasterConv::kNone) continue;
        written.emplace_back(&f, Convert(f.field, f.add, ValueOf(values, f.field), values, Loose(def)));
        if (!NamingColumnOf(def, f)) CheckWidths(db, def, f, written.back().second);
    }

    AttachmentFileMoves moves;
    auto tx = db.Begin();
    // Codes and names are taken once: the tests run again under the keys' locks, which the
    // transaction holds to its end.
    if (serial) code = Upper(SerialOf(*tx, def));
    HoldNamedFields(*tx, def, written, images != nullptr ? user_id : std::string_view());
    std::string erp_names(def.erp_key), erp_marks = "?", own_names = "id", own_marks = "?";
    std::vector<Value> erp_args{Value(code)}, own_args{Value(code)};
    if (def.key_by_database) {
        erp_names.clear();
        erp_marks.clear();
        erp_args.clear();
    }
    const auto add_column = [&](std::string_view column, std::string_view mark) {
        erp_names += (erp_names.empty() ? "" : ", ") + std::string(column);
        erp_marks += (erp_marks.empty() ? "" : ", ") + std::string(mark);
    };
    for (const auto& [field, stored] : written) {
        const MasterField& f = *field;
        if (!f.erp.empty()) {
            add_column(f.erp, "?");
            erp_args.push_back(stored);
            if (!f.erp_copy.empty() && !dbutil::IsVersion635()) {
                add_column(f.erp_copy, "?");
                erp_args.push_back(stored);
            }
        }
        if (!f.own.empty()) {
            own_names += ", " + std::string(f.own);
            own_marks += ", ?";
            own_args.push_back(stored);
        }
    }
    for (const MasterFixedColumn& c : def.add_fixed)
        add_column(c.column, c.expr);
    if (def.app_table) {
        add_column("cuserid", "?");
        erp_args.emplace_back(user_id);
        add_column("uuserid", "''");
        add_column("updated_at", "getdate()");
    }
    if (!OlderErp() && !def.add_user_column.empty()) {
        erp_names += ", " + std::string(def.add_user_column) + ", " + std::string(def.add_time_column);
        erp_marks += ", ?, getdate()";
        erp_args.emplace_back(user_id);
    }
    own_names += ", cuserid, uuserid, created_at, updated_at";
    own_marks += ", ?, '', getdate(), getdate()";
    own_args.emplace_back(user_id);

    if (!def.key_by_database) dbutil::HoldKeyLock(*tx, CodeScope(def), {code});
    if (!def.name_exists_text.empty()) dbutil::HoldKeyLock(*tx, NameScope(def), {name});
    taken = {{by_code, {Value(code)}, def.code_exists_text}};
    if (!def.name_exists_text.empty()) taken.push_back({by_name, {Value(name)}, def.name_exists_text});
    RefuseFirstKeyTest(*tx, taken);
    if (def.key_by_database) {
        const auto made =
            tx->QueryScalar("insert into " + Table(def) + " (" + erp_names + ") output inserted." +
                                std::string(def.erp_key) + " values (" + erp_marks + ")",
                            std::move(erp_args));
        code = zucommon::util::TrimBlanks(made.value_or(""));
    } else {
        tx->Exec("insert into " + Table(def) + " (" + erp_names + ") values (" + erp_marks + ")",
                 std::move(erp_args));
    }
    if (!def.own_table.empty())
        tx->Exec("insert into " + Own(def) + " (" + own_names + ") values (" + own_marks + ")",
                 std::move(own_args));
    if (images != nullptr)
        moves =
            BillAttachmentUpdateImages(*tx, def.attachment_type, code, user_id, true, false, Images(*images));
    if (tags) ReplaceTags(*tx, def, code, *tags, user_id);
    if (def.after_add != nullptr) def.after_add(*tx, code, user_id);
    if (const auto own_fields = ByCaller(selected); def.write_by_caller != nullptr && !own_fields.empty())
        def.write_by_caller(*tx, code, own_fields, data);
    tx->Commit();
    moves.Apply();
    return code;
}

std::optional<std::string> MasterSet(dbutil::Session& db, const MasterDef& def, std::string_view id,
                                     const JsonArray& fields, const JsonObject& data,
                                     std::string_view user_id, const std::function<void()>& require_right) {
    const auto selected = Select(def, fields, data, true);
    if (selected.empty()) return std::nullopt;

    JsonObject values;
    Validation validation;
    std::vector<std::string> erp_sets, own_sets;
    std::vector<Value> erp_args, own_args;
    std::optional<std::vector<AttachmentItem>> images;
    std::optional<std::vector<std::string>> tags;
    std::string code(id);
    bool code_selected = false;
    std::string name;
    bool name_selected = false;
    std::vector<WrittenField> written;
    for (const MasterField* f : selected) {
        if (f->set_keeps_missing && !data.contains(f->field)) continue;
        const Json& v = ValueOf(data, f->field);
        if (f->kind == MasterFieldKind::kImages) {
            images = Images(v);
            continue;
        }
        values[f->field] = HeldValue(def, *f, f->set, v);
        Collect(def, *f, validation);
        if (f->kind == MasterFieldKind::kTags) {
            tags = zucommon::util::ClientKeys(f->field, &v);
            continue;
        }
        if (f->set.conv == MasterConv::kNone) continue;
        // The text reader first: a strict record refuses a list or an object as the add refuses it,
        // not as an empty text; the code is always read so.
        const bool loose = Loose(def) && f->kind != MasterFieldKind::kCode;
        if (!f->set.empty_text.empty() && zucommon::util::IsBlank(TextOf(loose, f->field, &v)))
            throw Error(std::string(f->set.empty_text));
        const std::optional<MasterWrite> as_add = SetAsAdd(*f, v);
        const MasterWrite& w = as_add ? *as_add : f->set;
        const Value stored = Convert(f->field, w, v, data, loose);
        written.emplace_back(f, stored);
        if (as_add || (w.conv == MasterConv::kAsSent && !w.fallback.empty()))
            if (const auto cell = stored.CellText()) values[f->field] = *cell;
        if (f->kind == MasterFieldKind::kCode) {
            code = zucommon::util::ClientCode(f->field, &v);
            code_selected = true;
            continue;
        }
        if (f->erp == def.erp_name) {
            name = stored.text();
            name_selected = true;
        }
    }

    require_right();
    // The fields naming a record store the code found, tested under the hold.
    for (const auto& [f, stored] : written)
        if (!NamingColumnOf(def, *f)) CheckWidths(db, def, *f, stored);
    if (tags) CheckTagWidths(db, def, *tags);
    MorvayValidateRequiredFields(db, def.validate_module, validation.columns, validation.field_of, values);
    const std::string table = Table(def), key(def.erp_key);
    // The record gone first, then its new code, then its new name: as the second of two sets in a
    // row meets them.
    std::vector<KeyTest> tests{
        {"not exists (select 1 from " + table + RecordWhere(def) + ")", {Value(id)}, def.not_found_text}};
    if (code_selected)
        tests.push_back({"exists (select 1 from " + table + " with (updlock, holdlock) where " + key +
                             " = ? and " + key + " <> ?)",
                         {Value(code), Value(id)},
                         def.code_exists_text});
    if (name_selected && !def.name_exists_text.empty())
        tests.push_back({"exists (select 1 from " + table + " with (updlock, holdlock) where " +
                             std::string(def.erp_name) + " = ? and " + key + " <> ?)",
                         {Value(name), Value(id)},
                         def.name_exists_text});
    RefuseFirstKeyTest(db, tests);
    const bool renamed = code_selected && code != id;
    if (renamed && def.in_use != nullptr && def.in_use(db, id))
        throw Error(std::string(def.renamed_in_use_text));

    AttachmentFileMoves moves;
    auto tx = db.Begin();
    HoldNamedFields(*tx, def, written, images ? user_id : std::string_view());
    // The columns as written, the codes the row names as found.
    for (const auto& [f, stored] : written) {
        if (f->kind == MasterFieldKind::kCode) {
            erp_sets.push_back(std::string(def.erp_key) + " = ?");
            erp_args.emplace_back(code);
            continue;
        }
        if (!f->erp.empty()) {
            erp_sets.push_back(std::string(f->erp) + " = ?");
            erp_args.push_back(stored);
            if (!f->erp_copy.empty() && !dbutil::IsVersion635()) {
                erp_sets.push_back(std::string(f->erp_copy) + " = ?");
                erp_args.push_back(stored);
            }
        }
        if (!f->own.empty() && f->own_on_set) {
            own_sets.push_back(std::string(f->own) + " = ?");
            own_args.push_back(stored);
        }
    }
    if (def.app_table) {
        erp_sets.push_back("uuserid = ?");
        erp_args.emplace_back(user_id);
        erp_sets.push_back("updated_at = getdate()");
    }
    if (!OlderErp() && !def.set_user_column.empty()) {
        erp_sets.push_back(std::string(def.set_user_column) + " = ?");
        erp_args.emplace_back(user_id);
        erp_sets.push_back(std::string(def.set_time_column) + " = getdate()");
    }
    // The tests again under the keys' locks, held to the end of the write: the record's own code
    // and a new one (in one order), so that of two sets of one record (or a set and a delete) the
    // second waits for the first, and two sets (or a set and an add) to one new code or name
    // cannot both pass. Code before name, as an add takes them.
    std::vector<std::string> codes{std::string(id)};
    if (code_selected) codes.push_back(code);
    dbutil::HoldKeyLock(*tx, CodeScope(def), std::move(codes));
    if (name_selected && !def.name_exists_text.empty()) dbutil::HoldKeyLock(*tx, NameScope(def), {name});
    // The same tests again: the second of two sets sent at once answers as the second of two in a
    // row.
    RefuseFirstKeyTest(*tx, tests);
    // Bills hold the codes they name while they are written: under the old code's lock the test
    // sees every bill that committed, and no bill can name the old code after it.
    if (renamed && def.in_use != nullptr && def.in_use(*tx, id))
        throw Error(std::string(def.renamed_in_use_text));
    // The write names the record by the code the request found it under: a record another request
    // renamed or deleted meanwhile changes no row, and then nothing of it (own rows, tags,
    // attachments) moves or is made under a code the ERP no longer holds.
    if (!erp_sets.empty()) {
        std::string sql = "update " + table + " set ";
        for (size_t i = 0; i < erp_sets.size(); ++i)
            sql += (i > 0 ? ", " : "") + erp_sets[i];
        erp_args.emplace_back(id);
        if (tx->Exec(sql + RecordWhere(def), std::move(erp_args)) == 0)
            throw Error(std::string(def.not_found_text));
    } else if (!Exists(*tx, "select count(*) from " + table + RecordWhere(def), {Value(id)})) {
        throw Error(std::string(def.not_found_text));
    }
    // What names the record as its own, or as another record's field, follows the code: the next
    // record given the old code starts without it.
    if (renamed && def.named_kind) MoveReferences(*tx, *def.named_kind, id, code);
    const auto own_fields = ByCaller(selected);
    if (def.own_table.empty()) {
        if (def.write_by_caller != nullptr && !own_fields.empty())
            def.write_by_caller(*tx, code, own_fields, data);
        tx->Commit();
        return code;
    }
    const std::string own = Own(def);
    if (renamed) {
        // The own rows follow the code, so that reads by the new code find them.
        tx->Exec("update " + own + " set id = ? where id = ?", code, id);
        if (!def.tag_table.empty())
            tx->Exec("update " + dbutil::FullTableName(def.tag_table) + " set " + std::string(def.tag_owner) +
                         " = ? where " + std::string(def.tag_owner) + " = ?",
                     code, id);
        if (!def.attachment_type.empty())
            tx->Exec("update dbo.BillAttachment set BillID = ? where BillType = ? and BillID = ?", code,
                     def.attachment_type, id);
        if (def.after_rename != nullptr) def.after_rename(*tx, id, code);
    }
    tx->Exec("if not exists (select 1 from " + own + " where id = ?) insert into " + own + " (id) values (?)",
             code, code);
    std::string own_sql = "update " + own + " set uuserid = ?, updated_at = getdate()";
    own_args.insert(own_args.begin(), Value(user_id));
    for (const std::string& s : own_sets)
        own_sql += ", " + s;
    own_args.emplace_back(code);
    tx->Exec(own_sql + " where id = ?", std::move(own_args));
    if (tags) ReplaceTags(*tx, def, code, *tags, user_id);
    if (images)
        moves = BillAttachmentUpdateImages(*tx, def.attachment_type, code, user_id, true, false, *images);
    if (def.write_by_caller != nullptr && !own_fields.empty())
        def.write_by_caller(*tx, code, own_fields, data);
    tx->Commit();
    moves.Apply();
    return code;
}

JsonObject MasterGet(dbutil::Session& db, const MasterDef& def, std::string_view id, std::string_view code) {
    const std::string select =
        def.get_sql != nullptr ? def.get_sql() : "select a.* from " + dbutil::FullTableName(def.view) + " a";
    const auto rows = code.empty() ? db.Query(select + " where a.id = ?", id)
                                   : db.Query(select + " where a.code = ?", code);
    if (rows.empty()) throw Error(std::string(def.not_found_text));
    if (def.own_table.empty()) {
        if (def.get_json != nullptr) return def.get_json(rows);
        return dbutil::BaseSQLRows2JsonArray(rows).front().as_object();
    }
    const std::string key = rows[0].Text("id");
    const std::string own = Own(def);
    dbutil::RunDbBackground([own, key, path = std::string(def.view)] {
        try {
            dbutil::OpenOrmDBBase().Exec("if not exists (select 1 from " + own +
                                             " where id = ?) insert into " + own + " (id) values (?)",
                                         key, key);
        } catch (const std::exception& e) {
            zucommon::util::MainLog().Error(path + " own row " + key + ": " + e.what());
        }
    });
    if (def.get_json != nullptr) return def.get_json(rows);
    const auto set = dbutil::BaseSQLRows2JsonArray(rows);
    return set.front().as_object();
}

JsonArray MasterTags(dbutil::Session& db, const MasterDef& def, std::string_view id) {
    return dbutil::BaseSQLRows2JsonArray(db.Query(
        "select b.id, b.name, b.background_color, b.foreground_color, b.filled from " +
            dbutil::FullTableName(def.tag_table) + " a inner join " + dbutil::FullTableName(def.tag_dict) +
            " b on b.id = a.tag_id where a." + std::string(def.tag_owner) + " = ? order by b.name",
        id));
}

void MasterDelete(dbutil::Session& db, const MasterDef& def, std::string_view id, const MasterInUse& in_use) {
    const std::string table = Table(def);
    if (in_use.test != nullptr && in_use.test(db, id)) throw Error(std::string(in_use.text));
    auto tx = db.Begin();
    // Under the record's code lock, as a set takes it: a delete beside a rename removes the record
    // or finds it gone, and never leaves rows under either code behind. A bill that names the
    // record holds the same lock shared while it is written, so the test here sees it.
    dbutil::HoldKeyLock(*tx, CodeScope(def), {std::string(id)});
    if (in_use.test != nullptr && in_use.test(*tx, id)) throw Error(std::string(in_use.text));
    // A code that names no record (or one renamed or deleted meanwhile) deletes nothing and still
    // succeeds: a client that deletes twice must not see an error.
    tx->Exec("delete from " + table + RecordWhere(def), id);
    if (!def.own_table.empty()) tx->Exec("delete from " + Own(def) + " where id = ?", id);
    if (!def.tag_table.empty())
        tx->Exec("delete from " + dbutil::FullTableName(def.tag_table) + " where " +
                     std::string(def.tag_owner) + " = ?",
                 id);
    if (!def.attachment_type.empty()) DelBillAttachments(*tx, def.attachment_type, id);
    if (def.after_delete != nullptr) def.after_delete(*tx, id);
    tx->Commit();
}

}  // namespace services
