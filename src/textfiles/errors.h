#pragma once
// The errors of file and folder requests. Every error a command can raise
// derives from Exception and carries its message as UTF-8 text; std::bad_alloc
// stands for exhausted memory and is shown as "Out of memory".

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened or read.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be created or emptied.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// Fewer bytes written than asked for.
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// A failed file-system request, such as creating a folder.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// The message to show for an error of any kind.
std::string errorMessage(const std::exception &e);

// The system's description of the error `err` (errno, or on Windows the
// system's error code), made ready by causeText.
std::string systemCause(int err);

// `description` without trailing blanks, control characters or full stops,
// ready to follow "... . " in a message.
std::string causeText(std::string description);
