#pragma once

#include <string>
#include <string_view>

namespace testsupport {

/// Builds a multipart/form-data body part by part.
///   MultipartBody b;
///   b.Value("note", "x").File("file", "photo.png", bytes);
///   Post(..., b.ContentType(), b.Body());
class MultipartBody {
public:
    explicit MultipartBody(std::string boundary = "XbOuNdArY42") : boundary_(std::move(boundary)) {}

    MultipartBody& Value(std::string_view name, std::string_view value) {
        return Raw("Content-Disposition: form-data; name=\"" + std::string(name) + "\"", value);
    }
    MultipartBody& File(std::string_view name, std::string_view file_name, std::string_view content,
                        std::string_view type = "application/octet-stream") {
        return Raw("Content-Disposition: form-data; name=\"" + std::string(name) + "\"; filename=\"" +
                       std::string(file_name) + "\"\r\nContent-Type: " + std::string(type),
                   content);
    }
    /// One part with the given head lines (without the blank line that ends them).
    MultipartBody& Raw(std::string_view head, std::string_view content) {
        body_ += "--" + boundary_ + "\r\n" + std::string(head) + "\r\n\r\n" + std::string(content) + "\r\n";
        return *this;
    }

    std::string ContentType() const { return "multipart/form-data; boundary=" + boundary_; }
    std::string Body() const { return body_ + "--" + boundary_ + "--\r\n"; }

private:
    std::string boundary_;
    std::string body_;
};

}  // namespace testsupport
