/*
 * Parses a multipart body held in memory and stores its file parts in a folder. When a file count
 * limit is set, a counting handler goes through the whole body first and writes nothing; a writing
 * handler then parses it again, streaming each file part into a temporary file that is renamed
 * when the part ends. Parse errors are reworded for the client, while errors thrown by the
 * handlers keep their own text and code.
 */
#include "common/utils/upload.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "common/utils/multipart.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/uuid.h"

namespace common::utils {

namespace {

using zucommon::util::Error;

// A body of 250,000 bytes is fed as 100,000, 100,000 and 50,000.
constexpr size_t kPieceBytes = 100000;

// The cast to unsigned char matters: tolower has undefined behaviour for the negative values that
// non-ASCII bytes take where char is signed.
std::string LowerExtension(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The explicit length 3 keeps the NUL in the set of refused characters; built from the pointer
// alone, the view would end before it.
bool PlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) ==
                                                               std::string_view::npos;
}

// Whole multiples are shortened, so 10485760 gives "10 MiB"; 1500000 stays an exact byte count
// rather than being rounded.
std::string SizeText(int64_t bytes) {
    constexpr int64_t kMiB = 1024 * 1024;
    if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " 字节";
}

// Handles one part at a time, with at most one temporary file open. The limits are held by
// reference and must outlive the writer.
class UploadWriter : public MultipartHandler {
public:
    UploadWriter(const std::string& folder, std::string_view name, bool id_name, std::string_view ext,
                 const UploadLimits& limits)
        : folder_(folder), name_(name), id_name_(id_name), ext_(ext), limits_(limits) {}
    // Removes the temporary file when an exception ends the parse in the middle of a part.
    ~UploadWriter() override { Abandon(); }

    void OnPartBegin(const MultipartPart& part) override {
        kind_ = Kind::kSkip;
        if (part.disposition != "form-data" || part.name.empty()) return;
        if (part.file_name.empty()) {
            kind_ = Kind::kValue;
            return;
        }
        kind_ = Kind::kFile;
        // The caller's extension comes first, then that of the given name unless ids are used as
        // names, then that of the part's own file name. Once non-empty, the choice stays for later
        // file parts.
        if (ext_.empty()) {
            if (!id_name_ && !FileExtension(name_).empty()) {
                ext_ = FileExtension(name_);
            } else {
                ext_ = FileExtension(part.file_name);
            }
        }
        std::string file_name;
        if (id_name_) {
            file_name = zucommon::util::NewUUID(true) + ext_;
        } else {
            const std::string base = name_.empty() ? part.file_name : name_;
            // With ".png", "photo" becomes "photo.png", "photo.png" stays as it is and "photo.jpg"
            // becomes "photo.jpg.png". The comparison is case-sensitive.
            file_name = FileExtension(base) == ext_ ? base : base + ext_;
        }
        // Tested on the assembled name, so separators brought in by the given name or extension
        // are refused too. This and the kind check come before the folder is created.
        if (!PlainFileName(file_name)) throw Error(std::string(kBadFileNameText));
        CheckKind();

        zucommon::util::MkdirAll(folder_);
        target_ = zucommon::util::CleanPath(folder_ + "/" + file_name);
        file_name_ = std::move(file_name);
        // Sharing the target's folder lets the later rename work, as rename cannot move a file
        // between file systems.
        temp_ = zucommon::util::CleanPath(folder_ + "/.upload-" + zucommon::util::NewUUID(true) + ".tmp");
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Errors name the target, not the temporary file.
        if (fd_ < 0) throw Error(zucommon::util::OsErrorText("open", target_, errno));
        written_ = 0;
    }

    void OnPartData(std::string_view data) override {
        if (kind_ == Kind::kValue) {
            // Values are only counted, not kept, and the count runs over the whole body.
            value_bytes_ += static_cast<int64_t>(data.size());
            if (value_bytes_ > kMaxFormValueBytes) throw Error(std::string(kFormTooLargeText));
            return;
        }
        if (kind_ != Kind::kFile) return;
        written_ += static_cast<int64_t>(data.size());
        // Checked before writing: with a limit of 1000 and 900 bytes written, a piece of 150 is
        // refused whole. Reaching exactly 1000 is allowed.
        if (limits_.max_file_bytes > 0 && written_ > limits_.max_file_bytes) {
            Abandon();
            throw Error(std::string(kFileTooLargeText) + "，不能超过" + SizeText(limits_.max_file_bytes), 413);
        }
        // write may take fewer bytes than offered, so the rest is offered again.
        while (!data.empty()) {
            const ssize_t n = ::write(fd_, data.data(), data.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                // Saved first, because the close and unlink in Abandon can overwrite errno.
                const int err = errno;
                Abandon();
                throw Error(zucommon::util::OsErrorText("write", target_, err));
            }
            data.remove_prefix(static_cast<size_t>(n));
        }
    }

    void OnPartEnd() override {
        if (kind_ != Kind::kFile) return;
        kind_ = Kind::kSkip;
        const int fd = fd_;
        // Cleared before closing so that the destructor can't close the same number again. Abandon
        // then does nothing, which is why the failure branches below unlink the file themselves.
        fd_ = -1;
        // Some file systems report a failed write only at close, so the file isn't renamed until
        // this succeeds.
        if (::close(fd) != 0) {
            const int err = errno;
            ::unlink(temp_.c_str());
            throw Error(zucommon::util::OsErrorText("close", target_, err));
        }
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            const int err = errno;
            ::unlink(temp_.c_str());
            throw Error(zucommon::util::OsErrorText("rename", target_, err));
        }
        result_.path = target_;
        result_.file_name = file_name_;
        ++result_.files;
    }

    const UploadResult& Result() const { return result_; }

private:
    enum class Kind { kSkip, kValue, kFile };

    void CheckKind() const {
        if (limits_.allowed_exts.empty()) return;
        // ".JPG" is looked up as "jpg".
        const std::string kind = LowerExtension(ext_.size() > 1 && ext_.front() == '.' ? ext_.substr(1) : ext_);
        if (std::find(limits_.allowed_exts.begin(), limits_.allowed_exts.end(), kind) ==
            limits_.allowed_exts.end()) {
            throw Error(std::string(kFileKindRefusedText) + "(" + (ext_.empty() ? "无扩展名" : ext_) + ")");
        }
    }

    // Drops the file being written, if any.
    void Abandon() {
        // An open descriptor marks an unfinished file, so a second call, as from the destructor
        // after a size error, does nothing.
        if (fd_ < 0) return;
        ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
    }

    std::string folder_;
    std::string name_;
    bool id_name_;
    std::string ext_;
    const UploadLimits& limits_;

    Kind kind_ = Kind::kSkip;
    int64_t value_bytes_ = 0;
    int fd_ = -1;
    int64_t written_ = 0;
    std::string target_, temp_, file_name_;
    UploadResult result_;
};

// Counts the file parts of a body, before any is written, and stops at the first one over the
// limit. A malformed body fails here too, so that it writes nothing either.
class FilePartCounter : public MultipartHandler {
public:
    explicit FilePartCounter(int64_t max_files) : max_files_(max_files) {}
    void OnPartBegin(const MultipartPart& part) override {
        // Must match the test by which UploadWriter picks file parts, or the limit would count
        // other parts than those written.
        if (part.disposition != "form-data" || part.name.empty() || part.file_name.empty()) return;
        if (++files_ > max_files_)
            throw Error(std::string(kTooManyFilesText) + std::to_string(max_files_) + "个", 413);
    }
    void OnPartData(std::string_view) override {}
    void OnPartEnd() override {}

private:
    int64_t max_files_;
    int64_t files_ = 0;
};

void Read(std::string_view content_type, std::string_view body, MultipartHandler& handler) {
    try {
        MultipartReader reader(MultipartBoundary(content_type), handler);
        for (size_t at = 0; at < body.size(); at += kPieceBytes)
            reader.Feed(body.substr(at, kPieceBytes));
        // Without this, a body cut off before its closing delimiter would pass as complete.
        reader.Finish();
    } catch (const MultipartError& e) {
        // The reader's words name its own parsing; the client hears the server's.
        throw Error(std::string(kUploadBodyInvalidText), e.code(), e.what());
    }
}

}  // namespace

// "a.tar.gz" gives ".gz", "v1.2/readme" gives nothing, and ".profile" is returned whole.
std::string FileExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos && slash > dot) return {};
    return std::string(name.substr(dot));
}

UploadResult HttpUploadBase(std::string_view content_type, std::string_view body, const std::string& folder,
                            std::string_view name, bool id_name, std::string_view ext,
                            const UploadLimits& limits) {
    // Without a count limit the writing pass is the first parse, so files completed before a
    // malformed byte remain.
    if (limits.max_files > 0) {
        FilePartCounter counter(limits.max_files);
        Read(content_type, body, counter);
    }
    UploadWriter writer(folder, name, id_name, ext, limits);
    Read(content_type, body, writer);
    return writer.Result();
}

}  // namespace common::utils
