/*
 * Supplies a dialect whose row-limit text is empty whatever limit or offset is asked for, through
 * one shared instance built on first use.
 */
#include "sqlserver2008/dialect.h"

namespace sqlserver2008 {

namespace {

class Dialect2008 final : public common::dbutil::Dialect {
public:
    std::string_view Name() const override { return "sqlserver2008"; }

    std::string LimitOffset(std::string_view, bool, int64_t, int64_t) const override { return {}; }
};

}  // namespace

const common::dbutil::Dialect& SqlServer2008Dialect() {
    static const Dialect2008 dialect;
    return dialect;
}

}  // namespace sqlserver2008
