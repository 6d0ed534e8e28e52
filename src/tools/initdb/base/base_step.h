#pragma once

#include <string_view>

namespace common::dbutil {
class Session;
}

namespace tools::initdb {
class Registry;
struct Installer;
}  // namespace tools::initdb

namespace tools::initdb::base {

/// The objects of the base step: f_current_database, the report-cache cleaners,
/// f_is_used_static_file and f_url_add_timestamp.
void RegisterBaseObjects(Registry& registry);

/// The base step: the schemas, the base functions and procedures, the base
/// tables and the working-window columns of ztuser. Throws on the first failure.
void InitBegin(Installer& installer);

/// Adds `column` of type `type` to `table` ("schema.table", or a table of dbo)
/// unless the column exists; the statement names the table exactly as given.
/// Throws the existence check's or the statement's error.
void TableAddField(common::dbutil::Session& db, std::string_view table, std::string_view column,
                   std::string_view type);

}  // namespace tools::initdb::base
