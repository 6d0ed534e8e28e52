/*
 * Checks that clearing the folder of deleted files removes nested content, keeps the folder itself
 * and throws when something can't be listed or removed. Each test builds its own temporary tree.
 */
#include "daemons/deleted_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"
#include "zucommon/util/error.h"

namespace daemons {
namespace {

namespace fs = std::filesystem;

TEST(ClearDeletedFiles, EmptiesTheFolderButKeepsIt) {
    testsupport::TempFolder dir;
    dir.Write("deleted/a.jpg", "x");
    dir.Write("deleted/sub/deeper/b.txt", "y");
    dir.Write("deleted/.hidden", "z");
    ClearDeletedFiles(dir.File("deleted"));
    EXPECT_TRUE(fs::is_directory(dir.File("deleted")));
    EXPECT_TRUE(fs::is_empty(dir.File("deleted")));
    ClearDeletedFiles(dir.File("deleted"));  // an empty folder is fine
}

TEST(ClearDeletedFiles, AFolderThatCannotBeListedFails) {
    testsupport::TempFolder dir;
    EXPECT_THROW(ClearDeletedFiles(dir.File("missing")), zucommon::util::Error);
    dir.Write("file", "x");
    // A plain file can't be listed as a folder, and the failed call must not remove it.
    EXPECT_THROW(ClearDeletedFiles(dir.File("file")), zucommon::util::Error);
    EXPECT_TRUE(fs::exists(dir.File("file")));
}

TEST(ClearDeletedFiles, StopsAtTheFirstEntryThatCannotBeRemoved) {
    if (::geteuid() == 0) GTEST_SKIP() << "root removes anything";
    testsupport::TempFolder dir;
    dir.Write("deleted/a", "x");
    dir.Write("deleted/m/locked", "x");
    dir.Write("deleted/z", "x");
    // Without write permission on "m" its entry can't be removed, while read and execute still let
    // it be listed.
    fs::permissions(dir.File("deleted/m"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(ClearDeletedFiles(dir.File("deleted")), zucommon::util::Error);
    // Restored before the checks, so that the temporary folder can be cleaned up.
    fs::permissions(dir.File("deleted/m"), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(dir.File("deleted/a")));
    // With "a" gone and "z" still there, the entries must have been taken in name order, which a
    // plain directory listing does not promise.
    EXPECT_TRUE(fs::exists(dir.File("deleted/z")));
}

}  // namespace
}  // namespace daemons
