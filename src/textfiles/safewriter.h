#pragma once
// Writing a file so that a failure never costs the old one: the bytes go to a
// temporary file in the target's folder, which is flushed to disk and renamed
// over the target only once everything was written.
//
// On Linux the temporary file has no name while it is written (O_TMPFILE),
// where the file system allows: a process ended by any means, SIGKILL
// included, leaves nothing behind. It gets a hidden name (".NAME.XXXXXXXX.tmp")
// only for the moment between being complete and being renamed. Elsewhere it
// has that name from the start, and an interrupt, a termination request or a
// hang-up removes it before the process ends; SIGKILL, a crash or a power cut
// still leaves it.
//
// When the folder refuses a new file (no right to write there, or mounted
// read-only) but the target itself may be written, the target is written in
// place instead, as the shell's ">" and most editors do: emptied at the first
// write (or at commit, when nothing is written), then filled. Then, and for a
// device or a pipe, the old content is not kept: a failure or an end of the
// process midway leaves the file partly written.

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
    // links, or no file can be created beside it (unless it can be written in
    // place). Writing through a link replaces (or creates) the file at the end
    // of its chain of links and keeps the links; a device or a pipe is written
    // directly, since it cannot be replaced.
    explicit SafeFileWriter(const std::string &target);
    // Without commit, removes the temporary file: the target stays as it was
    // (unless written in place).
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    // Appends bytes. Throws EWriteError("Stream write error") on a failed or
    // short write (a full disk, the file size limit).
    void write(std::string_view bytes);

    // Flushes to disk and puts the file in place of the target, keeping the
    // permission bits of a file it replaces. Throws EWriteError when the flush
    // fails, EFCreateError when naming or renaming the file does.
    void commit();

    // The system's error behind the last EWriteError, for callers that name the cause.
    int failure() const { return m_failure; }

private:
    [[noreturn]] void createError(int err) const;
    // Opens the temporary file beside m_final: one without a name where the
    // system has them, otherwise a named one, registered for removal.
    Fd createTemp(int &err);
    // Gives the unnamed temporary file its hidden name.
    int nameTemp();
    void forgetTemp();
    // Empties a file written in place, once.
    int emptyInPlace();

    std::string m_target;  // the full path, for messages
    std::string m_final;   // where the file ends up (a link's destination)
    std::string m_temp;    // the temporary file's name while it has one
    int m_ticket = -1;     // m_temp's registration for removal on a signal
    bool m_unnamed = false; // a temporary file that has no name yet
    bool m_replaces = false; // the file is renamed over m_final on commit
    bool m_toEmpty = false;  // written in place, and not emptied yet
    bool m_durable = false;  // a file on disk, flushed on commit
    Fd m_fd;
    int m_failure = 0;
};

// Writes `bytes` as the whole content of `target` through a SafeFileWriter.
void writeFileSafely(const std::string &target, std::string_view bytes);
