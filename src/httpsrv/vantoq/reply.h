#pragma once

// What a handler returns: the reply envelope it wants sent, made once. The adapter
// (route.h) writes it after the handler returns, or writes the error envelope when the
// handler throws; a handler that returns nothing does not compile.
//
//   Reply GoodsBaseYearGet(Request& r) {
//       const auto in = r.Bind<zucommon::model::IDData>();
//       r.Require(kPermGoodsBaseYear, services::rule::kGet);
//       const auto rows = r.Db().Query(sql::kGoodsBaseYearGet, in.ID);
//       if (rows.empty()) throw zucommon::util::Error(std::string(kYearNotFoundText));
//       return Reply::FirstRow(rows);            // {"data":{…},"errcode":0}
//   }
//
// Payloads built as JSON values (zucommon/util/json.h, included only where JSON is built) go
// through Reply::Ok(data) / Reply::Ok(data, extra); they are written at once, so the reply
// holds only text.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zucommon/util/json_fwd.h"

namespace common::dbutil {
class Rows;
class RowsBody;
}

namespace zucommon::util {
class ReplyShare;
}

namespace httpsrv {
class Context;
}

namespace httpsrv::vantoq {

class [[nodiscard]] Reply {
public:
    /// {"errcode":0}: success without payload or extra.
    static Reply Ok();
    /// `data` as passed (null, [] and {} are written as such).
    static Reply Ok(const zucommon::util::Json& data);
    static Reply Ok(const zucommon::util::Json& data, const zucommon::util::Json& extra);
    /// {"data":null,"errcode":0}.
    static Reply Null();
    /// The reply of a bill save: {"data":{"id":id,"code":id},"errcode":0}.
    static Reply Saved(std::string_view id);
    /// `data` a text: {"data":"pong","errcode":0}.
    static Reply Text(std::string_view data);
    /// `data` the first row as an object (row-set rules of BaseSQLRows2JsonArray); null when
    /// there is no row.
    static Reply FirstRow(const common::dbutil::Rows& rows);
    /// `data` every row as an array of objects ([] when none).
    static Reply AllRows(const common::dbutil::Rows& rows);
    /// `data` the rows a body wrote as they were fetched (it is finished here), with `extra`; the
    /// body's share of the replies' budget goes on with the reply.
    static Reply Streamed(common::dbutil::RowsBody&& body, const zucommon::util::Json& extra);
    /// A failure with an errcode other than 500 (those are thrown as zucommon::util::Error):
    /// {"errcode":code,"errmsg":msg,"extra":null}. Nothing is logged.
    static Reply Failure(int code, std::string_view msg);
    /// Not an envelope: a file, a page or plain text, sent as given.
    static Reply Raw(int status, std::string content_type, std::string body);

    /// Adds `extra` beside the payload of a success.
    Reply&& WithExtra(const zucommon::util::Json& extra) &&;

    /// Writes status, content type and body to the reply of `ctx` (its headers, such as a
    /// cookie the handler set, are kept).
    void WriteTo(Context& ctx) const&;
    /// As above, handing the body over without a copy.
    void WriteTo(Context& ctx) &&;

    /// The envelope or raw body as it will be sent.
    const std::string& Body() const { return body_; }
    int Status() const { return status_; }

private:
    Reply(int status, std::string content_type, std::string body)
        : status_(status), content_type_(std::move(content_type)), body_(std::move(body)) {}
    static Reply Success(const std::string* data_json, const std::string* extra_json);
    static Reply Written(const zucommon::util::Json& data, const zucommon::util::Json* extra);
    void WriteTail(const zucommon::util::Json* extra);

    int status_ = 200;
    std::string content_type_;
    std::string body_;
    // A success: WithExtra rewrites the body from tail_at_ (after the payload) on.
    bool success_ = false;
    bool has_data_ = false;
    size_t tail_at_ = 0;
    // The budget share of a body written row by row, handed to the connection with the body.
    std::shared_ptr<zucommon::util::ReplyShare> share_;
};

}  // namespace httpsrv::vantoq
