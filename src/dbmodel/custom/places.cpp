/*
 * Describes warehouses, shops, salesmen and display colours to the record layer: each Schema()
 * override pairs struct members with SQL column names, types, keys and defaults. Code that holds
 * just an IDBModel reaches the right table description through that virtual call. The schemas are
 * function-local statics, built on the first call and then shared by all objects of the type, so
 * nothing in them may depend on one object's values.
 */
#include "dbmodel/custom/places.h"

#include "dbmodel/schema_util.h"

namespace dbmodel::custom {

using common::dbutil::Col;

namespace {

// Kept outside the class so that WarehouseEx can start from the same columns without a Warehouse
// object. An unqualified Schema() call inside WarehouseEx::Schema() would dispatch back to itself
// while its static is still being built.
const RecordSchema& WarehouseSchema() {
    using R = Warehouse;
    // WithAudit appends cuserid, uuserid, created_at and updated_at, so the ten columns listed
    // become fourteen. Default() takes SQL text, which is why the empty string carries its own
    // quotes.
    static const RecordSchema s{"warehouse",
                                detail::WithAudit<R>({
                                    Col<&R::id>("id").Type("varchar(100)").Key(),
                                    Col<&R::mobile>("mobile").Type("varchar(100)").Index(),
                                    Col<&R::avatar_url>("avatar_url"),
                                    Col<&R::static_file_id>("static_file_id").NotNull().Default("''").Index(),
                                    Col<&R::province>("province").Type("varchar(100)"),
                                    Col<&R::city>("city").Type("varchar(100)"),
                                    Col<&R::district>("district").Type("varchar(100)"),
                                    Col<&R::location_code>("location_code"),
                                    Col<&R::order_index>("order_index"),
                                    Col<&R::remark>("remark"),
                                })};
    return s;
}

}  // namespace

const RecordSchema& Warehouse::Schema() const {
    return WarehouseSchema();
}

const RecordSchema& WarehouseEx::Schema() const {
    using R = WarehouseEx;
    // Adds eight joined columns to the fourteen of warehouse. They give just names, since they
    // come from the view and not from a table defined here; mobile, province and city are already
    // in the base list.
    static const RecordSchema s =
        RecordSchema::Extend(WarehouseSchema(), {
                                                    Col<&R::code>("code"),
                                                    Col<&R::name>("name"),
                                                    Col<&R::tel>("tel"),
                                                    Col<&R::contact>("contact"),
                                                    Col<&R::address>("address"),
                                                    Col<&R::state>("state"),
                                                    Col<&R::company_id>("company_id"),
                                                    Col<&R::company_name>("company_name"),
                                                });
    return s;
}

const RecordSchema& Shop::Schema() const {
    using R = Shop;
    static const RecordSchema s{"shop",
                                detail::WithAudit<R>({
                                    Col<&R::id>("id").Type("varchar(100)").Key(),
                                    Col<&R::avatar_url>("avatar_url"),
                                    Col<&R::static_file_id>("static_file_id").NotNull().Default("''").Index(),
                                    Col<&R::district>("district").Type("varchar(100)"),
                                    Col<&R::location_code>("location_code"),
                                })};
    return s;
}

const RecordSchema& ShopUser::Schema() const {
    using R = ShopUser;
    // The two Key() columns form one composite key: a user can be staff in several shops but has
    // one row, and so one position, in each. WithAudit<ShopUser> would not compile, as the struct
    // lacks the audit members.
    static const RecordSchema s{"shop_user",
                                {
                                    Col<&R::shop_id>("shop_id").Type("varchar(100)").Key(),
                                    Col<&R::user_id>("user_id").Type("varchar(100)").Key(),
                                    Col<&R::position>("position").NotNull().Default("0"),
                                }};
    return s;
}

const RecordSchema& Salesman::Schema() const {
    using R = Salesman;
    // The id has no default expression, so the inserter must supply the ERP's own id; a generated
    // one would match no ERP salesman.
    static const RecordSchema s{"salesman",
                                detail::WithAudit<R>({
                                    Col<&R::id>("id").Type("varchar(100)").Key(),
                                    Col<&R::avatar_url>("avatar_url"),
                                    Col<&R::static_file_id>("static_file_id").NotNull().Default("''").Index(),
                                })};
    return s;
}

const RecordSchema& CategorySetting::Schema() const {
    using R = CategorySetting;
    static const RecordSchema s{"category_setting",
                                {
                                    Col<&R::id>("id").Key(),
                                    Col<&R::bk_color>("bk_color").NotNull().Default("''"),
                                    Col<&R::text_color>("text_color").NotNull().Default("''"),
                                }};
    return s;
}

}  // namespace dbmodel::custom
