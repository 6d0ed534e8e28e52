#pragma once

// The body of a success reply whose data is the rows of one result, written as the rows are
// fetched: `{"data":[row,row,…]` and then, by the reply, the rest of the envelope. Neither the
// result nor its JSON values are ever held whole, and the body takes its share of the replies'
// memory budget (zucommon/util/reply_budget.h) as it grows.
//
//   common::dbutil::RowsBody body;                      // refused at once when the budget is spent
//   common::dbutil::RunInto(db, statement, body);        // the rows as the cursor gives them
//   body.Finish();                                       // body.Text() == R"({"data":[…])"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/rowset.h"
#include "zucommon/util/json_fwd.h"
#include "zucommon/util/reply_budget.h"

namespace common::dbutil {

class RowsBody final : public RowSink {
public:
    /// What a list changes in each row before it is written (keys it hides, values it sets).
    using RowHook = std::function<void(zucommon::util::JsonObject& row)>;

    /// Throws Error kBusyText (transaction.h) when the replies' budget has no room left, before
    /// anything is fetched.
    RowsBody();
    RowsBody(RowsBody&&) noexcept;
    RowsBody& operator=(RowsBody&&) noexcept;
    ~RowsBody() override;

    /// Applied to every row from now on.
    void SetRowHook(RowHook hook) { hook_ = std::move(hook); }

    void Begin(const std::vector<Column>& columns) override;
    /// Writes the rows as BaseSQLRows2JsonArray and the JSON writer write them. A body that would
    /// take the replies over their budget waits in line for room (ReplyShare::Grow); throws Error
    /// kBusyText when it is alone over the budget, or the wait ends without room.
    void Add(const Rows& rows) override;
    /// Closes the array (`[]` when no result came) and ends the body's turn in line.
    void Finish();

    /// `{"data":` and the rows' array once finished.
    const std::string& Text() const { return text_; }
    std::string TakeText() { return std::move(text_); }
    /// The budget share the body holds, for the reply to hand on.
    zucommon::util::ReplyShare TakeShare() { return std::move(share_); }
    std::size_t RowCount() const { return rows_; }

private:
    void Reserve();

    std::string text_;
    zucommon::util::ReplyShare share_;
    RowHook hook_;
    std::size_t rows_ = 0;
    bool begun_ = false;
    bool finished_ = false;
};

}  // namespace common::dbutil
