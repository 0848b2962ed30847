#include "textfiles/filenames.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "textfiles/errors.h"

namespace {

bool isFolder(const std::string &path)
{
    platform::FileInfo info;
    return platform::describeName(path, info) == 0 && info.isFolder;
}

} // namespace

std::string absolutePath(const std::string &name)
{
    return platform::absolute(name);
}

bool fileExists(const std::string &name)
{
    platform::FileInfo info;
    return !name.empty() && platform::describeName(name, info) == 0 && info.isRegular;
}

std::string withTxtExtension(const std::string &name)
{
    // Setting the ASCII case bit folds T onto t and X onto x, and no other
    // byte onto either.
    const auto folded = [&name](std::size_t fromEnd) {
        return static_cast<char>(name[name.size() - fromEnd] | 0x20);
    };
    if (name.size() >= 3 && folded(3) == 't' && folded(2) == 'x' && folded(1) == 't')
        return name;
    return name + ".txt";
}

std::string folderPart(const std::string &name)
{
    const std::size_t end = platform::folderEnd(name);
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

bool createFolders(const std::string &path)
{
    if (path.empty())
        throw EInOutError("Unable to create directory");
    // Each folder on the path below its root, from the top down; one that is
    // there already is passed by. Asking for every one costs a few calls and
    // needs no second walk up the path to find where to start.
    for (std::size_t end = platform::nextSeparator(path, platform::rootLength(path));;
         end = platform::nextSeparator(path, end + 1)) {
        const std::string folder = path.substr(0, end);
        const platform::MakeFolder made = platform::makeFolder(folder);
        if (made == platform::MakeFolder::Failed || (made == platform::MakeFolder::Exists && !isFolder(folder)))
            return false;
        if (end == std::string::npos)
            return true;
    }
}
