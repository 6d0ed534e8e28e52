/*
 * Lists goods pictures through a static list definition and sets or clears the picture of a goods
 * or of one of its colours. Setting runs in a fixed order: check the permission and the goods,
 * work out the file name, address and planned move, write the rows in one transaction, commit, and
 * only then move the file. Everything that can be refused early is checked before the transaction,
 * so a refusal leaves no rows behind. An empty ColorID selects the goods' main picture throughout.
 */
#include "httpsrv/vantoq/httppost/post_goods_picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/goods_picture.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "services/upload_files.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

constexpr std::string_view kPermGoodsPictures = "goods";
constexpr std::string_view kImageExtensions[] = {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp"};

// The extension is taken by value so it can be lowered in place, and it must include the dot:
// ".JPG" matches, "jpg" does not. The lambda takes unsigned char because tolower is undefined for
// negative char values.
bool IsImageExtension(std::string ext) {
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(std::begin(kImageExtensions), std::end(kImageExtensions), ext) !=
           std::end(kImageExtensions);
}

// The picture file `file_name` in `folder` (see services::FileInFolder). The folder must exist
// and take files before any row is written: the file moves only after the commit, and a folder
// that is missing then would leave rows naming no file.
std::string PictureTarget(const std::string& folder, const std::string& file_name) {
    struct stat st {};
    const std::string dir = zucommon::util::CleanPath(folder);
    // Keeps the first failure. errno is copied at once, before another call can overwrite it; a
    // path that exists but is no directory sets no errno, so ENOTDIR is supplied by hand.
    int err = 0;
    if (::stat(dir.c_str(), &st) != 0)
        err = errno;
    else if (!S_ISDIR(st.st_mode))
        err = ENOTDIR;
    else if (::access(dir.c_str(), W_OK) != 0)
        err = errno;
    if (err != 0)
        throw zucommon::util::Error(std::string(services::kGoodsPictureMoveFailedText) + ": " +
                                    zucommon::util::OsErrorText("open", dir + "/" + file_name, err));
    return services::FileInFolder(dir, file_name);
}

// The gallery's column map, in display order.
const services::RptFieldMap& GalleryColumns() {
    // Built on the first call and shared by later ones; initialising a function-local static is
    // thread-safe.
    static const services::RptFieldMap map = [] {
        services::RptFieldMap m;
        for (const auto& [field, title] :
             {std::pair{"avatar_url", "货品图片"}, {"code", "货号"}, {"name", "品名"}}) {
            zucommon::util::JsonObject def;
            def["title"] = title;
            def["field"] = field;
            m.emplace(field, std::move(def));
        }
        return m;
    }();
    return map;
}
// A function rather than a stored value, so the base address is read from the configuration when
// the arguments are built and not frozen into the static definition.
std::vector<services::RptProcArg> GalleryArgs(const services::ListArgsFor&) {
    return {{"@webbaseurl = ?",
             common::dbutil::Value(common::config::ReadConfig().custom.goods_picture_web_base_url)}};
}

// An absent filter key leaves the procedure's default. The filters always go by name (also with
// `one_filter`): the procedure takes no whole-filter or `extra` argument. Only `reset` or a
// missing tag start a new gallery; offset 0 of a tag reads its first page.
const services::ListDef& GalleryList() {
    // The default items are the keys of GalleryColumns, while page_columns also names fields that
    // have no display column, such as color_id.
    static const services::ListDef def{
        .api_name = "goods_picture.list",
        .procedure = "p_goods_picture_list",
        .columns = GalleryColumns(),
        .default_items = {"avatar_url", "code", "name"},
        .filters = services::GoodsPictureListFilters(),
        // What a page row can carry.
        .page_columns = {"rptid", "ordidx", "id", "code", "name", "color_id", "color_name", "avatar_url"},
        .keep_tag_on_offset_zero = true,
        .desc_only_sort = true,
        .configured_timeout = true,
        .sort_by_any_column = true,
        .args = GalleryArgs,
        .offset_as_sent = true,
        .first_page_only = {"rptcount"}};
    return def;
}

}  // namespace

Reply GoodsPictureList(Request& r) {
    return ListReply(r, GalleryList());
}

// Only the goods number is required. An empty color_id means the main picture, and an empty
// avatar_url clears the picture.
void BindRecord(const zucommon::util::Json& value, GoodsPictureSetRequest& out) {
    zucommon::model::RecordReader r(value, "GoodsPictureSetRequest");
    r.Text("GoodsID", "goods_id", out.GoodsID, zucommon::model::Need::kRequired);
    r.Text("ColorID", "color_id", out.ColorID);
    r.Text("AvatarUrl", "avatar_url", out.AvatarUrl);
    r.Text("StaticFileID", "static_file_id", out.StaticFileID);
    r.Finish();
}

Reply GoodsPictureSet(Request& r) {
    const auto in = r.Bind<GoodsPictureSetRequest>();
    r.Require(kPermGoodsPictures, services::rule::kSet);
    auto& db = r.Db();
    // The writes below insert a row where none exists, so without this check an unknown number
    // would gain picture rows.
    if (!db.QueryScalar("select 1 text1 from dbo.Goods where Goods_No = ?", in.GoodsID))
        throw zucommon::util::Error("货品[" + zucommon::util::ShownValue(in.GoodsID) + "]不存在");

    const auto& config = common::config::ReadConfig();
    // The configured picture address wins; the server's own base address stands in when it is
    // empty.
    const std::string& base = config.custom.goods_picture_web_base_url.empty()
                                  ? config.httpServer.baseuri
                                  : config.custom.goods_picture_web_base_url;
    const std::string ext = services::GoodsPictureExtension(in.AvatarUrl);
    // A value that yields no extension counts as clearing, like an empty one. file_name and url
    // then stay empty and are written that way.
    const bool cleared = in.AvatarUrl.empty() || ext.empty();
    std::string file_name, url;
    // Collects the planned move now; it is carried out after the commit.
    services::GoodsPictureMoves moves;
    if (!cleared) {
        if (!IsImageExtension(ext)) throw zucommon::util::Error(std::string(kGoodsPictureNotImage));
        // Only letters, digits, "_", "." and "-": the name cannot leave the picture folder.
        file_name = services::GoodsPictureFileName(in.GoodsID, in.ColorID, ext);
        // The stored address is made from the base and the generated name, not from the address
        // that was sent.
        url = zucommon::util::HttpFullUrl(base, file_name);
        // A full address plans no move and needs no picture folder. Any other value names an
        // uploaded file that has to be brought into the folder.
        const bool full_url = in.AvatarUrl.starts_with("http://") || in.AvatarUrl.starts_with("https://");
        if (!full_url) {
            if (config.custom.goods_picture_dir.empty())
                throw zucommon::util::Error(std::string(services::kGoodsPictureNoDirText));
            // An absolute path is taken as sent; either way the file must lie in the upload folder.
            const std::string source = services::ResolveUploadedFile(
                in.AvatarUrl, services::kGoodsPictureBadSourceText, services::kGoodsPictureMissingText, true);
            const std::string target = PictureTarget(config.custom.goods_picture_dir, file_name);
            // When the file already lies at its target, as when the same picture is saved again,
            // there is nothing to move.
            if (!services::SamePathIgnoringCase(source, target)) moves.Add(source, target);
        }
    }

    // The rows of this service and those of the ERP table are committed together or not at all.
    auto tx = db.Begin();
    if (!in.ColorID.empty()) {
        const std::string table = common::dbutil::FullTableName("goods_color_image");
        // Update first, insert when no row was hit: the affected count decides, so no separate
        // lookup is needed.
        if (tx->Exec("update " + table +
                         " set avatar_url = ?, static_file_id = ? where goods_id = ? and color_id = ?",
                     url, in.StaticFileID, in.GoodsID, in.ColorID) == 0)
            tx->Exec(
                "insert into " + table +
                    " (goods_id, color_id, avatar_url, static_file_id, order_index) values (?, ?, ?, ?, 1)",
                in.GoodsID, in.ColorID, url, in.StaticFileID);
    } else {
        const std::string table = common::dbutil::FullTableName("goods");
        if (tx->Exec("update " + table +
                         " set avatar_url = ?, static_file_id = ?, updated_at = getdate() where id = ?",
                     url, in.StaticFileID, in.GoodsID) == 0)
            tx->Exec("insert into " + table + " (id, avatar_url, static_file_id) values (?, ?, ?)",
                     in.GoodsID, url, in.StaticFileID);
    }
    if (common::dbutil::IsVersionMq()) {
        // Clearing stores the configured address as it stands, without the fallback to the
        // server's base address, so the path may be empty.
        const std::string path = cleared ? config.custom.goods_picture_web_base_url : base;
        // Makes sure the goods has a main row, even when a colour is being set. For goods without
        // rows and colour "01", this inserts a main row with the same file, the update below finds
        // nothing for "01", and the insert after it adds the colour row. GoodsID is passed twice,
        // once for the test and once for the new row.
        tx->Exec(
            "if not exists (select 1 from dbo.GoodsPicture where Goods_No = ? and isnull(ColorID, '') = '') "
            "insert into dbo.GoodsPicture (ID, Goods_No, ColorID, OrderIndex, Description, FilePath, "
            "FileName, "
            "SourceFileName) values (newid(), ?, '', 0, '', ?, ?, ?)",
            in.GoodsID, in.GoodsID, path, file_name, file_name);
        // With an empty ColorID this matches main rows stored with null as well as with an empty
        // text. The statement above has ensured such a row, so the insert that follows serves
        // colours.
        if (tx->Exec("update dbo.GoodsPicture set FilePath = ?, FileName = ?, SourceFileName = ? "
                     "where Goods_No = ? and isnull(ColorID, '') = ?",
                     path, file_name, file_name, in.GoodsID, in.ColorID) == 0)
            tx->Exec(
                "insert into dbo.GoodsPicture (ID, Goods_No, ColorID, FilePath, FileName, SourceFileName, "
                "OrderIndex) values (newid(), ?, ?, ?, ?, ?, 0)",
                in.GoodsID, in.ColorID, path, file_name, file_name);
    }
    tx->Commit();
    // The file moves once its rows are committed; a failed move is reported.
    moves.Apply();
    // The address returned is the one just stored, empty after clearing.
    zucommon::util::JsonObject data;
    data["id"] = in.GoodsID;
    data["avatar_url"] = url;
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq::httppost
