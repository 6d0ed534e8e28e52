/*
 * Maps brands, customers, suppliers and the customer dictionaries to their tables. Brand, customer
 * and supplier each have a base schema in a file-local function, which the plain record returns as
 * it is and the Ex record extends with further fields. Both forms thus share one base list, and a
 * column added there shows up in both. The two dictionary tables share a builder that takes the
 * table name and one default.
 */
#include "dbmodel/custom/partners.h"

#include "dbmodel/schema_util.h"

namespace dbmodel::custom {

using common::dbutil::Col;
using common::dbutil::ColumnDef;

namespace {

// A function rather than a namespace-level object, so the base is built when first asked for.
// BrandEx::Schema() can then run before Brand::Schema(), even from the static initialiser of
// another source file.
const RecordSchema& BrandSchema() {
    using R = Brand;
    static const RecordSchema s{"brand",
                                detail::WithAudit<R>({
                                    Col<&R::id>("id").Type("varchar(100)").Key(),
                                    Col<&R::avatar_url>("avatar_url"),
                                    Col<&R::static_file_id>("static_file_id").NotNull().Default("''").Index(),
                                    Col<&R::website>("website").Type("varchar(250)"),
                                    Col<&R::order_index>("order_index"),
                                    Col<&R::remark>("remark"),
                                    Col<&R::state>("state").NotNull().Default("0").Index(),
                                })};
    return s;
}

const RecordSchema& CustomerSchema() {
    using R = Customer;
    // The audit columns are written out here instead of coming from detail::WithAudit, so a change
    // to that helper does not reach this table. updated_at is NOT NULL and filled by getdate() on
    // insert, so a null test cannot find rows that were never changed. A default does not act on
    // UPDATE; the updating statement has to set the new time itself.
    static const RecordSchema s{
        "customer",
        {
            Col<&R::id>("id").Type("varchar(100)").Key(),
            Col<&R::salesman_id>("salesman_id").Type("varchar(100)").Index(),
            Col<&R::shop_id>("shop_id").Type("varchar(100)").Index(),
            Col<&R::share_user_id>("share_user_id").Type("varchar(100)").Index(),
            Col<&R::category_id>("category_id").Type("varchar(100)").Index(),
            Col<&R::avatar_url>("avatar_url"),
            Col<&R::static_file_id>("static_file_id").NotNull().Default("''").Index(),
            Col<&R::district>("district").Type("varchar(100)"),
            Col<&R::location_code>("location_code"),
            Col<&R::bank_name>("bank_name"),
            Col<&R::bank_account_no>("bank_account_no"),
            Col<&R::bank_account>("bank_account"),
            Col<&R::is_default>("is_default").NotNull().Default("0"),
            Col<&R::cuserid>("cuserid").Type("varchar(100)").Index(),
            Col<&R::uuserid>("uuserid").Type("varchar(100)").Index(),
            Col<&R::created_at>("created_at").NotNull().DefaultExpr("getdate()").Index(),
            Col<&R::updated_at>("updated_at").NotNull().DefaultExpr("getdate()").Index(),
        }};
    return s;
}

// Builds the schema of a customer dictionary table. It returns a new object on each call, and the
// callers keep it in a static of their own, because a static here would hold on to the table name
// and default of the first call.
RecordSchema BaseDictSchema(const char* table, const char* filled_default) {
    using R = CustomerBaseDict;
    // An insert that leaves out id gets one from the default expression. char(32) is a fixed
    // width: SQL Server pads a shorter id with blanks, so a 30-character id comes back with two
    // trailing blanks unless it is trimmed.
    return RecordSchema{table, detail::WithAudit<R>({
                                   Col<&R::id>("id").Type("char(32)").Key().DefaultExpr(detail::kNewIdExpr),
                                   Col<&R::name>("name").Type("varchar(100)").Index(),
                                   Col<&R::background_color>("background_color").Type("varchar(100)"),
                                   Col<&R::foreground_color>("foreground_color").Type("varchar(100)"),
                                   Col<&R::filled>("filled").NotNull().Default(filled_default),
                                   Col<&R::state>("state").NotNull().Default("0").Index(),
                               })};
}

const RecordSchema& SupplierSchema() {
    using R = Supplier;
    // discount is a column of the base schema here, whereas for customers it is added only by
    // CustomerEx. The bank fields are the other way round: base columns for a customer, added by
    // SupplierEx for a supplier. Check the right list before moving a field from one to the other.
    static const RecordSchema s{"supplier",
                                detail::WithAudit<R>({
                                    Col<&R::id>("id").Type("varchar(100)").Key(),
                                    Col<&R::avatar_url>("avatar_url"),
                                    Col<&R::static_file_id>("static_file_id").NotNull().Default("''").Index(),
                                    Col<&R::district>("district").Type("varchar(100)"),
                                    Col<&R::location_code>("location_code"),
                                    Col<&R::discount>("discount"),
                                    Col<&R::order_index>("order_index"),
                                })};
    return s;
}

}  // namespace

const RecordSchema& Brand::Schema() const {
    return BrandSchema();
}

const RecordSchema& BrandEx::Schema() const {
    using R = BrandEx;
    // Extend receives the shared base as const and its result goes into a separate static, so
    // Brand::Schema() keeps returning the list without code and name.
    static const RecordSchema s =
        RecordSchema::Extend(BrandSchema(), {Col<&R::code>("code"), Col<&R::name>("name")});
    return s;
}

const RecordSchema& Customer::Schema() const {
    return CustomerSchema();
}

const RecordSchema& CustomerEx::Schema() const {
    using R = CustomerEx;
    // The added fields give just a name, with no type, key, index or default, unlike the base
    // columns. tags is the one entry marked NoColumn(), so it must not be named as a column of
    // customer in SQL.
    static const RecordSchema s = RecordSchema::Extend(CustomerSchema(), {
                                                                             Col<&R::code>("code"),
                                                                             Col<&R::name>("name"),
                                                                             Col<&R::email>("email"),
                                                                             Col<&R::mobile>("mobile"),
                                                                             Col<&R::tel>("tel"),
                                                                             Col<&R::contact>("contact"),
                                                                             Col<&R::province>("province"),
                                                                             Col<&R::city>("city"),
                                                                             Col<&R::address>("address"),
                                                                             Col<&R::state>("state"),
                                                                             Col<&R::discount>("discount"),
                                                                             Col<&R::remark>("remark"),
                                                                             Col<&R::tags>("tags").NoColumn(),
                                                                         });
    return s;
}

const RecordSchema& CustomerBaseCategory::Schema() const {
    // An insert that omits filled stores 1 here, but 0 in customer_base_tag. The default is the
    // only difference between the two tables apart from their names.
    static const RecordSchema s = BaseDictSchema("customer_base_category", "1");
    return s;
}

const RecordSchema& CustomerBaseTag::Schema() const {
    static const RecordSchema s = BaseDictSchema("customer_base_tag", "0");
    return s;
}

const RecordSchema& CustomerTag::Schema() const {
    using R = CustomerTag;
    // The two-column key lets a customer carry many tags, but each one once; adding the same pair
    // again violates the key. Only the creator and the creation time are kept, so WithAudit, which
    // serves records with updater fields too, is not used.
    static const RecordSchema s{
        "customer_tag",
        {
            Col<&R::customer_id>("customer_id").Type("varchar(100)").Key(),
            Col<&R::tag_id>("tag_id").Type("varchar(100)").Key(),
            Col<&R::cuserid>("cuserid").Type("varchar(100)").Index(),
            Col<&R::created_at>("created_at").NotNull().DefaultExpr("getdate()").Index(),
        }};
    return s;
}

const RecordSchema& Supplier::Schema() const {
    return SupplierSchema();
}

const RecordSchema& SupplierEx::Schema() const {
    using R = SupplierEx;
    // Field names shared with the other Ex records do not imply the same base: website is a base
    // column of brand but is added here, and remark likewise. A field belongs either in
    // SupplierSchema() or in this list, since naming it in both would describe it twice.
    static const RecordSchema s =
        RecordSchema::Extend(SupplierSchema(), {
                                                   Col<&R::code>("code"),
                                                   Col<&R::name>("name"),
                                                   Col<&R::website>("website"),
                                                   Col<&R::email>("email"),
                                                   Col<&R::mobile>("mobile"),
                                                   Col<&R::tel>("tel"),
                                                   Col<&R::contact>("contact"),
                                                   Col<&R::province>("province"),
                                                   Col<&R::city>("city"),
                                                   Col<&R::address>("address"),
                                                   Col<&R::state>("state"),
                                                   Col<&R::remark>("remark"),
                                                   Col<&R::bank_name>("bank_name"),
                                                   Col<&R::bank_account_no>("bank_account_no"),
                                                   Col<&R::bank_account>("bank_account"),
                                                   Col<&R::payable_money>("payable_money"),
                                               });
    return s;
}

}  // namespace dbmodel::custom
