// How fast this machine hands out memory: the rate at which a block of MIB
// mebibytes is first written, once as it comes and once more straight after
// it was given back. On bare hardware both are the kernel zeroing pages; a
// virtual machine that returns freed memory to its host pays for the host to
// back each page again once it has settled, which can be ten times slower.
// Prints "fresh GB/s|reused GB/s".
//   first_touch MIB
#include <sys/mman.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Maps, writes one byte per page, and unmaps `bytes`, advised for huge pages
// as the programs' own large buffers are; returns GB/s, or 0 on failure.
double touchRate(std::size_t bytes)
{
    const auto start = std::chrono::steady_clock::now();
    void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return 0;
    madvise(block, bytes, MADV_HUGEPAGE);
    auto *bytesOf = static_cast<volatile char *>(block);
    for (std::size_t at = 0; at < bytes; at += 4096)
        bytesOf[at] = 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    munmap(block, bytes);
    return static_cast<double>(bytes) / seconds / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    const long mib = argc == 2 ? std::atol(argv[1]) : 0;
    if (mib <= 0) {
        std::fprintf(stderr, "usage: first_touch MIB\n");
        return 2;
    }
    const std::size_t bytes = static_cast<std::size_t>(mib) << 20;
    const double fresh = touchRate(bytes);
    const double reused = touchRate(bytes);
    std::printf("%.2f|%.2f\n", fresh, reused);
    return fresh > 0 && reused > 0 ? 0 : 1;
}
