/*
 * Ties the members of four records to the columns of their tables, with type, key, index and
 * default. Each Schema() holds its result in a function-local static: it is built on the first
 * call, safely across threads, and later calls return the same object. Members are given as
 * pointers, so renaming one without its Col line stops the build, while a misspelt column name is
 * plain text that compiles.
 */
#include "dbmodel/app_tree.h"

namespace dbmodel {

using common::dbutil::Col;

const RecordSchema& AppTree::Schema() const {
    using R = AppTree;
    // perm_id is NOT NULL and its default is SQL text, hence the quotes inside the string: a node
    // without a module is found by comparing with '', not with IS NULL.
    static const RecordSchema s{
        "app_tree",
        {
            Col<&R::id>("id").Type("varchar(100)").Key(),
            Col<&R::name>("name").NotNull().Index(),
            Col<&R::abbrev>("abbrev"),
            Col<&R::icon_name>("icon_name"),
            Col<&R::icon_color>("icon_color"),
            Col<&R::icon_bk_color>("icon_bk_color"),
            Col<&R::icon_size>("icon_size"),
            Col<&R::icon_radius>("icon_radius"),
            Col<&R::icon_img_url>("icon_img_url"),
            Col<&R::text_color>("text_color"),
            Col<&R::perm_id>("perm_id").NotNull().Default("''").Index(),
            Col<&R::app_page_name>("app_page_name"),
            Col<&R::app_page_arguments>("app_page_arguments"),
            Col<&R::app_type>("app_type").NotNull().Default("0").Index(),
            Col<&R::app_sub_type>("app_sub_type").NotNull().Default("0").Index(),
            Col<&R::node_type>("node_type").NotNull().Default("0").Index(),
            Col<&R::app_url>("app_url"),
            Col<&R::web_app>("web_app").NotNull().Default("0"),
            Col<&R::web_widget>("web_widget"),
            Col<&R::web_widget_props>("web_widget_props"),
            Col<&R::web_print_props>("web_print_props"),
            Col<&R::web_print2_props>("web_print2_props"),
            Col<&R::lib_name>("lib_name"),
            Col<&R::widget_name>("widget_name"),
            Col<&R::widget_icon_name>("widget_icon_name"),
            Col<&R::order_index>("order_index").NotNull().Default("0"),
            Col<&R::parent_path>("parent_path").Type("varchar(500)").NotNull().Index(),
            Col<&R::add_bill_page_id>("add_bill_page_id"),
        }};
    return s;
}

const RecordSchema& AppTreeSuit::Schema() const {
    using R = AppTreeSuit;
    // Both keys form one primary key: app "a" may stand in suits "s1" and "s2", but once in each.
    // parent_name belongs to that pair, so the app can have another parent in each suit.
    static const RecordSchema s{
        "app_tree_suit",
        {
            Col<&R::suit_id>("suit_id").Type("varchar(100)").Key(),
            Col<&R::app_id>("app_id").Type("varchar(100)").Key(),
            Col<&R::parent_name>("parent_name").Type("varchar(500)").NotNull().Index(),
            Col<&R::order_index>("order_index").NotNull().Default("0"),
        }};
    return s;
}

const RecordSchema& AppPermRule::Schema() const {
    using R = AppPermRule;
    static const RecordSchema s{"app_perm_rule",
                                {
                                    Col<&R::app_id>("app_id").Key(),
                                    Col<&R::rule_id>("rule_id").Key(),
                                    Col<&R::remark>("remark"),
                                }};
    return s;
}

const RecordSchema& HomeApp::Schema() const {
    using R = HomeApp;
    // A user can place an app once. order_index is not unique and starts at 0, so a query needs a
    // second sort column for a stable order.
    static const RecordSchema s{"home_app",
                                {
                                    Col<&R::app_id>("app_id").Key(),
                                    Col<&R::user_id>("user_id").Key(),
                                    Col<&R::order_index>("order_index").NotNull().Default("0"),
                                }};
    return s;
}

}  // namespace dbmodel
