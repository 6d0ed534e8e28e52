/*
 * Builds a handler's answer as one text and hands it to the HTTP context. A success is the payload
 * followed by a tail of errcode and extra; tail_at_ marks where that tail starts, and WithExtra
 * relies on it. Failure and Raw leave success_ false, so WithExtra returns them unchanged. A
 * streamed body also carries a budget share, which moves on to the context only when the reply is
 * written as an rvalue.
 */
#include "httpsrv/vantoq/reply.h"

#include "common/dbutil/rows_body.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/reply.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq {

// The envelope is written once into the body; what follows the payload (errcode, extra) starts
// at tail_at_, so that WithExtra rewrites only that part and no second copy of a large payload
// is held.
Reply Reply::Success(const std::string* data_json, const std::string* extra_json) {
    Reply r(200, httputil::kJsonContentType, httputil::SuccessEnvelope(data_json, extra_json));
    r.success_ = true;
    r.has_data_ = data_json != nullptr;
    // Offset just past the payload: for the payload null it is 8 + 4 = 12, the comma before
    // errcode. Without a payload it is 1, right after the opening brace.
    r.tail_at_ = data_json != nullptr ? std::string_view("{\"data\":").size() + data_json->size() : 1;
    return r;
}

Reply Reply::Written(const zucommon::util::Json& data, const zucommon::util::Json* extra) {
    std::string body = "{\"data\":";
    zucommon::util::AppendJson(body, data);
    const size_t tail_at = body.size();
    Reply r(200, httputil::kJsonContentType, std::move(body));
    r.success_ = true;
    r.has_data_ = true;
    r.tail_at_ = tail_at;
    r.WriteTail(extra);
    return r;
}

Reply Reply::Streamed(common::dbutil::RowsBody&& rows, const zucommon::util::Json& extra) {
    // The rows must be finished before their text is taken: the text has to end right after the
    // payload with the envelope still open, because WriteTail appends from there.
    rows.Finish();
    auto share = std::make_shared<zucommon::util::ReplyShare>(rows.TakeShare());
    std::string body = rows.TakeText();
    const size_t tail_at = body.size();
    Reply r(200, httputil::kJsonContentType, std::move(body));
    r.success_ = true;
    r.has_data_ = true;
    r.tail_at_ = tail_at;
    r.share_ = std::move(share);
    r.WriteTail(&extra);
    return r;
}

// Cuts the old tail before writing the new one, so a repeated call replaces extra instead of
// adding a second key. Without a payload errcode is the first key and takes no comma.
void Reply::WriteTail(const zucommon::util::Json* extra) {
    body_.resize(tail_at_);
    body_.append(has_data_ ? ",\"errcode\":0" : "\"errcode\":0");
    if (extra != nullptr) {
        body_.append(",\"extra\":");
        zucommon::util::AppendJson(body_, *extra);
    }
    body_.push_back('}');
}

Reply Reply::Ok() {
    return Success(nullptr, nullptr);
}

Reply Reply::Ok(const zucommon::util::Json& data) {
    return Written(data, nullptr);
}

Reply Reply::Ok(const zucommon::util::Json& data, const zucommon::util::Json& extra) {
    return Written(data, &extra);
}

Reply Reply::Null() {
    const std::string text = "null";
    return Success(&text, nullptr);
}

Reply Reply::Saved(std::string_view id) {
    std::string text = "{\"id\":";
    zucommon::util::AppendJsonString(text, id);
    text += ",\"code\":";
    zucommon::util::AppendJsonString(text, id);
    text += "}";
    return Success(&text, nullptr);
}

Reply Reply::Text(std::string_view data) {
    std::string text;
    zucommon::util::AppendJsonString(text, data);
    return Success(&text, nullptr);
}

// The early return for an empty set also protects front(), which needs at least one row.
Reply Reply::FirstRow(const common::dbutil::Rows& rows) {
    if (rows.empty()) return Null();
    const auto set = common::dbutil::BaseSQLRows2JsonArray(rows);
    return Ok(set.front());
}

Reply Reply::AllRows(const common::dbutil::Rows& rows) {
    return Ok(common::dbutil::BaseSQLRows2JsonArray(rows));
}

Reply Reply::Failure(int code, std::string_view msg) {
    return Reply(200, httputil::kJsonContentType, httputil::ErrorEnvelope(code, msg, nullptr));
}

Reply Reply::Raw(int status, std::string content_type, std::string body) {
    return Reply(status, std::move(content_type), std::move(body));
}

Reply&& Reply::WithExtra(const zucommon::util::Json& extra) && {
    if (success_) WriteTail(&extra);
    return std::move(*this);
}

void Reply::WriteTo(Context& ctx) const& {
    ctx.SetStatus(status_);
    ctx.SetBody(body_, content_type_);
}

void Reply::WriteTo(Context& ctx) && {
    if (share_) ctx.HoldReplyShare(share_->Release());
    ctx.SetStatus(status_);
    ctx.SetBody(std::move(body_), std::move(content_type_));
}

}  // namespace httpsrv::vantoq
