// respack: makes a resource bundle (.res) from a folder of web files.
//
//   respack <folder> <bundle.res>
//
// Every file under the folder goes into a zip archive under its path relative
// to the folder, with its modification time; the archive is then compressed
// the way the server reads bundles.
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "httpsrv/resource_bundle.h"
#include "zucommon/util/error.h"

namespace fs = std::filesystem;

namespace {

std::time_t ModTime(const fs::path& path) {
    const auto ftime = fs::last_write_time(path);
    const auto sys = std::chrono::file_clock::to_sys(ftime);
    return std::chrono::system_clock::to_time_t(sys);
}

std::string ZipFolder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    if (files.empty()) throw std::runtime_error(folder.string() + " holds no files");
    std::sort(files.begin(), files.end());

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* za = buffer != nullptr ? zip_open_from_source(buffer, ZIP_TRUNCATE, &err) : nullptr;
    if (za == nullptr) {
        const std::string msg = zip_error_strerror(&err);
        if (buffer != nullptr) zip_source_free(buffer);
        throw std::runtime_error("zip: " + msg);
    }
    zip_source_keep(buffer);  // read back after zip_close
    for (const auto& path : files) {
        const std::string name = path.lexically_relative(folder).generic_string();
        zip_source_t* src = zip_source_file(za, path.c_str(), 0, -1);
        const zip_int64_t index = src != nullptr ? zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (src != nullptr) zip_source_free(src);
            const std::string msg = zip_strerror(za);
            zip_discard(za);
            zip_source_free(buffer);
            throw std::runtime_error(name + ": " + msg);
        }
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), ModTime(path), 0);
    }
    if (zip_close(za) != 0) {
        const std::string msg = zip_strerror(za);
        zip_discard(za);
        zip_source_free(buffer);
        throw std::runtime_error("zip: " + msg);
    }

    std::string out;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        out.resize(static_cast<size_t>(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        const zip_int64_t n = zip_source_read(buffer, out.data(), out.size());
        zip_source_close(buffer);
        if (n != static_cast<zip_int64_t>(out.size())) out.clear();
    }
    zip_source_free(buffer);
    if (out.empty()) throw std::runtime_error("zip: could not read the archive back");
    return out;
}

// Written beside the target and renamed over it, so that a server loading the
// bundle never reads half a file.
void WriteFile(const fs::path& path, const std::string& data) {
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: respack <folder> <bundle.res>\n";
        return 2;
    }
    try {
        const fs::path folder(argv[1]);
        if (!fs::is_directory(folder)) throw std::runtime_error(folder.string() + " is not a folder");
        WriteFile(argv[2], httpsrv::EncodeResourceBundle(ZipFolder(folder)));
    } catch (const std::exception& e) {
        std::cerr << "respack: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
