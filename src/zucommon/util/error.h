#pragma once

#include <stdexcept>
#include <string>

namespace zucommon::util {

/// An expected failure: `what()` is the text the user sees in `errmsg`,
/// `detail()` is only logged, `code()` is the envelope's errcode.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& user_text, int code = 500, std::string detail = {});

    int code() const noexcept { return code_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    int code_;
    std::string detail_;
};

/// A request body that cannot be bound into its record; answered with errcode 400.
class BindError : public Error {
public:
    explicit BindError(const std::string& user_text, std::string detail = {});
};

}  // namespace zucommon::util
