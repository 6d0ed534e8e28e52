/*
 * Turns an upload request into a file on disk and, through a separate call, into a database
 * record. Query parameters are read into an UploadQuery, which SaveUpload uses to settle the
 * target folder, apply the configured limits, store the body and optionally shrink an image. It
 * returns the saved path, which RegisterStaticFile expects, so saving has to come first. Refusals
 * are thrown as Error. The functions share no state of their own beyond the configuration and the
 * upload root.
 */
#include "httpsrv/vantoq/httppost/upload_file.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "common/config/config.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "common/dbutil/record.h"
#include "common/utils/image.h"
#include "common/utils/upload.h"
#include "dbmodel/service_tables.h"
#include "httpsrv/context.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "httpsrv/vantoq/httppost/sql/upload_file_log.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq::httppost {

namespace {

using zucommon::util::Error;

// The whole text must be a number that fits an int: "80" gives 80, while "80px", an empty text or
// an overflow gives 0. A minus sign is accepted, so the result can be negative.
int NumberOr0(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Resolves symbolic links. An empty result means the path could not be resolved, for instance
// because it does not exist.
std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) == nullptr ? std::string() : std::string(buf);
}

// The slash added to the root keeps siblings out: with root "/a/up", "/a/up/x" is inside but
// "/a/upper" is not.
bool Inside(const std::string& path, const std::string& root) {
    return path == root || path.compare(0, root.size() + 1, root + "/") == 0;
}

// Compares bytes exactly, so ".JPG" does not match ".jpg".
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

UploadQuery UploadQueryFrom(const Context& ctx) {
    UploadQuery q;
    q.file_dir = ctx.Query("file_dir");
    // Only the exact text "true" switches a flag on; "1" or a missing parameter leaves it off.
    q.is_bill_att = ctx.Query("isBillAtt") == "true";
    q.file_ext = ctx.Query("file_ext");
    q.compress = ctx.Query("compress") == "true";
    q.quality = NumberOr0(ctx.Query("quality"));
    q.width = NumberOr0(ctx.Query("width"));
    q.height = NumberOr0(ctx.Query("height"));
    q.name = ctx.Query("name");
    q.file_type = ctx.Query("file_type");
    return q;
}

// Checks the folder as text first, then against the real file system. The folder itself need not
// exist yet; only the root is created here.
std::string UploadFolder(std::string_view file_dir) {
    const Error refused{std::string(kBadUploadFolderText)};
    // Searching for "./" also catches "../". A trailing ".." has no slash after it and is left to
    // the check on the cleaned path.
    if (file_dir.find("./") != std::string_view::npos || file_dir.find('\0') != std::string_view::npos)
        throw refused;
    const std::string root(kUploadRoot);
    const std::string folder = zucommon::util::CleanPath(root + "/" + std::string(file_dir));
    if (!Inside(folder, root)) throw refused;
    // Each slash after the root is one level: root/a/b counts 2, the root itself 0.
    const auto levels = folder == root ? 0 : std::count(folder.begin() + root.size(), folder.end(), '/');
    if (file_dir.size() > kMaxUploadFolderBytes || levels > kMaxUploadFolderDepth)
        throw Error(std::string(kBadUploadFolderText) + "：最多" + std::to_string(kMaxUploadFolderDepth) +
                    "层、" + std::to_string(kMaxUploadFolderBytes) + "字节");
    // A link inside the root must not lead the file out of it: the nearest folder that exists
    // decides.
    zucommon::util::MkdirAll(root);
    const std::string real_root = RealPath(root);
    std::string existing = folder;
    // Drops the last segment until something resolves: for root/a/b where only root/a exists,
    // root/a is the folder tested.
    while (RealPath(existing).empty() && existing != root && existing.rfind('/') != std::string::npos)
        existing = existing.substr(0, existing.rfind('/'));
    if (real_root.empty() || !Inside(RealPath(existing), real_root)) throw refused;
    return folder;
}

std::string SaveUpload(const UploadQuery& query, std::string_view content_type, std::string_view body) {
    const std::string folder = UploadFolder(query.file_dir);
    const auto& config = common::config::ReadConfig();
    // Bill attachments need both settings, and this is tested before the body is stored.
    if (query.is_bill_att &&
        (config.custom.bill_attachment_web_base_url.empty() || config.custom.bill_attachment_dir.empty()))
        throw Error(std::string(kNoAttachmentFolderText));

    common::utils::UploadLimits limits;
    limits.allowed_exts = config.httpServer.upload_allowed_exts;
    limits.max_file_bytes = config.httpServer.upload_max_size_mb * 1024 * 1024;
    limits.max_files = config.httpServer.upload_max_files;
    // A body far over the limit is refused before it is read.
    if (static_cast<int64_t>(body.size()) > limits.max_file_bytes + common::utils::kMaxFormValueBytes)
        throw Error(std::string(common::utils::kFileTooLargeText) + "，不能超过" +
                        std::to_string(config.httpServer.upload_max_size_mb) + " MiB",
                    413);
    // The parameter comes without its dot: "pdf" becomes ".pdf", and empty stays empty.
    const std::string ext = query.file_ext.empty() ? std::string() : "." + query.file_ext;
    const auto saved = common::utils::HttpUploadBase(content_type, body, folder, "", true, ext, limits);
    if (saved.files == 0) throw Error(std::string(kNoUploadedFileText));

    if (query.compress &&
        (EndsWith(saved.path, ".jpg") || EndsWith(saved.path, ".jpeg") || EndsWith(saved.path, ".png"))) {
        // The image is rewritten in place. If that fails with an Error the stored file is deleted,
        // so the refused request leaves nothing behind, and the error goes on to the caller.
        try {
            common::utils::ImgFileCompress(saved.path, saved.path, query.quality, query.width, query.height,
                                           true);
        } catch (const Error&) {
            ::unlink(saved.path.c_str());
            throw;
        }
    }
    return saved.path;
}

// A failed insert reaches the caller, whereas a failed digest or log entry does not.
void RegisterStaticFile(const Context& ctx, std::string_view user_id, const std::string& file_id,
                        const UploadQuery& query, const std::string& path) {
    dbmodel::StaticFile file;
    file.id = file_id;
    file.type = 0;
    file.name = query.name;
    file.filetype = query.file_type;
    try {
        file.md5 = zucommon::util::GetFileMD5(path);
    } catch (const Error&) {
        // An unreadable file is registered without its digest.
    }
    file.filepath = path;
    file.weburl = path;
    file.state = 1;
    file.cuserid = user_id;

    auto& db = common::dbutil::OpenOrmDBBase();
    {
        // Committed before the log is written, so a logging failure cannot undo the registration.
        auto tx = db.Begin();
        common::dbutil::Insert(*tx, file);
        tx->Commit();
    }
    try {
        const httpbase::OpLogValues values{{"item_id", file_id}, {"item_code", query.name}};
        httpbase::OperationLogAddBase(ctx, &values, nullptr, sql::kUploadFileLog,
                                      {{"user_id", "user_id"},
                                       {"user_code", "user_code"},
                                       {"ip", "ip"},
                                       {"request_uri", "request_uri"},
                                       {"item_id", "item_id"},
                                       {"item_code", "item_code"}});
    } catch (const Error&) {
        // The file is registered; the log row's failure is already in the main log.
    }
}

}  // namespace httpsrv::vantoq::httppost
