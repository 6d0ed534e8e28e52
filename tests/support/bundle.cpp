/*
 * Writes the files into a temporary folder and has the respack tool pack that folder through a
 * shell command; a non-zero exit status becomes an exception that carries the command.
 */
#include "support/bundle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/temp_folder.h"

namespace testsupport {

void PackBundle(const std::string& bundle, const std::map<std::string, std::string>& files) {
    namespace fs = std::filesystem;
    const TempFolder src;
    for (const auto& [name, data] : files)
        src.Write(name, data);
    const fs::path target(bundle);
    // A bundle named without a folder has no parent path, so there is nothing to make.
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    const std::string cmd = std::string(VANTOQ_RESPACK_BIN) + " '" + src.path() + "' '" + bundle + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("respack failed: " + cmd);
}

}  // namespace testsupport
