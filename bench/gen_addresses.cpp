// Writes a pair of realistic address lists for timing newaddr against other
// tools: gen_addresses [KIND] LINES LATEST_FILE PREVIOUS_FILE. Half of the latest
// list's keys also occur in the previous list. KIND is one of
//   --colliding  keys made to collide in a table with a fixed hash
//   --random     random keys in lines of the same shape, to time those against
//   --shared     a previous list whose lines mostly share a key (the latest as --random)
#include "addresses.h"
#include "hostile_keys.h"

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
    const std::string kind = argc == 5 ? argv[1] : "";
    if (argc == 5) {
        ++argv;
        --argc;
    }
    if (argc != 4 || (kind != "" && kind != "--colliding" && kind != "--random" && kind != "--shared")) {
        std::fprintf(stderr, "usage: gen_addresses [--colliding|--random|--shared] LINES LATEST_FILE PREVIOUS_FILE\n");
        return 2;
    }
    const std::uint64_t n = std::strtoull(argv[1], nullptr, 10);
    std::string latest, previous;
    if (kind == "--colliding") {
        previous = bench::collidingKeyList(0, n);
        latest = bench::collidingKeyList(n / 2, n);
    } else if (kind == "--random" || kind == "--shared") {
        previous = kind == "--random" ? bench::randomKeyList(n, 1) : bench::sharedKeyList(n);
        latest = bench::randomKeyList(n, 2);
    } else {
        latest = bench::addressList(n / 2, n, 2);
        previous = bench::addressList(0, n, 1);
    }
    if (!writeFile(argv[2], latest) || !writeFile(argv[3], previous)) {
        std::perror("gen_addresses");
        return 1;
    }
    return 0;
}
