/*
 * Defines the tables the service keeps for itself: report runs, uploaded files, deleted items and
 * logged operations. Each Schema() builds its column list once, on first use, and hands out a
 * reference that stays valid until the program ends. All four take their id from the same database
 * expression, and their created_at from the database clock, so rows from several servers share one
 * time source.
 */
#include "dbmodel/service_tables.h"

#include "dbmodel/schema_util.h"

namespace dbmodel {

using common::dbutil::Col;
using detail::kNewIdExpr;

const RecordSchema& RptTable::Schema() const {
    using R = RptTable;
    // newid() as text has 36 characters; removing its four hyphens leaves 32, which fills char(32)
    // exactly, so the id needs no trimming when it is used to build the name of the run's table.
    // The explicit bigint lets rptbytes pass 2,147,483,647, where a SQL Server int ends.
    // accessed_at starts at the insert time and has no AutoNow(), so later accesses must set it
    // explicitly.
    static const RecordSchema s{"rpttable",
                                {
                                    Col<&R::id>("id").Type("char(32)").Key().DefaultExpr(kNewIdExpr),
                                    Col<&R::name>("name").Type("varchar(100)"),
                                    Col<&R::type>("type").NotNull().Default("0"),
                                    Col<&R::cuserid>("cuserid").Type("varchar(100)").NotNull(),
                                    Col<&R::rptcount>("rptcount").NotNull().Default("0"),
                                    Col<&R::rptbytes>("rptbytes").Type("bigint").NotNull().Default("0"),
                                    Col<&R::created_at>("created_at").NotNull().DefaultExpr("getdate()"),
                                    Col<&R::accessed_at>("accessed_at").NotNull().DefaultExpr("getdate()"),
                                }};
    return s;
}

const RecordSchema& StaticFile::Schema() const {
    using R = StaticFile;
    // The audit columns are written out here because they differ from WithAudit: created_at has no
    // index, and switching to the helper would add one. created_at takes the database's time but
    // updated_at the server's, so with differing clocks a fresh row can show an update slightly
    // before its creation.
    static const RecordSchema s{"static_file",
                                {
                                    Col<&R::id>("id").Type("char(32)").Key().DefaultExpr(kNewIdExpr),
                                    Col<&R::type>("type").NotNull().Default("0"),
                                    Col<&R::name>("name").Type("varchar(100)").NotNull().Index(),
                                    Col<&R::filetype>("filetype").Type("varchar(100)").NotNull(),
                                    Col<&R::md5>("md5").Type("varchar(100)"),
                                    Col<&R::filepath>("filepath"),
                                    Col<&R::weburl>("weburl"),
                                    Col<&R::state>("state").NotNull().Default("0"),
                                    Col<&R::cuserid>("cuserid").Type("varchar(100)").Index(),
                                    Col<&R::uuserid>("uuserid").Type("varchar(100)").Index(),
                                    Col<&R::created_at>("created_at").NotNull().DefaultExpr("getdate()"),
                                    Col<&R::updated_at>("updated_at").AutoNow(),
                                }};
    return s;
}

const RecordSchema& DeletedData::Schema() const {
    using R = DeletedData;
    // An item can be identified by text in itemid or by number in itemidint; both are nullable, so
    // a row may fill just one. content is varchar(max) to take a document of any usual size, and
    // its default is an empty JSON object, which still parses.
    static const RecordSchema s{
        "deleted_data",
        {
            Col<&R::id>("id").Type("char(32)").Key().DefaultExpr(kNewIdExpr),
            Col<&R::name>("name"),
            Col<&R::itemid>("itemid").Type("varchar(200)"),
            Col<&R::itemidint>("itemidint"),
            Col<&R::content>("content").Type("varchar(max)").NotNull().Default("'{}'"),
            Col<&R::cuserid>("cuserid").NotNull().Default("''"),
            Col<&R::created_at>("created_at").NotNull().DefaultExpr("getdate()"),
        }};
    return s;
}

const RecordSchema& OperationLog::Schema() const {
    using R = OperationLog;
    // An insert must give user_id, user_code and action, which are NOT NULL without a default. The
    // other request and item columns fall back to empty text when left out, while prop1 to prop5
    // and remark may stay NULL.
    static const RecordSchema s{"operation_log",
                                {
                                    Col<&R::id>("id").Type("char(32)").Key().DefaultExpr(kNewIdExpr),
                                    Col<&R::user_id>("user_id").NotNull(),
                                    Col<&R::user_code>("user_code").NotNull(),
                                    Col<&R::ip>("ip").NotNull().Default("''"),
                                    Col<&R::request_uri>("request_uri").NotNull().Default("''"),
                                    Col<&R::action>("action").NotNull(),
                                    Col<&R::item_name>("item_name").NotNull().Default("''"),
                                    Col<&R::item_id>("item_id").NotNull().Default("''"),
                                    Col<&R::item_code>("item_code").NotNull().Default("''"),
                                    Col<&R::prop1>("prop1"),
                                    Col<&R::prop2>("prop2"),
                                    Col<&R::prop3>("prop3"),
                                    Col<&R::prop4>("prop4"),
                                    Col<&R::prop5>("prop5"),
                                    Col<&R::remark>("remark"),
                                    Col<&R::created_at>("created_at").NotNull().DefaultExpr("getdate()"),
                                }};
    return s;
}

}  // namespace dbmodel
