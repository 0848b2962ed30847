#pragma once
// A file system without unnamed files, as NFS or FAT are: as long as a
// NoUnnamedFiles lives, opening a folder with O_TMPFILE fails with EOPNOTSUPP,
// so that the safe write names its temporary file from the start. On Linux only
// for the test programs that link nounnamedfiles.cpp, whose open stands in
// front of the C library's; on Windows every file has a name anyway.

class NoUnnamedFiles {
public:
#ifdef _WIN32
    NoUnnamedFiles() {}
#else
    NoUnnamedFiles();
    ~NoUnnamedFiles();
#endif
    NoUnnamedFiles(const NoUnnamedFiles &) = delete;
    NoUnnamedFiles &operator=(const NoUnnamedFiles &) = delete;
};
