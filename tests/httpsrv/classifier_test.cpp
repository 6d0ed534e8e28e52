/*
 * Checks how a new TCP connection is sorted by its first bytes: the pure decision through a table,
 * then the accepting loop on a real loopback listener. Serve blocks, so it runs on a second thread
 * while the test thread plays the client and takes HTTP connections from NextHttp. Time-out and
 * capacity are set before Serve starts. Close has to come before the result of Serve is fetched,
 * since that fetch waits for the loop to end.
 */
#include "httpsrv/classifier.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

#include "httpsrv/serve.h"

namespace httpsrv {
namespace {

// A whole method at the start is enough for kHttp, with nothing after it looked at, hence GETX
// passes. Input that is still a proper prefix of some method, even empty, needs more bytes. P may
// become POST or PUT, but the A in PATCH and the R in PRI fit neither, so those are kOther. Case
// matters.
TEST(ClassifyFirstBytes, IsAPrefixTestOverTheEightMethods) {
    const struct {
        const char* data;
        FirstBytes kind;
    } cases[] = {
        {"GET / HTTP/1.1", FirstBytes::kHttp},
        {"POST", FirstBytes::kHttp},
        {"OPTIONS *", FirstBytes::kHttp},
        {"HEAD", FirstBytes::kHttp},
        {"PUT x", FirstBytes::kHttp},
        {"DELETE", FirstBytes::kHttp},
        {"TRACE", FirstBytes::kHttp},
        {"CONNECT", FirstBytes::kHttp},
        {"GETX", FirstBytes::kHttp},
        {"", FirstBytes::kNeedMore},
        {"G", FirstBytes::kNeedMore},
        {"OPTION", FirstBytes::kNeedMore},
        {"P", FirstBytes::kNeedMore},
        {"PATCH", FirstBytes::kOther},
        {"get /", FirstBytes::kOther},
        {"\x16\x03\x01", FirstBytes::kOther},
        {"PRI * HTTP/2.0", FirstBytes::kOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyFirstBytes(c.data), c.kind) << c.data;
}

// Returns as soon as the kernel completes the handshake, which can be before the server accepts.
// The caller closes the descriptor.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // An expectation, because a fatal assertion can only be used in a function returning void.
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
    return fd;
}

// True when the peer closed the connection without sending anything.
bool ClosedWithoutReply(int fd) {
    // The wait is bounded at ten seconds, so a connection left open gives false instead of hanging
    // the test.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return false;
    char c;
    return ::recv(fd, &c, 1, 0) <= 0;  // end of stream, or a reset of a connection never accepted
}

// A loopback listener on a free port.
int ListenAnywhere(int& port) {
    std::string error;
    // Port 0 lets the kernel choose; getsockname below tells which port it was.
    const int listener = ListenTcp("127.0.0.1:0", error);
    EXPECT_GE(listener, 0) << error;
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    return listener;
}

TEST(ConnectionClassifier, QueuesHttpClosesTheRestAndEndsWithClosed) {
    int port = 0;
    const int listener = ListenAnywhere(port);
    ASSERT_GE(listener, 0);

    // The address given here comes back in the text that Serve returns at the end.
    ConnectionClassifier classifier(listener, "127.0.0.1:" + std::to_string(port));
    auto serving = std::async(std::launch::async, [&] { return classifier.Serve(); });

    const int patch = Connect(port);
    ASSERT_EQ(::send(patch, "PATCH / HTTP/1.1\r\n\r\n", 20, 0), 20);
    EXPECT_TRUE(ClosedWithoutReply(patch));
    ::close(patch);

    const int binary = Connect(port);
    // The length is passed by hand because the data ends in a zero byte, which strlen would not
    // count.
    ASSERT_EQ(::send(binary, "\x16\x03\x01\x00", 4, 0), 4);
    EXPECT_TRUE(ClosedWithoutReply(binary));
    ::close(binary);

    // A method split over two packets is waited for.
    const int http = Connect(port);
    // PO is undecided, as it could still become POST. The pause before the rest makes it likely
    // that the two parts are read separately.
    ASSERT_EQ(::send(http, "PO", 2, 0), 2);
    ::usleep(20000);
    ASSERT_EQ(::send(http, "ST /x", 5, 0), 5);
    auto matched = classifier.NextHttp();
    ASSERT_TRUE(matched);
    std::string seen = matched->already_read;
    // Bytes taken from the socket to decide are in already_read and the rest is still in the
    // socket. How the seven bytes of POST /x split between them is not fixed, so the loop gathers
    // both.
    while (seen.size() < 7) {
        char buf[16];
        const ssize_t n = ::recv(matched->fd, buf, sizeof(buf), 0);
        if (n > 0) seen.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(seen, "POST /x");
    ::close(matched->fd);
    ::close(http);

    const int idle = Connect(port);  // never says anything
    classifier.Close();
    // A second Close must do no harm.
    classifier.Close();
    EXPECT_EQ(serving.get(),
              "accept tcp 127.0.0.1:" + std::to_string(port) + ": use of closed network connection");
    // Whether this connection was accepted and undecided or still queued, closing must end it
    // without a reply.
    EXPECT_TRUE(ClosedWithoutReply(idle));
    ::close(idle);
    // After Close the call returns empty instead of waiting for a connection.
    EXPECT_FALSE(classifier.NextHttp());

    // The address is free again at once.
    std::string error;
    // Connections from the old listener may still linger in TIME_WAIT, and that must not stop a
    // new bind to the same port.
    const int again = ListenTcp("127.0.0.1:" + std::to_string(port), error);
    EXPECT_GE(again, 0) << error;
    ::close(again);
}

TEST(ConnectionClassifier, ClosesUndecidedConnectionsInTimeAndPausesAtCapacity) {
    int port = 0;
    const int listener = ListenAnywhere(port);
    ASSERT_GE(listener, 0);

    ConnectionClassifier classifier(listener, "127.0.0.1:" + std::to_string(port));
    classifier.SetFirstBytesTimeout(std::chrono::milliseconds(300));
    // Atomic, because the test thread writes it while the classifier may read it through the
    // callback.
    std::atomic<size_t> others{0};
    // The callback reports connections held elsewhere, and 2 is the limit: at 0 there is room, at
    // 2 there is none.
    classifier.SetCapacity([&others] { return others.load(); }, 2);
    auto serving = std::async(std::launch::async, [&] { return classifier.Serve(); });

    const int silent = Connect(port);
    EXPECT_TRUE(ClosedWithoutReply(silent));  // after the first-bytes time-out
    ::close(silent);

    // At capacity the next client waits in the listen queue instead of being refused.
    others = 2;
    // The connect still succeeds at capacity, because the kernel completes it into the listen
    // queue.
    const int waiting = Connect(port);
    ASSERT_EQ(::send(waiting, "GET / HTTP/1.1\r\n\r\n", 18, 0), 18);
    auto next = std::async(std::launch::async, [&] { return classifier.NextHttp(); });
    // Still waiting after 300 ms, so the request was not handed out while the count was at the
    // limit.
    EXPECT_EQ(next.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // Storing the number wakes nobody; the classifier has to ask the callback again by itself.
    others = 0;
    const auto matched = next.get();
    ASSERT_TRUE(matched);
    // The 18 bytes were sent while accepting was paused, so they are expected in one piece.
    EXPECT_EQ(matched->already_read, "GET / HTTP/1.1\r\n\r\n");
    ::close(matched->fd);
    ::close(waiting);
    classifier.Close();
    serving.get();
}

}  // namespace
}  // namespace httpsrv
