/*
 * Checks how a bill message is built, enciphered and posted to the SaaS side, and what is reported
 * when nothing can be sent or the answer is a refusal. Each test runs against a local HTTP stub
 * and a fake process database: it scripts the bill row and the reply, sends through SendError,
 * then reads back the recorded request or the log. The configuration is process-wide, so it is set
 * before each test and reset after it.
 */
#include "httpsrv/vantoq/httpbase/mp_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/config/config.h"
#include "httpsrv/httputil/http_log.h"
#include "support/fake_db.h"
#include "support/http_stub.h"
#include "support/temp_folder.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httpbase {
namespace {

using common::dbutil::Rows;
using testing::HasSubstr;
using zucommon::util::Json;

constexpr const char* kAppId = "shop1";
constexpr const char* kToken = "tok123456";
// The fake database matches statements by pattern, so the placeholder is escaped and the $
// requires the id condition to end the statement.
constexpr const char* kDeliverySql = R"(from Delivery where DeliveryID = \?$)";
constexpr const char* kSortingSql = R"(from Sorting where SortingID = \?$)";

class MpMessageTest : public testing::Test {
protected:
    void SetUp() override { Configure(stub_.Url("/api/")); }
    void TearDown() override { common::config::ResetConfigForTest(); }
    static void Configure(const std::string& api_url) {
        common::config::Config c;
        c.httpServer.appid = kAppId;
        c.httpServer.token = kToken;
        c.httpServer.sysserverapiurl = api_url;
        common::config::SetConfigForTest(c);
    }
    // The row is scripted for this id alone. A nullptr remark stands for a NULL column.
    void Bill(const char* sql, const char* id, const char* customer, const char* date, const char* remark) {
        db_.On(sql).WithArgs({id}).Return(
            Rows({{"customer_id", "varchar"}, {"bill_date", "varchar"}, {"remark", "varchar"}})
                .Add(customer, date, remark));
    }
    static MpSendMessageStruct Msg(std::string type, std::string bill) {
        MpSendMessageStruct m;
        m.MsgType = std::move(type);
        m.BillID = std::move(bill);
        return m;
    }
    // The SaaS side's reading of a body: the outer object and the deciphered ticket.
    static std::pair<Json, Json> Open(const std::string& body) {
        Json outer = boost::json::parse(body);
        const std::string ticket(outer.at("ticket").as_string());
        // The key is worked out here from the configuration, as the MD5 string of shop1tok123456,
        // so a sender that joined the two parts differently would leave a ticket that does not
        // parse.
        const std::string key = zucommon::util::GetMD5String(std::string(kAppId) + kToken);
        return {outer, boost::json::parse(zucommon::util::AesBase64DecodeBase(ticket, key))};
    }
    // Turns the outcome into text that can be compared. An empty string means only that no Error
    // was thrown, not that a request went out: the coupon case below returns it with nothing
    // posted.
    std::string SendError(const MpSendMessageStruct& m, httputil::HttpLog* log = nullptr) {
        try {
            MpSendMessage("U1", m, log);
        } catch (const zucommon::util::Error& e) {
            return e.what();
        }
        return "";
    }

    testsupport::HttpStub stub_;
    testsupport::FakeDb db_;
    // Declared after db_ because it is built from it; members are destroyed in reverse order, so
    // the scope ends while the database still exists.
    testsupport::ScopedProcessDb scoped_{db_};
};

TEST_F(MpMessageTest, SendsTheBillAsAnEncipheredTicket) {
    stub_.Reply(R"({"errcode":0})");
    Bill(kDeliverySql, "D001", "C01", "2024-03-05", nullptr);
    EXPECT_EQ(SendError(Msg("outbound_bill", "D001")), "");

    const auto requests = stub_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/vantoq/mpdorvel.send_message.s");
    const auto [outer, inner] = Open(requests[0].body);
    // The outer members in the order the SaaS side reads them.
    const std::string ts(outer.at("timestamp").as_string());
    // The raw text is compared because a parsed object would not prove the member order. Ticket
    // and timestamp are taken from the body itself, as neither is known in advance.
    EXPECT_EQ(requests[0].body, R"({"ticket":")" + std::string(outer.at("ticket").as_string()) +
                                    R"(","timestamp":")" + ts +
                                    R"(","appkey":"vantoq","account_id":"shop1","request":null})");
    // The NULL remark has become a single space in thing5. The inner timestamp has the same digits
    // as the outer one but is a number, so ts is spliced in without quotes.
    EXPECT_EQ(zucommon::util::ToJson(inner),
              R"({"appkey":"vantoq","request":{"item_id":"C01","item_type":0,"msg_data":{)"
              R"("character_string2":{"value":"D001"},"thing1":{"value":"出货单"},"thing5":{"value":" "},)"
              R"("time4":{"value":"2024-03-05"}},"msg_type":"outbound_bill",)"
              R"("page":"/pages/bill/detail?id=D001\u0026type=outbound_bill"},"timestamp":)" +
                  ts + "}");
}

TEST_F(MpMessageTest, DistributionBillsComeFromSorting) {
    stub_.Reply(R"({"errcode":0})");
    Bill(kSortingSql, "S9", "C02", "2024-01-31", "rush");
    EXPECT_EQ(SendError(Msg("distribute_bill", "S9")), "");
    const auto inner = Open(stub_.Requests().at(0).body).second;
    const auto& data = inner.at("request").at("msg_data");
    EXPECT_EQ(data.at("thing1").at("value"), "配货单");
    EXPECT_EQ(data.at("thing5").at("value"), "rush");
}

TEST_F(MpMessageTest, SendsNothingWithoutABill) {
    // No WithArgs here, so the empty result answers whatever id is asked for.
    db_.On(kDeliverySql).Return(Rows({{"customer_id", "varchar"}, {"bill_date", "varchar"}, {"remark", "varchar"}}));
    EXPECT_EQ(SendError(Msg("outbound_bill", "")), "缺少单号参数");
    EXPECT_EQ(SendError(Msg("outbound_bill", "NOPE")), "出货单[NOPE]不存在");
    // A message type that is not handled is passed over without an error, even with a bill id.
    EXPECT_EQ(SendError(Msg("coupon", "D001")), "");
    EXPECT_TRUE(stub_.Requests().empty());
}

TEST_F(MpMessageTest, ASaasRefusalIsReportedAndLogged) {
    // The reply has a code but no message, so the sender falls back to the general text 未知错误.
    stub_.Reply(R"({"errcode":7})");
    Bill(kDeliverySql, "D001", "C01", "2024-03-05", "x");
    testsupport::TempFolder logs;
    httputil::HttpLog log(logs.path());
    EXPECT_EQ(SendError(Msg("outbound_bill", "D001"), &log), "未知错误");
    // The entry has to be written out before the file is opened below.
    log.Flush();
    std::ifstream in(log.File().CurrentPath());
    std::stringstream text;
    text << in.rdbuf();
    // Parsing the whole file as one value also proves that a single entry was logged, since a
    // second one would make the parse throw.
    const Json entry = boost::json::parse(text.str());
    EXPECT_EQ(entry.at("status"), "ERROR");
    EXPECT_EQ(entry.at("status_code"), 500);
    EXPECT_EQ(entry.at("req_method"), "POST");
    EXPECT_EQ(entry.at("req_uri"), "/mpsendmessage");
    EXPECT_EQ(entry.at("error"), "未知错误");
}

TEST_F(MpMessageTest, JoinsTheApiAddressWithOneSlash) {
    for (const std::string base : {"http://h/api", "http://h/api/", "http://h/api//"}) {
        Configure(base);
        EXPECT_EQ(MpSendMessageUrl(), "http://h/api/vantoq/mpdorvel.send_message.s") << base;
    }
    // An empty address selects the default one, which is expected to bring its own closing slash.
    Configure("");
    EXPECT_EQ(MpSendMessageUrl(), std::string(kDefaultSaasApiUrl) + "vantoq/mpdorvel.send_message.s");
}

}  // namespace
}  // namespace httpsrv::vantoq::httpbase
