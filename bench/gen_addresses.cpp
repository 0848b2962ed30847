// Writes a pair of realistic address lists for timing newaddr against other
// tools: gen_addresses LINES LATEST_FILE PREVIOUS_FILE. Half of the latest
// list's keys also occur in the previous list.
#include "addresses.h"

#include <cstdio>
#include <cstdlib>
#include <string>

static bool writeFile(const char *path, const std::string &text)
{
    std::FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_addresses LINES LATEST_FILE PREVIOUS_FILE\n");
        return 2;
    }
    const std::uint64_t n = std::strtoull(argv[1], nullptr, 10);
    if (!writeFile(argv[2], bench::addressList(n / 2, n, 2)) || !writeFile(argv[3], bench::addressList(0, n, 1))) {
        std::perror("gen_addresses");
        return 1;
    }
    return 0;
}
