#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/dbutil/record.h"

namespace dbmodel {

using common::dbutil::DateTime;
using common::dbutil::IDBModel;
using common::dbutil::RecordSchema;

/// rpttable: the report registry, one row per report run, keyed by the report tag; the run's
/// rows live in kxrpt.r<id>. An empty id is made by the database on insert.
struct RptTable : IDBModel {
    std::string id;
    std::string name;  // request path without its leading slash, such as "brand.list"
    int64_t type = 0;
    std::string cuserid;
    int64_t rptcount = 0;
    int64_t rptbytes = 0;  // the space the run's table takes, as the runner counted it when it was made
    DateTime created_at;
    DateTime accessed_at;

    const RecordSchema& Schema() const override;
};

/// static_file: one uploaded file.
struct StaticFile : IDBModel {
    std::string id;
    int64_t type = 0;
    std::string name;
    std::string filetype;
    std::string md5;
    std::string filepath;
    std::string weburl;
    int64_t state = 0;  // 1 once the upload is complete
    std::string cuserid;
    std::string uuserid;
    DateTime created_at;
    std::optional<DateTime> updated_at;

    const RecordSchema& Schema() const override;
};

/// deleted_data: created by the installer; the server neither reads nor writes its rows.
struct DeletedData : IDBModel {
    std::string id;
    std::string name;
    std::string itemid;
    int64_t itemidint = 0;
    std::string content;
    std::string cuserid;
    DateTime created_at;

    const RecordSchema& Schema() const override;
};

/// operation_log: the application's own log of user operations.
struct OperationLog : IDBModel {
    std::string id;
    std::string user_id;
    std::string user_code;
    std::string ip;
    std::string request_uri;
    std::string action;
    std::string item_name;
    std::string item_id;
    std::string item_code;
    std::string prop1;
    std::string prop2;
    std::string prop3;
    std::string prop4;
    std::string prop5;
    std::string remark;
    DateTime created_at;

    const RecordSchema& Schema() const override;
};

}  // namespace dbmodel
