#include "httpsrv/vantoq/reply.h"

#include "common/dbutil/rowset.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/reply.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq {

Reply Reply::Success(const std::string* data_json, const std::string* extra_json) {
    Reply r(200, httputil::kJsonContentType, httputil::SuccessEnvelope(data_json, extra_json));
    r.success_ = true;
    r.has_data_ = data_json != nullptr;
    if (data_json != nullptr) r.data_json_ = *data_json;
    return r;
}

Reply Reply::Ok() {
    return Success(nullptr, nullptr);
}

Reply Reply::Ok(const zucommon::util::Json& data) {
    const std::string text = zucommon::util::ToJson(data);
    return Success(&text, nullptr);
}

Reply Reply::Ok(const zucommon::util::Json& data, const zucommon::util::Json& extra) {
    const std::string text = zucommon::util::ToJson(data);
    const std::string extra_text = zucommon::util::ToJson(extra);
    return Success(&text, &extra_text);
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
    if (success_) {
        const std::string extra_text = zucommon::util::ToJson(extra);
        body_ = httputil::SuccessEnvelope(has_data_ ? &data_json_ : nullptr, &extra_text);
    }
    return std::move(*this);
}

void Reply::WriteTo(Context& ctx) const {
    ctx.SetStatus(status_);
    ctx.SetBody(body_, content_type_);
}

}  // namespace httpsrv::vantoq
