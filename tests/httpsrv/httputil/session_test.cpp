/*
 * Runs the session store against a real Redis server and checks both its return values and the
 * keys it leaves behind. A login writes a session hash, an index key that maps the session id to
 * the hash's full name, and sets that group sessions by owner and by user. Lookup, renewal, logout
 * and superseding then go through those keys, and Redis's own command counters prove that no key
 * search takes place. The fixture's tests share one server that is emptied before each of them,
 * while the outage tests start their own because they stop, pause or lock it.
 */
#include "httpsrv/httputil/session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include <boost/asio/io_context.hpp>

#include "httpsrv/context.h"
#include "httpsrv/httputil/session_context.h"
#include "support/redis_server.h"

namespace httpsrv::httputil {
namespace {

using common::dbutil::RedisError;
using common::dbutil::RedisPool;
using testsupport::RedisServer;

// The ids are 32 hex digits that differ only in the first one, so a lookup that compared just the
// tail, or treated the id as a pattern, would mix them up.
constexpr char kS1[] = "0123456789abcdef0123456789abcdef";
constexpr char kS2[] = "1123456789abcdef0123456789abcdef";
constexpr char kS3[] = "2123456789abcdef0123456789abcdef";
constexpr char kS4[] = "3123456789abcdef0123456789abcdef";
constexpr char kS5[] = "4123456789abcdef0123456789abcdef";

// The server is started once for the suite, and SetUp flushes it, so a test may count keys and set
// members without regard to what ran before. Command counters are not data and survive the flush,
// which is why tests that read them reset them first.
class SessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { redis_ = new RedisServer(); }
    static void TearDownTestSuite() {
        delete redis_;
        redis_ = nullptr;
    }
    void SetUp() override { redis_->FlushAll(); }

    // Each call builds its own pool on the shared server, so two stores with different settings
    // see the same data. The long key form is a setting of the Redis connection, not of the
    // session settings.
    static SessionStore Store(SessionSettings settings = {}, bool use_long_key = false) {
        auto redis = redis_->Settings();
        redis.use_long_key = use_long_key;
        return SessionStore(RedisPool(redis), std::move(settings));
    }

    // Saves a session and returns the full name of its hash, in the short form
    // shop1:vantoqsession:<session id>:<user id>:<SaaS user id>. With no SaaS user the last part
    // is empty and the name ends in a colon.
    static std::string Login(const SessionStore& store, const std::string& session_id,
                             const std::string& user_id, const std::string& saas_user_id = "") {
        SessionRecord r;
        r.user_id = user_id;
        r.user_code = user_id;
        r.user_name = "name of " + user_id;
        r.ip = "10.0.0.1";
        r.session_id = session_id;
        r.saas_user_id = saas_user_id;
        r.suit_id = "suit7";
        return store.SaveSession(kSessionCookie, user_id, r);
    }

    // Redis answers -1 for a key without expiry and -2 for a key that does not exist, so an upper
    // bound on this value alone does not show that the key is there.
    static long long Ttl(const std::string& key) { return redis_->Command({"TTL", key}).integer; }
    // HGET answers nil both for a missing field and for a missing key, so false can also mean that
    // the session is gone.
    static bool HasExitTimeout(const std::string& key) {
        return !redis_->Command({"HGET", key, "exit_timeout"}).IsNil();
    }

    // A plain pointer, because the server has to start in SetUpTestSuite and end in
    // TearDownTestSuite rather than at static initialization and exit.
    static inline RedisServer* redis_ = nullptr;
};

TEST_F(SessionTest, LifetimeIsMaxageAbove7200Else86400) {
    // The limit itself does not count as above: 7200 falls back to 86400, while 7201 is taken as
    // it is.
    const struct {
        int64_t maxage;
        int64_t lifetime;
    } cases[] = {{0, 86400}, {3600, 86400}, {7200, 86400}, {7201, 7201}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxage);
        // The cases reuse one session id without a flush between them, so each login also has to
        // replace the lifetime left by the case before.
        const auto store = Store({c.maxage, ""});
        const std::string key = Login(store, kS1, "U1");
        EXPECT_EQ(Ttl(key), c.lifetime);

        // Shortened to 100 seconds so that the check after the renewal cannot pass on the lifetime
        // the login set.
        redis_->Command({"EXPIRE", key, "100"});
        const auto renewal = store.ContinueCookie(kSessionCookie, kS1);
        ASSERT_TRUE(renewal);
        EXPECT_TRUE(renewal->found);
        EXPECT_EQ(Ttl(key), c.lifetime);
        EXPECT_EQ(renewal->set_cookie, std::string("vantoqsession=") + kS1 + "; Path=/; Max-Age=" +
                                           std::to_string(c.lifetime) + "; SameSite=Strict");
    }
}

// The renewal of a request finds the session, and the gate of the same request takes
// that finding: renewal and gate cost GET, EXISTS, and the EXPIREs of the session, its index,
// its owner's set and its user's set sent together with the SADDs that keep the sets whole.
TEST_F(SessionTest, TheGateTakesTheSessionTheRenewalOfItsRequestFound) {
    const auto store = Store();
    const std::string key = Login(store, kS1, "U1", "saas1");
    Context ctx("POST", "/vantoq/x", {{"Cookie", std::string("vantoqsession=") + kS1}}, "", "127.0.0.1:1");
    // Resetting after the login leaves only the commands of the renewal and the gate in the
    // counters.
    redis_->Command({"CONFIG", "RESETSTAT"});
    ASSERT_TRUE(ContinueCookie(store, ctx, kSessionCookie));
    const auto session = SessionUserID(store, ctx, kSessionCookie);
    EXPECT_EQ(session.user_id, "U1");
    EXPECT_EQ(session.key, key);
    EXPECT_EQ(session.session_id, kS1);
    const std::string stats = redis_->Command({"INFO", "commandstats"}).str;
    // The comma after the number makes the match exact: "calls=1," does not match a count of 10 or
    // 12.
    for (const char* command : {"get:calls=1,", "exists:calls=1,", "expire:calls=4,", "sadd:calls=2,"})
        EXPECT_NE(stats.find(std::string("cmdstat_") + command), std::string::npos) << command << "\n"
                                                                                    << stats;

    // Without a renewal, or for another cookie than the one renewed, the gate looks it up.
    Login(store, kS2, "U2");
    Context other("POST", "/vantoq/x", {{"Cookie", std::string("vantoqsession=") + kS2}}, "", "127.0.0.1:1");
    EXPECT_EQ(SessionUserID(store, other, kSessionCookie).user_id, "U2");
    // Only the hash is deleted; its index key still names it. The renewal must therefore check
    // that the session exists and not trust the index.
    redis_->Command({"DEL", key});
    Context gone("POST", "/vantoq/x", {{"Cookie", std::string("vantoqsession=") + kS1}}, "", "127.0.0.1:1");
    EXPECT_FALSE(ContinueCookie(store, gone, kSessionCookie));
    // A cookie whose session has ended gives an empty user id here, whereas a request with no
    // cookie at all is an error.
    EXPECT_EQ(SessionUserID(store, gone, kSessionCookie).user_id, "");
}

// The renewal on a network thread's event loop finds what the blocking one finds, with the
// same commands, and gives the renewed session the same lifetimes.
TEST_F(SessionTest, TheRenewalOnTheEventLoopFindsAndRenewsAsTheBlockingOne) {
    const auto store = Store();
    const std::string key = Login(store, kS1, "U1", "saas1");
    redis_->Command({"EXPIRE", key, "100"});
    boost::asio::io_context loop(1);
    // Starts one renewal and drives the loop until its callback has run. The callback writes to
    // locals of this lambda by reference, so returning before it has run would leave it with
    // dangling references; the wait allows about 2000 times 5 ms, or ten seconds.
    auto renew = [&](const std::string& id) {
        std::optional<CookieRenewal> got;
        bool called = false;
        store.ContinueCookieAsync(loop, kSessionCookie, id,
                                  [&](std::optional<CookieRenewal> r, std::exception_ptr e) {
                                      EXPECT_FALSE(e);
                                      got = std::move(r);
                                      called = true;
                                  });
        // The callback has to come from the loop, never from within the call, so a caller can
        // finish its own setup before the answer arrives.
        EXPECT_FALSE(called) << "answered from inside the call";
        for (int i = 0; i < 2000 && !called; ++i) {
            // An io_context that ran out of work stays stopped, and run_for would then return at
            // once without handling anything; restart clears that state before each round.
            loop.restart();
            loop.run_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(called);
        return got;
    };
    redis_->Command({"CONFIG", "RESETSTAT"});
    const auto found = renew(kS1);
    ASSERT_TRUE(found && found->found);
    EXPECT_EQ(found->session.user_id, "U1");
    EXPECT_EQ(found->session.key, key);
    // The blocking renewal is called here as the yardstick for the cookie text, and it is also the
    // second half of the command counts below.
    EXPECT_EQ(found->set_cookie, store.ContinueCookie(kSessionCookie, kS1)->set_cookie);
    EXPECT_EQ(Ttl(key), 86400);
    const std::string stats = redis_->Command({"INFO", "commandstats"}).str;
    // Twice each: the renewal on the loop and the blocking one above.
    for (const char* command : {"get:calls=2,", "exists:calls=2,", "expire:calls=8,", "sadd:calls=4,"})
        EXPECT_NE(stats.find(std::string("cmdstat_") + command), std::string::npos) << command << "\n"
                                                                                    << stats;

    // The first id was never saved. The second is a real id followed by the next part of its key,
    // so it would be found if ids were matched as key prefixes.
    for (const std::string id : {std::string(kS2), std::string(kS1) + ":U1"}) {
        const auto gone = renew(id);
        ASSERT_TRUE(gone) << id;
        EXPECT_FALSE(gone->found) << id;
        EXPECT_EQ(gone->set_cookie, store.ContinueCookie(kSessionCookie, id)->set_cookie) << id;
    }
}

// Both stores work on the same server, so what one cannot find is due to the key form alone and
// not to missing data.
TEST_F(SessionTest, KeysCarryTheLongFormOnlyWithUseLongKey) {
    const auto plain = Store();
    const auto long_keys = Store({}, true);
    EXPECT_EQ(Login(plain, kS1, "U1"), std::string("shop1:vantoqsession:") + kS1 + ":U1:");
    EXPECT_EQ(Login(long_keys, kS2, "U2", "saas2"),
              std::string("shop1:vantoqsrv:vantoqsession:") + kS2 + ":U2:saas2");

    const auto found = plain.GetSessionUserID(kSessionCookie, kS1);
    EXPECT_EQ(found.user_id, "U1");
    EXPECT_EQ(found.key, std::string("shop1:vantoqsession:") + kS1 + ":U1:");
    EXPECT_EQ(long_keys.GetSessionUserID(kSessionCookie, kS2).user_id, "U2");

    // Switching the setting makes the other form's sessions unfindable.
    EXPECT_EQ(long_keys.GetSessionRedisKey(kSessionCookie, kS1), "");
    EXPECT_EQ(plain.GetSessionRedisKey(kSessionCookie, kS2), "");
}

TEST_F(SessionTest, SavesEveryFieldOfTheRecord) {
    const auto store = Store();
    const std::string key = Login(store, kS1, "U1", "saas1");
    // HGETALL returns names and values in turn, so nine fields make 2 x 9 = 18 elements.
    const auto all = redis_->Command({"HGETALL", key});
    EXPECT_EQ(all.elements.size(), 18u);  // nine fields, no exit_timeout
    // The login helper does not set this field, so its value comes from the code under test and
    // not from the test's record.
    EXPECT_EQ(store.ReadSessionField(key, "from"), "saassrv");
    EXPECT_EQ(store.ReadSessionField(key, "ip"), "10.0.0.1");
    EXPECT_EQ(store.GetSessionSuitID(kSessionCookie, kS1), "suit7");
}

TEST_F(SessionTest, ASaveThatFailsInsideItsTransactionIsAnError) {
    const auto store = Store();
    // A string under the very key the login will use makes the hash write fail. Redis reports such
    // a failure as one element of the EXEC reply while EXEC itself succeeds, so the store has to
    // look into the results to notice it.
    redis_->Command({"SET", store.SessionKey(kSessionCookie, kS1, "U1", ""), "not a hash"});
    try {
        Login(store, kS1, "U1");
        FAIL() << "no error";
    } catch (const RedisError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("WRONGTYPE")) << e.what();
    }
}

TEST_F(SessionTest, AnExpiredSessionGetsItsCookieBackWithMaxAgeOne) {
    // Nothing was saved, which to the store looks the same as an expired session. The result still
    // holds a value with found false, unlike the empty result for an empty id, because the
    // browser's cookie has to be ended: Max-Age=1 lets it lapse after a second.
    const auto renewal = Store().ContinueCookie(kSessionCookie, kS1);
    ASSERT_TRUE(renewal);
    EXPECT_FALSE(renewal->found);
    EXPECT_EQ(renewal->set_cookie,
              std::string("vantoqsession=") + kS1 + "; Path=/; Max-Age=1; SameSite=Strict");
}

TEST_F(SessionTest, CookiePathIsTheBasePathPlusSlash) {
    // A lifetime of 0 leaves Max-Age out, which makes it a cookie of the browser session instead
    // of one that ends at once.
    EXPECT_EQ(Store({0, "/shop"}).WriteCookie(kSessionCookie, "abc", 0),
              "vantoqsession=abc; Path=/shop/; SameSite=Strict");
    // The slash is appended without a look at the base path, so "/" yields "//".
    EXPECT_EQ(Store({0, "/"}).WriteCookie(kSessionCookie, "abc", 86400),
              "vantoqsession=abc; Path=//; Max-Age=86400; SameSite=Strict");
}

TEST_F(SessionTest, NoCookieMeansNoRenewalAndAnInvalidSession) {
    const auto store = Store();
    // An empty id means there is no cookie to renew, so there is no result at all and thus no
    // cookie to write.
    EXPECT_FALSE(store.ContinueCookie(kSessionCookie, ""));
    try {
        store.SessionUserID(kSessionCookie, "");
        FAIL() << "no error";
    } catch (const zucommon::util::Error& e) {
        // The message tells the user that the session is invalid and to log in again; it is
        // compared word for word.
        EXPECT_EQ(e.what(), std::string("无效的会话，请重新登录"));
    }
    Login(store, kS1, "U1");
    const auto of_cookie = store.SessionUserID(kSessionCookie, kS1);
    EXPECT_EQ(of_cookie.user_id, "U1");
    EXPECT_EQ(of_cookie.session_id, kS1);
}

TEST_F(SessionTest, ASessionIdMatchesOnlyItself) {
    const auto store = Store();
    Login(store, kS1, "U1", "saas1");
    // The first three are Redis glob patterns that would match the saved key in a KEYS or SCAN
    // search. The last two are a 31-character prefix of the id and the id extended by the next key
    // part, which would slip through a prefix match.
    const std::string ids[] = {"*", "?123456789abcdef0123456789abcdef", "[0]123456789abcdef0123456789abcdef",
                               std::string(kS1).substr(0, 31), std::string(kS1) + ":U1"};
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(store.GetSessionUserID(kSessionCookie, id).user_id, "");
        EXPECT_FALSE(store.ContinueCookie(kSessionCookie, id)->found);
    }
}

TEST_F(SessionTest, DeletesAndReportsTheUser) {
    const auto store = Store();
    const std::string key = Login(store, kS1, "U1");
    // Deleting an unknown id is no error; the empty result tells the caller that no user was
    // logged out.
    EXPECT_EQ(store.DelSession(kSessionCookie, kS2), "");
    EXPECT_EQ(store.DelSession(kSessionCookie, kS1), "U1");
    EXPECT_EQ(redis_->Command({"EXISTS", key}).integer, 0);
}

TEST_F(SessionTest, FindsSessionsOnlyThroughTheirIndex) {
    const auto store = Store();
    const std::string key = Login(store, kS1, "U1", "saas1");
    // The index lives outside the vantoqsession: prefix of the session keys and holds the full key
    // name, so one GET replaces a pattern search.
    const std::string index = "shop1:vantoqsession_sid:" + std::string(kS1);
    EXPECT_EQ(redis_->Command({"GET", index}).str, key);
    // Index, owner's set and session must expire together: if the index went first, a living
    // session could no longer be found.
    EXPECT_EQ(Ttl(index), Ttl(key));
    EXPECT_EQ(redis_->Command({"SMEMBERS", "shop1:vantoqsession_saas:saas1"}).elements.at(0).str, key);
    EXPECT_EQ(Ttl("shop1:vantoqsession_saas:saas1"), Ttl(key));

    // A session key without an index key is no session, and finding that out searches nothing.
    const std::string unindexed = "shop1:vantoqsession:" + std::string(kS2) + ":U2:";
    redis_->Command({"HSET", unindexed, "user_id", "U2"});
    // INFO lists a command only if it has run since the reset, so the absence of the keys and scan
    // entries below proves that neither was used.
    redis_->Command({"CONFIG", "RESETSTAT"});
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS2).user_id, "");
    EXPECT_FALSE(store.ContinueCookie(kSessionCookie, kS2)->found);
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS1).user_id, "U1");
    const std::string stats = redis_->Command({"INFO", "commandstats"}).str;
    EXPECT_EQ(stats.find("cmdstat_keys"), std::string::npos) << stats;
    EXPECT_EQ(stats.find("cmdstat_scan"), std::string::npos) << stats;

    // An index whose session is gone finds nothing; a logout takes the key, its index and
    // its place in the owner's set.
    redis_->Command({"SET", "shop1:vantoqsession_sid:" + std::string(kS3),
                     "shop1:vantoqsession:" + std::string(kS3) + ":U3:"});
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS3).user_id, "");
    EXPECT_EQ(store.DelSession(kSessionCookie, kS1), "U1");
    EXPECT_EQ(redis_->Command({"EXISTS", index}).integer, 0);
    // Redis removes a set with its last member, and SCARD gives 0 for a missing key, so this holds
    // either way.
    EXPECT_EQ(redis_->Command({"SCARD", "shop1:vantoqsession_saas:saas1"}).integer, 0);
    // An index that names another session's key, and ids that name the marker, are no session.
    redis_->Command({"SET", "shop1:vantoqsession_sid:" + std::string(kS4), unindexed});
    // The key named by this index does exist, as it was written above for another id, so an
    // existence check alone would accept it; the id inside the key has to match as well.
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS4).user_id, "");
    // Run to its end so that the marker exists before an id that spells its name is looked up.
    store.IndexExistingSessions(kSessionCookie);
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, "complete").user_id, "");
}

// A user's sessions, under any SaaS user and in any case the login wrote the number in, end
// together, found through the user's set without a search of the keys; other users keep theirs,
// and a session the set took in by its renewal ends with them.
TEST_F(SessionTest, EndsEverySessionOfAUserThroughItsSet) {
    const auto store = Store();
    const std::string first = Login(store, kS1, "U2", "saas1");
    // The trailing space and the lower case are deliberate: the user's set is named by the
    // trimmed, lower-case number, so "U2" and "u2 " share vantoqsession_uid:u2.
    const std::string second = Login(store, kS2, "u2 ", "");
    // Another user under the same SaaS user as the first session, so ending U2's sessions must
    // take a single member out of that shared set and not drop the set.
    const std::string other = Login(store, kS3, "U3", "saas1");
    // Written before the user's set was kept: it joins the set with its next renewal.
    const std::string older = "shop1:vantoqsession:" + std::string(kS4) + ":U2:saas4";
    redis_->Command({"HSET", older, "user_id", "U2"});
    redis_->Command({"SET", "shop1:vantoqsession_sid:" + std::string(kS4), older});
    ASSERT_TRUE(store.ContinueCookie(kSessionCookie, kS4)->found);
    // The members are the two logins and the older session that the renewal has just added.
    EXPECT_EQ(redis_->Command({"SCARD", "shop1:vantoqsession_uid:u2"}).integer, 3);

    redis_->Command({"CONFIG", "RESETSTAT"});
    // The count covers all three sessions, across the SaaS users saas1, none and saas4.
    EXPECT_EQ(store.EndUserSessions(kSessionCookie, "U2"), 3u);
    const std::string stats = redis_->Command({"INFO", "commandstats"}).str;
    EXPECT_EQ(stats.find("cmdstat_keys"), std::string::npos) << stats;
    EXPECT_EQ(stats.find("cmdstat_scan"), std::string::npos) << stats;
    for (const char* id : {kS1, kS2, kS4})
        EXPECT_EQ(store.GetSessionUserID(kSessionCookie, id).user_id, "") << id;
    for (const auto& gone : {first, second, older, "shop1:vantoqsession_sid:" + std::string(kS1),
                             std::string("shop1:vantoqsession_uid:u2")})
        EXPECT_EQ(redis_->Command({"EXISTS", gone}).integer, 0) << gone;
    EXPECT_EQ(redis_->Command({"SMEMBERS", "shop1:vantoqsession_saas:saas1"}).elements.size(), 1u);
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS3).user_id, "U3");
    EXPECT_EQ(redis_->Command({"EXISTS", other}).integer, 1);
    // With the set gone there is nothing left to end, so a repeated call is harmless and returns
    // zero.
    EXPECT_EQ(store.EndUserSessions(kSessionCookie, "U2"), 0u);
    // A logout leaves the user's set.
    store.DelSession(kSessionCookie, kS3);
    EXPECT_EQ(redis_->Command({"EXISTS", "shop1:vantoqsession_uid:u3"}).integer, 0);
}

// Sessions written before the index existed are indexed once, by a walk over the keys in
// batches, with their remaining lifetimes; the walk is not made again once it has ended.
TEST_F(SessionTest, TheStartIndexesOlderSessionsOnceInBatches) {
    const auto store = Store();
    // Unrelated keys raise the total above fifty, so a walk with a batch size of 7 needs several
    // rounds and has to skip what is not a session.
    for (int i = 0; i < 50; ++i)
        redis_->Command({"SET", "shop1:other:" + std::to_string(i), "x"});
    // This login is already indexed, so the walk must neither count it nor change its index.
    const std::string newer = Login(store, kS1, "U1", "saas9");
    const std::string old_saas = "shop1:vantoqsession:" + std::string(kS2) + ":U2:saas9";
    const std::string old_plain = "shop1:vantoqsession:" + std::string(kS3) + ":U3:";
    const std::string old_persistent = "shop1:vantoqsession:" + std::string(kS4) + ":U4:saas4";
    for (const auto& key : {old_saas, old_plain, old_persistent})
        redis_->Command({"HSET", key, "user_id", "x"});
    // Three lifetimes are covered: 600 seconds, 900 seconds and, for the third key, none at all.
    redis_->Command({"EXPIRE", old_saas, "600"});
    redis_->Command({"EXPIRE", old_plain, "900"});
    // Another cookie kind and another key form are not sessions of this cookie.
    redis_->Command({"SET", "shop1:vantoqsession_x:" + std::string(kS5), "x"});
    redis_->Command({"SET", "shop1:vantoqsrv:vantoqsession:" + std::string(kS5) + ":U5:", "x"});

    redis_->Command({"CONFIG", "RESETSTAT"});
    // Three are counted: old_saas, old_plain and old_persistent. The indexed login, the other
    // cookie kind, the long key form and the unrelated keys are not.
    EXPECT_EQ(store.IndexExistingSessions(kSessionCookie, 7), 3u);
    const std::string stats = redis_->Command({"INFO", "commandstats"}).str;
    EXPECT_EQ(stats.find("cmdstat_keys"), std::string::npos) << stats;
    EXPECT_NE(stats.find("cmdstat_scan:calls="), std::string::npos) << stats;

    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS2).user_id, "U2");
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS3).user_id, "U3");
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS4).user_id, "U4");
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS5).user_id, "");
    const std::string index = "shop1:vantoqsession_sid:";
    // The index takes over what was left of the session's 600 seconds; the lower bound leaves ten
    // seconds for a slow run.
    EXPECT_LE(Ttl(index + kS2), 600);
    EXPECT_GT(Ttl(index + kS2), 590);
    // A session without expiry gets an index without expiry, which TTL reports as -1.
    EXPECT_EQ(Ttl(index + kS4), -1);
    EXPECT_EQ(redis_->Command({"GET", index + kS1}).str, newer);
    // The owners' sets: the older session joins the newer one's, which keeps its longer life.
    EXPECT_EQ(redis_->Command({"SCARD", "shop1:vantoqsession_saas:saas9"}).integer, 2);
    // Adding a session with 600 seconds left must not shorten the set below the newer member's
    // 86400, or that member would drop out of the group while still alive.
    EXPECT_GT(Ttl("shop1:vantoqsession_saas:saas9"), 86000);
    // A session without a SaaS user is grouped under its own user id in a separate set, here with
    // the session's 900 seconds.
    EXPECT_GT(Ttl("shop1:vantoqsession_user:U3"), 890);

    // Done once: a session key written without index afterwards stays unknown.
    redis_->Command({"HSET", "shop1:vantoqsession:fedcba9876543210fedcba9876543210:U6:", "user_id", "U6"});
    redis_->Command({"CONFIG", "RESETSTAT"});
    EXPECT_EQ(store.IndexExistingSessions(kSessionCookie), 0u);
    EXPECT_EQ(redis_->Command({"INFO", "commandstats"}).str.find("cmdstat_scan"), std::string::npos);
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, "fedcba9876543210fedcba9876543210").user_id, "");

    // The newest login pushes the indexed older one out through the set.
    store.SetSameSaasUserIDOtherSessionExitTimeout(kSessionCookie, kS1, 5);
    // Superseding reads the owner's set, so this also proves that the walk put the older session
    // in it.
    EXPECT_TRUE(HasExitTimeout(old_saas));
    EXPECT_LE(Ttl(old_saas), 10);
}

TEST_F(SessionTest, SuitIdOfAMissingSessionOrFieldIsRedisNil) {
    const auto store = Store();
    const std::string key = Login(store, kS1, "U1");
    redis_->Command({"HDEL", key, "suit_id"});
    // The first id has a session without the field, the second has no session; both end in the
    // same error text.
    for (const char* id : {kS1, kS2}) {
        try {
            store.GetSessionSuitID(kSessionCookie, id);
            FAIL() << "no error for " << id;
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), "redis: nil");
        }
    }
}

TEST_F(SessionTest, TheNewestSessionOfASaasUserPushesTheOthersOut) {
    const auto store = Store();
    const std::string older1 = Login(store, kS1, "U1", "saas9");
    const std::string older2 = Login(store, kS2, "U2", "saas9");  // same SaaS user, other ERP user
    const std::string newest = Login(store, kS3, "U1", "saas9");
    const std::string nearly_gone = Login(store, kS4, "U1", "saas9");
    // With 4 seconds left this session ends before the exit timeout of 5 would, so it must be left
    // alone rather than have its life prolonged.
    redis_->Command({"EXPIRE", nearly_gone, "4"});
    // saas9 is a prefix of saas99, so a match on the start of the SaaS user id would wrongly catch
    // this session.
    const std::string other_user = Login(store, kS5, "U1", "saas99");

    const std::string ended = Login(store, "5123456789abcdef0123456789abcdef", "U1", "saas9");
    // Deleting the hash directly leaves its name in the owner's set, as an expiry would, and the
    // call below has to clear it out.
    redis_->Command({"DEL", ended});
    redis_->Command({"CONFIG", "RESETSTAT"});

    store.SetSameSaasUserIDOtherSessionExitTimeout(kSessionCookie, kS3, 5);

    EXPECT_EQ(redis_->Command({"INFO", "commandstats"}).str.find("cmdstat_keys"), std::string::npos);
    // A session that has ended leaves the set; the four living ones stay.
    EXPECT_EQ(redis_->Command({"SISMEMBER", "shop1:vantoqsession_saas:saas9", ended}).integer, 0);
    // The four are older1, older2, newest and nearly_gone.
    EXPECT_EQ(redis_->Command({"SCARD", "shop1:vantoqsession_saas:saas9"}).integer, 4);
    for (const auto& key : {older1, older2}) {
        EXPECT_EQ(redis_->Command({"HGET", key, "exit_timeout"}).str, "5") << key;
        // With a timeout of 5 the superseded sessions are cut from 86400 to 10 seconds, so they
        // outlive the timeout recorded in them; 9 allows for a second passing.
        EXPECT_GE(Ttl(key), 9) << key;
        EXPECT_LE(Ttl(key), 10) << key;
    }
    for (const auto& key : {newest, nearly_gone, other_user})
        EXPECT_FALSE(HasExitTimeout(key)) << key;
    EXPECT_LE(Ttl(nearly_gone), 4);
    EXPECT_GE(Ttl(newest), 86399);
}

TEST_F(SessionTest, AnEmptySaasUserIdSupersedesOnlyTheSameUsersSessions) {
    const auto store = Store();
    const std::string own_older = Login(store, kS1, "U1");
    const std::string newest = Login(store, kS2, "U1");
    // This user has no SaaS user either. Grouping by the empty id would put all such users
    // together and let one login push out strangers.
    const std::string someone_else = Login(store, kS3, "U2");

    store.SetSameSaasUserIDOtherSessionExitTimeout(kSessionCookie, kS2, 5);

    EXPECT_TRUE(HasExitTimeout(own_older));
    EXPECT_FALSE(HasExitTimeout(newest));
    EXPECT_FALSE(HasExitTimeout(someone_else));
    EXPECT_GE(Ttl(someone_else), 86399);
}

TEST_F(SessionTest, ANonexistentSessionSupersedesNothing) {
    const auto store = Store();
    const std::string key = Login(store, kS1, "U1", "saas9");
    // The session named in the call decides which group is affected; as it does not exist, there
    // is no group and nothing changes.
    store.SetSameSaasUserIDOtherSessionExitTimeout(kSessionCookie, kS2, 5);
    EXPECT_FALSE(HasExitTimeout(key));
}

// Runs the call and returns its error text, checking that it is a connection error. Another
// exception or none comes back as a distinct text, so the caller's comparison fails and shows what
// happened.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const RedisError& e) {
        EXPECT_EQ(e.kind(), RedisError::Kind::kConnection);
        return e.what();
    } catch (const std::exception& e) {
        return std::string("unexpected: ") + e.what();
    }
    return "no error";
}

TEST(SessionOutage, RedisDownIsAnErrorNotAMissingSessionAndRecovers) {
    RedisServer redis;
    const SessionStore store(RedisPool(redis.Settings()), {});
    SessionRecord r;
    r.session_id = kS1;
    store.SaveSession(kSessionCookie, "U1", r);

    redis.Stop();
    // An outage must not yield an empty user id, since callers read that as a session that has
    // ended and would log everybody out.
    EXPECT_EQ(ErrorOf([&] { store.GetSessionUserID(kSessionCookie, kS1); }),
              "redis: connect: Connection refused");
    EXPECT_EQ(ErrorOf([&] { store.ContinueCookie(kSessionCookie, kS1); }),
              "redis: connect: Connection refused");

    redis.Start();
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS1).user_id, "") << "the restarted server is empty";
    // The same store is used throughout, so its pool has to replace the connections broken by the
    // stop by itself.
    store.SaveSession(kSessionCookie, "U1", r);
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS1).user_id, "U1");

    // A paused server still holds its connections but does not answer, so the failure is a timeout
    // and not a refusal, and the data is still there after the resume.
    redis.Pause();
    EXPECT_EQ(ErrorOf([&] { store.GetSessionUserID(kSessionCookie, kS1); }), "redis: i/o timeout");
    redis.Resume();
    EXPECT_EQ(store.GetSessionUserID(kSessionCookie, kS1).user_id, "U1");
}

TEST(SessionOutage, AMissingPasswordIsAnErrorNotAMissingSession) {
    RedisServer redis("s3cret");
    auto settings = redis.Settings();
    // The server asks for a password and the client sends none, so connecting works and it is the
    // reply that carries the refusal.
    settings.password.clear();
    const SessionStore store(RedisPool(settings), {});
    try {
        store.GetSessionUserID(kSessionCookie, kS1);
        FAIL() << "no error";
    } catch (const RedisError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("NOAUTH")) << e.what();
    }
}

}  // namespace
}  // namespace httpsrv::httputil
