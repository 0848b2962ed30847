#pragma once
// The shape of file names on this system, and folders. Names are UTF-8. On
// Linux only "/" separates folders and "/" is the one root; on Windows "\" and
// "/" both separate, and a drive ("C:", "C:\") or a UNC share ("\\server\share\")
// is a root.

#include <cstddef>
#include <string>

namespace platform {

// True when `name` is already a full path on this system.
bool isAbsolute(const std::string &name);

// `name` as a full path: unchanged when it is one, otherwise behind the current
// folder; `name` itself when the current folder cannot be found. Never fails.
std::string absolute(const std::string &name);

// The position of the last byte of `name` that ends its folder part, or npos:
// on Linux the last "/", on Windows the last "\", "/" or a drive's ":".
std::size_t folderEnd(const std::string &name);

// The position of the first separator at or after `from`; npos when none.
std::size_t nextSeparator(const std::string &name, std::size_t from);

// How many leading bytes of `path` are its root, which no folder creation
// makes or splits (never less than 1 for a non-empty path, so a leading
// separator is passed over).
std::size_t rootLength(const std::string &path);

// The result of one folder creation.
enum class MakeFolder { Made, Exists, Failed };

// Makes the one folder `path` (its parent must be there).
MakeFolder makeFolder(const std::string &path);

} // namespace platform
