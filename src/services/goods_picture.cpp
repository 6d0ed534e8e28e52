/*
 * Turns a picture source into a plan, then writes that plan to the database and queues the file
 * move. PlanGoodsPicture settles the name, address and both paths without touching a row, so a
 * refusal is thrown before anything is written. GoodsUpdateGoodsPicture runs the plan inside the
 * caller's transaction: first the goods or colour row, then the GoodsPicture rows, last the entry
 * in the caller's moves. The move is only recorded here, and applying it is left to the caller
 * after the commit.
 */
#include "services/goods_picture.h"


#include <algorithm>
#include <cctype>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "services/upload_files.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/uuid.h"

namespace services {

namespace {

using zucommon::util::Error;

// Strips blanks only; a tab or line break stays in the text and is later refused by
// IsFileNameChar.
std::string TrimSpaces(std::string_view s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

std::string UpperAscii(std::string s) {
    // Passing a negative char to toupper is undefined, and bytes of Chinese text are negative
    // where char is signed, hence the cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Goods numbers may be Chinese or hold blanks; what must never stand in a picture's name is a path
// separator or a control character. The target is checked to lie inside the picture folder as well.
bool IsFileNameChar(char c) {
    // Compared as unsigned, since a signed byte of a Chinese character would fall below 0x20 and
    // be refused.
    const auto u = static_cast<unsigned char>(c);
    return c != '/' && c != '\\' && u >= 0x20 && u != 0x7f;
}

bool StartsWithScheme(std::string_view source) {
    return source.starts_with("http://") || source.starts_with("https://");
}

// An uploaded picture: a file inside the upload folder, where the upload endpoint writes.
std::string ResolveUploadedPicture(std::string_view source) {
    return ResolveUploadedFile(source, kGoodsPictureBadSourceText, kGoodsPictureMissingText);
}

}  // namespace

// "vantoq/files/x.jpg" gives ".jpg", while "a.b/file" gives "" because its last dot belongs to a
// folder.
std::string GoodsPictureExtension(std::string_view source) {
    const size_t dot = source.rfind('.');
    if (dot == std::string_view::npos) return {};
    if (source.find('/', dot) != std::string_view::npos) return {};
    return std::string(source.substr(dot));
}

// " a100 " with colour "02" and ".jpg" becomes "A100-02.jpg".
std::string GoodsPictureFileName(std::string_view goods_no, std::string_view color_id, std::string_view ext) {
    const std::string goods = UpperAscii(TrimSpaces(goods_no));
    std::string name = goods;
    if (!color_id.empty()) name += "-" + UpperAscii(TrimSpaces(color_id));
    name += ext;
    // The goods part is tested by itself, since a colour or extension would keep the whole name
    // from being empty. The extension is client text too, so the character check covers the full
    // name.
    if (goods.empty() || !std::all_of(name.begin(), name.end(), IsFileNameChar))
        throw Error(std::string(kGoodsPictureBadNameText) + ": " + name);
    return name;
}

bool PlanGoodsPicture(std::string_view goods_no, std::string_view color_id, std::string_view source,
                      GoodsPicturePlan& plan) {
    plan = {};
    if (source.empty()) return false;
    const std::string ext = GoodsPictureExtension(source);
    // Tested before the scheme, so a full address without an extension is skipped as well.
    if (ext.empty()) return false;

    const auto& custom = common::config::ReadConfig().custom;
    plan.base_url = custom.goods_picture_web_base_url.empty() ? common::config::ReadConfig().httpServer.baseuri
                                                              : custom.goods_picture_web_base_url;
    // Returns before the folder check, so full addresses work even when no picture folder is
    // configured.
    if (StartsWithScheme(source)) {
        plan.full_url = true;
        plan.url = std::string(source);
        return true;
    }
    const bool uuid_name =
        custom.avatar_url_use_uuid && !common::dbutil::IsVersion820() && !common::dbutil::IsVersion635();
    if (uuid_name) {
        // The goods number plays no part in this name, but the extension still comes from the
        // client and needs the same character check.
        plan.file_name = zucommon::util::NewUUID(true) + ext;
        if (!std::all_of(plan.file_name.begin(), plan.file_name.end(), IsFileNameChar))
            throw Error(std::string(kGoodsPictureBadNameText) + ": " + plan.file_name);
    } else {
        plan.file_name = GoodsPictureFileName(goods_no, color_id, ext);
    }
    if (custom.goods_picture_dir.empty()) throw Error(std::string(kGoodsPictureNoDirText));
    plan.source = ResolveUploadedPicture(source);
    plan.target = FileInFolder(custom.goods_picture_dir, plan.file_name);
    plan.url = zucommon::util::HttpFullUrl(plan.base_url, plan.file_name);
    return true;
}

void GoodsUpdateGoodsPicture(common::dbutil::Session& db, std::string_view goods_no, std::string_view color_id,
                             std::string_view source, GoodsPictureMoves& moves) {
    GoodsPicturePlan plan;
    if (!PlanGoodsPicture(goods_no, color_id, source, plan)) return;

    if (!color_id.empty()) {
        const std::string table = common::dbutil::FullTableName("goods_color_image");
        // An update that hits no row means the colour has no picture row yet, so one is inserted.
        if (db.Exec("update " + table + " set avatar_url = ? where goods_id = ? and color_id = ?", plan.url,
                    goods_no, color_id) == 0)
            db.Exec("insert into " + table + " (goods_id, color_id, avatar_url, order_index) values (?, ?, ?, 1)",
                    goods_no, color_id, plan.url);
    } else {
        db.Exec("update " + common::dbutil::FullTableName("goods") +
                    " set avatar_url = ?, updated_at = getdate() where id = ?",
                plan.url, goods_no);
    }
    // A full address has no file name or local file, so there is nothing to mirror or move.
    if (plan.full_url) return;

    if (!common::dbutil::IsVersion820() && !common::dbutil::IsVersion635()) {
        // Makes sure the goods has a row with a blank colour, even when a colour picture is being
        // stored; an existing one is left alone here. The goods number is bound twice, for the
        // test and for the new row.
        db.Exec(
            "if not exists (select 1 from dbo.GoodsPicture where Goods_No = ? and isnull(ColorID, '') = '') "
            "insert into dbo.GoodsPicture (Goods_No, ColorID, OrderIndex, Description, FilePath, FileName, "
            "SourceFileName) values (?, '', 0, '', ?, ?, ?)",
            goods_no, goods_no, plan.base_url, plan.file_name, plan.file_name);
        // For the main picture the empty color_id matches the blank-colour row ensured above, so
        // the insert below serves colours that have no row yet.
        if (db.Exec("update dbo.GoodsPicture set FilePath = ?, FileName = ?, SourceFileName = ? "
                    "where Goods_No = ? and isnull(ColorID, '') = ?",
                    plan.base_url, plan.file_name, plan.file_name, goods_no, color_id) == 0)
            db.Exec(
                "insert into dbo.GoodsPicture (Goods_No, ColorID, FilePath, FileName, SourceFileName, OrderIndex) "
                "values (?, ?, ?, ?, ?, 0)",
                goods_no, color_id, plan.base_url, plan.file_name, plan.file_name);
    }
    if (!SamePathIgnoringCase(plan.source, plan.target)) moves.Add(plan.source, plan.target);
}

}  // namespace services
