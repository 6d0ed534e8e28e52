#pragma once

// A loopback HTTP server for tests of outbound calls: it records every request and answers
// each with the reply the test set, optionally after a delay. Only 127.0.0.1 is ever bound.
//
//   testsupport::HttpStub stub;
//   stub.Reply(R"({"errcode":0})");
//   ... call stub.Url("/vantoq/x") ...
//   EXPECT_EQ(stub.Requests().at(0).body, "...");

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class HttpStub {
public:
    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers;  // names as sent
        std::string body;
    };

    HttpStub();
    ~HttpStub();
    HttpStub(const HttpStub&) = delete;
    HttpStub& operator=(const HttpStub&) = delete;

    /// The body of every later reply (status 200, Content-Type as given).
    void Reply(std::string body, std::string content_type = "application/json");
    /// Waits this long before answering.
    void Delay(std::chrono::milliseconds delay);
    /// "http://127.0.0.1:<port>" followed by `path`.
    std::string Url(const std::string& path = "") const;
    std::vector<Request> Requests() const;

private:
    void Loop();
    void Serve(int fd);

    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mu_;
    std::string reply_ = "{}";
    std::string content_type_ = "application/json";
    std::chrono::milliseconds delay_{0};
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace testsupport
