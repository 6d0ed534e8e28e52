#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

struct HttpResponse {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    /// The first header of that name (any case); empty when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

/// A small blocking HTTP/1.1 client for tests. One object is one connection, opened on
/// the first request and kept alive between requests unless the server closes it.
/// Failures (no server, broken reply) throw std::runtime_error.
class HttpClient {
public:
    HttpClient(std::string host, uint16_t port);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResponse Post(std::string_view target, std::string_view body,
                      const std::vector<std::pair<std::string, std::string>>& headers = {});
    HttpResponse Get(std::string_view target,
                     const std::vector<std::pair<std::string, std::string>>& headers = {});
    /// Any method; `Content-Length` is sent when the body is not empty or the method is POST.
    HttpResponse Send(std::string_view method, std::string_view target, std::string_view body,
                      const std::vector<std::pair<std::string, std::string>>& headers = {});
    /// Sends `raw` as it is and reads one reply; `head_only` for replies to HEAD.
    HttpResponse SendRaw(std::string_view raw, bool head_only = false);
    /// True while the server has not closed the connection after the last reply.
    bool Open() const { return fd_ >= 0; }
    void Close();

private:
    void Connect();
    HttpResponse ReadResponse(bool head_only);
    bool Fill();

    std::string host_;
    uint16_t port_;
    int fd_ = -1;
    std::string buffer_;
};

/// Decompresses gzip data; throws std::runtime_error when it is not gzip.
std::string Gunzip(std::string_view data);

}  // namespace testsupport
