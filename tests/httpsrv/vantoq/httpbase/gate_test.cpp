/*
 * Checks who the gate lets through. DoCheckSession takes the session id from the cookie, finds the
 * session in Redis, reads the user's row and then holds the clock against the working hours, and
 * each step has its own refusal here. WorkWindowsAdmit is the hours rule on its own, without
 * session or database. CheckFromRequest handles signed callers and remembers their nonces in
 * Redis, so the order of calls within that test matters.
 */
#include "httpsrv/vantoq/httpbase/gate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/utils/cipher.h"
#include "support/session_fixture.h"

namespace httpsrv::vantoq::httpbase {
namespace {

using common::dbutil::Rows;
using testing::ElementsAre;

// The left join keeps two cases apart: an operator without a ztuser row still gives one row, all
// NULL, while a removed or shut-out operator gives no row at all.
constexpr const char* kZtUserSql =
    R"(^select b\.isadmin, b\.work1b, b\.work1e, b\.work2b, b\.work2e from dbo\.\[Right\] a left join )"
    R"(dbo\.ztuser b on b\.id = a\.UserNo where a\.UserNo = \? and isnull\(a\.ShutOut, 0\) = 0$)";

// Other exception types pass through and fail the test. The fixed text for "nothing thrown" makes
// a missing refusal show up as a plain string mismatch.
std::string ErrorText(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const zucommon::util::Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(WorkWindowsAdmit, Table) {
    struct Case {
        WorkWindows w;
        const char* now;
        bool want;
    };
    // Both ends of a window are inclusive to the minute: 12:00 passes and 12:01 does not.
    const WorkWindows day{"08:00", "12:00", "13:30", "18:00"};
    // A start later than its end runs over midnight: 23:15 is past 22:00 and 00:00 is before
    // 06:00, so both pass, while 21:59 meets neither bound. The empty second window adds nothing.
    const WorkWindows night{"22:00", "06:00", "", ""};
    for (const Case& c :
         {Case{day, "12:00", true}, Case{day, "13:30", true}, Case{day, "12:01", false},
          Case{day, "07:59", false}, Case{day, "18:00", true}, Case{day, "18:01", false},
          Case{night, "23:15", true}, Case{night, "00:00", true}, Case{night, "06:00", true},
          Case{night, "06:01", false}, Case{night, "21:59", false},
          // windows that do not count
          Case{{"8:00", "18:00", "", ""}, "03:00", true}, Case{{"08:00", "", "", ""}, "03:00", true},
          Case{{"24:00", "25:00", "", ""}, "03:00", true}, Case{{"08:60", "09:00", "", ""}, "03:00", true},
          Case{{"8:00", "18:00", "13:00", "14:00"}, "09:00", false}, Case{{}, "03:00", true}}) {
        // A window with a one-digit hour, a missing end, or an hour or minute out of range is
        // ignored. If no window is left, every time passes. If one is left it decides alone: with
        // "8:00" ignored, 09:00 is judged by 13:00-14:00 and refused.
        EXPECT_EQ(WorkWindowsAdmit(c.w, c.now), c.want)
            << c.w.work1b << "-" << c.w.work1e << "," << c.w.work2b << "-" << c.w.work2e << " at " << c.now;
    }
}

// The columns of the gate's read of the user.
Rows Profile() {
    // Tests add values in this column order: the admin flag, then start and end of each window.
    return Rows({{"isadmin", "bit"},
                 {"work1b", "varchar"},
                 {"work1e", "varchar"},
                 {"work2b", "varchar"},
                 {"work2e", "varchar"}});
}

class GateTest : public testsupport::SessionFixture {
protected:
    // Answers for whichever user id is bound; tests with several users use WithArgs instead.
    void ZtUser(bool admin, const char* b1, const char* e1, const char* b2, const char* e2) {
        db().On(kZtUserSql).Return(Profile().Add(admin, b1, e1, b2, e2));
    }
};

TEST_F(GateTest, WorkingHoursAtTheEdgesOfTheWindows) {
    ZtUser(false, "08:00", "12:00", "13:30", "18:00");
    const std::string sid = LogIn("U1");
    const Context ctx = MakeRequest("/vantoq/x", "{}", sid);

    // The same request is checked three times with only the clock moved, so the hours are judged
    // anew on each call and not kept with the session.
    SetClock(12, 0);
    const SessionUser user = DoCheckSession(ctx);
    EXPECT_EQ(user.user_id, "U1");
    EXPECT_EQ(user.session_id, sid);
    SetClock(13, 30);
    EXPECT_EQ(DoCheckSession(ctx).user_id, "U1");
    // One minute into the gap between the two windows.
    SetClock(12, 1);
    EXPECT_EQ(ErrorText([&] { DoCheckSession(ctx); }), "非工作时间不允许操作");
    EXPECT_THAT(db().Statements()[0].args, ElementsAre("U1"));
}

TEST_F(GateTest, AdminsAndUsersWithoutAProfileAlwaysPass) {
    // 03:00 lies outside the administrator's 08:00-12:00, so only the flag can let that user in.
    // The other user passes because NULL columns make no window.
    SetClock(3, 0);
    db().On(kZtUserSql).WithArgs({"ADMIN"}).Return(Profile().Add(true, "08:00", "12:00", "", ""));
    // An operator without a ztuser row: the joined columns are NULL.
    db().On(kZtUserSql).WithArgs({"NEW"}).Return(Profile().Add(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(DoCheckSession(MakeRequest("/vantoq/x", "{}", LogIn("ADMIN"))).user_id, "ADMIN");
    EXPECT_EQ(DoCheckSession(MakeRequest("/vantoq/x", "{}", LogIn("NEW"))).user_id, "NEW");
}

// A session whose user is shut out or no longer an operator of the ERP (the read finds no row) is
// refused as a session that is gone, administrator or not.
TEST_F(GateTest, UsersShutOutOrRemovedLoseTheirSessions) {
    // Columns but no row added, which is what the query gives for such a user.
    db().On(kZtUserSql).WithArgs({"GONE"}).Return(Rows({{"isadmin", "bit"}}));
    EXPECT_EQ(ErrorText([&] { DoCheckSession(MakeRequest("/vantoq/x", "{}", LogIn("GONE"))); }),
              "登录信息不存在，请刷新重新登录");
}

TEST_F(GateTest, Refusals) {
    // No SQL runs for any of them.
    EXPECT_EQ(ErrorText([&] { DoCheckSession(MakeRequest("/vantoq/x", "{}")); }), "无效的会话，请重新登录");
    // A cookie with an empty value is refused like a missing one.
    EXPECT_EQ(ErrorText([&] { DoCheckSession(MakeRequest("/vantoq/x", "{}", "")); }),
              "无效的会话，请重新登录");
    const std::string sid = LogIn("U1");
    // The id in the cookie is still well formed but its record is gone, hence a different message
    // from the one for no cookie.
    redis().FlushAll();  // the session expired
    EXPECT_EQ(ErrorText([&] { DoCheckSession(MakeRequest("/vantoq/x", "{}", sid)); }),
              "登录信息不存在，请刷新重新登录");
    // The session is settled before the user is read, so a refused one costs no query.
    EXPECT_TRUE(db().Statements().empty());
}

TEST_F(GateTest, SuitIdOfTheSession) {
    const std::string sid = LogIn("U1", "S1", "suit9");
    EXPECT_EQ(GetSessionSuitID(MakeRequest("/vantoq/x", "{}", sid)), "suit9");
    EXPECT_EQ(ErrorText([&] { GetSessionSuitID(MakeRequest("/vantoq/x", "{}")); }), "无效的会话，请重新登录");
}

TEST_F(GateTest, SignedCallers) {
    const int64_t now = NowSeconds();
    const std::string good = common::utils::MakeCustomSignature(kAppId, kToken, now, "n1");
    EXPECT_NO_THROW(CheckFromRequest("", 0, "", ""));
    // This call uses up nonce n1. The replay case below sends the same valid signature again and
    // depends on this one having run first.
    EXPECT_NO_THROW(CheckFromRequest("zivedora", now, "n1", good));
    struct Case {
        const char* from;
        int64_t timestamp;
        const char* nonce;
        std::string signature;
        const char* why;
    };
    // Each case spoils one thing only. The unknown, stale and future ones carry a correct
    // signature under a fresh nonce, so the signature cannot be what refuses them. The message is
    // the same for all, so `why` tells which case failed.
    for (const Case& c : {
             Case{"zivedora", now, "n2", "0123456789abcdef0123456789abcdef", "wrong signature"},
             Case{"x", now, "n3", common::utils::MakeCustomSignature(kAppId, kToken, now, "n3"),
                  "unknown caller"},
             Case{"zivedora", now, "n1", good, "replayed nonce"},
             Case{"voridured", now - 301, "n4",
                  common::utils::MakeCustomSignature(kAppId, kToken, now - 301, "n4"), "stale"},
             Case{"vozeriviz", now + 301, "n5",
                  common::utils::MakeCustomSignature(kAppId, kToken, now + 301, "n5"), "from the future"},
         }) {
        EXPECT_EQ(ErrorText([&] { CheckFromRequest(c.from, c.timestamp, c.nonce, c.signature); }),
                  "无效的签名")
            << c.why;
    }
    // Within the window at both ends.
    EXPECT_NO_THROW(CheckFromRequest("voridured", now - 300, "n6",
                                     common::utils::MakeCustomSignature(kAppId, kToken, now - 300, "n6")));
    // A nonce has to be remembered for longer than its timestamp is accepted. A request signed at
    // `now` still passes 300 seconds later, so if the key had expired by then the same request
    // could be sent twice.
    EXPECT_GT(redis().Command({"TTL", "shop1:nonce:n1"}).integer, 300);
}

class ShortTokenGateTest : public GateTest {
protected:
    common::config::Config MakeConfig() const override {
        auto c = GateTest::MakeConfig();
        c.httpServer.token = "abc";
        return c;
    }
};

TEST_F(ShortTokenGateTest, AShortTokenSignsNothing) {
    // The signature is made with the very token that is configured, so it would match; the refusal
    // comes from the token being too short.
    const int64_t now = NowSeconds();
    EXPECT_EQ(ErrorText([&] {
                  CheckFromRequest("zivedora", now, "n1",
                                   common::utils::MakeCustomSignature(kAppId, "abc", now, "n1"));
              }),
              "无效的签名");
}

}  // namespace
}  // namespace httpsrv::vantoq::httpbase
