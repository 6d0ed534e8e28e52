/*
 * Keeps the attachment rows of a bill equal to the list a client sends. JSON items become
 * AttachmentItem values; the update checks the right, resolves each new upload, and only then
 * writes, using a scratch table to compare the list with the stored rows. Files are not touched
 * here: the update returns the moves, which the caller applies after its commit. Reading and
 * deleting work on the same rows by bill type and id.
 */
#include "services/bill_attachment.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/bill_kind.h"
#include "services/permission.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/uuid.h"

namespace services {

namespace {

using zucommon::util::Error;

constexpr std::string_view kTable = "dbo.BillAttachment";

// The bill kinds' attachment types with their modules, and the two record types.
const std::map<std::string_view, std::string_view>& Modules() {
    // Built once, on first use. The map holds views, so the texts behind BillKinds() must live as
    // long as it does. emplace keeps an existing key, so a bill kind cannot replace the customer
    // or supplier entry.
    static const std::map<std::string_view, std::string_view> modules = [] {
        std::map<std::string_view, std::string_view> out{{kCustomerAttachmentType, "customer"},
                                                         {kSupplierAttachmentType, "supplier"}};
        for (const BillKind& kind : BillKinds())
            if (!kind.attachment_type.empty()) out.emplace(kind.attachment_type, kind.attachment_module);
        return out;
    }();
    return modules;
}

// The upload a new attachment names.
std::string ResolveUpload(std::string_view imgurl) {
    return ResolveUploadedFile(imgurl, kAttachmentBadPathText, kAttachmentMissingFileText);
}

// The extension of the last path element, point included.
std::string LastElementExtension(std::string_view path) {
    // The point is searched only after the last slash, so "a.b/pic" has no extension, and
    // "a/pic.tar.gz" gives ".gz".
    const size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = last.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(last.substr(dot));
}

// Clients may send ids as numbers, so scalars are turned into text; a missing member, null, a list
// or an object reads as empty.
std::string TextMember(const zucommon::util::JsonObject& o, std::string_view key) {
    const auto it = o.find(key);
    if (it == o.end() || it->value().is_null()) return {};
    const auto& v = it->value();
    if (v.is_string()) return std::string(v.as_string());
    if (v.is_int64()) return std::to_string(v.as_int64());
    if (v.is_uint64()) return std::to_string(v.as_uint64());
    if (v.is_bool()) return v.as_bool() ? "true" : "false";
    if (v.is_double()) {
        std::string s = std::to_string(v.as_double());
        // to_string writes six decimals: 2.5 arrives as "2.500000" and becomes "2.5", while 3.0 is
        // cut to "3." and then loses its point.
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    return {};
}

}  // namespace

std::string_view BillAttachmentModule(std::string_view bill_type) {
    const auto it = Modules().find(bill_type);
    return it == Modules().end() ? std::string_view() : it->second;
}

std::vector<AttachmentItem> AttachmentItemsOf(const zucommon::util::Json* value) {
    if (value == nullptr || !value->is_array()) return {};
    return AttachmentItemsFromJson(value->get_array());
}

std::vector<AttachmentItem> AttachmentItemsFromJson(const zucommon::util::JsonArray& items) {
    std::vector<AttachmentItem> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        AttachmentItem a;
        if (item.is_object()) {
            const auto& o = item.as_object();
            a.imgurl = TextMember(o, "imgurl");
            a.attid = TextMember(o, "attid");
            a.remark = TextMember(o, "remark");
            a.srcfile = TextMember(o, "srcfile");
        }
        // An element that is no object is still added, so the items after it keep their positions;
        // the update skips it for its empty imgurl.
        out.push_back(std::move(a));
    }
    return out;
}

AttachmentFileMoves BillAttachmentUpdateImages(common::dbutil::Session& db, std::string_view bill_type,
                                               std::string_view bill_id, std::string_view user_id, bool skip_rights,
                                               bool quiet, const std::vector<AttachmentItem>& items) {
    AttachmentFileMoves moves;
    const auto& custom = common::config::ReadConfig().custom;
    // Returning here leaves stored rows as they are, even when items is empty.
    if (custom.bill_attachment_web_base_url.empty() || custom.bill_attachment_dir.empty()) return moves;
    if (!skip_rights) {
        const std::string_view module = BillAttachmentModule(bill_type);
        if (module.empty()) {
            if (quiet) return moves;
            throw Error(std::string(kAttachmentNoPermIDText));
        }
        if (!HasPermission(db, user_id, module, rule::kEditAtt).granted) {
            if (quiet) return moves;
            throw Error(std::string(kAttachmentNoRightText));
        }
    }

    // Every new picture is checked before anything is written.
    struct Row {
        // Points into the caller's items, which outlive the rows of this call.
        const AttachmentItem* item;
        int64_t position;
        std::string file_name;
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < items.size(); ++i) {
        const AttachmentItem& item = items[i];
        // An item without an address never reaches the scratch table, so even one with an attid
        // has its row deleted below.
        if (item.imgurl.empty()) continue;
        // The position counts in the full list, so skipped items leave gaps: with the second of
        // three skipped, the order is 1 and 3.
        Row row{&item, static_cast<int64_t>(i + 1), {}};
        if (item.attid.empty()) {
            const std::string source = ResolveUpload(item.imgurl);
            // A fresh name keeps uploads of the same name apart in the folder; the user's own name
            // is kept as srcfile.
            row.file_name = zucommon::util::NewUUID(true) + LastElementExtension(item.imgurl);
            const std::string target = zucommon::util::CleanPath(custom.bill_attachment_dir + "/" + row.file_name);
            if (!SamePathIgnoringCase(source, target)) moves.Add(source, target);
        }
        rows.push_back(std::move(row));
    }

    // The name goes into the statements unquoted, so it must consist of identifier characters
    // only.
    const std::string scratch = "##" + zucommon::util::NewUUID(true);
    db.Exec("create table " + scratch +
            " (attid varchar(100) null, filename varchar(300), sourcefilename varchar(300), filepath varchar(300), "
            "filesize int, orderindex int, remark varchar(200), cuserid varchar(50), created_at varchar(50))");
    for (const Row& row : rows) {
        // A null attid marks a new picture in the scratch table; the statements below tell the two
        // sorts apart by it.
        if (!row.item->attid.empty()) {
            db.Exec("insert into " + scratch + " (attid, orderindex, remark) values (?, ?, ?)", row.item->attid,
                    row.position, row.item->remark);
        } else {
            db.Exec("insert into " + scratch +
                        " (filename, sourcefilename, filepath, orderindex, remark) values (?, ?, ?, ?, ?)",
                    row.file_name, row.item->srcfile.empty() ? row.file_name : row.item->srcfile,
                    custom.bill_attachment_web_base_url, row.position, row.item->remark);
        }
    }
    const std::string table(kTable);
    // The null filter is needed: NOT IN against a list holding a NULL is never true, so one new
    // picture would stop every deletion.
    db.Exec("delete from " + table + " where BillType = ? and BillID = ? and convert(varchar(100), ID) not in " +
                "(select attid from " + scratch + " where attid is not null)",
            bill_type, bill_id);
    // Bill type and id are matched as well, so an attid belonging to another bill changes nothing.
    db.Exec("update a set OrderIndex = b.orderindex, Remark = b.remark from " + table + " a inner join " + scratch +
                " b on convert(varchar(100), a.ID) = b.attid where a.BillType = ? and a.BillID = ?",
            bill_type, bill_id);
    // Must follow the delete, which would otherwise remove the new rows, as their ids are not in
    // the scratch table. With A, B, C stored and the list C, new, A, B is deleted, C gets order 1,
    // A gets 3, and the new picture is inserted with 2.
    db.Exec("insert into " + table +
                " (BillType, BillID, FileName, SourceFileName, FilePath, OrderIndex, Remark, CreateUser, CreateDate) "
                "select ?, ?, filename, sourcefilename, filepath, orderindex, remark, ?, getdate() from " +
                scratch + " where attid is null order by orderindex",
            bill_type, bill_id, user_id);
    // Pooled connections live long: the scratch table goes with the call, not with the connection.
    common::dbutil::DropWorkTable(db, scratch);
    return moves;
}

common::dbutil::RowSet GetBillAttachments(common::dbutil::Session& db, std::string_view bill_type,
                                          std::string_view bill_id) {
    // isnull guards the address, since NULL plus a file name is NULL. The user name comes from a
    // subquery limited to one row, so repeated user numbers cannot fail the query, and an unknown
    // user still lists the picture with a NULL name.
    const auto rows = db.Query(
        "select convert(varchar(100), a.ID) attid, isnull(a.FilePath, '') + a.FileName imgurl, "
        "a.SourceFileName srcfile, a.Remark remark, a.CreateUser cuserid, "
        "convert(varchar(19), a.CreateDate, 120) created_at, "
        "(select top 1 r.UserName from dbo.[right] r where r.UserNo = a.CreateUser) cusername "
        "from " + std::string(kTable) + " a where a.BillType = ? and a.BillID = ? order by a.OrderIndex",
        bill_type, bill_id);
    return common::dbutil::SQLRows2JsonArray(rows);
}

void DelBillAttachments(common::dbutil::Session& db, std::string_view bill_type, std::string_view bill_id) {
    // Does not look at the attachment settings, so rows go even where those are empty.
    db.Exec("delete from " + std::string(kTable) + " where BillType = ? and BillID = ?", bill_type, bill_id);
}

}  // namespace services
