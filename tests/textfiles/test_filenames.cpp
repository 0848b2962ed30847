/*
 * Runs the extension rule over a shared table of names, then tries the existence check and folder
 * creation on real temporary folders.
 */
#include "textfiles/filenames.h"

#include "reference/txt_names.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

// The name rules on every system; Linux's separators, causes and rights are in
// posix/test_filenames_posix.cpp.

namespace {

TEST(FileNames, ExtensionRule)
{
    for (const TxtNameCase &c : kTxtNameCases) {
        EXPECT_EQ(withTxtExtension(c.chosen), c.written) << c.chosen;
        // The same case behind a folder: the prefix must come through unchanged and not alter how
        // the name is treated.
        EXPECT_EQ(withTxtExtension(std::string("/d/") + c.chosen), std::string("/d/") + c.written) << c.chosen;
    }
    EXPECT_EQ(withTxtExtension(""), ".txt");
}

TEST(FileNames, OnlyARegularFileExists)
{
    TempDir dir;
    writeBytes(dir.path("f.txt"), "x");
    EXPECT_TRUE(fileExists(dir.path("f.txt")));
    EXPECT_FALSE(fileExists(dir.path()));
    EXPECT_FALSE(fileExists(dir.path("missing.txt")));
    // A path that continues below a regular file must give plain false, just as a missing name
    // does.
    EXPECT_FALSE(fileExists(dir.path("f.txt/x")));
    EXPECT_FALSE(fileExists(""));
}

TEST(FileNames, CreatesFoldersSeveralLevelsDeep)
{
    TempDir dir;
    EXPECT_TRUE(createFolders(dir.path("a/b/c/d/")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("a/b/c/d")));
    EXPECT_TRUE(createFolders(dir.path("a/b/")));   // existing: nothing to do
    EXPECT_TRUE(createFolders(dir.path("a//e//"))); // doubled separators
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("a/e")));
    // The root is already there and has no parent to make, yet must count as success.
    EXPECT_TRUE(createFolders("/"));
}

} // namespace
