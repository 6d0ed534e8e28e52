#pragma once

// The pictures of a goods: the main picture and one per colour. A picture arrives as the client
// sent it, either the path of an uploaded file (what the upload endpoint returned, relative to
// the working folder and inside its upload folder) or a full http(s) address. An uploaded file is
// named after the goods (and colour), moved into custom.goods_picture_dir and published under
// custom.goods_picture_web_base_url (httpserver.baseuri when empty); its address is recorded on
// the goods or colour row and, except on ERP "635" and "820", mirrored into the ERP's
// GoodsPicture.
//
//   services::GoodsPictureMoves moves;
//   auto tx = db.Begin();
//   services::GoodsUpdateGoodsPicture(*tx, "A100", "", "vantoq/files/x.jpg", moves);
//   tx->Commit();
//   moves.Apply();   // files move only once the rows are committed

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/upload_files.h"

namespace common::dbutil {
class Session;
}

namespace services {

inline constexpr std::string_view kGoodsPictureNoDirText = "没有设置货品图片目录";
inline constexpr std::string_view kGoodsPictureBadNameText = "货品图片文件名不能包含路径分隔符或控制字符";
inline constexpr std::string_view kGoodsPictureBadSourceText = "货品图片路径无效";
inline constexpr std::string_view kGoodsPictureMissingText = "货品图片文件不存在";
inline constexpr std::string_view kGoodsPictureMoveFailedText = "货品图片文件移动失败";

/// Where one picture goes.
struct GoodsPicturePlan {
    std::string file_name;  // the stored file's name ("A100-02.JPG"); empty for a full address
    std::string url;        // what the goods or colour row records
    std::string base_url;   // the published folder's address
    std::string source;     // the uploaded file, resolved; empty for a full address
    std::string target;     // the file inside custom.goods_picture_dir; empty for a full address
    bool full_url = false;  // the source was an http(s) address, recorded unchanged
};

/// The extension of a source: from its last "." to the end, provided no "/" follows it; "" when
/// there is none.
std::string GoodsPictureExtension(std::string_view source);

/// The file name of a goods picture: the goods number (and "-" + colour id) trimmed and
/// upper-cased, then `ext` as sent. Throws zucommon::util::Error kGoodsPictureBadNameText for an
/// empty goods number or a name holding "/", "\\" or a control character, so that a name can never
/// leave the picture folder.
std::string GoodsPictureFileName(std::string_view goods_no, std::string_view color_id, std::string_view ext);

/// Plans one picture; nothing (false) for an empty source or one without extension. An uploaded
/// source must be a relative path without ".." that resolves, links followed, to a file inside the
/// upload folder (else kGoodsPictureBadSourceText or kGoodsPictureMissingText); the picture folder
/// must be configured (else kGoodsPictureNoDirText). With custom.avatar_url_use_uuid (not on ERP
/// "635" and "820") the file is named by a new UUID. Reads nothing from the database.
bool PlanGoodsPicture(std::string_view goods_no, std::string_view color_id, std::string_view source,
                      GoodsPicturePlan& plan);

/// Files to move into the picture folder once the transaction that recorded them has committed;
/// a failed move is kGoodsPictureMoveFailedText + ": …".
class [[nodiscard]] GoodsPictureMoves : public PendingFileMoves {
public:
    GoodsPictureMoves() : PendingFileMoves(kGoodsPictureMoveFailedText) {}
};

/// GoodsUpdateGoodsPicture: stores one picture of the goods (`color_id` empty: the main picture)
/// within `db` (the caller's transaction): the colour row (made with order_index 1 when missing)
/// or the goods row gets the address, the ERP GoodsPicture rows follow (not for a full address,
/// not on ERP "635" and "820"), and the file move is added to `moves`. A source that differs from
/// its target only in letter case is not moved. Throws the planning refusals and DbError.
void GoodsUpdateGoodsPicture(common::dbutil::Session& db, std::string_view goods_no, std::string_view color_id,
                             std::string_view source, GoodsPictureMoves& moves);

}  // namespace services
