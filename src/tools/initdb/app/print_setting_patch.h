#pragma once

#include <string>
#include <vector>

namespace tools::initdb {
struct Installer;
}

namespace tools::initdb::app {

/// The statements that add the newer print_setting columns, each only when missing.
std::vector<std::string> PrintSettingPatchStatements();

/// CreatePrintSettingPatch: those statements in order, then copies, paper_width, paper_height,
/// paper_type and walk_paper (int) when missing. The first error ends the step.
void CreatePrintSettingPatch(Installer& installer);

}  // namespace tools::initdb::app
