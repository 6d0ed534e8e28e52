#pragma once

#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kGoodsPictureNotImage = "货品图片只能是jpg、jpeg、png、gif、bmp或webp图片";

/// Body of /goods_picture.set.
struct GoodsPictureSetRequest {
    std::string GoodsID;
    std::string ColorID;
    std::string AvatarUrl;
    std::string StaticFileID;
};
void BindRecord(const zucommon::util::Json& value, GoodsPictureSetRequest& out);

/// /vantoq/goods_picture.list: pages through the pictures of the active goods, or of their
/// colours (filter `out_color`); a session is enough.
Reply GoodsPictureList(Request& r);

/// /vantoq/goods_picture.set: stores (or clears) the main picture of a goods or the picture of one
/// of its colours (rule set of goods).
Reply GoodsPictureSet(Request& r);

}  // namespace httpsrv::vantoq::httppost
