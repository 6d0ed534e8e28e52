/*
 * Runs the outgoing HTTP client against a local stub server that plays back a set reply and
 * records what it received. The tests cover how a JSON reply is judged a success or a failure,
 * what goes over the wire, which requests are refused before sending, and how the time-out is
 * chosen and enforced. The configuration is global to the process, so the fixture sets it before
 * each test and resets it afterwards.
 */
#include "httpsrv/httputil/http_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "common/config/config.h"
#include "support/http_stub.h"

namespace httpsrv::httputil {
namespace {

using testing::HasSubstr;

class HttpRequestTest : public testing::Test {
protected:
    // A configured time-out of 0 counts as not set, so each test starts from the built-in default.
    void SetUp() override { SetTimeout(0); }
    void TearDown() override { common::config::ResetConfigForTest(); }
    static void SetTimeout(int64_t seconds) {
        common::config::Config c;
        c.httpConfig.timeout = seconds;
        common::config::SetConfigForTest(c);
    }
    // The error text of a JSON post, "" when it succeeds; `body` gets the error's body.
    std::string PostError(std::string* body = nullptr) {
        try {
            HttpJsonPost(stub_.Url("/x"), std::string(R"({"a":1})"));
        } catch (const HttpRequestError& e) {
            if (body != nullptr) *body = e.body();
            return e.what();
        }
        return "";
    }

    testsupport::HttpStub stub_;
};

TEST_F(HttpRequestTest, ChecksTheShapeOfTheReply) {
    // A missing errcode, or a zero written as 0, "0" or 0.0, means success; null does not. For a
    // failure the message is errmsg, with a number turned into text, and a general text stands in
    // when it is missing or empty. A reply that is valid JSON but no object fails as well.
    struct Case {
        std::string reply;
        std::string error;  // a part of it; "" for success
    } cases[] = {
        {R"({"errcode":0,"data":1})", ""},
        {R"({"errcode":"0"})", ""},
        {R"({"errcode":0.0})", ""},
        {R"({"data":1})", ""},
        {R"({"errcode":7})", "未知错误"},
        {R"({"errcode":7,"errmsg":""})", "未知错误"},
        {R"({"errcode":1,"errmsg":"bad"})", "bad"},
        {R"({"errcode":"E1","errmsg":42})", "42"},
        {R"({"errcode":null,"errmsg":"gone"})", "gone"},
        {R"([1,2])", "返回的数据不是map格式"},
        {R"("text")", "返回的数据不是map格式"},
        {"<html><body>502 Bad Gateway</body></html>", "invalid JSON"},
    };
    for (const auto& c : cases) {
        stub_.Reply(c.reply);
        std::string body;
        const std::string error = PostError(&body);
        if (c.error.empty()) {
            EXPECT_EQ(error, "") << c.reply;
        } else {
            EXPECT_THAT(error, HasSubstr(c.error)) << c.reply;
            // The body read travels with the failure.
            EXPECT_EQ(body, c.reply);
        }
    }
}

TEST_F(HttpRequestTest, SendsMethodHeadersAndBody) {
    stub_.Reply(R"({"errcode":0,"n":5})");
    const HttpResponse r = HttpJsonPost(stub_.Url("/vantoq/a?b=1"), std::string(R"({"k":"v"})"));
    ASSERT_TRUE(r.object);
    EXPECT_EQ(r.object->at("n").as_int64(), 5);

    HttpRequestOptions raw;
    raw.url = stub_.Url("/r");
    raw.method = "PUT";
    raw.body = "plain";
    raw.headers = {{"x-custom-thing", "1"}, {"content-type", "text/plain"}};
    // With raw set, the reply skips the JSON checks, so "not json" comes back as the body instead
    // of raising an error.
    raw.raw = true;
    raw.decode = true;
    stub_.Reply("not json");
    EXPECT_EQ(HttpRequest(raw).body, "not json");

    // The stub lists requests in order of arrival: the JSON post first, then the raw PUT.
    const auto requests = stub_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/vantoq/a?b=1");
    EXPECT_EQ(requests[0].headers.at("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, R"({"k":"v"})");
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].headers.at("X-Custom-Thing"), "1");
    EXPECT_EQ(requests[1].headers.at("Content-Type"), "text/plain");
    EXPECT_EQ(requests[1].body, "plain");
}

TEST_F(HttpRequestTest, RefusesHeaderAndMethodInjection) {
    HttpRequestOptions o;
    o.url = stub_.Url("/");
    o.headers = {{"X-A", "1\r\nX-Evil: 2"}};
    EXPECT_THROW(HttpRequest(o), HttpRequestError);
    // Cleared so that the next refusal can come only from the method. The empty request list at
    // the end shows that neither attempt reached the stub.
    o.headers = {};
    o.method = "GET /other HTTP/1.1\r\n";
    EXPECT_THROW(HttpRequest(o), HttpRequestError);
    EXPECT_TRUE(stub_.Requests().empty());
}

TEST_F(HttpRequestTest, ATimeOutFailsWithinItsBound) {
    stub_.Reply("{}");
    // Far beyond the one-second time-out, and also beyond the five-second limit checked below, so
    // a client that waited for the reply would fail the test.
    stub_.Delay(std::chrono::seconds(6));
    HttpRequestOptions o;
    o.url = stub_.Url("/slow");
    o.timeout = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THAT([&] { HttpRequest(o); },
                testing::ThrowsMessage<HttpRequestError>(HasSubstr("请求超时(1秒)")));
    // It gave up at its own bound, long before the stub would have answered.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The order is the caller's value if positive, then the configured one, then 30. With 12
// configured, a call with 4 still gets 4.
TEST_F(HttpRequestTest, TimeOutFallsBackToTheConfigurationThenThirtySeconds) {
    EXPECT_EQ(EffectiveTimeout(0), 30);
    EXPECT_EQ(EffectiveTimeout(-3), 30);
    EXPECT_EQ(EffectiveTimeout(4), 4);
    SetTimeout(12);
    EXPECT_EQ(EffectiveTimeout(0), 12);
    EXPECT_EQ(EffectiveTimeout(4), 4);
}

TEST_F(HttpRequestTest, AFailedConnectionNamesTheAddress) {
    HttpRequestOptions o;
    // Nothing is expected to listen on port 1, so the connection fails at once. The message starts
    // with GET although no method was set, which shows the default.
    o.url = "http://127.0.0.1:1/none";
    EXPECT_THAT([&] { HttpRequest(o); },
                testing::ThrowsMessage<HttpRequestError>(HasSubstr("GET \"http://127.0.0.1:1/none\": ")));
    o.url = "file:///etc/passwd";
    EXPECT_THROW(HttpRequest(o), HttpRequestError);
}

// The rest of each word is lowered too, so X-CUSTOM becomes X-Custom and etag becomes Etag, not
// ETag.
TEST(CanonicalHeaderKeyTest, CapitalisesEachWord) {
    EXPECT_EQ(CanonicalHeaderKey("content-type"), "Content-Type");
    EXPECT_EQ(CanonicalHeaderKey("X-CUSTOM-thing"), "X-Custom-Thing");
    EXPECT_EQ(CanonicalHeaderKey("etag"), "Etag");
}

}  // namespace
}  // namespace httpsrv::httputil
