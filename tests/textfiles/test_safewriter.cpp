#include "textfiles/safewriter.h"

#include "support/nounnamedfiles.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <regex>
#include <utility>

// The safe write on every system; what needs Linux's own calls is in
// posix/test_safewriter_posix.cpp.

namespace {

using Names = std::vector<std::string>;

TEST(SafeFileWriter, WritesUnderAHiddenNameBesideTheTarget)
{
    // What a user sees in the folder while a long export runs, or after a
    // crash, where the file system has no unnamed files: a hidden file named
    // after the target. A long name is cut, so that the temporary name stays
    // within the system's limit.
    const NoUnnamedFiles named;
    TempDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"out.txt", R"(\.out\.txt\.[a-z0-5]{8}\.tmp)"},
        {std::string(255, 'n'), R"(\.n{100}\.[a-z0-5]{8}\.tmp)"},
    };
    for (const auto &[name, pattern] : cases) {
        SafeFileWriter writer(dir.path(name));
        writer.write("x");
        const Names names = folderEntries(dir.path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(std::regex_match(names[0], std::regex(pattern))) << names[0];
    }
}

TEST(SafeFileWriter, TheTargetChangesOnlyOnCommit)
{
    TempDir dir;
    const std::string target = dir.path("out.txt");
    writeBytes(target, "old");
    {
        SafeFileWriter writer(target);
        writer.write("chunk 1, ");
        writer.write("chunk 2");
        EXPECT_EQ(readBytes(target), "old");
    } // dropped without commit
    EXPECT_EQ(readBytes(target), "old");
    EXPECT_EQ(folderEntries(dir.path()), Names{"out.txt"});

    SafeFileWriter writer(target);
    writer.write("chunk 1, ");
    writer.write("chunk 2");
    writer.commit();
    EXPECT_EQ(readBytes(target), "chunk 1, chunk 2");
    EXPECT_EQ(folderEntries(dir.path()), Names{"out.txt"});
}

} // namespace
