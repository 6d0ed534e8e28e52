#pragma once

#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kGoodsNoEmpty = "货号不能为空";
inline constexpr std::string_view kPermGoods = "goods";

/// Body of /goods_images.get.
struct GoodsImagesGetRequest {
    std::string GoodsID;
    bool OnlyImages = false;
};
void BindRecord(const zucommon::util::Json& value, GoodsImagesGetRequest& out);

/// A picture address split into the ERP's columns.
struct PictureUrlParts {
    std::string file_path;  // up to and including the last "/"
    std::string file_name;  // the last element
    std::string extension;  // from the last "." of the last element, dot included
};
PictureUrlParts SplitPictureUrl(std::string_view url);

/// /vantoq/goods_images.get: the goods' own pictures (not its colours'), in order.
Reply GoodsImagesGet(Request& r);
/// /vantoq/goods_images.add: appends a picture (rule add of goods).
Reply GoodsImagesAdd(Request& r);
/// /vantoq/goods_images.set: title, place or address of a picture (rule set of goods).
Reply GoodsImagesSet(Request& r);
/// /vantoq/goods_images.del: removes a picture (rule del of goods).
Reply GoodsImagesDel(Request& r);

}  // namespace httpsrv::vantoq::httppost
