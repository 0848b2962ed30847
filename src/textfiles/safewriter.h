#pragma once
// Writing a file so that a failure never costs the old one: the bytes go to a
// temporary file in the target's folder, which is flushed to disk and renamed
// over the target only once everything was written.

#include "textfiles/fd.h"

#include <string>
#include <string_view>

// Writes all of `bytes` to `fd`, resuming after short writes and interrupted
// calls. Returns 0, or the system's error of the write that failed (EIO on
// Linux when one wrote nothing).
int writeAll(int fd, std::string_view bytes);

class SafeFileWriter {
public:
    // Prepares to replace (or create) `target`. Throws EFCreateError with
    // "Cannot create file \"<full target path>\". <cause>" when the target is a
    // folder, cannot be written, is a pipe nobody reads, is a link in a loop of
    // links, or no file can be created beside it. Writing through a link
    // replaces (or creates) the file at the end of its chain of links and keeps
    // the links; a device or a pipe is written directly, since it cannot be
    // replaced.
    explicit SafeFileWriter(const std::string &target);
    // Without commit, removes the temporary file: the target stays as it was.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    // Appends bytes. Throws EWriteError("Stream write error") on a failed or
    // short write (a full disk, the file size limit).
    void write(std::string_view bytes);

    // Flushes to disk and puts the file in place of the target, keeping the
    // permission bits of a file it replaces. Throws EWriteError when the flush
    // fails, EFCreateError when the rename does.
    void commit();

    // The system's error behind the last EWriteError, for callers that name the cause.
    int failure() const { return m_failure; }

private:
    [[noreturn]] void createError(int err) const;

    std::string m_target;  // the full path, for messages
    std::string m_final;   // where the file ends up (a link's destination)
    std::string m_temp;    // empty when writing directly, and once renamed
    Fd m_fd;
    int m_failure = 0;
};

// Writes `bytes` as the whole content of `target` through a SafeFileWriter.
void writeFileSafely(const std::string &target, std::string_view bytes);
