#pragma once

// The walks over the route table on the T-SQL engine: each suite fills its own database with the
// tiny ERP data set once, runs a request's background work within it (so that what a route writes
// shows before the next request), and sends requests through the routes as the table holds them.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/json/parse.hpp>

#include "common/dbutil/background.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/route_table.h"
#include "support/scale_data_fixture.h"

namespace testsupport {

/// A route's answer: whether it is an envelope, its errcode and errmsg, and the reply as sent
/// ("threw: …" when an exception escaped the route).
struct RouteReply {
    bool envelope = false;
    int64_t errcode = -1;
    std::string body;
    std::string errmsg;
};

class RouteWalkTsqlTest : public ScaleDataTsqlTest {
protected:
    static void SetUpTestSuite() {
        ScaleDataTsqlTest::SetUpTestSuite();
        filled_ = false;
    }

    void SetUp() override {
        ScaleDataTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        if (filled_) return;
        filled_ = true;
        FillScaleData();
    }

    void TearDown() override {
        common::dbutil::SetDbBackgroundForTest({});
        ScaleDataTsqlTest::TearDown();
    }

    /// One request through the route as the table holds it, with the cookie of `session`.
    static RouteReply SendRoute(const std::string& path, const httpsrv::Handler& route,
                                const std::string& body, const std::string& session) {
        std::vector<httpsrv::Header> headers{
            {"Content-Type", "application/json"},
            {"Cookie", std::string(httpsrv::httputil::kSessionCookie) + "=" + session}};
        httpsrv::Context ctx("POST", path, std::move(headers), body, "10.1.2.3:5555");
        RouteReply out;
        try {
            route.invoke(ctx);
        } catch (const std::exception& e) {
            out.body = std::string("threw: ") + e.what();
            return out;
        }
        out.body = std::string(ctx.ReplyBody());
        boost::system::error_code ec;
        const auto parsed = boost::json::parse(out.body, ec);
        if (ec || !parsed.is_object()) return out;
        const auto* code = parsed.as_object().if_contains("errcode");
        if (code == nullptr || !code->is_int64()) return out;
        out.envelope = true;
        out.errcode = code->as_int64();
        const auto* msg = parsed.as_object().if_contains("errmsg");
        if (msg != nullptr && msg->is_string()) out.errmsg = std::string(msg->as_string());
        return out;
    }

private:
    static inline bool filled_ = false;
};

}  // namespace testsupport
