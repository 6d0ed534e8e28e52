/*
 * Tests the ticket gate that stands before the open API's routes: a posted body holds an
 * enciphered ticket, a timestamp and an appkey, and a route runs only when all three agree. The
 * fixture builds such a body in layers, with Plain writing the JSON, Encode enciphering it and
 * Body wrapping the result, so a test can spoil one layer and leave the rest valid. A small echo
 * route shows what a handler receives. The later tests cover how long a ticket lasts, the account
 * setting and what the debug log keeps of a ticket.
 */
#include "httpsrv/openapi/ticket.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/config/config.h"
#include "httpsrv/httputil/http_log.h"
#include "httpsrv/openapi/post_account_config.h"
#include "support/handler_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::openapi {
namespace {

using zucommon::util::Json;

// A route needing two keys and one of two others, answering with what it was given.
vantoq::Reply Echo(vantoq::Request&, const TicketData& t) {
    // Text gives a key's value as text even if the ticket held a number, so 12 comes back as "12".
    zucommon::util::JsonObject data;
    data["bill_id"] = t.Text("bill_id");
    data["code"] = t.Text("code");
    return vantoq::Reply::Ok(Json(std::move(data)));
}
// Both required keys must be present and not empty, and at least one of id and code must be there
// as well.
inline constexpr TicketKeys kEchoKeys{.required = {"bill_id", "bill_type"}, .one_of = {"id", "code"}};
inline constexpr Handler kEcho = Ticket<Echo, kEchoKeys>;

class TicketTest : public testsupport::HandlerTest {
protected:
    // What the mini-program sends: the plaintext enciphered under appid + token.
    static std::string Encode(std::string_view plain, std::string_view token = kToken) {
        return zucommon::util::AesBase64EncodeBase(
            plain, zucommon::util::GetMD5String(std::string(kAppId) + std::string(token)));
    }
    // The timestamp is a parameter of its own, apart from the one inside the ticket, so a test can
    // make the two disagree.
    std::string Body(const std::string& ticket, const std::string& timestamp,
                     std::string_view appkey = "ak1") {
        return R"({"ticket":")" + ticket + R"(","timestamp":")" + timestamp + R"(","appkey":")" +
               std::string(appkey) + R"("})";
    }
    // The extra members bring their own leading comma, so an empty text leaves a ticket of just
    // appkey and timestamp.
    std::string Plain(int64_t ts,
                      std::string_view extra = R"(,"bill_id":"B1","bill_type":"出货","code":"C")") {
        return R"({"appkey":"ak1","timestamp":)" + std::to_string(ts) + std::string(extra) + "}";
    }
    std::string Now() const { return std::to_string(NowSeconds()); }
};

TEST_F(TicketTest, EachFailureAnswersItsCodeAndText) {
    const int64_t now = NowSeconds();
    const std::string ts = std::to_string(now);
    const std::string good = Encode(Plain(now));
    // A whole valid ticket whose last block ends in 05 02: a check of the last pad byte alone
    // would take the JSON for good.
    std::string padded = Plain(now);
    // Spaces after the object are still valid JSON. They fill the text to 14 bytes past a whole
    // block, so the two bytes added next complete it.
    while (padded.size() % 16 != 14)
        padded += ' ';
    // The text is already whole blocks, so the cipher's padding forms a block of its own. Dropping
    // those last 16 bytes leaves 05 02 as the final bytes, where valid padding of length 2 would
    // be 02 02.
    const std::string whole = zucommon::util::AesEncrypt(
        padded + "\x05\x02", zucommon::util::GetMD5String(std::string(kAppId) + kToken));
    const std::string bad_pad = zucommon::util::Base64Encode(whole.substr(0, whole.size() - 16));
    // Twenty bytes are one 16-byte block and four bytes over, which cannot be deciphered.
    const std::string cut = zucommon::util::Base64Encode(zucommon::util::Base64Decode(good).substr(0, 20));
    struct Case {
        std::string what, body;
        int64_t errcode;
        std::string errmsg;
    };
    // The cases also fix the order of the checks: an undecodable ticket 121 seconds off gets the
    // time error, so the time is judged first. A ticket one second off its outer timestamp is
    // refused although both lie inside the window.
    const Case cases[] = {
        {"number timestamp", R"({"ticket":")" + good + R"(","timestamp":)" + ts + R"(,"appkey":"ak1"})", 400,
         ""},
        {"no appkey", R"({"ticket":")" + good + R"(","timestamp":")" + ts + R"("})", 400, ""},
        {"not JSON", "ticket", 400, ""},
        {"timestamp not a number", Body(good, "12a"), 500, "无效的timestamp参数"},
        {"121 s ago", Body("%%%", std::to_string(now - 121)), 500, "调用时间和当前时间误差太大"},
        {"121 s ahead", Body("%%%", std::to_string(now + 121)), 500, "调用时间和当前时间误差太大"},
        {"bad Base64", Body("%%%", ts), 500, "无效的ticket参数"},
        {"not whole blocks", Body(cut, ts), 500, "无效的ticket参数"},
        {"bad padding", Body(bad_pad, ts), 500, "无效的ticket参数"},
        {"plaintext not JSON", Body(Encode("hello"), ts), 500, "无效的ticket参数"},
        {"plaintext a list", Body(Encode("[1]"), ts), 500, "无效的ticket参数"},
        {"other appkey", Body(good, ts, "ak2"), 500, "无效的ticket参数"},
        {"ticket one second off", Body(Encode(Plain(now - 1)), ts), 500, "无效的ticket参数"},
        {"ticket without timestamp",
         Body(Encode(R"({"appkey":"ak1","bill_id":"B1","bill_type":"x","id":"1"})"), ts), 500,
         "无效的ticket参数"},
        {"empty bill_id", Body(Encode(Plain(now, R"(,"bill_id":"","bill_type":"出货","id":"1")")), ts), 500,
         "无效的ticket参数"},
        {"no bill_type", Body(Encode(Plain(now, R"(,"bill_id":"B1","id":"1")")), ts), 500,
         "无效的ticket参数"},
        {"neither id nor code", Body(Encode(Plain(now, R"(,"bill_id":"B1","bill_type":"x")")), ts), 500,
         "无效的ticket参数"},
        {"another token", Body(Encode(Plain(now), "other-token"), ts), 500, "无效的ticket参数"},
    };
    for (const Case& c : cases) {
        const auto reply = Post(kEcho, c.body);
        EXPECT_EQ(reply.errcode(), c.errcode) << c.what << ": " << reply.body;
        // The text is compared for 500 only; the empty errmsg of the 400 cases is a filler.
        if (c.errcode == 500) EXPECT_EQ(reply.errmsg(), c.errmsg) << c.what;
        EXPECT_EQ(reply.body.find("\"data\""), std::string::npos) << c.what;
    }
    EXPECT_EQ(db().Count(), 0u);
}

TEST_F(TicketTest, PassesWithinTheWindowAndReadsKeysLoosely) {
    const int64_t now = NowSeconds();
    // The window is 120 seconds either way with both ends included; 121 is refused in the cases
    // above.
    for (int64_t ts : {now - 120, now + 120, now}) {
        const auto reply = Post(kEcho, Body(Encode(Plain(ts)), std::to_string(ts)));
        EXPECT_EQ(reply.body, R"({"data":{"bill_id":"B1","code":"C"},"errcode":0})") << ts;
    }
    // A numeric text as the ticket's timestamp, a number as a key, only `code` of the pair.
    const std::string plain =
        R"({"appkey":"ak1","timestamp":")" + Now() + R"(","bill_id":12,"bill_type":"x","code":"C"})";
    EXPECT_EQ(Post(kEcho, Body(Encode(plain), Now())).body,
              R"({"data":{"bill_id":"12","code":"C"},"errcode":0})");
}

TEST_F(TicketTest, OneTicketServesItsWindowOnly) {
    const int64_t issued = NowSeconds();
    const std::string body = Body(Encode(Plain(issued)), std::to_string(issued));
    EXPECT_EQ(Post(kEcho, body).errcode(), 0);
    // The same body passes a second time, as a ticket is not used up by its first call.
    EXPECT_EQ(Post(kEcho, body).errcode(), 0);
    SetClock(10, 2);  // 120 s later: the last second of the window
    EXPECT_EQ(Post(kEcho, body).errcode(), 0);
    // One second more makes the ticket 121 seconds old. The time is worked out before the clock is
    // replaced and captured by value, so the new clock does not ask itself.
    const auto at = httpsrv::vantoq::httpbase::GateNow() + std::chrono::seconds(1);
    httpsrv::vantoq::httpbase::SetGateClockForTest([at] { return at; });
    EXPECT_EQ(Post(kEcho, body).errmsg(), "调用时间和当前时间误差太大");
}

TEST_F(TicketTest, AccountConfigAnswersTheSetting) {
    // No extra members: this route accepts a ticket that holds only the appkey and the timestamp.
    const std::string body = Body(Encode(Plain(NowSeconds(), "")), Now());
    EXPECT_EQ(Post(Ticket<AccountConfigGet, kAccountConfigTicket>, body).body,
              R"({"data":{"dorvelmp_hide_date_filter":false},"errcode":0})");
    auto c = MakeConfig();
    c.custom.dorvelmp_hide_date_filter = true;
    common::config::SetConfigForTest(c);
    // The same body gives a new answer, so the setting is read on each request.
    EXPECT_EQ(Post(Ticket<AccountConfigGet, kAccountConfigTicket>, body).body,
              R"({"data":{"dorvelmp_hide_date_filter":true},"errcode":0})");
}

// Adds a real log file to the ticket fixture, so the tests can search what was written for a
// request.
class TicketLogTest : public TicketTest {
protected:
    std::string PostLogged(bool debug, const Handler& route, const std::string& body) {
        auto c = MakeConfig();
        c.httpServer.debug = debug;
        common::config::SetConfigForTest(c);
        // Every call logs to a folder of its own, so an entry from an earlier call cannot be found
        // by a later search.
        httputil::HttpLog log(folder_.path() + "/" + std::to_string(++calls_));
        Context ctx("POST", "/openapi/account_config.get", {}, body, "127.0.0.1:1");
        ctx.SetHttpLogger(&log);
        route.invoke(ctx);
        // Flushed before the file is opened, as entries still waiting would be missed. An empty
        // path is read as nothing logged.
        log.Flush();
        const std::string path = log.File().CurrentPath();
        if (path.empty()) return {};
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    testsupport::TempFolder folder_;
    int calls_ = 0;
};

TEST_F(TicketLogTest, DebugEntryOnlyWhenConfiguredWithOtherKeysMasked) {
    const std::string ticket = Encode(Plain(NowSeconds(), R"(,"account":"secret-1","bill_id":"B7")"));
    const std::string body = Body(ticket, Now());
    EXPECT_EQ(PostLogged(false, Ticket<AccountConfigGet, kAccountConfigTicket>, body).find("\"info\""),
              std::string::npos);
    const std::string logged = PostLogged(true, Ticket<AccountConfigGet, kAccountConfigTicket>, body);
    // The quotes are escaped because the plaintext is logged inside a JSON string. Only appkey and
    // timestamp keep their values; other keys stay visible with their values masked.
    EXPECT_NE(logged.find(R"(\"appkey\":\"ak1\",\"timestamp\":)" + Now() +
                          R"(,\"account\":\"***\",\"bill_id\":\"***\"}")"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find(R"("level":"info","msg":"")"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("secret-1"), std::string::npos);
    // The enciphered ticket must be absent as well, not just the masked value.
    EXPECT_EQ(logged.find(ticket), std::string::npos);
    // A route without the debug flag, and a ticket that does not decipher, log nothing.
    EXPECT_EQ(PostLogged(true, kEcho, body).find("\"info\""), std::string::npos);
    const std::string failed =
        PostLogged(true, Ticket<AccountConfigGet, kAccountConfigTicket>, Body("QUJD", Now()));
    EXPECT_EQ(failed.find("\"info\""), std::string::npos) << failed;
}

}  // namespace
}  // namespace httpsrv::openapi
