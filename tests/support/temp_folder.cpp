/*
 * Gives tests a temporary folder that lives as long as its object, with helpers to write and read
 * files in it, and a guard that switches the working folder for a scope.
 */
#include "support/temp_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantoq-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so afterwards the pattern holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::File(const std::string& name) const {
    return path_ + "/" + name;
}

std::string TempFolder::Write(const std::string& name, const std::string& content) const {
    const std::string file = File(name);
    // Lets a name hold subfolders: "a/b.txt" makes "a" first.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    return file;
}

std::string TempFolder::Read(const std::string& name) const {
    return FileContent(File(name));
}

std::string FileContent(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::string& folder)
    : previous_(std::filesystem::current_path().string()) {
    // The old folder is saved before this switch; if the switch throws, the destructor does not
    // run.
    std::filesystem::current_path(folder);
}

ScopedWorkingFolder::~ScopedWorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

}  // namespace testsupport
