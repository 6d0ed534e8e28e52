#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

/// A fresh folder under the system's temporary folder, removed with
/// everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    /// path() + "/" + name.
    std::string File(const std::string& name) const;
    /// Writes `content` to the file `name` (relative to the folder); returns its path.
    std::string Write(const std::string& name, const std::string& content) const;
    /// The whole content of `name`, empty when it cannot be read.
    std::string Read(const std::string& name) const;

private:
    std::string path_;
};

/// The whole content of the file at `path`; empty when it cannot be read.
std::string FileContent(const std::filesystem::path& path);

/// Makes `folder` the working folder until the object goes.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& folder);
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::string previous_;
};

}  // namespace testsupport
