/*
 * Renders each seed batch to SQL and executes it, in the order SeedBatches gives.
 */
#include "common/dbutil/names.h"
#include "tools/initdb/data/seed.h"
#include "tools/initdb/installer.h"

namespace tools::initdb::data {

void InitData(Installer& installer) {
    for (const SeedBatch& batch : SeedBatches())
        common::dbutil::ExecTplSql(installer.db, RenderSeedBatch(batch));
}

}  // namespace tools::initdb::data
