// Request flows on the T-SQL engine with a real redis-server: sign-on through the server
// binary, the print counter, a distribution bill from add to list, and bill numbers and stock
// serials handed out under load.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/redis.h"
#include "common/utils/cipher.h"
#include "common/utils/image.h"
#include "httpsrv/context.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "support/handler_tsql_fixture.h"
#include "support/http_client.h"
#include "support/multipart_body.h"
#include "support/pictures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/uuid.h"

namespace {

using namespace std::chrono_literals;
using common::dbutil::Session;
using zucommon::util::JsonObject;

constexpr const char* kToken = "tok123456";

// The suite's configuration (HandlerTsqlTest) carries the token kToken.
class FlowsTsql : public testsupport::HandlerTsqlTest {
protected:
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    static std::string Signed(const std::string& members) {
        static int nonce = 0;
        const int64_t ts = std::time(nullptr);
        const std::string n = "n" + std::to_string(++nonce);
        return R"({"timestamp":)" + std::to_string(ts) + R"(,"nonce":")" + n + R"(","signature":")" +
               common::utils::MakeCustomSignature("vantoq", kToken, ts, n) + R"(",)" + members + "}";
    }
    static JsonObject Parse(const testsupport::HttpResponse& r) {
        return boost::json::parse(r.body).as_object();
    }
    // The server binary in `dir` on `port`, over the suite's database and Redis.
    static std::unique_ptr<testsupport::RunningProgram> StartServer(const testsupport::TempFolder& dir,
                                                                    int port) {
        WriteSettingsOn(dir, port);
        auto server = std::make_unique<testsupport::RunningProgram>(VANTOQSRV_BIN, std::vector<std::string>{},
                                                                    dir.path());
        EXPECT_TRUE(server->WaitForOutput(" 服务启动(", 15s)) << server->Out() << server->Err();
        return server;
    }
    // A signed login of U1 as SaaS user S1 through the server; the session id.
    static std::string SignOn(testsupport::HttpClient& http) {
        const auto login =
            http.Post("/vantoq/saas.login", Signed(R"("user_id":"U1","saas_user_id":"S1","suit_id":"x")"));
        const JsonObject reply = Parse(login);
        EXPECT_EQ(reply.at("errcode").as_int64(), 0) << login.body;
        return std::string(reply.at("data").at("session_id").as_string());
    }
    // A server in a folder of its own with U1 added and signed on through it.
    struct SignedOnServer {
        SignedOnServer()
            : server((AddUser(), StartServer(dir, port))), http("127.0.0.1", static_cast<uint16_t>(port)),
              cookie("vantoqsession=" + SignOn(http)) {}
        testsupport::TempFolder dir;
        int port = testsupport::FreeLoopbackPort();
        std::unique_ptr<testsupport::RunningProgram> server;
        testsupport::HttpClient http;
        std::string cookie;
    };
    static void AddUser() {
        Db().Exec(
            "if not exists (select 1 from dbo.[Right] where UserNo = 'U1') "
            "insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜')");
    }
    static common::dbutil::RedisReply Redis(std::initializer_list<std::string_view> args) {
        return common::dbutil::DefaultRedisPool().Get().Command(args);
    }
    // The settings file of a server in `dir` on `port`, over the suite's database (or `source`)
    // and redis-server, with `httpserver_extra` lines in section httpserver.
    static void WriteSettingsOn(const testsupport::TempFolder& dir, int port,
                                const std::string& httpserver_extra = "", const std::string& source = "") {
        dir.Write("vantoqsrv.toml", "[httpserver]\naddr = \"127.0.0.1:" + std::to_string(port) +
                                        "\"\nappid = \"shop1\"\ntoken = \"" + kToken + "\"\n" +
                                        httpserver_extra + "[database]\nschema = \"" +
                                        Database().options().schema + "\"\nsource = \"" +
                                        (source.empty() ? Database().Source() : source) +
                                        "\"\n[redisdb]\nserver = \"" + RedisAddress() + "\"\n");
    }
    // The same on a free port, which it returns.
    static int WriteSettings(testsupport::TempFolder& dir) {
        const int port = testsupport::FreeLoopbackPort();
        WriteSettingsOn(dir, port);
        return port;
    }
};

TEST_F(FlowsTsql, SignedLoginSessionCheckAndLogoutThroughTheServer) {
    Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜')");
    testsupport::TempFolder dir;
    const int port = WriteSettings(dir);
    testsupport::RunningProgram server(VANTOQSRV_BIN, {}, dir.path());
    ASSERT_TRUE(server.WaitForOutput(" 服务启动(", 15s)) << server.Out() << server.Err();
    testsupport::HttpClient http("127.0.0.1", static_cast<uint16_t>(port));

    const auto login =
        http.Post("/vantoq/saas.login", Signed(R"("user_id":"U1","saas_user_id":"S1","suit_id":"x")"));
    const JsonObject reply = Parse(login);
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << login.body;
    const std::string sid(reply.at("data").at("session_id").as_string());
    const std::vector<std::pair<std::string, std::string>> cookie = {{"Cookie", "vantoqsession=" + sid}};

    const auto check = http.Post("/vantoq/session.check", "", cookie);
    const JsonObject data = Parse(check).at("data").as_object();
    EXPECT_TRUE(data.at("logined").as_bool()) << check.body;
    EXPECT_EQ(data.at("user_code").as_string(), "U1");
    EXPECT_EQ(data.at("user_name").as_string(), "安娜");

    const auto logout = http.Post("/vantoq/saas.logout", Signed(R"("session_id":")" + sid + R"(")"), cookie);
    EXPECT_EQ(logout.body, R"({"errcode":0})");
    EXPECT_EQ(Parse(http.Post("/vantoq/session.check", "", cookie)).at("errmsg").as_string(),
              "会话不存在，请重新登录");
    EXPECT_EQ(Db().QueryScalar(
                  "select count(*) from vantoq.operation_log where user_id = 'U1' and action = N'退出'"),
              "1");
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(15s).status, 1) << server.Err();  // as every stop by signal
}

// Sessions that Redis held before the index existed are indexed once at start, among many
// other keys; after that no request searches the keys: a cookie without an index key is no
// session, and the check of the newest session pushes the older ones out through the set of
// its SaaS user.
TEST_F(FlowsTsql, SessionsFromBeforeTheIndexAreIndexedAtStartAndNoRequestSearchesTheKeys) {
    AddUser();
    Redis({"EVAL", "for i=1,20000 do redis.call('SET','shop1:other:'..i,'x') end return 1", "0"});
    const std::string old_sid = "0123456789abcdef0123456789abcdef";
    const std::string old_key = "shop1:vantoqsession:" + old_sid + ":U1:S1";
    Redis({"HSET", old_key, "user_id", "U1", "session_id", old_sid, "saas_user_id", "S1"});
    Redis({"EXPIRE", old_key, "3600"});

    testsupport::TempFolder dir;
    const int port = testsupport::FreeLoopbackPort();
    auto server = StartServer(dir, port);
    testsupport::HttpClient http("127.0.0.1", static_cast<uint16_t>(port));
    Redis({"CONFIG", "RESETSTAT"});

    const auto old_check = http.Post("/vantoq/session.check", "", {{"Cookie", "vantoqsession=" + old_sid}});
    EXPECT_TRUE(Parse(old_check).at("data").at("logined").as_bool()) << old_check.body;

    const std::string late_sid = "fedcba9876543210fedcba9876543210";
    Redis({"HSET", "shop1:vantoqsession:" + late_sid + ":U1:S1", "user_id", "U1"});
    const std::vector<std::pair<std::string, std::string>> late = {{"Cookie", "vantoqsession=" + late_sid}};
    EXPECT_EQ(Parse(http.Post("/vantoq/session.check", "", late)).at("errmsg").as_string(),
              "会话不存在，请重新登录");
    EXPECT_EQ(Parse(http.Post("/vantoq/config.get", "", late)).at("errmsg").as_string(),
              "登录信息不存在，请刷新重新登录");

    const std::string sid = SignOn(http);
    const auto check = http.Post("/vantoq/session.check", "", {{"Cookie", "vantoqsession=" + sid}});
    EXPECT_TRUE(Parse(check).at("data").at("logined").as_bool()) << check.body;
    EXPECT_EQ(Redis({"HGET", old_key, "exit_timeout"}).str, "5");
    EXPECT_LE(Redis({"TTL", old_key}).integer, 10);

    const std::string stats = Redis({"INFO", "commandstats"}).str;
    EXPECT_EQ(stats.find("cmdstat_keys"), std::string::npos) << stats;
    EXPECT_EQ(stats.find("cmdstat_scan"), std::string::npos) << stats;
    server->Signal(SIGTERM);
    server->Wait(15s);
}

// A body with more file parts than the bound (16 by default), or a folder deeper than clients
// use, is refused before a file or folder is made. (That the parts up to the bound are each
// written, the last one returned, is shown by the handler's own test.)
TEST_F(FlowsTsql, UploadsAreBoundInFilePartsAndFolderDepth) {
    AddUser();
    testsupport::TempFolder dir;
    const int port = testsupport::FreeLoopbackPort();
    auto server = StartServer(dir, port);
    testsupport::HttpClient http("127.0.0.1", static_cast<uint16_t>(port));
    const std::string sid = SignOn(http);

    testsupport::MultipartBody sixteen, seventeen;
    for (int i = 0; i < 16; ++i)
        sixteen.File("file", "p" + std::to_string(i) + ".txt", "part " + std::to_string(i));
    seventeen = sixteen;
    seventeen.File("file", "p16.txt", "part 16");
    const auto upload = [&](const std::string& file_dir, const testsupport::MultipartBody& body) {
        return Parse(http.Post("/vantoq/file.upload?file_dir=" + file_dir, body.Body(),
                               {{"Cookie", "vantoqsession=" + sid}, {"Content-Type", body.ContentType()}}));
    };
    const auto files = [&] {
        std::size_t n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.File("vantoq/files"), ec))
            n += e.is_regular_file() ? 1 : 0;
        return n;
    };

    const JsonObject too_many = upload("goods", seventeen);
    EXPECT_EQ(too_many.at("errcode").as_int64(), 413);
    EXPECT_EQ(too_many.at("errmsg").as_string(), "上传文件数过多，不能超过16个");
    EXPECT_EQ(files(), 0u);

    std::string deep;
    for (int i = 0; i < 3000; ++i)
        deep += "a/";
    EXPECT_EQ(upload(deep, sixteen).at("errmsg").as_string(), "上传文件夹格式无效：最多8层、255字节");
    EXPECT_FALSE(std::filesystem::exists(dir.File("vantoq/files/a")));

    server->Signal(SIGTERM);
    server->Wait(15s);
}

TEST_F(FlowsTsql, PrintingABillTwiceCountsTwo) {
    // No route prints yet: the counting step that every print route takes, on its own.
    for (int i = 0; i < 2; ++i) {
        httpsrv::Context ctx("POST", "/vantoq/sale_outbound.print", {{"Content-Type", "application/json"}},
                             R"({"id":"D000000001"})", "10.1.2.3:5555");
        httpsrv::vantoq::httpbase::CountPrint(ctx, Db(), "U2", "D000000001", "Wout", "仓库出货单");
    }
    EXPECT_EQ(Db().QueryScalar(
                  "select Quantity from dbo.BillPrint where BillType = 'Wout' and BillNo = 'D000000001'"),
              "2");
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.SysLog where UserNo = 'U2' and [Action] = N'打印'"),
              "2");
}

// A distribution bill end to end: add, audit (which makes the posted outbound bill with its stock),
// print data, the print counter and the list.
TEST_F(FlowsTsql, AddAuditIntoAPostedOutboundBillPrintAndList) {
    auto& db = Db();
    db.Exec("insert into dbo.[Right] (UserNo, UserName) values ('DU1', N'丹')");
    db.Exec("insert into vantoq.ztuser (id, isadmin) values ('DU1', 1)");
    db.Exec("insert into dbo.Company (Company_ID, Company_Na) values ('CO1', N'总公司')");
    db.Exec("insert into dbo.Warehouse (Warehouse_No, Warehouse_Na, Company_ID) values ('W1', N'一仓', 'CO1')");
    db.Exec("insert into dbo.Customer (Customer_ID, Customer_Na, Mathod, BalancePriceType) values "
            "('C1', N'客户一', N'批发', N'吊牌价3')");
    db.Exec("insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values ('SC', 'S', 'S1', 1), "
            "('SC', 'M', 'S2', 2)");
    db.Exec("insert into dbo.DictColor (ColorID, Color) values ('RED', N'红')");
    db.Exec("insert into dbo.Goods (Goods_No, Goods_Name, Size_Class, UnitPrice, DpPrice3) values "
            "('G1', N'衬衫', 'SC', 120, 100)");
    db.Exec("insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', 'RED')");
    db.Exec("insert into dbo.channeloptions (OptionType, ChannelID, [Name], [data]) values "
            "('Warehouse', 'W1', 'Ware_SortingAutoBuildPostedwareOut', '1')");

    testsupport::TempFolder dir;
    for (const char* t : {"-1", "-2", "-3", "-4"})
        dir.Write(std::string("templates/vantoq/sale_distribute.print_data") + t + ".json",
                  t == std::string("-3") ? R"({"n":{{len .sizes}}})" : R"({"n":{{len .detail}}})");
    dir.Write("templates/vantoq/sale_distribute.print_data.json",
              R"({"code":"{{.code}}","amount":{{.bill_amount}},"lines":{{len .detail}},"quantity":{{.bill_quantity}}})");
    const int port = WriteSettings(dir);
    testsupport::RunningProgram server(VANTOQSRV_BIN, {}, dir.path());
    ASSERT_TRUE(server.WaitForOutput(" 服务启动(", 15s)) << server.Out() << server.Err();
    testsupport::HttpClient http("127.0.0.1", static_cast<uint16_t>(port));
    const JsonObject login =
        Parse(http.Post("/vantoq/saas.login", Signed(R"("user_id":"DU1","saas_user_id":"S7","suit_id":"x")")));
    ASSERT_EQ(login.at("errcode").as_int64(), 0) << zucommon::util::ToJson(login);
    const std::vector<std::pair<std::string, std::string>> cookie = {
        {"Cookie", "vantoqsession=" + std::string(login.at("data").at("session_id").as_string())}};
    auto post = [&](const std::string& path, const std::string& body) {
        const auto reply = http.Post("/vantoq/" + path, body, cookie);
        return Parse(reply);
    };

    const JsonObject added = post("sale_distribute.add", R"({"fields":[],"data":{
        "warehouse_id":"W1","customer_id":"C1","bill_date":"2024-05-01","remark":"flow",
        "detail":[{"goods_id":"G1","price":80,"detail":[{"color_id":"RED","size_id":"S","quantity":2},
                                                        {"color_id":"RED","size_id":"M","quantity":3}]}]}})");
    ASSERT_EQ(added.at("errcode").as_int64(), 0) << zucommon::util::ToJson(added);
    const std::string id(added.at("data").at("id").as_string());
    EXPECT_EQ(db.QueryScalar("select cast(Flag as int) from dbo.Sorting where SortingID = ?", id), "0");
    EXPECT_EQ(db.QueryScalar("select cast(Discount as varchar(20)) from dbo.SortingGoods where SortingID = ?", id),
              "0.8000");

    // Offered to an outbound bill only once audited.
    const std::string pick = R"({"reset":true,"filter":{"for":"sale_outbound"}})";
    EXPECT_EQ(post("sale_distribute.list", pick).at("data").as_array().size(), 0u);

    const JsonObject audited = post("sale_distribute.state", R"({"id":")" + id + R"(","state":1})");
    ASSERT_EQ(audited.at("errcode").as_int64(), 0) << zucommon::util::ToJson(audited);
    const auto outbound = db.Query("select DeliveryID, cast(Posted as int) posted, [Type], Remark from dbo.Delivery "
                                   "where SortingID = ?",
                                   id);
    ASSERT_EQ(outbound.size(), 1u);
    const std::string out_id = outbound[0].Text("DeliveryID");
    EXPECT_EQ(outbound[0].Int("posted"), 1);
    EXPECT_EQ(outbound[0].Text("Remark"), "仓库配货审核时自动生成");
    EXPECT_EQ(db.QueryScalar("select sum(Quantity) from dbo.DeliveryGoods where DeliveryID = ?", out_id), "5");
    EXPECT_EQ(db.QueryScalar("select sum(Quantity) from dbo.Stock where Warehouse_No = 'W1'"), "-5");
    EXPECT_EQ(db.QueryScalar("select cast(Flag as int) from dbo.Sorting where SortingID = ?", id), "1");
    EXPECT_NE(db.QueryScalar("select count(*) from dbo.Accounting where ModuleID = 'Sorting' and BillID = ?", id),
              "0");
    EXPECT_EQ(db.QueryScalar("select F3 from dbo.SysLog where [Action] = N'审核' and F1 = ?", id), out_id);
    // Taken over by the outbound bill: no longer offered, and its prices stay.
    EXPECT_EQ(post("sale_distribute.list", pick).at("data").as_array().size(), 0u);
    EXPECT_EQ(post("sale_distribute.change_price", R"({"id":")" + id + R"(","goods_id":"G1","price":90})")
                  .at("errmsg")
                  .as_string(),
              "此配货单已经被出货单[" + out_id + "]引用，不能修改价格");

    const JsonObject printed = post("sale_distribute.print_data", R"({"id":")" + id + R"(","print_type":0})");
    ASSERT_EQ(printed.at("errcode").as_int64(), 0) << zucommon::util::ToJson(printed);
    EXPECT_EQ(printed.at("data").at("code").as_string(), id);
    EXPECT_EQ(printed.at("data").at("amount").to_number<double>(), 400.0);
    EXPECT_EQ(printed.at("data").at("quantity").as_int64(), 5);
    EXPECT_EQ(printed.at("data").at("lines").as_int64(), 1);  // one goods: one group of its two sizes
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(post("sale_distribute.print", R"({"id":")" + id + R"("})").at("errcode").as_int64(), 0);
    EXPECT_EQ(db.QueryScalar("select Quantity from dbo.BillPrint where BillType = 'Sorting' and BillNo = ?", id),
              "2");

    const JsonObject list = post("sale_distribute.list", R"({"reset":true})");
    ASSERT_EQ(list.at("errcode").as_int64(), 0) << zucommon::util::ToJson(list);
    const auto& rows = list.at("data").as_array();
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0].as_object();
    EXPECT_EQ(row.at("outbound_code").as_string(), out_id);
    EXPECT_EQ(row.at("print_times").as_int64(), 2);
    EXPECT_EQ(row.at("state_code").as_string(), "finished");
    EXPECT_EQ(row.at("amount").to_number<double>(), 400.0);
    EXPECT_EQ(list.at("extra").at("total").at("quantity").as_int64(), 5);

    // Print forms of the other print types.
    const char* forms[][2] = {{"1", "detail"}, {"2", "detail"}, {"3", "sizes"}, {"4", "detail"}};
    for (const auto& form : forms) {
        const JsonObject p =
            post("sale_distribute.print_data", R"({"id":")" + id + R"(","print_type":)" + form[0] + "}");
        ASSERT_EQ(p.at("errcode").as_int64(), 0) << form[0] << zucommon::util::ToJson(p);
        EXPECT_EQ(p.at("data").at("n").as_int64(), 1) << form[0];
    }

    // Pay lines: typed on a save that audits they are posted at once, dated the bill day, with a
    // log entry per receipt; stored on a draft they are posted by the audit, dated today.
    db.Exec("delete from dbo.channeloptions");
    const std::string detail = R"("detail":[{"goods_id":"G1","price":80,"detail":[{"color_id":"RED","size_id":"S","quantity":1}]}])";
    const JsonObject at_save = post("sale_distribute.add", R"({"fields":[],"data":{"warehouse_id":"W1",
        "customer_id":"C1","bill_date":"2024-05-01","state":1,"pay_datas":[{"id":"现金","amount":50},
        {"id":"-express-","amount":12}],)" + detail + "}}");
    ASSERT_EQ(at_save.at("errcode").as_int64(), 0) << zucommon::util::ToJson(at_save);
    const std::string id2(at_save.at("data").at("id").as_string());
    EXPECT_EQ(db.QueryScalar("select convert(varchar(10), Received_Date, 120) + ':' + cast(Amount as varchar(20)) "
                             "from dbo.Payment where SortingID = ? and Posted = 1",
                             id2),
              "2024-05-01:50.00");
    EXPECT_EQ(db.QueryScalar("select cast(Amount as varchar(20)) from dbo.Charges where SortingID = ? and Item = "
                             "N'快递费' and Posted = 1",
                             id2),
              "12.00");
    EXPECT_EQ(db.QueryScalar("select count(*) from dbo.Delivery where SortingID = ?", id2), "0");

    const JsonObject draft = post("sale_distribute.add", R"({"fields":[],"data":{"warehouse_id":"W1",
        "customer_id":"C1","bill_date":"2024-05-01","pay_datas":[{"id":"-change-","amount":5},
        {"id":"现金","amount":100},{"id":"","amount":7}],)" + detail + "}}");
    const std::string id3(draft.at("data").at("id").as_string());
    EXPECT_EQ(db.QueryScalar("select count(*) from dbo.Payment where SortingID = ?", id3), "0");
    ASSERT_EQ(post("sale_distribute.state", R"({"id":")" + id3 + R"(","state":1})").at("errcode").as_int64(), 0);
    EXPECT_EQ(db.QueryScalar("select cast(Amount as varchar(20)) from dbo.Charges where SortingID = ? and Item = "
                             "N'抹零' and Posted = 1 and datediff(day, Charge_Date, getdate()) = 0",
                             id3),
              "-5.00");
    EXPECT_EQ(db.QueryScalar("select count(*) from dbo.Payment where SortingID = ? and Amount = 100 and Posted = 1 "
                             "and datediff(day, Received_Date, getdate()) = 0",
                             id3),
              "1");
    EXPECT_EQ(db.QueryScalar("select count(*) from dbo.SysLog where ModuleName = N'收款单'"), "2");
    EXPECT_EQ(db.QueryScalar("select count(*) from dbo.SysLog where ModuleName = N'应收费用单'"), "1");
    const JsonObject again = post("sale_distribute.state", R"({"id":")" + id3 + R"(","state":1})");
    EXPECT_EQ(again.at("errmsg").as_string(), "配货单已经审核过了，不能重复审核");

    // An audit that would make a posted outbound bill meets the outbound bill's closings first.
    db.Exec("insert into dbo.channeloptions (OptionType, ChannelID, [Name], [data]) values "
            "('Warehouse', 'W1', 'Ware_SortingAutoBuildPostedwareOut', '1')");
    db.Exec("insert into dbo.HReceivable (Customer_ID, SaveDate) values ('C1', '2024-06-01')");
    const JsonObject closed = post("sale_distribute.add", R"({"fields":[],"data":{"warehouse_id":"W1",
        "customer_id":"C1","bill_date":"2024-05-01",)" + detail + "}}");
    const std::string id4(closed.at("data").at("id").as_string());
    EXPECT_EQ(post("sale_distribute.state", R"({"id":")" + id4 + R"(","state":1})").at("errmsg").as_string(),
              "在2024-06-01存在应收款结存，此日期之前的单据不能保存");
    EXPECT_EQ(db.QueryScalar("select cast(isnull(Posted, 0) as int) from dbo.Sorting where SortingID = ?", id4), "0");

    // Finishing a done bill back opens it; the price change sets the price and keeps the discount.
    ASSERT_EQ(post("sale_distribute.finish", R"({"id":")" + id + R"(","finish":false})").at("errcode").as_int64(), 0);
    EXPECT_EQ(db.QueryScalar("select cast(Flag as int) from dbo.Sorting where SortingID = ?", id), "0");
    const auto discount =
        db.QueryScalar("select cast(Discount as varchar(20)) from dbo.SortingGoods where SortingID = ?", id3);
    ASSERT_TRUE(discount.has_value());
    ASSERT_EQ(post("sale_distribute.change_price", R"({"id":")" + id3 + R"(","goods_id":"G1","price":90})")
                  .at("errcode")
                  .as_int64(),
              0);
    EXPECT_EQ(
        db.QueryScalar("select cast(UnitPrice as varchar(20)) + '/' + cast(Discount as varchar(20)) from "
                       "dbo.SortingGoods where SortingID = ?",
                       id3),
        "90.00/" + *discount);
    EXPECT_EQ(db.QueryScalar("select F3 + '>' + F4 from dbo.SysLog where [Action] = N'审核后修改价格'"), "80>90");
    server.Signal(SIGTERM);
    server.Wait(15s);
}

// A picture upload through the server: the file is stored shrunk, registered in static_file with
// its times (bound as date-times, which the datetimeoffset columns take), and served back.
TEST_F(FlowsTsql, UploadedPictureIsRegisteredShrunkAndServed) {
    Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('UP1', N'传')");
    Db().Exec("delete from vantoq.static_file");
    testsupport::TempFolder dir;
    const int port = WriteSettings(dir);
    testsupport::RunningProgram server(VANTOQSRV_BIN, {}, dir.path());
    ASSERT_TRUE(server.WaitForOutput(" 服务启动(", 15s)) << server.Out() << server.Err();
    testsupport::HttpClient http("127.0.0.1", static_cast<uint16_t>(port));
    const JsonObject login = Parse(
        http.Post("/vantoq/saas.login", Signed(R"("user_id":"UP1","saas_user_id":"S8","suit_id":"x")")));
    ASSERT_EQ(login.at("errcode").as_int64(), 0) << zucommon::util::ToJson(login);
    const std::string cookie = "vantoqsession=" + std::string(login.at("data").at("session_id").as_string());

    testsupport::WritePicture(dir.File("photo.jpg"), 400, 200, 3, false, 90);
    testsupport::MultipartBody body;
    body.File("file", "photo.jpg", testsupport::FileContent(dir.File("photo.jpg")), "image/jpeg");
    const auto uploaded =
        http.Post("/vantoq/file.upload?file_dir=goods&compress=true&quality=80&width=100&name=p1",
                  body.Body(), {{"Cookie", cookie}, {"Content-Type", body.ContentType()}});
    const JsonObject reply = Parse(uploaded);
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << uploaded.body;
    const std::string id(reply.at("data").at("file_id").as_string());
    const std::string url(reply.at("data").at("web_url").as_string());

    EXPECT_EQ(
        Db().QueryScalar("select name + '|' + cast(state as varchar) + '|' + cuserid + '|' + weburl from "
                         "vantoq.static_file where id = ?",
                         id),
        "p1|1|UP1|" + url);
    EXPECT_EQ(Db().QueryScalar(
                  "select count(*) from vantoq.static_file where id = ? and updated_at is not null and "
                  "abs(datediff(second, updated_at, sysdatetimeoffset())) < 300",
                  id),
              "1");
    const auto served = http.Get("/" + url);
    ASSERT_EQ(served.status, 200);
    dir.Write("served.jpg", served.body);
    EXPECT_EQ(common::utils::ImageFileSize(dir.File("served.jpg")), (std::pair{100, 50}));
    server.Signal(SIGTERM);
    server.Wait(15s);
}

// Uploads without a login, each declaring most of what the body cap leaves and then sending
// nothing more, are refused before their bodies count; a logged-in user's large upload beside
// them is taken whole.
TEST_F(FlowsTsql, SlowUploadsWithoutALoginDoNotBlockTheUploadOfALoggedInUser) {
    AddUser();
    testsupport::TempFolder dir;
    const int port = testsupport::FreeLoopbackPort();
    WriteSettingsOn(dir, port, "max_bodies_in_flight_mb = 64\n");
    testsupport::RunningProgram server(VANTOQSRV_BIN, {}, dir.path());
    ASSERT_TRUE(server.WaitForOutput(" 服务启动(", 15s)) << server.Out() << server.Err();
    testsupport::HttpClient http("127.0.0.1", static_cast<uint16_t>(port));
    const std::string cookie = "vantoqsession=" + SignOn(http);

    // Four of 15 MiB would hold 60 of the 64 MiB; each is answered at once, as the gate would.
    const struct {
        std::string cookie, reply;
    } slow[] = {
        {"", R"({"errcode":500,"errmsg":"无效的会话，请重新登录","extra":null})"},
        {"", R"({"errcode":500,"errmsg":"无效的会话，请重新登录","extra":null})"},
        {"vantoqsession=0123456789abcdef0123456789abcdef",
         R"({"errcode":500,"errmsg":"登录信息不存在，请刷新重新登录","extra":null})"},
        {"vantoqsession=0123456789abcdef0123456789abcdef",
         R"({"errcode":500,"errmsg":"登录信息不存在，请刷新重新登录","extra":null})"},
    };
    std::vector<std::unique_ptr<testsupport::HttpClient>> held;
    std::vector<std::future<testsupport::HttpResponse>> replies;
    for (const auto& s : slow) {
        std::string head =
            "POST /vantoq/file.upload?file_dir=e2e HTTP/1.1\r\nHost: x\r\n"
            "Content-Type: multipart/form-data; boundary=XbOuNdArY42\r\nContent-Length: " +
            std::to_string(15 << 20) + "\r\n";
        if (!s.cookie.empty()) head += "Cookie: " + s.cookie + "\r\n";
        held.push_back(std::make_unique<testsupport::HttpClient>("127.0.0.1", static_cast<uint16_t>(port)));
        replies.push_back(std::async(std::launch::async, [client = held.back().get(), head] {
            return client->SendRaw(head + "\r\n--XbOuNdArY42\r\n");
        }));
    }
    std::this_thread::sleep_for(300ms);  // their heads have arrived

    testsupport::MultipartBody body;
    body.File("file", "notes.txt", std::string(17 << 20, 'n'), "text/plain");
    const auto uploaded = http.Post("/vantoq/file.upload?file_dir=e2e&name=n1", body.Body(),
                                    {{"Cookie", cookie}, {"Content-Type", body.ContentType()}});
    ASSERT_EQ(uploaded.status, 200);
    const JsonObject reply = Parse(uploaded);
    ASSERT_EQ(reply.at("errcode").as_int64(), 0) << uploaded.body;
    EXPECT_EQ(std::filesystem::file_size(dir.File(std::string(reply.at("data").at("web_url").as_string()))),
              std::uintmax_t{17 << 20});
    for (size_t i = 0; i < replies.size(); ++i) {
        ASSERT_EQ(replies[i].wait_for(15s), std::future_status::ready) << i;
        const auto refused = replies[i].get();
        EXPECT_EQ(refused.body, slow[i].reply) << i;
        EXPECT_EQ(refused.Header("Connection"), "close") << i;
    }
    server.Signal(SIGTERM);
    server.Wait(15s);
}

// One session sends several large upload bodies fast and then a byte now and then: it holds no
// more than its share of the in-flight cap, so another user's upload goes through beside it, and
// the body that stalls is closed once its recent rate is under the minimum, whatever it sent first.
TEST_F(FlowsTsql, OneSessionsFastThenSlowBodiesDoNotRefuseAnotherUsersUpload) {
    AddUser();
    Db().Exec(
        "if not exists (select 1 from dbo.[Right] where UserNo = 'U2') "
        "insert into dbo.[Right] (UserNo, UserName) values ('U2', N'本')");
    testsupport::TempFolder dir;
    const int port = testsupport::FreeLoopbackPort();
    // A share of 30 MiB (a quarter of the cap is less than one upload body may be); the minimum
    // rate is measured over 4 s.
    WriteSettingsOn(dir, port,
                    "max_bodies_in_flight_mb = 80\nmax_upload_body_mb = 30\nmax_bodies_client_percent = 25\n"
                    "read_body_timeout = 4\n");
    testsupport::RunningProgram server(VANTOQSRV_BIN, {}, dir.path());
    ASSERT_TRUE(server.WaitForOutput(" 服务启动(", 15s)) << server.Out() << server.Err();
    testsupport::HttpClient http("127.0.0.1", static_cast<uint16_t>(port));
    const std::string holder = "vantoqsession=" + SignOn(http);
    const auto login =
        http.Post("/vantoq/saas.login", Signed(R"("user_id":"U2","saas_user_id":"S2","suit_id":"x")"));
    const std::string other =
        "vantoqsession=" + std::string(Parse(login).at("data").at("session_id").as_string());

    // Five bodies declaring 30 MiB, each sending 15 MiB at once: 75 of the 80 MiB without a share.
    const std::string head =
        "POST /vantoq/file.upload?file_dir=e2e HTTP/1.1\r\nHost: x\r\n"
        "Content-Type: multipart/form-data; boundary=XbOuNdArY42\r\nContent-Length: " +
        std::to_string(30 << 20) + "\r\nCookie: " + holder + "\r\n\r\n";
    const std::string burst = "--XbOuNdArY42\r\n" + std::string(15 << 20, 'h');
    std::vector<int> fds;
    std::vector<std::future<std::pair<std::string, std::chrono::milliseconds>>> ends;
    for (int i = 0; i < 5; ++i) {
        const int fd = testsupport::ConnectLoopback(port);
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        // A refused body may be cut off while it is sent.
        for (size_t sent = 0; sent < burst.size();) {
            const ssize_t n = ::send(fd, burst.data() + sent, burst.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ends.push_back(std::async(std::launch::async, [fd] {
            const auto from = std::chrono::steady_clock::now();
            std::string end = testsupport::TrickleUntilClosed(fd, "x", 500ms, 60s);
            return std::pair{end, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - from)};
        }));
    }

    testsupport::MultipartBody body;
    body.File("file", "notes.txt", std::string(17 << 20, 'n'), "text/plain");
    const auto uploaded = http.Post("/vantoq/file.upload?file_dir=e2e&name=n1", body.Body(),
                                    {{"Cookie", other}, {"Content-Type", body.ContentType()}});
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    EXPECT_EQ(Parse(uploaded).at("errcode").as_int64(), 0) << uploaded.body;

    int closed = 0, refused = 0;
    for (auto& end : ends) {
        const auto [how, after] = end.get();
        if (how == "closed") {
            ++closed;
            // The 15 MiB it sent first would have bought it hours at the old average.
            EXPECT_LT(after, 15s) << how;
        } else {
            EXPECT_TRUE(how.starts_with("reply: HTTP/1.1 503")) << how;
            ++refused;
        }
    }
    EXPECT_GE(closed, 1);
    EXPECT_GE(refused, 1);  // the session's share was full
    for (int fd : fds)
        ::close(fd);
    server.Signal(SIGTERM);
    server.Wait(15s);
}

// The restarts under clients are a suite of their own: their chains of warm-ups are the longest of
// the flows, and the engine shards divide whole suites.
class RestartFlowsTsql : public FlowsTsql {};

// The main log of a server folder, with the files it was rotated into (at midnight UTC, or past
// its size).
std::string MainLogOf(const testsupport::TempFolder& dir) {
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/logs"))
        if (entry.path().filename().string().starts_with("vantoqsrv."))
            log += dir.Read("logs/" + entry.path().filename().string());
    return log;
}

// Keep-alive clients of one signed-on user, each sending `body` to `path` again and again (on a
// new connection when the server closed its own) until stopped; every request sent must get a
// whole errcode-0 reply.
struct DbClients {
    std::atomic<bool> stop{false};
    std::atomic<int> served{0};
    std::atomic<int> failed{0};
    std::mutex mu;
    std::string first_failure;
    std::vector<std::thread> threads;

    DbClients(int port, int count, const std::string& cookie, std::string path, std::string body) {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this, port, cookie, path, body] {
                testsupport::HttpClient client("127.0.0.1", static_cast<uint16_t>(port));
                // Bounded: ends by itself even when the test fails before setting `stop`.
                for (const auto until = std::chrono::steady_clock::now() + 10min;
                     !stop && std::chrono::steady_clock::now() < until;) {
                    std::string failure;
                    try {
                        const auto res = client.Post(path, body, {{"Cookie", cookie}});
                        if (res.status == 200 && res.body.find(R"("errcode":0)") != std::string::npos) {
                            ++served;
                            continue;
                        }
                        failure = std::to_string(res.status) + " " + res.body.substr(0, 200);
                    } catch (const std::exception& e) {
                        failure = e.what();
                        client.Close();
                    }
                    ++failed;
                    std::lock_guard lock(mu);
                    if (first_failure.empty()) first_failure = failure;
                }
            });
        }
    }
    void Join() {
        stop = true;
        for (auto& t : threads)
            t.join();
        threads.clear();
    }
    ~DbClients() {
        if (!threads.empty()) Join();
    }
};

bool PidAlive(int pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// What a process that ended badly leaves on the standard error the instances share: the C
// library's heap checks, a sanitizer's report, an uncaught exception.
bool ShowsACrash(const std::string& err) {
    for (const char* sign :
         {"free(", "malloc(", "corrupted", "Sanitizer", "runtime error", "terminate called"})
        if (err.find(sign) != std::string::npos) return true;
    return false;
}

// Restarts by SIGHUP, one after another, while clients of a database route wait on every
// instance: each old instance answers what it read, lets its background bookkeeping (a list's
// run registry) finish, and ends without a fault on its way out.
TEST_F(RestartFlowsTsql, RestartsUnderDatabaseClientsAnswerEveryRequestAndEndCleanly) {
    SignedOnServer signed_on;
    auto& [dir, port, server, http, cookie] = signed_on;
    ASSERT_NE(http.Post("/vantoq/brand.list", "{}", {{"Cookie", cookie}}).body.find(R"("errcode":0)"),
              std::string::npos);

    constexpr int kRestarts = 30;
    DbClients clients(port, 8, cookie, "/vantoq/brand.list", R"({"limit":20})");
    std::vector<int> pids{server->pid()};
    // Restarted instances are nobody's children: a test that stops half-way stops them itself.
    struct StopLeftOver {
        std::vector<int>& pids;
        ~StopLeftOver() {
            for (size_t i = 1; i < pids.size(); ++i)
                if (PidAlive(pids[i])) ::kill(pids[i], SIGKILL);
        }
    } stop_left_over{pids};
    const auto started = std::chrono::steady_clock::now();
    for (int restart = 0; restart < kRestarts && !HasFailure(); ++restart) {
        std::this_thread::sleep_for(150ms);
        const int old_pid = pids.back();
        ASSERT_EQ(::kill(old_pid, SIGHUP), 0);
        int new_pid = 0;
        for (const auto until = std::chrono::steady_clock::now() + 60s;
             new_pid == 0 && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms)) {
            try {
                const int now = std::stoi(dir.Read("vantoqsrv.pid"));
                if (now != old_pid && PidAlive(now)) new_pid = now;
            } catch (const std::exception&) {
                // Being written.
            }
        }
        ASSERT_NE(new_pid, 0) << "restart " << restart << "\n" << server->Err();
        pids.push_back(new_pid);
    }
    const auto restarted = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(300ms);
    clients.Join();
    // Every old instance has ended; the last one is stopped the same way.
    ::kill(pids.back(), SIGTERM);
    for (size_t i = 1; i < pids.size(); ++i) {  // the first is our child, reaped by Wait
        const int pid = pids[i];
        for (const auto until = std::chrono::steady_clock::now() + 60s;
             PidAlive(pid) && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(PidAlive(pid)) << pid;
    }
    EXPECT_EQ(server->Wait(5s).status, 1);
    EXPECT_FALSE(ShowsACrash(server->Err())) << server->Err();
    // How many depends on the machine's load (a list takes seconds on a loaded engine): every
    // request sent got its reply is what counts.
    EXPECT_GT(clients.served.load(), 0);
    EXPECT_EQ(clients.failed.load(), 0) << clients.first_failure;
    const std::string log = MainLogOf(dir);
    size_t ends = 0;
    for (size_t at = log.find("重启中..."); at != std::string::npos; at = log.find("重启中...", at + 1))
        ++ends;
    EXPECT_EQ(ends, static_cast<size_t>(kRestarts));
    std::printf("%d restarts in %lld ms, %d replies\n", kRestarts,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(restarted - started).count()),
                clients.served.load());
}

// A loopback listener that accepts and never says a word: a database that does not answer.
struct SilentListener {
    int fd = -1;
    int port = 0;
    SilentListener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(sa);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 &&
            ::listen(fd, 64) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
            port = ntohs(sa.sin_port);
    }
    ~SilentListener() {
        if (fd >= 0) ::close(fd);
    }
};

// A restart onto a database the new instance cannot use (nothing listens on its port, a wrong
// password, a server that never answers) leaves the instance before serving the clients that
// keep it busy: the new instance ends with the database's reason, which the one before logs
// (without a password), keeping the pid file; a later restart with the right source takes over.
TEST_F(RestartFlowsTsql, ARestartOntoADatabaseItCannotUseLeavesTheInstanceBeforeServing) {
    SignedOnServer signed_on;
    auto& [dir, port, server, http, cookie] = signed_on;
    ASSERT_NE(http.Post("/vantoq/brand.list", "{}", {{"Cookie", cookie}}).body.find(R"("errcode":0)"),
              std::string::npos);
    const std::string pid = std::to_string(server->pid());
    const std::string right = Database().Source();
    const std::string password = right.substr(
        right.find("password=") + 9, right.find(';', right.find("password=")) - right.find("password=") - 9);
    ASSERT_FALSE(password.empty());
    // The source with `key`'s value (up to its ';') replaced.
    const auto with = [&](const std::string& key, const std::string& value) {
        std::string source = right;
        const auto at = source.find(key) + key.size();
        return source.replace(at, source.find_first_of(";,", at) - at, value);
    };
    const SilentListener silent;
    ASSERT_GT(silent.port, 0);
    struct Case {
        const char* name;
        std::string source;
        std::string why;  // in the instance before's log line
    };
    const Case cases[] = {
        {"nothing listens", with("server=127.0.0.1,", std::to_string(testsupport::FreeLoopbackPort())),
         "Unable to connect"},
        {"wrong password", with("password=", "Wrong" + password), "Login failed"},
        // The connection's own bound ends it: the driver's login time-out, then the warm-up's.
        {"never answers", with("server=127.0.0.1,", std::to_string(silent.port)) + ";connection timeout=3",
         "Timeout expired"},
    };
    const auto failures = [&] {
        int n = 0;
        const std::string log = MainLogOf(dir);
        for (auto at = log.find("重启失败，继续服务"); at != std::string::npos;
             at = log.find("重启失败，继续服务", at + 1))
            ++n;
        return n;
    };
    DbClients clients(port, 4, cookie, "/vantoq/brand.list", R"({"limit":20})");
    // The clients get more replies (from whichever instance serves).
    const auto answered_on = [&] {
        const int served = clients.served.load();
        for (const auto until = std::chrono::steady_clock::now() + 30s;
             clients.served.load() <= served + 4 && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(20ms);
        return clients.served.load() > served + 4;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = failures();
        WriteSettingsOn(dir, port, "", c.source);
        ASSERT_EQ(::kill(server->pid(), SIGHUP), 0);
        // Within the new instance's own bounds, never the 60 s the instance before waits at most.
        for (const auto until = std::chrono::steady_clock::now() + 90s;
             failures() == before && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(50ms);
        const std::string log = MainLogOf(dir);
        const auto at = log.rfind("重启失败，继续服务");
        ASSERT_NE(at, std::string::npos) << log;
        const auto start = log.rfind('\n', at) + 1;
        const std::string line = log.substr(start, log.find('\n', at) - start);
        EXPECT_NE(line.find(R"("error":"连接预热失败: )"), std::string::npos) << line;
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_EQ(line.find(password), std::string::npos) << line;
        EXPECT_EQ(dir.Read("vantoqsrv.pid"), pid);
        EXPECT_EQ(server->Out().find("重启中..."), std::string::npos) << server->Out();
        // The instance before still answers with its own connections.
        EXPECT_TRUE(answered_on());
    }
    EXPECT_EQ(MainLogOf(dir).find(password), std::string::npos);
    // Mended, the next restart takes over.
    WriteSettingsOn(dir, port);
    ASSERT_EQ(::kill(server->pid(), SIGHUP), 0);
    EXPECT_EQ(server->Wait(90s).status, 1) << MainLogOf(dir);
    const int new_pid = std::stoi(dir.Read("vantoqsrv.pid"));
    EXPECT_NE(std::to_string(new_pid), pid);
    EXPECT_TRUE(PidAlive(new_pid));
    EXPECT_TRUE(answered_on());
    clients.Join();
    EXPECT_EQ(clients.failed.load(), 0) << clients.first_failure;
    ::kill(new_pid, SIGTERM);
    for (const auto until = std::chrono::steady_clock::now() + 60s;
         PidAlive(new_pid) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(PidAlive(new_pid));
}

// Each save takes a bill number and a stock serial inside its transaction and writes both; with
// the numbering locks two clients never get the same ones.
void ExpectConcurrentSavesNeverCollide(Session& db) {
    db.Exec("delete from dbo.Delivery; delete from dbo.Stock");
    constexpr int kClients = 2, kSaves = 4;
    std::mutex mu;
    std::condition_variable round;
    std::map<int, int> taken;  // by save: how many clients hold their numbers
    std::vector<std::string> failures, bills, codes;
    std::latch connected(kClients);
    auto client = [&] {
        {
            // Each client on its own connection, warmed up on the tables and the lock call, before
            // the first save: a new engine session is slow on its first statements, long enough
            // for the other client to finish its saves alone.
            auto tx = db.Begin();
            tx->QueryScalar("select count(*) from dbo.Delivery");
            tx->QueryScalar("select count(*) from dbo.Stock");
            tx->QueryScalar("select count(*) from dbo.[options]");
            tx->QueryScalar(
                "declare @r int; exec @r = sp_getapplock @Resource = ?, @LockMode = 'Exclusive', "
                "@LockOwner = 'Transaction'; select @r",
                zucommon::util::NewUUID(true));
            connected.arrive_and_wait();
        }
        for (int i = 0; i < kSaves; ++i) {
            try {
                auto tx = db.Begin();
                const std::string bill = common::dbutil::GetNewBillID(*tx, "D", "Delivery", "DeliveryID");
                const auto serial = common::dbutil::GetStockMaxSerialNumber(*tx, false);
                {
                    // Give the other client the chance to take its numbers now: without the locks
                    // both hold the same ones here; with them it waits for this save to end.
                    std::unique_lock lock(mu);
                    ++taken[i];
                    round.notify_all();
                    round.wait_for(lock, 100ms, [&] { return taken[i] == kClients; });
                }
                const std::string code = common::dbutil::StockCode(serial.prefix, serial.max_serial + 1);
                tx->Exec("insert into dbo.Delivery (DeliveryID) values (?)", bill);
                tx->Exec("insert into dbo.Stock (StockCode) values (?)", code);
                tx->Commit();
                std::lock_guard lock(mu);
                bills.push_back(bill);
                codes.push_back(code);
            } catch (const std::exception& e) {
                std::lock_guard lock(mu);
                failures.push_back(e.what());
            }
        }
    };
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back(client);
    for (auto& t : threads)
        t.join();

    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first: " << failures.front();
    EXPECT_EQ(std::set<std::string>(bills.begin(), bills.end()).size(),
              static_cast<size_t>(kClients * kSaves));
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(),
              static_cast<size_t>(kClients * kSaves));
    EXPECT_EQ(db.QueryScalar("select max(DeliveryID) from dbo.Delivery"), "D000000008");
    EXPECT_EQ(db.QueryScalar("select max(StockCode) from dbo.Stock"), "000X00000000008");
}

// On "635" the server numbers bills itself under an application lock.
TEST_F(FlowsTsql, ConcurrentSavesNeverShareABillNumberOrAStockSerial) {
    common::dbutil::SetErpVersionForTest(std::string(common::dbutil::kErpVersion635));
    ExpectConcurrentSavesNeverCollide(Db());
}

// Later generations number bills through the ERP's procedure, which hands the number back in an
// OUTPUT parameter.
TEST_F(FlowsTsql, ConcurrentSavesNumberedByTheErpProcedureNeverShareANumber) {
    common::dbutil::SetErpVersionForTest(std::string(common::dbutil::kErpVersionMq));
    ExpectConcurrentSavesNeverCollide(Db());
}

}  // namespace

namespace {

// `vantoqsrv -initdb` itself, configured as a site would be, on a database holding only the
// stand-in ERP.
class InitDbCommandTsql : public testsupport::TsqlTest {
protected:
    static void SetUpTestSuite() {
        testsupport::TsqlOptions options;
        options.install = false;
        SetUpDatabase(options);
    }
};

TEST_F(InitDbCommandTsql, InstallsOnTheBareStandInErpAndAgain) {
    testsupport::TempFolder dir;
    dir.Write("vantoqsrv.toml", "[database]\nschema = \"" + Database().options().schema + "\"\nsource = \"" +
                                    Database().Source() + "\"\n");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // The bound only ends a run that hangs: on a loaded machine creating every procedure has
        // taken past two minutes, and two runs must still end inside the shard's time-out.
        const auto result = testsupport::RunProgram(VANTOQSRV_BIN, {"-initdb"}, dir.path(), "yes\n", 400s);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("更新数据库成功"), std::string::npos) << result.out;
    }
    EXPECT_TRUE(Db().QueryScalar("select object_id('vantoq.v_user')"));
}

}  // namespace
