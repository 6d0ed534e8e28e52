#pragma once

#include <functional>

// The console commands of the installer: -initdb, -debug and -clear.
namespace tools::initdb {

/// The installer's steps against the configured database. Throws
/// zucommon::util::Error with the failing step's text.
void RunInstallerSteps();

/// The -initdb dialogue: shows the schema, asks for "yes" and runs `steps`.
void InitDB(const std::function<void()>& steps = RunInstallerSteps);

/// The -debug dialogue: one command line ("^decrypt$" opens the decipher dialogue).
void Debug();

/// The -clear command: empties the trash folder `deleted`.
void Clear();

}  // namespace tools::initdb
