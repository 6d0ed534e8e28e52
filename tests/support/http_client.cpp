/*
 * Speaks HTTP/1.1 over one blocking socket and inflates gzip bodies. Every request ends up in
 * SendRaw, which connects if no socket is open, writes all the bytes and hands over to
 * ReadResponse. That takes bytes through Fill into a buffer that outlives the call, so whatever
 * was read past one reply is kept for the next. When a reply ends the connection the socket is
 * closed, and the next request opens a new one.
 */
#include "support/http_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for negative values, which a plain char
        // above 127 can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// Only the first match is returned, so repeated headers such as Set-Cookie have to be read from
// `headers`. An empty result may also be a header with an empty value; HasHeader tells the two
// apart.
std::string HttpResponse::Header(std::string_view name) const {
    for (const auto& h : headers) {
        if (SameName(h.first, name)) return h.second;
    }
    return {};
}

bool HttpResponse::HasHeader(std::string_view name) const {
    for (const auto& h : headers) {
        if (SameName(h.first, name)) return true;
    }
    return false;
}

HttpClient::HttpClient(std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}

HttpClient::~HttpClient() {
    Close();
}

void HttpClient::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Leftover bytes belong to the old connection and would otherwise be parsed as the start of
    // the next one's reply.
    buffer_.clear();
}

void HttpClient::Connect() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const std::string port = std::to_string(port_);
    if (getaddrinfo(host_.c_str(), port.c_str(), &hints, &res) != 0)
        throw std::runtime_error("resolve " + host_);
    // The addresses are tried in the resolver's order, IPv4 or IPv6, and the first that accepts is
    // kept.
    for (addrinfo* ai = res; ai != nullptr; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
            // Without Nagle's algorithm a small request is sent at once instead of waiting for
            // earlier data to be acknowledged.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            fd_ = fd;
            break;
        }
        ::close(fd);
    }
    freeaddrinfo(res);
    if (fd_ < 0) throw std::runtime_error("connect " + host_ + ":" + port + ": " + std::strerror(errno));
}

HttpResponse HttpClient::Post(std::string_view target, std::string_view body,
                              const std::vector<std::pair<std::string, std::string>>& headers) {
    return Send("POST", target, body, headers);
}

HttpResponse HttpClient::Get(std::string_view target,
                             const std::vector<std::pair<std::string, std::string>>& headers) {
    return Send("GET", target, {}, headers);
}

HttpResponse HttpClient::Send(std::string_view method, std::string_view target, std::string_view body,
                              const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string raw =
        std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: " + host_ + "\r\n";
    for (const auto& h : headers)
        raw += h.first + ": " + h.second + "\r\n";
    // A POST without a body still sends Content-Length: 0, which tells the server not to wait for
    // one.
    if (!body.empty() || method == "POST") raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    raw += "\r\n";
    raw.append(body);
    // A reply to HEAD may announce a Content-Length but carries no body, so the reader must know
    // not to wait for it.
    return SendRaw(raw, method == "HEAD");
}

HttpResponse HttpClient::SendRaw(std::string_view raw, bool head_only) {
    if (fd_ < 0) Connect();
    while (!raw.empty()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error; otherwise SIGPIPE could end the test program.
        const ssize_t n = ::send(fd_, raw.data(), raw.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            Close();
            throw std::runtime_error(std::string("send: ") + std::strerror(errno));
        }
        raw.remove_prefix(static_cast<size_t>(n));
    }
    return ReadResponse(head_only);
}

// Blocks until some bytes arrive and appends them, however few, so callers loop until they have
// enough. False means end of stream or an error, without telling which.
bool HttpClient::Fill() {
    char buf[16384];
    while (true) {
        const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<size_t>(n));
        return true;
    }
}

HttpResponse HttpClient::ReadResponse(bool head_only) {
    HttpResponse res;
    size_t head_end;
    while (true) {
        // The whole buffer is searched after each read, as the blank line may be split between two
        // reads.
        while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill()) {
                Close();
                throw std::runtime_error("connection closed before a reply");
            }
        }
        // `head` and the views cut from it point into buffer_, so everything needed is copied out
        // before the erase below.
        std::string_view head(buffer_.data(), head_end);
        const size_t line_end = head.find("\r\n");
        const std::string_view status_line = head.substr(0, line_end);
        // "HTTP/1.1 200" is exactly 12 characters, with the code in the three from offset 9.
        if (status_line.size() < 12 || !status_line.starts_with("HTTP/1.")) {
            Close();
            throw std::runtime_error("bad status line: " + std::string(status_line));
        }
        res.status = std::atoi(std::string(status_line.substr(9, 3)).c_str());
        res.headers.clear();
        if (line_end != std::string_view::npos) {
            std::string_view rest = head.substr(line_end + 2);
            while (!rest.empty()) {
                const size_t eol = rest.find("\r\n");
                const std::string_view line = rest.substr(0, eol);
                const size_t colon = line.find(':');
                if (colon != std::string_view::npos)
                    res.headers.emplace_back(std::string(line.substr(0, colon)),
                                             std::string(Trim(line.substr(colon + 1))));
                if (eol == std::string_view::npos) break;
                rest.remove_prefix(eol + 2);
            }
        }
        buffer_.erase(0, head_end + 4);
        if (res.status != 100) break;  // an interim reply; the real one follows
    }

    // These replies end with their head; waiting for a body would block on a connection that stays
    // open.
    const bool bodiless = head_only || res.status == 204 || res.status == 304 || res.status < 200;
    if (!bodiless) {
        const std::string length = res.Header("Content-Length");
        // Chunked coding is checked first and so takes precedence over a Content-Length.
        if (SameName(res.Header("Transfer-Encoding"), "chunked")) {
            while (true) {
                size_t eol;
                while ((eol = buffer_.find("\r\n")) == std::string::npos) {
                    if (!Fill()) throw std::runtime_error("chunked body cut short");
                }
                // strtoul stops at the first character that is not a hex digit, so a chunk
                // extension after ";" is ignored.
                const size_t size = std::strtoul(buffer_.substr(0, eol).c_str(), nullptr, 16);
                // For a size line "1a" eol is 2 and size 26: 32 bytes are needed, and the data
                // starts at offset 4, after the line's CRLF. The closing "0" chunk needs 5 bytes.
                while (buffer_.size() < eol + 2 + size + 2) {
                    if (!Fill()) throw std::runtime_error("chunked body cut short");
                }
                res.body.append(buffer_, eol + 2, size);
                buffer_.erase(0, eol + 2 + size + 2);
                if (size == 0) break;
            }
        } else if (!length.empty()) {
            const size_t n = std::strtoul(length.c_str(), nullptr, 10);
            while (buffer_.size() < n) {
                if (!Fill()) throw std::runtime_error("body cut short");
            }
            res.body = buffer_.substr(0, n);
            buffer_.erase(0, n);
        } else {
            // With neither a length nor chunks, the end of the connection marks the end of the
            // body.
            while (Fill()) {
            }
            res.body = std::move(buffer_);
            buffer_.clear();
            Close();
            return res;
        }
    }
    // This comes after the body has been taken, because Close empties the buffer.
    if (SameName(res.Header("Connection"), "close")) Close();
    return res;
}

std::string Gunzip(std::string_view data) {
    z_stream zs{};
    // In zlib 15 is the largest window, and adding 16 accepts only the gzip wrapper.
    if (inflateInit2(&zs, 15 + 16) != Z_OK) throw std::runtime_error("inflateInit2");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[16384];
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof(buf);
        // Input that ends early makes inflate report Z_BUF_ERROR once it can go no further, so
        // truncated data throws instead of looping for ever.
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw std::runtime_error("not gzip data");
        }
        out.append(buf, sizeof(buf) - zs.avail_out);
    } while (rc != Z_STREAM_END);
    inflateEnd(&zs);
    return out;
}

}  // namespace testsupport
