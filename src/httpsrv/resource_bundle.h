#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace httpsrv {

inline constexpr std::string_view kDefaultResourceNamespace = "default";
inline constexpr std::string_view kDefaultResourceFile = "vantoqsrv.res";
inline constexpr std::string_view kResourceFolder = "resources";

/// The bundle file of a namespace: vantoqsrv.res for "default", else
/// resources/<namespace>.res.
std::string ResourceBundleFile(std::string_view ns);

/// A bundle's bytes: the zip archive compressed with zlib under the bundles'
/// preset dictionary.
std::string EncodeResourceBundle(std::string_view zip);

/// Largest unpacked bundle unless configured otherwise (`httpserver.max_resource_mb`).
inline constexpr std::size_t kDefaultMaxBundleSize = std::size_t{256} << 20;

/// The zip archive inside a bundle's bytes. A stream without a dictionary is
/// read too. Throws Error when the bytes are not a zlib stream, ask for
/// another dictionary, are damaged, end early or unpack to more than `max_size`.
std::string DecodeResourceBundle(std::string_view res, std::size_t max_size = kDefaultMaxBundleSize);

struct ResourceFile {
    std::string data;
    std::string content_type;
    std::time_t mod_time = 0;
};

/// The files of one bundle, held in memory; immutable, so any number of
/// requests read it at once. Paths are absolute: "/" + the name in the archive.
class ResourceBundle {
public:
    /// Reads every file of a zip archive. Throws Error when the bytes are
    /// empty, not a zip archive or hold a damaged file, or when the sizes the
    /// archive declares exceed what its own bytes can hold or `max_size` in all.
    static std::shared_ptr<const ResourceBundle> FromZip(std::string_view zip,
                                                         std::size_t max_size = kDefaultMaxBundleSize);

    /// The file at `path` ("/app/main.js"), or nullptr.
    const ResourceFile* FindFile(std::string_view path) const;
    /// True for "/" and every folder that a name implies ("/app", "/app/").
    bool IsDir(std::string_view path) const;
    /// The names directly inside a folder, sorted; folders end in "/".
    std::vector<std::string> ReadDir(std::string_view path) const;
    std::size_t FileCount() const { return files_.size(); }

private:
    std::map<std::string, ResourceFile, std::less<>> files_;
    std::set<std::string, std::less<>> dirs_;  // without trailing "/", root is "/"
};

/// Namespace -> bundle. Bundles are loaded on first need or by a command,
/// and a switched-off namespace stays off until it is loaded again. Safe for
/// concurrent use.
class ResourceRegistry {
public:
    /// Relative bundle files are read from `base_dir`.
    explicit ResourceRegistry(std::filesystem::path base_dir = ".");

    /// RegisterHttpResource: reads the bundle `file` and makes it the bundle
    /// of `ns`. Throws Error (the file system's text for a file that cannot be
    /// opened) and keeps the previous bundle when the file is unusable.
    void Register(std::string_view ns, const std::string& file);

    /// The bundle of `ns`, registering its bundle file on first need. Throws
    /// Error when the namespace is switched off or its bundle is unusable. A
    /// bundle file that failed is not read again until it changes on disk.
    std::shared_ptr<const ResourceBundle> Get(std::string_view ns);

    /// Get for serving: nullptr with `error` set when the bundle is unavailable;
    /// `changed` is true when that failure is not the one this namespace had the
    /// previous time, so that a caller reports each condition once.
    std::shared_ptr<const ResourceBundle> Find(std::string_view ns, std::string& error, bool& changed);

    /// The largest bundle, unpacked, that is read.
    void SetMaxBundleSize(std::size_t bytes) { max_size_ = bytes; }

    /// What /http_resource.set does: loads `file_name`, or
    /// resources/<ns>.res when it is empty. The namespace must be a plain name
    /// and the file vantoqsrv.res or a file inside resources/; anything else
    /// is refused before any file is read.
    void Set(std::string_view ns, std::string_view file_name);

    /// What /http_resource.del does: switches the namespace off; its bundle
    /// file is not read again until the next `Set`.
    void SwitchOff(std::string_view ns);

private:
    void Load(std::string_view ns, const std::filesystem::path& path, const std::string& shown_name);

    // What a bundle file looked like when it failed to load.
    struct Failure {
        std::string error;
        bool exists = false;
        std::uint64_t ino = 0, size = 0;
        std::int64_t mtime_ns = 0;
        bool SameFile(const Failure& other) const {
            return exists == other.exists && ino == other.ino && size == other.size && mtime_ns == other.mtime_ns;
        }
    };
    static Failure Stamp(const std::filesystem::path& path);

    std::filesystem::path base_dir_;
    std::atomic<std::size_t> max_size_{kDefaultMaxBundleSize};
    std::mutex reported_mu_;
    std::map<std::string, std::string, std::less<>> reported_;  // namespace -> failure last reported
    std::shared_mutex mu_;
    std::map<std::string, Failure, std::less<>> failures_;
    std::map<std::string, std::shared_ptr<const ResourceBundle>, std::less<>>
        bundles_;  // nullptr: switched off
};

/// The process-wide registry over the working folder.
ResourceRegistry& DefaultResourceRegistry();

/// RegisterHttpResource on the process-wide registry; throws as `Register`.
void RegisterHttpResource(std::string_view ns, const std::string& file);

/// The bundle of `ns` of the process-wide registry for serving, or nullptr
/// after an Error entry in the main log when it is unavailable.
std::shared_ptr<const ResourceBundle> HttpResource(std::string_view ns);

}  // namespace httpsrv
