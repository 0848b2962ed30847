#pragma once
// File names and folders as the import, the export and the command line see
// them. Names are UTF-8 bytes; which bytes separate folders and what a root is
// are the system's (platform/paths.h): "/" on Linux, "\", "/" and a drive's
// ":" on Windows.

#include <string>

// `name` as a full path: unchanged when it is one (starts with "/" on Linux),
// otherwise behind the current folder. Nothing is resolved ("..", links) on
// Linux. Never fails.
std::string absolutePath(const std::string &name);

// True exactly when `name` is an existing regular file (links followed); a
// folder, or anything that cannot be examined, counts as missing.
bool fileExists(const std::string &name);

// `name` with ".txt" added unless its last three bytes are "txt" in any mix of
// ASCII case; a name shorter than three bytes always gets ".txt".
std::string withTxtExtension(const std::string &name);

// The folder part of `name`: everything up to and including its last separator
// (on Linux "/"; "\" and ":" are ordinary bytes there); empty when it has none.
std::string folderPart(const std::string &name);

// Creates every missing folder of `path` below its root (a drive or a share is
// never made), outermost first, one call per level, and stops at the first that
// cannot be created. True when the whole path is a
// folder afterwards. Throws EInOutError("Unable to create directory") for an
// empty path.
bool createFolders(const std::string &path);
