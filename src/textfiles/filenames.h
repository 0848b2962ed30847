#pragma once
// File names and folders as the import, the export and the command line see
// them. Names are bytes; on this system only "/" separates folders.

#include <string>

// `name` as a full path: unchanged when it starts with "/", otherwise behind the
// current folder. Nothing is resolved ("..", links). Never fails.
std::string absolutePath(const std::string &name);

// True exactly when `name` is an existing regular file (links followed); a
// folder, or anything that cannot be examined, counts as missing.
bool fileExists(const std::string &name);

// `name` with ".txt" added unless its last three bytes are "txt" in any mix of
// ASCII case; a name shorter than three bytes always gets ".txt".
std::string withTxtExtension(const std::string &name);

// The folder part of `name`: everything up to and including its last "/";
// empty when it has none. "\" and ":" are ordinary bytes.
std::string folderPart(const std::string &name);

// Creates every missing folder of `path`, outermost first, one mkdir per level,
// and stops at the first that cannot be created. True when the whole path is a
// folder afterwards. Throws EInOutError("Unable to create directory") for an
// empty path.
bool createFolders(const std::string &path);
