#include "tools/initdb/initdb.h"

namespace tools::initdb {

// The schema, procedures and seed data are not installed yet: nothing to run.
void RunInstallerSteps() {}

}  // namespace tools::initdb
