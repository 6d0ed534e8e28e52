/*
 * Reads, appends, changes and deletes the picture rows of goods in dbo.GoodsPicture. Add and set
 * first reduce the posted data to allowed keys with values, then split the picture address into
 * its columns, and require the goods permission before writing. Get and add read rows through the
 * same select, which joins path and name back into one address.
 */
#include "httpsrv/vantoq/httppost/post_goods_images.h"

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

namespace {

using zucommon::util::Json;
using zucommon::util::JsonObject;

// FilePath keeps its closing "/", so "img/" and "shoe.jpg" join to "img/shoe.jpg". The isnull
// calls matter because a null part would make the whole address null. Callers append their own
// where clause.
constexpr std::string_view kPictureColumns =
    "select cast(ID as varchar(100)) id, isnull(FilePath, '') + isnull(FileName, '') imgurl, Description title "
    "from dbo.GoodsPicture";

const std::vector<std::string_view>& AddKeys() {
    static const std::vector<std::string_view> keys = {"goods_id", "title", "imgurl", "ordidx"};
    return keys;
}

// goods_id is left out: a set does not move a picture to other goods.
const std::vector<std::string_view>& SetKeys() {
    static const std::vector<std::string_view> keys = {"title", "imgurl", "ordidx"};
    return keys;
}

// The value of a selected key: null when `data` lacks it.
const Json* Selected(const services::ColumnValues& keys, std::string_view key) {
    // The result points into keys.values, so it is valid only while that ColumnValues lives
    // unchanged.
    for (size_t i = 0; i < keys.columns.size(); ++i)
        if (keys.columns[i] == key) return &keys.values[i];
    return nullptr;
}

// The goods a picture hangs on and the picture's address are read strictly: a list or an object
// is refused, never read as no goods or as a picture without a file. Its title is read loosely (a
// value that has no text counts as empty), and so is its order (one that is no whole number is 0).
std::string TextOf(const Json* value, std::string_view key) {
    if (key == "title") return zucommon::util::ClientLooseText(key, value);
    return zucommon::util::ClientText(key, value);
}

// Keys chosen as the add and the set choose them: the listed allowed keys, or every allowed key
// when `fields` is empty.
services::ColumnValues SelectKeys(const zucommon::util::JsonArray& fields, const JsonObject& data,
                                  const std::vector<std::string_view>& allowed) {
    if (!fields.empty()) return services::SetColumns(fields, data, allowed);
    services::ColumnValues all;
    for (std::string_view key : allowed) {
        all.columns.emplace_back(key);
        // A key that data lacks still gets a null value, which keeps columns and values equally
        // long; Selected relies on one index fitting both.
        const auto* v = data.if_contains(key);
        all.values.push_back(v ? *v : Json());
    }
    return all;
}

}  // namespace

void BindRecord(const Json& value, GoodsImagesGetRequest& out) {
    zucommon::model::RecordReader r(value, "GoodsImagesGetRequest");
    r.Text("GoodsID", "goods_id", out.GoodsID, zucommon::model::Need::kRequired);
    r.Bool("OnlyImages", "only_images", out.OnlyImages);
    r.Finish();
}

// For "img/shoe.jpg" the parts are "img/", "shoe.jpg" and ".jpg"; a blank address leaves all three
// empty.
PictureUrlParts SplitPictureUrl(std::string_view url) {
    url = zucommon::util::TrimBlanks(url);
    PictureUrlParts parts;
    if (url.empty()) return parts;
    const size_t slash = url.rfind('/');
    // An address without any "/" is a bare file name: it has no path.
    if (slash != std::string_view::npos) parts.file_path = std::string(url.substr(0, slash)) + "/";
    // Closing slashes are dropped before the name is taken, so any address that is not blank
    // yields a name. Add and set rely on this when they read an empty file_name as no picture.
    std::string_view trimmed = url;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    if (trimmed == "/") {
        parts.file_name = "/";
    } else {
        const size_t last = trimmed.rfind('/');
        parts.file_name = std::string(last == std::string_view::npos ? trimmed : trimmed.substr(last + 1));
    }
    // A dot counts only behind the last "/": "img/v1.2/shoe" has its dot at 6 and the slash at 8,
    // so it has no extension.
    const size_t dot = url.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        parts.extension = std::string(url.substr(dot));
    return parts;
}

Reply GoodsImagesGet(Request& r) {
    const auto in = r.Bind<GoodsImagesGetRequest>();
    auto& db = r.Db();
    const auto images = db.Query(std::string(kPictureColumns) +
                                     " where Goods_No = ? and isnull(ColorID, '') = '' order by OrderIndex",
                                 in.GoodsID);
    // With only_images the rows alone are the answer and the goods are not looked up.
    if (in.OnlyImages) return Reply::AllRows(images);
    const auto goods =
        db.Query("select rtrim(Goods_No) code, rtrim(Goods_Name) name from dbo.Goods where Goods_No = ?", in.GoodsID);
    JsonObject data;
    // Unknown goods are no error: code and name become empty texts. The id returned is the stored,
    // trimmed number, not the posted one.
    data["goods_id"] = goods.empty() ? "" : goods[0].Text("code");
    data["goods_code"] = goods.empty() ? "" : goods[0].Text("code");
    data["goods_name"] = goods.empty() ? "" : goods[0].Text("name");
    data["images"] = common::dbutil::BaseSQLRows2JsonArray(images);
    return Reply::Ok(data);
}

Reply GoodsImagesAdd(Request& r) {
    const auto in = r.Bind<zucommon::model::AddData>();
    const auto keys = SelectKeys(in.Fields, in.Data, AddKeys());
    if (keys.empty()) return Reply::Ok();
    const std::string goods_no(zucommon::util::TrimBlanks(TextOf(Selected(keys, "goods_id"), "goods_id")));
    if (goods_no.empty()) throw zucommon::util::Error(std::string(kGoodsNoEmpty));
    const Json* ordidx = Selected(keys, "ordidx");
    const int64_t order_index = zucommon::util::ClientLooseInt(ordidx);
    const PictureUrlParts url = SplitPictureUrl(TextOf(Selected(keys, "imgurl"), "imgurl"));
    // Goods "A100" with "img/shoe.jpg" give "A100.jpg"; without a picture the source name stays
    // empty instead of becoming the bare goods number.
    const std::string source = url.file_name.empty() ? "" : goods_no + url.extension;

    auto& db = r.Db();
    r.Require(kPermGoods, services::rule::kAdd);
    const std::string id = common::dbutil::GetNewID(db);
    auto tx = db.Begin();
    tx->Exec("insert into dbo.GoodsPicture (ID, Goods_No, ColorID, OrderIndex, Description, FilePath, FileName, "
             "SourceFileName) values (?, ?, '', ?, ?, ?, ?, ?)",
             id, goods_no, order_index, TextOf(Selected(keys, "title"), "title"), url.file_path, url.file_name, source);
    // The new row is read back inside the inserting transaction, so the answer shows what was
    // stored; if nothing comes back, the id alone is returned.
    const auto rows = tx->Query(std::string(kPictureColumns) + " where ID = ?", id);
    tx->Commit();
    if (rows.empty()) {
        JsonObject data;
        data["id"] = id;
        return Reply::Ok(data);
    }
    return Reply::FirstRow(rows);
}

Reply GoodsImagesSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    // An empty field list writes only what data holds (a set never wipes what it was not given).
    const auto keys = services::SetColumns(in.Fields, in.Data, SetKeys());
    if (keys.empty()) return Reply::Ok();
    // Assignments and args grow in step, since the placeholders are matched by position. Each key
    // of SetKeys needs its own block below: a selected key without one could leave the set clause
    // empty.
    std::string sets;
    std::vector<common::dbutil::Value> args;
    auto add = [&](std::string_view assignment) {
        if (!sets.empty()) sets += ", ";
        sets += assignment;
    };
    if (const Json* title = Selected(keys, "title")) {
        // A posted null stores an empty Value here, not an empty text; the order index below does
        // the same instead of storing 0.
        add("Description = ?");
        args.emplace_back(zucommon::util::IsAbsent(title) ? common::dbutil::Value()
                                                           : common::dbutil::Value(TextOf(title, "title")));
    }
    if (const Json* ordidx = Selected(keys, "ordidx")) {
        add("OrderIndex = ?");
        args.emplace_back(zucommon::util::IsAbsent(ordidx)
                              ? common::dbutil::Value()
                              : common::dbutil::Value(zucommon::util::ClientLooseInt(ordidx)));
    }
    if (const Json* imgurl = Selected(keys, "imgurl")) {
        const PictureUrlParts url = SplitPictureUrl(TextOf(imgurl, "imgurl"));
        // Path, name and source name change together, so they keep describing the same address.
        add("FilePath = ?, FileName = ?");
        args.emplace_back(url.file_path);
        args.emplace_back(url.file_name);
        if (url.file_name.empty()) {
            add("SourceFileName = ''");
        } else {
            // The goods number comes from the row itself, as a set is not given one: a row of
            // "A100" with the new extension ".png" gets "A100.png".
            add("SourceFileName = rtrim(Goods_No) + ?");
            args.emplace_back(url.extension);
        }
    }
    auto& db = r.Db();
    r.Require(kPermGoods, services::rule::kSet);
    // The id goes last because its placeholder stands in the where clause, behind all assignments.
    args.emplace_back(in.ID);
    // Ids are compared as text, so a malformed one matches no row and ends in the not-found error
    // instead of a conversion failure.
    if (db.Exec("update dbo.GoodsPicture set " + sets + " where cast(ID as varchar(100)) = ?", args) == 0)
        throw zucommon::util::Error("货品图片[" + zucommon::util::ShownValue(in.ID) + "]不存在");
    JsonObject data;
    data["id"] = in.ID;
    return Reply::Ok(data);
}

Reply GoodsImagesDel(Request& r) {
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require(kPermGoods, services::rule::kDel);
    // The count of deleted rows is not looked at: an id without a row is answered with ok, unlike
    // in the set.
    r.Db().Exec("delete from dbo.GoodsPicture where cast(ID as varchar(100)) = ?", in.ID);
    return Reply::Ok();
}

}  // namespace httpsrv::vantoq::httppost
