#include "common/dbutil/rows_body.h"

#include <algorithm>

#include "common/dbutil/transaction.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace common::dbutil {
namespace {

constexpr std::string_view kPrefix = "{\"data\":";
// Past this size the body reserves room for the whole budget at once: the pages of a large
// buffer that are never written cost no memory, and a body that is copied each time it doubles
// would hold nearly twice its size for a moment.
constexpr std::size_t kLargeBody = 1 << 20;
constexpr std::size_t kMostReserved = std::size_t{1} << 30;

[[noreturn]] void ThrowBusyBudget() {
    throw zucommon::util::Error(std::string(kBusyText), 500, "replies in flight over their memory budget");
}

}  // namespace

RowsBody::RowsBody() {
    if (!zucommon::util::ReplyBudget::HasRoom()) ThrowBusyBudget();
    text_ = kPrefix;
}

RowsBody::RowsBody(RowsBody&&) noexcept = default;
RowsBody& RowsBody::operator=(RowsBody&&) noexcept = default;
RowsBody::~RowsBody() = default;

void RowsBody::Begin(const std::vector<Column>&) {
    text_.resize(kPrefix.size());
    text_.push_back('[');
    rows_ = 0;
    begun_ = true;
    finished_ = false;
}

void RowsBody::Reserve() {
    if (text_.size() < kLargeBody || text_.capacity() >= kMostReserved) return;
    const std::size_t room =
        std::min(zucommon::util::ReplyBudget::Limit() + zucommon::util::ReplyBudget::kFree + kLargeBody,
                 kMostReserved);
    if (text_.capacity() < room) text_.reserve(room);
}

void RowsBody::Add(const Rows& rows) {
    if (!begun_) Begin(rows.columns());
    zucommon::util::JsonArray set = BaseSQLRows2JsonArray(rows);
    for (zucommon::util::Json& row : set) {
        if (hook_ && row.is_object()) hook_(row.as_object());
        if (rows_ > 0) text_.push_back(',');
        zucommon::util::AppendJson(text_, row);
        ++rows_;
    }
    if (!share_.Grow(text_.size())) ThrowBusyBudget();
    Reserve();
}

void RowsBody::Finish() {
    if (finished_) return;
    if (!begun_) Begin({});
    text_.push_back(']');
    finished_ = true;
    if (!share_.Grow(text_.size())) ThrowBusyBudget();
    // Whole: the next large reply in line may grow while this one is sent.
    share_.EndTurn();
}

}  // namespace common::dbutil
