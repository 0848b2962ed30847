#include "textfiles/filenames.h"

#include "textfiles/errors.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isFolder(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string absolutePath(const std::string &name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return name;
        buffer.resize(buffer.size() * 2);
    }
    std::string path = buffer.data();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + name;
}

bool fileExists(const std::string &name)
{
    struct stat st;
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

bool createFolders(const std::string &path)
{
    if (path.empty())
        throw EInOutError("Unable to create directory");
    // Each folder on the path, from the top down; one that is there already
    // is passed by. Asking for every one costs a few calls and needs no
    // second walk up the path to find where to start.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (::mkdir(folder.c_str(), 0777) != 0 && !(errno == EEXIST && isFolder(folder)))
            return false;
        if (end == std::string::npos)
            return true;
    }
}
