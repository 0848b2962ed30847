// Names and folders as Linux has them: "/" alone separates, strerror's causes,
// and a folder an ordinary user may not write into.
#include "textfiles/filenames.h"

#include "support/child.h"
#include "support/tempdir.h"
#include "textfiles/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(FileNames, FolderPartEndsAtTheLastSlash)
{
    const struct {
        const char *name;
        const char *folder;
    } cases[] = {
        {"/home/u/new.txt", "/home/u/"},
        {"/new.txt", "/"},
        {"new.txt", ""},
        {"a/b/", "a/b/"},
        {"/d/C:\\x\\y.txt", "/d/"}, // "\" and ":" are ordinary bytes here
        {"C:\\x.txt", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folderPart(c.name), c.folder) << c.name;
}

TEST(FileNames, AbsolutePathAndSystemCause)
{
    EXPECT_EQ(absolutePath("/a/b"), "/a/b");
    const std::string relative = absolutePath("x.txt");
    EXPECT_EQ(relative.front(), '/');
    EXPECT_EQ(relative.substr(relative.size() - 6), "/x.txt");
    EXPECT_EQ(systemCause(ENOENT), "No such file or directory");
    EXPECT_EQ(systemCause(EACCES), "Permission denied");
    // Some languages' descriptions end in a full stop or a line break; the
    // message puts its own ". " before the cause and nothing after it.
    const std::pair<std::string, std::string> causes[] = {
        {"Permission denied", "Permission denied"},
        {"Accès refusé.", "Accès refusé"},
        {"Disk full. \r\n\t", "Disk full"},
        {"a . .\x7f", "a"},
        {"v1.2 of a cause", "v1.2 of a cause"},
        {" .\n", ""},
        {"权限不够", "权限不够"}, // bytes above 0x7f are text
    };
    for (const auto &[description, cause] : causes)
        EXPECT_EQ(causeText(description), cause) << description;
}

TEST(FileNames, FolderCreationStopsAtTheFirstFailure)
{
    TempDir dir;
    writeBytes(dir.path("file"), "x");
    EXPECT_FALSE(createFolders(dir.path("file/sub/deeper/")));
    // A file is no folder, even as the last part.
    EXPECT_FALSE(createFolders(dir.path("file/")));
    EXPECT_FALSE(createFolders(dir.path("file")));
    EXPECT_EQ(readBytes(dir.path("file")), "x");

    EXPECT_EQ(outcomeOf([] { createFolders(""); }), "EInOutError: Unable to create directory");

    ASSERT_EQ(::mkdir(dir.path("locked").c_str(), 0555), 0);
    const std::string result = asOrdinaryUser([&] {
        return std::string(createFolders(dir.path("locked/a/b/")) ? "created" : "refused");
    });
    EXPECT_EQ(result, "refused");
    EXPECT_FALSE(std::filesystem::exists(dir.path("locked/a")));
}

} // namespace
