/*
 * Answers path questions for a system where "/" is both the separator and the root, mostly from
 * the text alone; absolute and makeFolder ask the system.
 */
#include "platform/paths.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool isAbsolute(const std::string &name)
{
    return !name.empty() && name[0] == '/';
}

std::string absolute(const std::string &name)
{
    if (isAbsolute(name))
        return name;
    std::vector<char> buffer(4096);
    // ERANGE means the folder's path does not fit, so 4096 becomes 8192 and so on; after another
    // error the name comes back unchanged.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return name;
        buffer.resize(buffer.size() * 2);
    }
    std::string path = buffer.data();
    // The root already ends in a slash, so "a" there gives "/a", not "//a".
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + name;
}

std::size_t folderEnd(const std::string &name)
{
    return name.rfind('/');
}

std::size_t nextSeparator(const std::string &name, std::size_t from)
{
    return name.find('/', from);
}

std::size_t rootLength(const std::string &)
{
    return 1;
}

MakeFolder makeFolder(const std::string &path)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return MakeFolder::Made;
    return errno == EEXIST ? MakeFolder::Exists : MakeFolder::Failed;
}

} // namespace platform
