/*
 * Maps options, print layouts, un-audit bill kinds and list-column choices to their tables, and
 * builds the nested JSON of an option group. The schemas are static and shared, while the children
 * of a group live in the object and have to be filled before ToJson() is called. The three
 * output-field tables share the app_id and field key parts, which lets a list's available columns
 * be matched with the global choice and with a user's own.
 */
#include "dbmodel/settings.h"

namespace dbmodel {

using common::dbutil::Col;

const RecordSchema& OptionSetting::Schema() const {
    using R = OptionSetting;
    // title and sub_title have no default, so an insert must supply both. content and json_items
    // are nullable despite their defaults: a default fills a column the insert leaves out, but
    // does not replace an explicit NULL. The JSON list has to fit in 500 bytes of varchar.
    static const RecordSchema s{"option_setting",
                                {
                                    Col<&R::id>("id").Key(),
                                    Col<&R::group_id>("group_id").NotNull().Default("''"),
                                    Col<&R::title>("title").NotNull(),
                                    Col<&R::sub_title>("sub_title").Type("varchar(300)").NotNull(),
                                    Col<&R::order_index>("order_index").NotNull().Default("0"),
                                    Col<&R::content>("content").Type("varchar(300)").Default("''"),
                                    Col<&R::content_type>("content_type").NotNull().Default("0"),
                                    Col<&R::json_items>("json_items").Type("varchar(500)").Default("'[]'"),
                                }};
    return s;
}

const RecordSchema& OptionSettingGroup::Schema() const {
    using R = OptionSettingGroup;
    // children is left out on purpose: it has no column here, so neither the table nor the base
    // ToJson() knows of it.
    static const RecordSchema s{"option_setting_group",
                                {
                                    Col<&R::id>("id").Key(),
                                    Col<&R::title>("title").NotNull(),
                                    Col<&R::sub_title>("sub_title").Type("varchar(300)").NotNull(),
                                    Col<&R::order_index>("order_index").NotNull().Default("0"),
                                }};
    return s;
}

// Takes the group's own columns from the base class and adds the settings under one extra key. It
// reads children as they stand, without loading or sorting them, so the caller decides which
// settings appear and in what order.
zucommon::util::JsonObject OptionSettingGroup::ToJson() const {
    // The qualified call is needed: a plain ToJson() would call this override again without end.
    zucommon::util::JsonObject obj = IDBModel::ToJson();
    // A group without settings shows null, as clients have always received it.
    if (children.empty()) {
        obj["children"] = nullptr;
        return obj;
    }
    // Each child is an OptionSetting, whose JSON comes from its own schema. Two children thus give
    // an array of two objects in vector order, whatever their order_index says.
    zucommon::util::JsonArray list;
    list.reserve(children.size());
    for (const auto& child : children)
        list.emplace_back(child.ToJson());
    // The list is not used again, so it is moved to avoid copying all the child objects.
    obj["children"] = std::move(list);
    return obj;
}

const RecordSchema& PrintSetting::Schema() const {
    using R = PrintSetting;
    // Some column defaults differ from the struct's initial values: print_times is 1 here but 0 in
    // a new PrintSetting, page_size 58 against 0, and printer_server_port 9100 against 0. The
    // database default applies just when an insert omits the column, so code that writes these
    // members must set them first. The columns from copies to walk_paper may be NULL in the table,
    // which their plain int64_t members cannot express.
    static const RecordSchema s{
        "print_setting",
        {
            Col<&R::id>("id").Key(),
            Col<&R::name>("name").NotNull(),
            Col<&R::exec_after_saved>("exec_after_saved").NotNull().Default("''"),
            Col<&R::print_times>("print_times").NotNull().Default("1"),
            Col<&R::page_size>("page_size").NotNull().Default("58"),
            Col<&R::print_type>("print_type").NotNull().Default("0"),
            Col<&R::printer_cmd>("printer_cmd").NotNull().Default("'esc'"),
            Col<&R::include_goods>("include_goods").NotNull().Default("0"),
            Col<&R::order_index>("order_index").NotNull().Default("0"),
            Col<&R::title>("title").Type("varchar(max)").Default("''"),
            Col<&R::tail>("tail").Type("varchar(max)").Default("''"),
            Col<&R::qrcode>("qrcode").Type("varchar(max)").Default("''"),
            Col<&R::qrcode_bottom>("qrcode_bottom").Type("varchar(max)").Default("''"),
            Col<&R::printer_type>("printer_type").NotNull().Default("0"),
            Col<&R::printer_server_ip>("printer_server_ip"),
            Col<&R::printer_server_port>("printer_server_port").NotNull().Default("9100"),
            Col<&R::printer_device_id>("printer_device_id"),
            Col<&R::copies>("copies"),
            Col<&R::paper_width>("paper_width"),
            Col<&R::paper_height>("paper_height"),
            Col<&R::paper_type>("paper_type"),
            Col<&R::walk_paper>("walk_paper"),
        }};
    return s;
}

const RecordSchema& UnauditBillType::Schema() const {
    using R = UnauditBillType;
    // The id has no default, so each bill kind must be inserted with its own; order_index is 0
    // unless given, which leaves such rows tied when sorted by it.
    static const RecordSchema s{"unaudit_bill_type",
                                {
                                    Col<&R::id>("id").Type("varchar(100)").Key(),
                                    Col<&R::name>("name").NotNull().Index(),
                                    Col<&R::route_page_name>("route_page_name"),
                                    Col<&R::remark>("remark"),
                                    Col<&R::order_index>("order_index").NotNull().Default("0"),
                                }};
    return s;
}

const RecordSchema& OutputField::Schema() const {
    using R = OutputField;
    // The key is the pair, so the same field name can occur in many lists but once in each.
    static const RecordSchema s{"output_field",
                                {
                                    Col<&R::app_id>("app_id").Key().NotNull(),
                                    Col<&R::field>("field").Key().NotNull(),
                                    Col<&R::name>("name").NotNull(),
                                }};
    return s;
}

const RecordSchema& GlobalOutputField::Schema() const {
    using R = GlobalOutputField;
    // Has the same key as output_field but no name, so a display name has to be looked up there by
    // app_id and field.
    static const RecordSchema s{"global_output_field",
                                {
                                    Col<&R::app_id>("app_id").Key().NotNull(),
                                    Col<&R::field>("field").Key().NotNull(),
                                    Col<&R::state>("state").NotNull().Default("0"),
                                    Col<&R::order_index>("order_index").NotNull().Default("0"),
                                }};
    return s;
}

const RecordSchema& UserOutputField::Schema() const {
    using R = UserOutputField;
    // user_id as a third key part lets two users each keep a row for the same field of the same
    // list, with their own state and order_index.
    static const RecordSchema s{"user_output_field",
                                {
                                    Col<&R::app_id>("app_id").Key().NotNull(),
                                    Col<&R::field>("field").Key().NotNull(),
                                    Col<&R::user_id>("user_id").Key().NotNull(),
                                    Col<&R::state>("state").NotNull().Default("0"),
                                    Col<&R::order_index>("order_index").NotNull().Default("0"),
                                }};
    return s;
}

}  // namespace dbmodel
