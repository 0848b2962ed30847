#pragma once
// Files opened, read, written, flushed and replaced. Files are plain integer
// descriptors on both systems (the C runtime's on Windows), so that standard
// input and output are files like any other. Every file opened here is binary
// (no byte is ever converted) and not inherited by programs started later.
// Names are UTF-8. Calls that can fail return 0 or the system's ErrorCode.

#include "platform/syserror.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// What a name or an open file is.
struct FileInfo {
    bool isFolder = false;
    bool isRegular = false;
    std::uint64_t size = 0;    // of a regular file
    unsigned permissions = 0;  // the permission bits, where the system has them
    unsigned owner = 0;        // user and group, where the system has them
    unsigned group = 0;
};

// Opens an existing file for reading; -1 and `err` set on failure.
int openForReading(const std::string &name, ErrorCode &err);
// Opens an existing file for writing, emptied when `truncate`; -1 on failure.
int openForWriting(const std::string &name, bool truncate, ErrorCode &err);
// Opens an existing device or pipe for writing without waiting for a reader:
// a pipe that nobody reads fails (ENXIO on Linux); -1 and `err` on failure.
// Writes then wait, as they do on any pipe.
int openDeviceForWriting(const std::string &name, ErrorCode &err);
// Creates a new file that no other name has yet, with the usual rights for a
// new file; -1 and `err` set on failure, isNameTaken(err) when it exists.
int createNew(const std::string &name, ErrorCode &err);
// Creates a file with no name in the folder `folder` (a path that ends in a
// separator), with the usual rights for a new file. It vanishes when it is
// closed, or when the process ends however it ends, unless nameUnnamed gave it
// a name first. -1 and `err` set where the system or the folder's file system
// has no such files, or on any failure.
int createUnnamed(const std::string &folder, ErrorCode &err);
// Gives the file `fd` from createUnnamed the name `name`, in the folder it was
// created in; isNameTaken(err) when that name exists.
ErrorCode nameUnnamed(int fd, const std::string &name);
// Closes `fd`; 0, or the error of a close that failed (the file is gone either way).
ErrorCode closeFile(int fd);

// Describes the file `fd` is open on; `size` counts the bytes from where the
// descriptor stands to the end (0 when it stands beyond).
ErrorCode describeOpen(int fd, FileInfo &info);
// Describes the file `name` names, links followed.
ErrorCode describeName(const std::string &name, FileInfo &info);

// Reads up to `size` bytes; `got` is 0 only at the end. Retries interrupted calls.
ErrorCode readSome(int fd, char *buffer, std::size_t size, std::size_t &got);
// Writes up to `size` bytes; `wrote` may be short. Retries interrupted calls.
ErrorCode writeSome(int fd, const char *bytes, std::size_t size, std::size_t &wrote);
// Makes what was written to `fd` durable on disk.
ErrorCode flushToDisk(int fd);
// Empties the file `fd` is open on; writes then start at its beginning.
ErrorCode emptyFile(int fd);

// Gives the new file `fd` the rights and the owner `info` describes, where the
// system keeps them per file. Best effort: failures are ignored.
void copyRights(int fd, const FileInfo &info);
// Puts the file `from` in place of `to` in one step, replacing any file there;
// on failure `to` is left as it was.
ErrorCode replaceFile(const std::string &from, const std::string &to);
// Makes the last replace in the folder `folder` durable, where that needs a call
// of its own. Best effort.
void syncFolder(const std::string &folder);
// Removes the file `name`, if it can. Best effort.
void removeFile(const std::string &name);

// Has the file `name` removed should an interrupt (Ctrl+C), a request to
// terminate or a hang-up end the process before unregisterTemporary; the
// process then ends as that signal would have ended it. A signal the program
// ignores or handles itself is left to it. Returns a ticket for
// unregisterTemporary, -1 when the name cannot be held (the file is then only
// removed by its owner). The removal is all a signal handler may do: nothing
// is flushed or closed.
int registerTemporary(const std::string &name);
// Stops removing the name behind `ticket` (-1 is ignored).
void unregisterTemporary(int ticket);

// The name a file written to `name` ends up at: where its chain of links leads
// (the last name in it need not exist), or `name` itself when it is no link or
// the system has none. Fails (ELOOP on Linux) when the links go round in a loop.
ErrorCode followLinks(const std::string &name, std::string &final);

// A number that differs between processes running at the same time.
std::uint64_t processNumber();

} // namespace platform
