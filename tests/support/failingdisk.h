#pragma once
// A disk that fails while finishing a file: as long as a FailingDisk lives,
// fsync or close (as chosen) of any file under its folder does its work and
// then reports EIO, as a disk or network file system may. Only for the test
// programs that link failingdisk.cpp, whose fsync and close stand in front of
// the C library's.

#include <string>

class FailingDisk {
public:
    enum class Call { Fsync, Close };
    FailingDisk(Call call, std::string folder);
    ~FailingDisk();
    FailingDisk(const FailingDisk &) = delete;
    FailingDisk &operator=(const FailingDisk &) = delete;
};
