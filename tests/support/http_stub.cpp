/*
 * Plays an HTTP server on loopback that answers each complete request with the reply the test has
 * set and records what it received. A background thread takes connections one at a time, while the
 * test sets the reply and delay and reads the requests under a shared mutex. The settings are read
 * after a request has arrived, so they must be in place before it is sent.
 */
#include "support/http_stub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {

HttpStub::HttpStub() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 16) != 0)
        throw std::runtime_error("HttpStub: cannot listen on loopback");
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts last, when the socket is already listening; a client that connects earlier
    // waits in the backlog.
    thread_ = std::thread([this] { Loop(); });
}

HttpStub::~HttpStub() {
    stopping_ = true;
    // The thread must have ended before the socket is closed, since Loop still polls it.
    thread_.join();
    ::close(listen_fd_);
}

void HttpStub::Reply(std::string body, std::string content_type) {
    std::lock_guard lock(mu_);
    reply_ = std::move(body);
    content_type_ = std::move(content_type);
}

void HttpStub::Delay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mu_);
    delay_ = delay;
}

std::string HttpStub::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpStub::Request> HttpStub::Requests() const {
    // The caller gets a copy made under the lock, so the thread can go on recording meanwhile.
    std::lock_guard lock(mu_);
    return requests_;
}

void HttpStub::Loop() {
    while (!stopping_) {
        pollfd p{listen_fd_, POLLIN, 0};
        // The 50 ms timeout lets the loop notice stopping_ when no client connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Serve(fd);
        ::close(fd);
    }
}

// One request per connection: read the head and a Content-Length body, then answer and close.
void HttpStub::Serve(int fd) {
    std::string data;
    char buf[8192];
    size_t head_end = std::string::npos;
    size_t want = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // The 4 is the blank line's "\r\n\r\n": with head_end 60 and a length of 5, reading stops
        // at 69 bytes.
        if (head_end != std::string::npos && data.size() >= head_end + 4 + want) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return;
        data.append(buf, static_cast<size_t>(n));
        if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
            const std::string head = data.substr(0, head_end);
            for (size_t pos = head.find("\r\n"); pos != std::string::npos;) {
                const size_t end = head.find("\r\n", pos + 2);
                const std::string line = head.substr(pos + 2, end == std::string::npos ? end : end - pos - 2);
                const size_t colon = line.find(':');
                // strncasecmp compares only `colon` characters, so a header named "Content" would
                // match too; requiring 14, the length of "content-length", rules that out.
                if (colon != std::string::npos && strncasecmp(line.c_str(), "content-length", colon) == 0 &&
                    colon == 14)
                    want = std::strtoul(line.c_str() + colon + 1, nullptr, 10);
                pos = end;
            }
        }
    }
    if (head_end == std::string::npos) return;
    Request req;
    const std::string head = data.substr(0, head_end);
    const size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    req.method = first.substr(0, first.find(' '));
    // The target lies between the first and the last space: in "POST /a?b=1 HTTP/1.1" these are at
    // 4 and 11, giving 6 characters from 5.
    req.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
    for (size_t pos = line_end; pos != std::string::npos;) {
        const size_t end = head.find("\r\n", pos + 2);
        const std::string line = head.substr(pos + 2, end == std::string::npos ? end : end - pos - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            // A repeated header keeps its last value.
            req.headers[line.substr(0, colon)] = line.substr(v);
        }
        pos = end;
    }
    req.body = data.substr(head_end + 4);
    std::string reply, type;
    std::chrono::milliseconds delay;
    {
        // Recording comes before the delay and the answer, so a client that has its reply will
        // find the request in Requests(). The lock is released before the wait, which leaves the
        // test free to call in.
        std::lock_guard lock(mu_);
        requests_.push_back(req);
        reply = reply_;
        type = content_type_;
        delay = delay_;
    }
    const auto until = std::chrono::steady_clock::now() + delay;
    // Sleeping in short steps lets the destructor cut a long delay short; the reply is then sent
    // early.
    while (!stopping_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string out = "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                            "\r\nContent-Length: " + std::to_string(reply.size()) +
                            "\r\nConnection: close\r\n\r\n" + reply;
    ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
}

}  // namespace testsupport
